#include "node_scripts.h"

#include "vantrelcore/cloud/requests/explore_requests.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

QPointer<QObject> g_host;

// The end of a stream, kept within MAX_OUTPUT however much the script writes.
class OutputTail {
public:
    void add(const QByteArray &bytes)
    {
        if (bytes.size() >= NodeScripts::MAX_OUTPUT) {
            _bytes = bytes.right(NodeScripts::MAX_OUTPUT);
            return;
        }
        _bytes += bytes;
        // Trimmed in steps, so that a stream of small reads does not copy the tail each time.
        if (_bytes.size() > 2 * NodeScripts::MAX_OUTPUT)
            _bytes = _bytes.right(NodeScripts::MAX_OUTPUT);
    }
    QString text() const { return QString::fromUtf8(_bytes.size() > NodeScripts::MAX_OUTPUT ? _bytes.right(NodeScripts::MAX_OUTPUT) : _bytes); }

private:
    QByteArray _bytes;
};

// In the child before exec: a session (and so a process group) of its own, and the end of the
// thread that started it (its runner, or the node's main thread) ends it.
void contain_child(pid_t node_pid, int inherited_fd)
{
    if (inherited_fd >= 0)
        ::fcntl(inherited_fd, F_SETFD, 0);
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The node ended before the signal was set.
    if (::getppid() != node_pid)
        ::_exit(127);
}

}  // namespace

namespace {

// A waited-for command's process, set up to be started.
void prepare_waited(QProcess &process, const ScriptCommand &command)
{
    process.setWorkingDirectory(command.folder);
    if (!command.environment.isEmpty())
        process.setProcessEnvironment(command.environment);
    process.setChildProcessModifier([node_pid = ::getpid(), fd = command.inherited_fd, binary = command.binary_stdout] {
        contain_child(node_pid, fd);
        // Bulk data both ways: larger pipes take it in fewer turns of the two processes.
        if (binary) {
            ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20);
            ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        }
    });
}

// Gives a started process of the group its input and waits for its end, its time limit (counted
// from now) or `cancelled`; with `keep`, its input stays open and a whole answer in blocks ends the
// wait too (the outcome is then `kept`, and the group is left to the caller).
NodeScripts::Outcome drive_waited(NodeContext &context, QProcess &process, pid_t group, const ScriptCommand &command,
                                  const std::atomic<bool> *cancelled, bool keep = false)
{
    NodeScripts::Outcome outcome;
    keep = keep && command.binary_stdout && command.answer_blocks > 0;
    if (!command.input.isEmpty() || !command.input_parts.isEmpty()) {
        process.write(command.input);
        for (const QByteArray &part : command.input_parts)
            process.write(part);
        process.waitForBytesWritten(30000);
        // The rest is written while the loop below waits.
        if (!keep)
            process.closeWriteChannel();
    }
    OutputTail out, err;
    const auto take_stdout = [&] {
        if (!command.binary_stdout)
            return out.add(process.readAllStandardOutput());
        const QByteArray bytes = process.readAllStandardOutput();
        if (outcome.stdout_bytes.size() + bytes.size() > NodeScripts::MAX_BINARY_OUTPUT)
            outcome.stdout_cut = true;
        else
            outcome.stdout_bytes += bytes;
    };
    const QDeadlineTimer deadline(qint64(command.limit_s) * 1000);
    bool timed_out = false;
    while (process.state() != QProcess::NotRunning) {
        if (cancelled && cancelled->load() && process.state() != QProcess::NotRunning) {
            outcome.cancelled = true;
            NodeScriptGroups::end_group(group);
            process.waitForFinished(5000);
            break;
        }
        // Short waits, drained each time: output never piles up beyond the kept tail.
        // (A script that closed its output ends the read at once: the second wait keeps
        // this loop from spinning.)
        if (!process.waitForReadyRead(20) && process.state() != QProcess::NotRunning)
            process.waitForFinished(20);
        take_stdout();
        err.add(process.readAllStandardError());
        if (keep && process.state() != QProcess::NotRunning && !outcome.stdout_cut &&
            NodeScripts::blocks_size(outcome.stdout_bytes, command.answer_blocks) >= 0) {
            outcome.kept = true;
            break;
        }
        if (process.state() != QProcess::NotRunning && deadline.hasExpired()) {
            timed_out = true;
            NodeScriptGroups::end_group(group);
            process.waitForFinished(5000);
        }
    }
    outcome.started = true;
    if (outcome.kept) {
        outcome.stderr_text = err.text();
        return outcome;
    }
    take_stdout();
    err.add(process.readAllStandardError());
    // What the script left running goes with it.
    context.scripts.remove(group);
    outcome.timed_out = timed_out;
    outcome.normal_exit = process.exitStatus() == QProcess::NormalExit;
    outcome.exit_code = timed_out || outcome.cancelled ? -1 : process.exitCode();
    outcome.stdout_text = out.text();
    outcome.stderr_text = err.text();
    return outcome;
}

