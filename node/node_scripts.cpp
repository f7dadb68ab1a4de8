#include "node_scripts.h"

#include "vantrelcore/cloud/requests/explore_requests.h"

#include <QFileInfo>
#include <QProcess>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The most output of each stream an answer carries: its end.
constexpr qsizetype MAX_OUTPUT = 1024 * 1024;

QString tail_of(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.size() > MAX_OUTPUT ? bytes.right(MAX_OUTPUT) : bytes);
}

NodeResponse run_script(NodeContext &context, const NodeCall &call)
{
    const auto request = RunScriptRequest::from_request(call.request);
    if (request.run_as_sudo)
        return {.op_result = OPResult::fail(QStringLiteral("Running a script as super-user is not available on the local test node"), {},
                                            OPResultErrorCode::ACCESS_DENIED)};
    const QString path = context.paths.resolve(request.script_path);
    if (!QFileInfo(path).isFile())
        return {.op_result = OPResult::fail(QStringLiteral("No such script on the node: %1").arg(request.script_path), {}, OPResultErrorCode::NOT_FOUND)};
    const QString name = QFileInfo(path).fileName();
    const QString suffix = name.lastIndexOf(QLatin1Char('.')) > 0 ? name.mid(name.lastIndexOf(QLatin1Char('.'))) : QString();
    QString program;
    if (suffix == QLatin1String(".sh") || suffix == QLatin1String(".command"))
        program = QStringLiteral("/bin/sh");
    else if (suffix == QLatin1String(".py"))
        program = QStringLiteral("python3");
    else
        return {.op_result = OPResult::fail(QStringLiteral("Only .sh, .py and .command scripts can be run"), {}, OPResultErrorCode::INVALID_INPUT)};
    // Beyond the record: an argument list and a time limit in seconds, when the caller gives them.
    const QStringList args = QStringList{path} + call.request.fields.value(QStringLiteral("args")).toStringList();
    const int time_limit_s = call.request.fields.value(QStringLiteral("time_limit_s"), 3600).toInt();
    if (!request.wait_for_end) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, args, QFileInfo(path).absolutePath(), &pid))
            return {.op_result = OPResult::fail(QStringLiteral("Could not start the script %1").arg(request.script_path))};
        return {.op_result = OPResult::ok(QStringLiteral("Script started")), .fields = {{QStringLiteral("pid"), pid}}};
    }
    QProcess process;
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return {.op_result = OPResult::fail(QStringLiteral("Could not start the script %1").arg(request.script_path), process.errorString())};
    const int limit_s = time_limit_s > 0 ? time_limit_s : 3600;
    const bool ended = process.waitForFinished(limit_s * 1000);
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QVariantMap fields{{QStringLiteral("exit_code"), ended ? process.exitCode() : -1},
                             {QStringLiteral("stdout"), tail_of(process.readAllStandardOutput())},
                             {QStringLiteral("stderr"), tail_of(process.readAllStandardError())}};
    if (!ended)
        return {.op_result = OPResult::fail(QStringLiteral("The script did not end within %1 seconds and was stopped").arg(limit_s)), .fields = fields};
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {.op_result = OPResult::fail(QStringLiteral("The script ended with exit code %1").arg(process.exitCode()), fields.value(QStringLiteral("stderr")).toString()),
                .fields = fields};
    return {.op_result = OPResult::ok(QStringLiteral("The script ran"), fields.value(QStringLiteral("stdout")).toString()), .fields = fields};
}

}  // namespace

void NodeScripts::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(RunScriptRequest::KIND, run_script);
}

}  // namespace vantrelnode
