/*
 * Opens a named Qt SQL connection to the database a configuration describes, hands it to a piece
 * of work, and closes and removes it again. Testing a connection passes work that does nothing;
 * running a query passes work that executes the text and reads sampled rows into a data frame.
 * Both go through one helper, which picks the driver, sets time limits in each driver's own form
 * and turns a failure into a VTLError once the connection is gone. SQLite takes extra steps there:
 * the file is reached through a temporary hard link and its statements run under a read-only
 * guard.
 */
#include "node_databases.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/steps/sqlite_guard.h"
#include "vantrelcore/worksheet/source_loader.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QUuid>


#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>


namespace vantrelnode {

using namespace vantrelcore;

namespace {

// Gives each connection a name no other has, since Qt keeps connections in one table for the whole
// process and adding a name twice replaces the first. Relaxed order is enough because only the
// uniqueness of the number counts.
QAtomicInteger<quint64> g_connection_counter;

// The Qt driver of a database kind; empty when the node has none for it.
QString driver_of(VTLConn conn_type)
{
    switch (conn_type) {
    case VTLConn::SQLITE:
        return QStringLiteral("QSQLITE");
    // Redshift speaks the PostgreSQL protocol, so both share one driver.
    case VTLConn::POSTGRESQL:
    case VTLConn::REDSHIFT:
        return QStringLiteral("QPSQL");
    case VTLConn::MYSQL:
        return QStringLiteral("QMYSQL");
    case VTLConn::MSSQL:
        return QStringLiteral("QODBC");
    default:
        return {};
    }
}

// How long a database may take to accept a connection, and to answer once connected.
constexpr int CONNECT_TIMEOUT_S = 10;
// In seconds. PostgreSQL and the SQLite deadline count in milliseconds, so the value is multiplied
// there: 600 becomes 600000.
constexpr int READ_TIMEOUT_S = 600;

// Runs `work` on an open connection of this thread's own, removed afterwards.
void with_database(NodeContext &context, const ConnConf &conf, const std::function<void(QSqlDatabase &)> &work)
{
    const QString kind = VTLConnNames::get_name(conf.conn_type);
    const QString driver = driver_of(conf.conn_type);
    // Two different failures: here the kind has no driver assigned at all, below the driver is
    // known but its plugin is missing from the Qt installation.
    if (driver.isEmpty())
        throw VTLError(QStringLiteral("The local test node has no driver for %1 databases").arg(kind));
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw VTLError(QStringLiteral("The %1 driver (%2) is not installed on this node").arg(kind, driver));
    const QString name = QStringLiteral("vantrel_node_%1").arg(g_connection_counter.fetchAndAddRelaxed(1));
    // Failures after the connection is added are kept here as text and thrown at the very end, so
    // that closing and removing the connection happen on every such path.
    QString error;
    // A SQLite file is opened beneath the home and handed to SQLite as that open file, so that a
    // link swapped in after the check never leads SQLite elsewhere.
    NodeFd sqlite_file;
    if (conf.conn_type == VTLConn::SQLITE) {
        sqlite_file = context.paths.open(conf.text(QStringLiteral("file_path")), O_RDONLY);
        struct stat st {};
        if (!sqlite_file.valid() || ::fstat(sqlite_file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw VTLError(QStringLiteral("No such database file on the node: %1").arg(conf.text(QStringLiteral("file_path"))));
    }
    // SQLite takes a name and resolves every link in it, /proc/self/fd/N included: it is given a
    // name of the opened file itself, a hard link in the node's private folder, which no request
    // reaches and no link can be swapped into.
    NodeFd private_folder;
    QByteArray private_name;
    // Declared after the folder descriptor and the name, so it runs before both are destroyed and
    // still finds the folder open. It covers the throws below as well as the normal return.
    const auto unlink_private = qScopeGuard([&] {
        if (!private_name.isEmpty())
            ::unlinkat(private_folder.get(), private_name.constData(), 0);
    });
    if (sqlite_file.valid()) {
        private_folder = context.paths.private_folder("sqlite");
        // A fresh random name for each call, so that parallel calls on the same database file do
        // not meet in the folder.
        const QByteArray candidate = QUuid::createUuid().toByteArray(QUuid::Id128) + ".db";
        // The descriptor's path is itself a link, and AT_SYMLINK_FOLLOW makes linkat link the
        // opened file and not that link. Hard links cannot cross file systems, so the private
        // folder has to be on the one that holds the database; otherwise the call ends here.
        if (!private_folder.valid()
            || ::linkat(AT_FDCWD, QFile::encodeName(sqlite_file.proc_path()).constData(), private_folder.get(), candidate.constData(),
                        AT_SYMLINK_FOLLOW) != 0)
            throw VTLError(QStringLiteral("Could not open the database file %1 on the node").arg(conf.text(QStringLiteral("file_path"))));
        // Set only once the link exists, so the guard above has nothing to unlink when linkat
        // failed.
        private_name = candidate;
    }
    {
        // The handle lives in a block of its own: removeDatabase() below requires that no
        // QSqlDatabase object for the name is left.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        if (conf.conn_type == VTLConn::SQLITE) {
            // This path must lead to the folder opened above as private_folder("sqlite"), where
            // the link was made; change the two together.
            db.setDatabaseName(context.paths.home() + QLatin1Char('/') + NodePaths::PRIVATE_FOLDER + QStringLiteral("/sqlite/")
                               + QString::fromLatin1(private_name));
            // Without this option SQLite would open the file for writing and create one that is
            // missing.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else if (conf.conn_type == VTLConn::MSSQL) {
            // The ODBC connection text is built from the fields, each braced so that none can add
            // attributes of its own.
            const auto braced = [&conf](const char *key) {
                // A closing brace inside a value is doubled, so it cannot end the value early: a
                // database named a};UID=x becomes {a}};UID=x} and stays one field.
                return QLatin1Char('{') + conf.text(QLatin1String(key)).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
            };
            // The port goes through toInt(), so text that is no number becomes 0 and cannot add
            // attributes. One arg() call fills the four places together, which keeps a "%2" inside
            // a field from being replaced in turn.
            db.setDatabaseName(QStringLiteral("DRIVER=%1;SERVER=%2,%3;DATABASE=%4")
                                   .arg(braced("driver"), braced("host"), QString::number(conf.text(QStringLiteral("port")).toInt()),
                                        braced("database")));
            db.setUserName(conf.text(QStringLiteral("user")));
            db.setPassword(conf.text(QStringLiteral("password")));
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2").arg(CONNECT_TIMEOUT_S).arg(READ_TIMEOUT_S));
        } else {
            db.setHostName(conf.text(QStringLiteral("host")));
            db.setPort(conf.text(QStringLiteral("port")).toInt());
            db.setDatabaseName(conf.text(QStringLiteral("database")));
            db.setUserName(conf.text(QStringLiteral("user")));
            db.setPassword(conf.text(QStringLiteral("password")));
            // MySQL takes both limits in seconds and uses the second for reading and writing.
            // PostgreSQL's statement_timeout counts milliseconds, and its keepalives detect a peer
            // that vanished after connecting.
            if (conf.conn_type == VTLConn::MYSQL)
                db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%2")
                                         .arg(CONNECT_TIMEOUT_S)
                                         .arg(READ_TIMEOUT_S));
            else
                db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                                                    "options=-cstatement_timeout=%2")
                                         .arg(CONNECT_TIMEOUT_S)
                                         .arg(READ_TIMEOUT_S * 1000));
        }
        if (!db.open()) {
            error = QStringLiteral("Could not connect to the %1 database: %2").arg(kind, db.lastError().text());
        } else {
            try {
                // Statements on a node's SQLite file read, nothing more: no writes, no ATTACH
                // (which VACUUM INTO uses too), no extensions.
                // A SQLite statement stops at the time limit, or when its connection closes.
                std::optional<SqliteGuard> guard;
                const QDeadlineTimer deadline(qint64(READ_TIMEOUT_S) * 1000);
                // call_closed() reads a flag kept per thread, so it answers for this call only
                // while the statement runs on the thread that handles the request.
                const ProgressControl control{.is_cancelled = [&deadline] { return NodeDispatcher::call_closed() || deadline.hasExpired(); }};
                if (conf.conn_type == VTLConn::SQLITE)
                    guard.emplace(db, SqliteGuard::Access::READ_ONLY, &control);
                try {
                    work(db);
                } catch (const std::exception &) {
                    // A stopped statement surfaces as some SQLite error, so the cause is looked up
                    // afterwards and put in plain words. The time limit is checked first and wins
                    // when both apply; other errors pass on unchanged.
                    if (conf.conn_type == VTLConn::SQLITE && deadline.hasExpired())
                        throw VTLError(QStringLiteral("The query did not finish within %1 seconds and was stopped").arg(READ_TIMEOUT_S));
                    if (conf.conn_type == VTLConn::SQLITE && NodeDispatcher::call_closed())
                        throw VTLError(QStringLiteral("The query was stopped: its connection closed"));
                    throw;
                }
            } catch (const std::exception &e) {
                // Only the text of the exception survives; callers see a VTLError whatever type
                // the work threw.
                error = QString::fromUtf8(e.what());
            }
            db.close();
        }
    }
    // Comes after the block so that the handle is gone, and before the throw so that a failed call
    // leaves no entry in Qt's table.
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw VTLError(error);
}