// The thread that starts and keeps the prestarted commands until a request takes one: it lives
// as long as the node, so that its children (whose parent-death signal follows the thread that
// started them) do too.
QMutex g_prestart_mutex;
QThread *g_prestart_thread = nullptr;
QObject *g_prestart_host = nullptr;
std::atomic<bool> g_prestart_stopped = false;

}  // namespace

NodeScripts::Outcome NodeScripts::run_waited(NodeContext &context, const NodeCall &call, const ScriptCommand &command,
                                            const std::atomic<bool> *cancelled)
{
    QProcess process;
    prepare_waited(process, command);
    QMutexLocker starting(&context.scripts.start_mutex());
    process.start(command.program, command.args);
    Outcome outcome;
    if (!process.waitForStarted(30000)) {
        outcome.start_error = process.errorString();
        return outcome;
    }
    const pid_t group = pid_t(process.processId());
    context.scripts.add(group, call.connection_id, call.worker_id, true);
    starting.unlock();
    return drive_waited(context, process, group, command, cancelled);
}

// Lives on the prestart thread while no request runs it; then on the request's thread.
struct NodeScripts::Prestarted {
    NodeContext *context = nullptr;
    std::unique_ptr<QProcess> process;
    pid_t group = 0;
    // Set by the request that runs it (or by the node's end); cleared when it is kept for the next.
    bool taken = false;
    QMutex mutex;

    ~Prestarted()
    {
        if (!process)
            return;
        // Ended and deleted on its thread; after the node's end, the end of that thread has ended it.
        QProcess *const left = process.release();
        if (!g_prestart_stopped)
            QMetaObject::invokeMethod(left, [left, context = context, group = group] {
                context->scripts.remove(group);
                left->waitForFinished(5000);
                delete left;
            });
    }
};

namespace {

// A prestarted program that ends on its own while nobody runs it is forgotten.
void forget_when_ended(NodeContext &context, QProcess &process, pid_t group)
{
    QObject::connect(&process, &QProcess::finished, &process, [&context, group] { context.scripts.remove(group); });
}

}  // namespace

std::shared_ptr<NodeScripts::Prestarted> NodeScripts::prestart(NodeContext &context, const ScriptCommand &command)
{
    QMutexLocker lock(&g_prestart_mutex);
    if (g_prestart_stopped)
        return {};
    if (!g_prestart_thread) {
        g_prestart_thread = new QThread;
        g_prestart_thread->setObjectName(QStringLiteral("prestart"));
        g_prestart_host = new QObject;
        g_prestart_host->moveToThread(g_prestart_thread);
        QObject::connect(g_prestart_thread, &QThread::finished, g_prestart_host, &QObject::deleteLater);
        g_prestart_thread->start();
    }
    auto prestarted = std::make_shared<Prestarted>();
    prestarted->context = &context;
    // Started on its own thread without waiting: the caller may be the node's main thread.
    QMetaObject::invokeMethod(g_prestart_host, [prestarted, command] {
        QMutexLocker own(&prestarted->mutex);
        if (prestarted->taken)
            return;
        NodeContext &context = *prestarted->context;
        auto process = std::make_unique<QProcess>();
        prepare_waited(*process, command);
        QMutexLocker starting(&context.scripts.start_mutex());
        process->start(command.program, command.args);
        if (!process->waitForStarted(30000))
            return;
        prestarted->group = pid_t(process->processId());
        // Nobody's until a request takes it; the end of the node ends it.
        context.scripts.add(prestarted->group, 0, QString(), false);
        starting.unlock();
        forget_when_ended(context, *process, prestarted->group);
        prestarted->process = std::move(process);
    });
    return prestarted;
}

