#include "node_services.h"

#include "vantrelcore/cloud/requests/service_requests.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

struct KnownService {
    QString program;
    QString display_name;
    // The arguments that bind the service to 127.0.0.1 and the port, and root it at the node home.
    std::function<QStringList(int port, const QString &home)> bind_args;
    // The options a caller may not give (lower case, "_" as "-", without leading dashes; for
    // dotted options the last part): they would move the binding or the root, drop the token
    // or detach.
    QStringList refused_options;
};

const QHash<QString, KnownService> &known_services()
{
    static const QHash<QString, KnownService> services{
        {QStringLiteral("jupyter_lab"),
         {QStringLiteral("jupyter-lab"), QStringLiteral("Jupyter Lab"),
          // The application names notebook pages by their path below the node home.
          [](int port, const QString &home) {
              return QStringList{QStringLiteral("--no-browser"), QStringLiteral("--ip=127.0.0.1"),
                                 QStringLiteral("--port=%1").arg(port), QStringLiteral("--ServerApp.root_dir=") + home};
          },
          {QStringLiteral("root-dir"), QStringLiteral("notebook-dir"), QStringLiteral("ip"), QStringLiteral("port"), QStringLiteral("port-retries"), QStringLiteral("sock"), QStringLiteral("token"),
           QStringLiteral("password"), QStringLiteral("hashed-password"), QStringLiteral("password-required"),
           QStringLiteral("allow-remote-access"), QStringLiteral("allow-origin"), QStringLiteral("allow-origin-pat"),
           QStringLiteral("disable-check-xsrf"), QStringLiteral("config"), QStringLiteral("config-file"), QStringLiteral("certfile"),
           QStringLiteral("keyfile"), QStringLiteral("browser"), QStringLiteral("no-browser")}}},
        {QStringLiteral("mlflow"),
         {QStringLiteral("mlflow"), QStringLiteral("MLflow"),
          [](int port, const QString &) {
              return QStringList{QStringLiteral("ui"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QString::number(port)};
          },
          {QStringLiteral("h"), QStringLiteral("host"), QStringLiteral("p"), QStringLiteral("port"), QStringLiteral("gunicorn-opts"),
           QStringLiteral("waitress-opts"), QStringLiteral("uvicorn-opts"), QStringLiteral("allowed-hosts"),
           QStringLiteral("cors-allowed-origins"), QStringLiteral("app-name")}}},
        {QStringLiteral("airflow"),
         {QStringLiteral("airflow"), QStringLiteral("Airflow"),
          [](int port, const QString &) {
              return QStringList{QStringLiteral("webserver"), QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QString::number(port)};
          },
          {QStringLiteral("h"), QStringLiteral("hostname"), QStringLiteral("p"), QStringLiteral("port"), QStringLiteral("d"),
           QStringLiteral("daemon"), QStringLiteral("pid"), QStringLiteral("ssl-cert"), QStringLiteral("ssl-key")}}},
    };
    return services;
}

struct Running {
    std::unique_ptr<QProcess> process;
    int port = 0;
};

QMutex &running_mutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, std::shared_ptr<Running>> &running()
{
    static QHash<QString, std::shared_ptr<Running>> services;
    return services;
}

// The caller's argument that would set what the node sets, if any. Short options count by
// their letter, so that "-p5000" and "-Dp" are caught as well as "--port=5000".
std::optional<QString> refused_argument(const KnownService &service, const QStringList &args)
{
    for (const QString &arg : args) {
        if (!arg.startsWith(QLatin1Char('-')))
            continue;
        if (!arg.startsWith(QLatin1String("--"))) {
            for (const QChar letter : arg.mid(1)) {
                if (!letter.isLetter())
                    break;
                if (service.refused_options.contains(QString(letter).toLower()))
                    return arg;
            }
            continue;
        }
        QString name = arg.mid(2).section(QLatin1Char('='), 0, 0).toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        name = name.section(QLatin1Char('.'), -1);
        if (name.startsWith(QLatin1String("no-")) && service.refused_options.contains(name.mid(3)))
            return arg;
        if (service.refused_options.contains(name))
            return arg;
    }
    return std::nullopt;
}

// The main-thread object that owns the services: a service ends with the thread that started it
// (the parent-death signal), so none is started on a pool thread that may end before the node.
QPointer<QObject> g_host;

int free_loopback_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

NodeResponse start_known_service(NodeContext &context, const NodeCall &call)
{
    const StartKnownServiceRequest request = StartKnownServiceRequest::from_request(call.request);
    const auto found = known_services().constFind(request.svc_name);
    if (found == known_services().cend())
        return {.op_result = OPResult::fail(QStringLiteral("%1 is not a service this node knows").arg(request.svc_name))};
    const KnownService &service = *found;
    // The node's binding and token win: a caller's argument that sets them is refused.
    if (const auto refused = refused_argument(service, request.additional_start_args))
        return {.op_result = OPResult::fail(QStringLiteral("The argument %1 is set by the node for %2 and cannot be given")
                                                .arg(refused->left(100), service.display_name),
                                            {}, OPResultErrorCode::INVALID_INPUT)};
    QMutexLocker lock(&running_mutex());
    if (request.singleton_service_per_node) {
        const auto it = running().constFind(request.svc_name);
        if (it != running().cend() && (*it)->process->state() == QProcess::Running)
            return {.op_result = OPResult::ok(), .fields = {{START_KNOWN_SERVICE_PORT, (*it)->port}}};
    }
    const QString program = QStandardPaths::findExecutable(service.program);
    if (program.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("%1 is not installed on this node: the program %2 was not found on its PATH")
                                                .arg(service.display_name, service.program))};
    const int port = free_loopback_port();
    if (!port)
        return {.op_result = OPResult::fail(QStringLiteral("No free port for %1 on this node").arg(service.display_name))};
    const QString home = context.paths.home();
    QStringList args = service.bind_args(port, home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // MLflow's backend store address carries a password: it goes to the environment.
    for (qsizetype i = 0; i < request.additional_start_args.size(); ++i) {
        const QString &arg = request.additional_start_args.at(i);
        if (arg == QLatin1String("--backend-store-uri") && i + 1 < request.additional_start_args.size()) {
            env.insert(QStringLiteral("MLFLOW_BACKEND_STORE_URI"), request.additional_start_args.at(++i));
            continue;
        }
        args << arg;
    }
    QObject *host = g_host.data();
    if (!host)
        return {.op_result = OPResult::fail(QStringLiteral("The node is stopping"))};
    auto started = std::make_shared<Running>();
    bool ok = false;
    const auto start = [&] {
        started->process = std::make_unique<QProcess>();
        started->process->setProcessEnvironment(env);
        // Its relative paths, and what it keeps by default in its working folder, are in the home.
        started->process->setWorkingDirectory(home);
        // Its output is not read: it goes nowhere rather than filling a pipe.
        started->process->setStandardOutputFile(QProcess::nullDevice());
        started->process->setStandardErrorFile(QProcess::nullDevice());
        // A process group of its own, which stop_all ends; and the end of the node ends it,
        // however the node ends.
        started->process->setChildProcessModifier([node_pid = ::getpid()] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != node_pid)
                ::_exit(127);
        });
        started->process->start(program, args);
        ok = started->process->waitForStarted(10000);
        // Gone on the thread it belongs to.
        if (!ok)
            started->process.reset();
    };
    if (QThread::currentThread() == host->thread())
        start();
    else
        QMetaObject::invokeMethod(host, start, Qt::BlockingQueuedConnection);
    if (!ok)
        return {.op_result = OPResult::fail(QStringLiteral("%1 could not be started on this node").arg(service.display_name))};
    started->port = port;
    running().insert(request.svc_name, started);
    return {.op_result = OPResult::ok(), .fields = {{START_KNOWN_SERVICE_PORT, port}}};
}

}  // namespace

void NodeServices::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(StartKnownServiceRequest::KIND, start_known_service);
}

void NodeServices::set_host(QObject *host)
{
    g_host = host;
}

void NodeServices::stop_all()
{
    // A start under way waits for the main thread, which is here: its service ends with the
    // node through the parent-death signal instead.
    if (!running_mutex().tryLock(1000))
        return;
    const auto unlock = qScopeGuard([] { running_mutex().unlock(); });
    for (const auto &service : std::as_const(running())) {
        const qint64 group = service->process->processId();
        service->process->terminate();
        if (!service->process->waitForFinished(1000))
            service->process->kill();
        // What the service started goes with it.
        if (group > 1)
            ::kill(-pid_t(group), SIGKILL);
        service->process->waitForFinished(1000);
    }
    running().clear();
}

}  // namespace vantrelnode