NodeResponse serve_test_connection(NodeContext &context, const NodeCall &call)
{
    const QVariantMap form = TestRelationalConnRequest::from_request(call.request).conn_conf;
    if (form.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("The request names no database"), {}, OPResultErrorCode::INVALID_INPUT)};
    const ConnConfPtr conf = ConnConfFactory::create_or_get(form);
    // A failure throws, and the dispatcher turns it into the failed answer; reaching the next line
    // means the database opened.
    NodeDatabases::test_connection(context, *conf);
    return {.op_result = OPResult::ok(QStringLiteral("Connection successful"))};
}

}  // namespace

bool NodeDatabases::is_database(VTLConn conn_type)
{
    // Wider than driver_of(): Snowflake or Oracle count as databases here but have no driver, so a
    // query on them ends with the message that names the missing driver.
    switch (conn_type) {
    case VTLConn::SQLITE:
    case VTLConn::POSTGRESQL:
    case VTLConn::REDSHIFT:
    case VTLConn::MYSQL:
    case VTLConn::MSSQL:
    case VTLConn::SNOWFLAKE:
    case VTLConn::ORACLE:
    case VTLConn::HIVE_HADOOP:
    case VTLConn::ATHENA:
    case VTLConn::ELASTIC_SEARCH:
    case VTLConn::AWS_ELASTIC_SEARCH:
    case VTLConn::CUSTOM_DB:
        return true;
    default:
        return false;
    }
}