NodeScripts::Outcome NodeScripts::run_prestarted(NodeContext &context, const NodeCall &call, Prestarted &prestarted,
                                                const ScriptCommand &command, const std::atomic<bool> *cancelled)
{
    QThread *const here = QThread::currentThread();
    std::unique_ptr<QProcess> process;
    pid_t group = 0;
    const auto take = [&] {
        QMutexLocker own(&prestarted.mutex);
        if (prestarted.taken)
            return;
        prestarted.taken = true;
        if (!prestarted.process || prestarted.process->state() != QProcess::Running)
            return;
        group = prestarted.group;
        QObject::disconnect(prestarted.process.get(), &QProcess::finished, nullptr, nullptr);
        // What it wrote while nobody ran it belongs to no answer.
        prestarted.process->readAllStandardOutput();
        prestarted.process->readAllStandardError();
        // The request's from now on: its worker's or connection's end ends it.
        context.scripts.add(group, call.connection_id, call.worker_id, true);
        prestarted.process->moveToThread(here);
        process = std::move(prestarted.process);
    };
    QObject *host = nullptr;
    {
        QMutexLocker lock(&g_prestart_mutex);
        if (g_prestart_stopped || here == g_prestart_thread)
            return {};
        host = g_prestart_host;
    }
    if (!host)
        return {};
    // (Runs after the start queued before it.)
    QMetaObject::invokeMethod(host, take, Qt::BlockingQueuedConnection);
    if (!process)
        return {};
    Outcome outcome = drive_waited(context, *process, group, command, cancelled, true);
    if (!outcome.kept)
        return outcome;
    // Answered and running: back to the prestart thread for the next request, nobody's again.
    QMutexLocker lock(&g_prestart_mutex);
    if (g_prestart_stopped || !g_prestart_thread) {
        // The node is stopping: the program goes now.
        context.scripts.remove(group);
        process.reset();
        outcome.kept = false;
        return outcome;
    }
    context.scripts.add(group, 0, QString(), false);
    forget_when_ended(context, *process, group);
    process->moveToThread(g_prestart_thread);
    lock.unlock();
    QMutexLocker own(&prestarted.mutex);
    prestarted.process = std::move(process);
    prestarted.taken = false;
    return outcome;
}

qsizetype NodeScripts::blocks_size(QByteArrayView bytes, int blocks)
{
    qsizetype at = 0;
    for (int i = 0; i < blocks; ++i) {
        if (bytes.size() - at < qsizetype(sizeof(quint64)))
            return -1;
        const quint64 size = qFromLittleEndian<quint64>(bytes.data() + at);
        at += qsizetype(sizeof(quint64));
        if (size > quint64(bytes.size() - at))
            return -1;
        at += qsizetype(size);
    }
    return at;
}

void NodeScripts::stop_prestarted()
{
    QMutexLocker lock(&g_prestart_mutex);
    g_prestart_stopped = true;
    if (!g_prestart_thread)
        return;
    // The processes the requests did not take go with the objects that own them: each waits for
    // its input until the node's end, which ends it.
    g_prestart_thread->quit();
    g_prestart_thread->wait();
    delete g_prestart_thread;
    g_prestart_thread = nullptr;
    g_prestart_host = nullptr;
}

namespace {

NodeResponse wait_for_script(NodeContext &context, const NodeCall &call, const RunScriptRequest &request, const ScriptCommand &command)
{
    const NodeScripts::Outcome outcome = NodeScripts::run_waited(context, call, command);
    if (!outcome.started)
        return {.op_result = OPResult::fail(QStringLiteral("Could not start the script %1").arg(request.script_path), outcome.start_error)};
    const QVariantMap fields{{QStringLiteral("exit_code"), outcome.exit_code},
                             {QStringLiteral("stdout"), outcome.stdout_text},
                             {QStringLiteral("stderr"), outcome.stderr_text}};
    if (outcome.timed_out)
        return {.op_result = OPResult::fail(QStringLiteral("The script did not end within %1 seconds and was stopped").arg(command.limit_s)), .fields = fields};
    if (!outcome.normal_exit || outcome.exit_code != 0)
        return {.op_result = OPResult::fail(QStringLiteral("The script ended with exit code %1").arg(outcome.exit_code), outcome.stderr_text),
                .fields = fields};
    return {.op_result = OPResult::ok(QStringLiteral("The script ran"), outcome.stdout_text), .fields = fields};
}

}  // namespace

