#include "vantrelcore/cloud/local_node_process.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace vantrelcore {

namespace {

bool process_alive(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

}  // namespace

LocalNodeProcess::LocalNodeProcess(QString node_home, QString program)
    : _node_home(std::move(node_home)), _program(std::move(program))
{
}

QString LocalNodeProcess::default_program()
{
    if (qEnvironmentVariableIsSet(PROGRAM_ENV_VAR))
        return qEnvironmentVariable(PROGRAM_ENV_VAR);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-node");
}

std::optional<LocalNodeProcess::Endpoint> LocalNodeProcess::read_endpoint(const QString &node_home)
{
    QFile info_file(node_home + QLatin1Char('/') + INFO_FILE);
    QFile token_file(node_home + QLatin1Char('/') + TOKEN_FILE);
    if (!info_file.open(QIODevice::ReadOnly) || !token_file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The token must be readable by its owner only.
    if (token_file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
        return std::nullopt;
    const QJsonObject info = QJsonDocument::fromJson(info_file.readAll()).object();
    Endpoint endpoint;
    endpoint.port = static_cast<quint16>(info.value(QStringLiteral("port")).toInt());
    endpoint.pid = info.value(QStringLiteral("pid")).toInteger();
    endpoint.token = token_file.readAll().trimmed();
    if (endpoint.port == 0 || endpoint.token.isEmpty() || !process_alive(endpoint.pid))
        return std::nullopt;
    return endpoint;
}

LocalNodeProcess::Endpoint LocalNodeProcess::ensure_running(int timeout_ms, qint64 stale_pid)
{
    if (const auto endpoint = read_endpoint(_node_home); endpoint && endpoint->pid != stale_pid)
        return *endpoint;
    if (!QFileInfo(_program).isExecutable())
        throw VTLError(QStringLiteral("The local node program was not found: %1").arg(_program));
    if (!QDir().mkpath(_node_home))
        throw VTLError(QStringLiteral("Could not create the local node's folder %1").arg(_node_home));
    QFile::remove(_node_home + QLatin1Char('/') + INFO_FILE);
    qint64 pid = 0;
    const QStringList args{QStringLiteral("--home"), _node_home, QStringLiteral("--parent-pid"),
                           QString::number(QCoreApplication::applicationPid())};
    // The node works in its home, not in the application's working folder.
    if (!QProcess::startDetached(_program, args, _node_home, &pid))
        throw VTLError(QStringLiteral("Could not start the local node program %1").arg(_program));
    _started_pid = pid;
    log_manager_glbl.get_logger().info(QStringLiteral("Started the local test node (process %1)").arg(pid));
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (const auto endpoint = read_endpoint(_node_home); endpoint && endpoint->pid == pid)
            return *endpoint;
        if (!process_alive(pid))
            break;
        QThread::msleep(20);
    }
    stop();
    throw VTLError(QStringLiteral("The local node did not become ready"));
}

bool LocalNodeProcess::end_process(qint64 pid, int timeout_ms)
{
    if (!process_alive(pid))
        return true;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (!process_alive(pid))
            return true;
        QThread::msleep(20);
    }
    return !process_alive(pid);
}

void LocalNodeProcess::stop()
{
    if (_started_pid <= 0)
        return;
    if (process_alive(_started_pid))
        ::kill(static_cast<pid_t>(_started_pid), SIGTERM);
    _started_pid = 0;
}

}  // namespace vantrelcore
