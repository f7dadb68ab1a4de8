#include "node_services.h"

#include "vantrelcore/cloud/requests/service_requests.h"

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <memory>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

struct KnownService {
    QString program;
    QString display_name;
    // The arguments that bind the service to 127.0.0.1 and the port.
    std::function<QStringList(int port)> bind_args;
};

const QHash<QString, KnownService> &known_services()
{
    static const QHash<QString, KnownService> services{
        {QStringLiteral("jupyter_lab"),
         {QStringLiteral("jupyter-lab"), QStringLiteral("Jupyter Lab"),
          [](int port) {
              return QStringList{QStringLiteral("--no-browser"), QStringLiteral("--ip=127.0.0.1"),
                                 QStringLiteral("--port=%1").arg(port)};
          }}},
        {QStringLiteral("mlflow"),
         {QStringLiteral("mlflow"), QStringLiteral("MLflow"),
          [](int port) {
              return QStringList{QStringLiteral("ui"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QString::number(port)};
          }}},
        {QStringLiteral("airflow"),
         {QStringLiteral("airflow"), QStringLiteral("Airflow"),
          [](int port) {
              return QStringList{QStringLiteral("webserver"), QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QString::number(port)};
          }}},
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

int free_loopback_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

NodeResponse start_known_service(NodeContext &, const NodeCall &call)
{
    const StartKnownServiceRequest request = StartKnownServiceRequest::from_request(call.request);
    const auto found = known_services().constFind(request.svc_name);
    if (found == known_services().cend())
        return {.op_result = OPResult::fail(QStringLiteral("%1 is not a service this node knows").arg(request.svc_name))};
    const KnownService &service = *found;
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
    QStringList args = service.bind_args(port);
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
    auto started = std::make_shared<Running>();
    started->process = std::make_unique<QProcess>();
    started->process->setProcessEnvironment(env);
    started->process->setProcessChannelMode(QProcess::MergedChannels);
    started->process->start(program, args);
    if (!started->process->waitForStarted(10000))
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

void NodeServices::stop_all()
{
    QMutexLocker lock(&running_mutex());
    for (const auto &service : std::as_const(running())) {
        service->process->terminate();
        if (!service->process->waitForFinished(3000))
            service->process->kill();
    }
    running().clear();
}

}  // namespace vantrelnode