// Started from the main thread, which lives as long as the node, and ended by its time limit,
// its worker's end or the node's end.
qint64 NodeScripts::start_in_background(NodeContext &context, const NodeCall &call, const ScriptCommand &command, QString &error,
                                        std::function<void(int exit_code, bool normal_exit)> on_end)
{
    QObject *host = g_host.data();
    if (!host) {
        error = QStringLiteral("The node is stopping");
        return 0;
    }
    qint64 pid = 0;
    const auto start = [&] {
        auto *process = new QProcess(host);
        process->setWorkingDirectory(command.folder);
        if (!command.environment.isEmpty())
            process->setProcessEnvironment(command.environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->setChildProcessModifier([node_pid = ::getpid(), fd = command.inherited_fd] { contain_child(node_pid, fd); });
        QMutexLocker starting(&context.scripts.start_mutex());
        process->start(command.program, command.args);
        if (!process->waitForStarted(30000)) {
            error = process->errorString();
            delete process;
            return;
        }
        pid = process->processId();
        const pid_t group = pid_t(pid);
        context.scripts.add(group, call.connection_id, call.worker_id, false);
        starting.unlock();
        if (!command.input.isEmpty()) {
            process->write(command.input);
            process->waitForBytesWritten(30000);
            process->closeWriteChannel();
        }
        auto *limit = new QTimer(process);
        limit->setSingleShot(true);
        QObject::connect(limit, &QTimer::timeout, process, [group] { NodeScriptGroups::end_group(group); });
        limit->start(std::chrono::seconds(std::clamp(command.limit_s, 1, MAX_TIME_LIMIT_S)));
        QObject::connect(process, &QProcess::finished, process, [&context, process, group, on_end](int exit_code, QProcess::ExitStatus status) {
            context.scripts.remove(group);
            if (on_end)
                on_end(exit_code, status == QProcess::NormalExit);
            process->deleteLater();
        });
    };
    if (QThread::currentThread() == host->thread())
        start();
    else
        QMetaObject::invokeMethod(host, start, Qt::BlockingQueuedConnection);
    return pid;
}

namespace {

// A script the request does not wait for.
NodeResponse start_script(NodeContext &context, const NodeCall &call, const RunScriptRequest &request, const ScriptCommand &command)
{
    QString error;
    const qint64 pid = NodeScripts::start_in_background(context, call, command, error);
    if (pid <= 0)
        return {.op_result = OPResult::fail(QStringLiteral("Could not start the script %1").arg(request.script_path), error)};
    return {.op_result = OPResult::ok(QStringLiteral("Script started")), .fields = {{QStringLiteral("pid"), pid}}};
}

NodeResponse run_script(NodeContext &context, const NodeCall &call)
{
    const auto request = RunScriptRequest::from_request(call.request);
    if (request.run_as_sudo)
        return {.op_result = OPResult::fail(QStringLiteral("Running a script as super-user is not available on the local test node"), {},
                                            OPResultErrorCode::ACCESS_DENIED)};
    const QString path = context.paths.resolve(request.script_path);
    // The script and its folder are opened beneath the home and handed on as they were opened:
    // the interpreter reads the script through its descriptor, and the script runs in the folder
    // opened, whatever link is swapped in meanwhile.
    const NodeFd script_fd = context.paths.open(path, O_RDONLY);
    struct stat st {};
    if (!script_fd.valid() || ::fstat(script_fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {.op_result = OPResult::fail(QStringLiteral("No such script on the node: %1").arg(request.script_path), {}, OPResultErrorCode::NOT_FOUND)};
    const NodeFd folder_fd = context.paths.open(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    if (!folder_fd.valid())
        return {.op_result = OPResult::fail(QStringLiteral("No such script on the node: %1").arg(request.script_path), {}, OPResultErrorCode::NOT_FOUND)};
    const QString name = QFileInfo(path).fileName();
    const QString suffix = name.lastIndexOf(QLatin1Char('.')) > 0 ? name.mid(name.lastIndexOf(QLatin1Char('.'))) : QString();
    ScriptCommand command;
    if (suffix == QLatin1String(".sh") || suffix == QLatin1String(".command"))
        command.program = QStringLiteral("/bin/sh");
    else if (suffix == QLatin1String(".py"))
        command.program = QStringLiteral("python3");
    else
        return {.op_result = OPResult::fail(QStringLiteral("Only .sh, .py and .command scripts can be run"), {}, OPResultErrorCode::INVALID_INPUT)};
    // Beyond the record: an argument list and a time limit in seconds, when the caller gives them.
    command.args = QStringList{script_fd.proc_path()} + call.request.fields.value(QStringLiteral("args")).toStringList();
    command.inherited_fd = script_fd.get();
    bool number = true;
    const QVariant given = call.request.fields.value(QStringLiteral("time_limit_s"));
    const double asked_s = given.isValid() && !given.isNull() ? given.toDouble(&number) : 0.0;
    if (!number || asked_s > NodeScripts::MAX_TIME_LIMIT_S)
        return {.op_result = OPResult::fail(QStringLiteral("A script's time limit is at most %1 seconds").arg(NodeScripts::MAX_TIME_LIMIT_S), {},
                                            OPResultErrorCode::INVALID_INPUT)};
    command.limit_s = asked_s >= 1 ? int(asked_s) : NodeScripts::DEFAULT_TIME_LIMIT_S;
    command.folder = folder_fd.proc_path();
    return request.wait_for_end ? wait_for_script(context, call, request, command) : start_script(context, call, request, command);
}

}  // namespace

void NodeScripts::set_host(QObject *host)
{
    g_host = host;
}

void NodeScripts::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(RunScriptRequest::KIND, run_script);
}

}  // namespace vantrelnode