void NodeDatabases::test_connection(NodeContext &context, const ConnConf &conn_conf)
{
    // The work is empty because opening is the whole test.
    with_database(context, conn_conf, [](QSqlDatabase &) {});
}

DataFramePtr NodeDatabases::query(NodeContext &context, const ConnConf &conn_conf, const RowSampling &sampling)
{
    const QString query_text = conn_conf.text(QStringLiteral("sql_query")).trimmed();
    if (query_text.isEmpty())
        throw VTLError(QStringLiteral("No SQL query given"));
    DataFramePtr out;
    with_database(context, conn_conf, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Has to be set before exec(). The rows are read once from first to last, so the driver
        // need not keep earlier ones for going back.
        q.setForwardOnly(true);
        if (!q.exec(query_text))
            throw VTLError(QStringLiteral("The query failed: %1").arg(q.lastError().text()));
        // The rows are copied out here because the query must be finished before its connection
        // closes.
        out = SourceLoader::read_query(q, sampling);
    });
    return out;
}

void NodeDatabases::register_handlers(NodeDispatcher &dispatcher)
{
    // Neither quick nor bound to a worker thread: a test may wait for the connect limit and
    // touches no worksheet.
    dispatcher.add(TestRelationalConnRequest::KIND, serve_test_connection);
}

}  // namespace vantrelnode
