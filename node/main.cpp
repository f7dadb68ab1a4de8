// vantrel-node: the worker program of the local test node. Serves the node requests of the
// application over a loopback web socket; its files live in the node home given with --home.
// With --parent-pid it ends by itself once that process has ended.
#include "node_code_tests.h"
#include "node_databases.h"
#include "node_dispatcher.h"
#include "node_files.h"
#include "node_models.h"
#include "node_profiles.h"
#include "node_scripts.h"
#include "node_server.h"
#include "node_services.h"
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
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the node may take to end once it is asked to.
constexpr int SHUT_DOWN_LIMIT_S = 4;
// How often the node looks for processes its scripts left behind.
constexpr int STRAY_WATCH_MS = 250;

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

// The log, opened beneath the home without following a link: one planted at its place is
// removed, so that the node never appends to a file elsewhere.
int open_log(const vantrelnode::NodePaths &paths)
{
    const QByteArray name = QFile::encodeName(vantrelnode::NodePaths::LOG_FILE);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(paths.home_fd(), name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            return fd;
        if (fd >= 0)
            ::close(fd);
        vantrelnode::NodePaths::remove_at(paths.home_fd(), name, true);
    }
    return -1;
}

// SIGTERM (what the application sends on close), SIGINT and SIGHUP end the node the ordinary
// way: the handler only writes to a pipe that the main thread watches.
int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &byte, 1);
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
    if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fputs("vantrel-node: cannot watch for signals\n", stderr);
        return 2;
    }
    QSocketNotifier stop_signal(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(&stop_signal, &QSocketNotifier::activated, &app, [] {
        vantrelcore::log_manager_glbl.get_logger().info(QStringLiteral("vantrel-node was asked to stop"));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal_number, &action, nullptr);
    const QString home = parser.value(QStringLiteral("home"));
    if (home.isEmpty()) {
        std::fputs("vantrel-node: --home is required\n", stderr);
        return 2;
    }
    if (!QDir().mkpath(home) || ::chmod(QFile::encodeName(home).constData(), S_IRWXU) != 0) {
        std::fputs("vantrel-node: the node home cannot be prepared\n", stderr);
        return 2;
    }
    // Test seam: the path walk that kernels without openat2 get.
    if (qEnvironmentVariableIsSet("VANTREL_NODE_WALK_PATHS"))
        vantrelnode::NodePaths::set_openat2_enabled(false);
    std::unique_ptr<vantrelnode::NodeContext> context;
    try {
        context.reset(new vantrelnode::NodeContext{vantrelnode::NodePaths(home), {}, {}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vantrel-node: %s\n", e.what());
        return 2;
    }
    auto &logger = vantrelcore::log_manager_glbl.get_logger();
    // Names and texts from requests may hold control characters: none forges a line of the log.
    logger.set_escape_control_chars(true);
    const int log_fd = open_log(context->paths);
    if (log_fd < 0) {
        std::fputs("vantrel-node: the log file cannot be opened\n", stderr);
        return 2;
    }
    logger.set_log_fd(log_fd, context->paths.home() + QLatin1Char('/') + vantrelnode::NodePaths::LOG_FILE);
    // Names a stopped node left for the databases it read.
    if (const vantrelnode::NodeFd own = context->paths.private_folder({}); own.valid())
        vantrelnode::NodePaths::remove_at(own.get(), "sqlite", true);
    if (const int stale = vantrelnode::NodeFiles::remove_stale_partials(context->paths); stale > 0)
        logger.info(QStringLiteral("Removed %1 partial file(s) a stopped node left").arg(stale));
    // Whatever a script starts stays the node's, however it detaches: a process that loses its
    // parent becomes the node's child, and one that left the node's session is ended.
    if (!vantrelnode::NodeScriptGroups::become_subreaper())
        logger.warning(QStringLiteral("vantrel-node cannot adopt what its scripts leave behind"));
    QTimer stray_watch;
    QObject::connect(&stray_watch, &QTimer::timeout, &app, [&context] { context->scripts.end_strays(); });
    stray_watch.start(STRAY_WATCH_MS);
    vantrelnode::NodeDispatcher dispatcher(*context);
    vantrelnode::NodeFiles::register_handlers(dispatcher);
    vantrelnode::NodeScripts::register_handlers(dispatcher);
    // Declared after the context, so that the scripts it owns go first.
    QObject script_host;
    vantrelnode::NodeScripts::set_host(&script_host);
    vantrelnode::NodeServices::set_host(&script_host);
    vantrelnode::NodeDatabases::register_handlers(dispatcher);
    vantrelnode::NodeWorksheets::register_handlers(dispatcher);
    vantrelnode::NodeModels::register_handlers(dispatcher);
    vantrelnode::NodeProfiles::register_handlers(dispatcher);
    vantrelnode::NodeCodeTests::register_handlers(dispatcher);
    vantrelnode::NodeServices::register_handlers(dispatcher);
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
    // Written beside its name and put in its place: a link planted there is replaced, not followed.
    const QByteArray info = QJsonDocument(QJsonObject{{QStringLiteral("port"), server.port()},
                                                      {QStringLiteral("pid"), QCoreApplication::applicationPid()},
                                                      {QStringLiteral("version"), vantrelcore::NODE_WIRE_VERSION}})
                                .toJson(QJsonDocument::Compact);
    if (!vantrelnode::NodePaths::write_at(context->paths.home_fd(), QFile::encodeName(vantrelcore::LocalNodeProcess::INFO_FILE), info)) {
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
    const int code = app.exec();
    // Whatever still runs gets a few seconds; then the node ends regardless, so that a node whose
    // application went away never lingers.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(SHUT_DOWN_LIMIT_S));
        std::_Exit(0);
    }).detach();
    vantrelnode::NodeServices::stop_all();
    server.shut_down(1000 * (SHUT_DOWN_LIMIT_S - 1));
    vantrelnode::NodeModels::stop_spare();
    vantrelnode::NodeScripts::stop_prestarted();
    // What the ended scripts leave goes too: a stray may still be losing its parent.
    for (int round = 0; round < 10; ++round) {
        context->scripts.end_strays();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    logger.info(QStringLiteral("vantrel-node stopped"));
    return code;
}
