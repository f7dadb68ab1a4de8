// vantrel-node: the worker program of the local test node. Serves the node requests of the
// application over a loopback web socket; its files live in the node home given with --home.
// With --parent-pid it ends by itself once that process has ended.
#include "node_databases.h"
#include "node_dispatcher.h"
#include "node_files.h"
#include "node_models.h"
#include "node_scripts.h"
#include "node_server.h"
#include "node_worker_stat.h"
#include "node_worksheets.h"

#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/log_manager.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the token readable by its owner only; the file never exists with wider rights.
bool write_token(const QString &path, const QByteArray &token)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, token.constData(), size_t(token.size())) == token.size();
    return ::close(fd) == 0 && written;
}

QByteArray new_token()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    return bytes.toHex();
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel-node"));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("home"), QStringLiteral("The node home."), QStringLiteral("folder")});
    parser.addOption({QStringLiteral("parent-pid"), QStringLiteral("End when this process has ended."), QStringLiteral("pid")});
    parser.process(app);
    const QString home = parser.value(QStringLiteral("home"));
    if (home.isEmpty()) {
        std::fputs("vantrel-node: --home is required\n", stderr);
        return 2;
    }
    if (!QDir().mkpath(home) || ::chmod(QFile::encodeName(home).constData(), S_IRWXU) != 0) {
        std::fputs("vantrel-node: the node home cannot be prepared\n", stderr);
        return 2;
    }
    auto &logger = vantrelcore::log_manager_glbl.get_logger();
    logger.set_log_path(home + QStringLiteral("/node.log"));

    std::unique_ptr<vantrelnode::NodeContext> context;
    try {
        context.reset(new vantrelnode::NodeContext{vantrelnode::NodePaths(home), {}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vantrel-node: %s\n", e.what());
        return 2;
    }
    vantrelnode::NodeDispatcher dispatcher(*context);
    vantrelnode::NodeFiles::register_handlers(dispatcher);
    vantrelnode::NodeScripts::register_handlers(dispatcher);
    vantrelnode::NodeDatabases::register_handlers(dispatcher);
    vantrelnode::NodeWorksheets::register_handlers(dispatcher);
    vantrelnode::NodeModels::register_handlers(dispatcher);
    vantrelnode::NodeWorkerStat::register_handlers(dispatcher);

    const QByteArray token = new_token();
    const QString token_path = home + QLatin1Char('/') + vantrelcore::LocalNodeProcess::TOKEN_FILE;
    if (!write_token(token_path, token)) {
        std::fputs("vantrel-node: the token file cannot be written\n", stderr);
        return 2;
    }
    vantrelnode::NodeServer server(dispatcher, token);
    if (!server.listen()) {
        std::fputs("vantrel-node: cannot listen on the loopback address\n", stderr);
        return 2;
    }
    QSaveFile info(home + QLatin1Char('/') + vantrelcore::LocalNodeProcess::INFO_FILE);
    if (!info.open(QIODevice::WriteOnly)) {
        std::fputs("vantrel-node: the endpoint file cannot be written\n", stderr);
        return 2;
    }
    info.write(QJsonDocument(QJsonObject{{QStringLiteral("port"), server.port()},
                                         {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                                         {QStringLiteral("version"), vantrelcore::NODE_WIRE_VERSION}})
                   .toJson(QJsonDocument::Compact));
    if (!info.commit()) {
        std::fputs("vantrel-node: the endpoint file cannot be written\n", stderr);
        return 2;
    }
    logger.info(QStringLiteral("vantrel-node listens on 127.0.0.1:%1").arg(server.port()));

    const qint64 parent_pid = parser.value(QStringLiteral("parent-pid")).toLongLong();
    QTimer parent_watch;
    if (parent_pid > 0) {
        QObject::connect(&parent_watch, &QTimer::timeout, &app, [parent_pid] {
            if (::kill(pid_t(parent_pid), 0) != 0 && errno == ESRCH) {
                vantrelcore::log_manager_glbl.get_logger().info(QStringLiteral("The application ended; vantrel-node stops"));
                QCoreApplication::quit();
            }
        });
        parent_watch.start(500);
    }
    return app.exec();
}
