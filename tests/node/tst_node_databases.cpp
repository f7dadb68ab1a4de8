// Databases on the local test node: a SQLite file in the node's folder and a real PostgreSQL
// server that the test starts itself, reached for a connection test, a preview and a load.
#include <QtTest>

#include "local_node_fixture.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/relational_conn_conf.h"

#include <QDirIterator>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

#include <unistd.h>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// A PostgreSQL server of the test's own in a temporary folder, on a free loopback port, with
// the user "vtl" and password authentication. PostgreSQL refuses to run as root, so under root
// the server runs as the "postgres" user.
class PgServer {
public:
    static inline const QString USER = QStringLiteral("vtl");
    static inline const QString PASSWORD = QStringLiteral("s3cret-pw");

    ~PgServer() { stop(); }

    // Empty when it started, otherwise why not.
    QString start()
    {
        QDirIterator it(QStringLiteral("/usr/lib/postgresql"), {QStringLiteral("initdb")}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext())
            return QStringLiteral("the PostgreSQL server programs are not installed");
        _bin = QFileInfo(it.next()).absolutePath();
        if (!_dir.isValid())
            return QStringLiteral("no temporary folder");
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QFile pw(_dir.filePath(QStringLiteral("pw")));
        if (!pw.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the password file");
        pw.write(PASSWORD.toUtf8());
        pw.close();
        if (::getuid() == 0) {
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("postgres"), _dir.path()});
            QFile::setPermissions(_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        }
        const QString data = _dir.filePath(QStringLiteral("data"));
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), USER, QStringLiteral("--pwfile=") + pw.fileName(),
                                             QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--no-sync")}))
            return QStringLiteral("initdb failed: ") + _output;
        QFile conf(data + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append))
            return QStringLiteral("cannot write postgresql.conf");
        conf.write(QStringLiteral("\nport = %1\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '%2'\nfsync = off\n")
                       .arg(port)
                       .arg(_dir.path())
                       .toUtf8());
        conf.close();
        if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-l"), _dir.filePath(QStringLiteral("log")),
                                             QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")}))
            return QStringLiteral("pg_ctl start failed: ") + _output;
        _running = true;
        return {};
    }

    void stop()
    {
        if (_running)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), _dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
                                           QStringLiteral("-w"), QStringLiteral("stop")});
        _running = false;
    }

    quint16 port = 0;

private:
    bool run(const QString &program, const QStringList &args)
    {
        QProcess process;
        if (::getuid() == 0)
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"),
                                                                 _bin + QLatin1Char('/') + program} + args);
        else
            process.start(_bin + QLatin1Char('/') + program, args);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        _output = QString::fromLocal8Bit(process.readAll());
        return ok;
    }

    QTemporaryDir _dir;
    QString _bin;
    QString _output;
    bool _running = false;
};

// Runs the statements on a database of the test's own, set up by `configure`.
void fill_database(const QString &driver, const std::function<void(QSqlDatabase &)> &configure, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("setup"));
        configure(db);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        for (const QString &statement : statements)
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

QVariantMap postgres_form(quint16 port, const QString &password, const QString &query = {})
{
    PostgreSQLConnConf conf;
    conf.set_values({{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                     {QStringLiteral("port"), QString::number(port)},
                     {QStringLiteral("database"), QStringLiteral("postgres")},
                     {QStringLiteral("user"), PgServer::USER},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("sql_query"), query}});
    return conn_conf_request_form(conf);
}

}  // namespace

class TestNodeDatabases : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sqlite_in_the_node_folder()
    {
        LocalNodeFixture f;
        fill_database(QStringLiteral("QSQLITE"), [&f](QSqlDatabase &db) { db.setDatabaseName(f.path(QStringLiteral("shop.db"))); },
                      {QStringLiteral("create table items(name text, price real)"),
                       QStringLiteral("insert into items values ('pen', 1.5), ('ink', 3.25), ('pad', 2.0)")});

        SqLiteConnConf conf;
        conf.set_values({{QStringLiteral("file_path"), QStringLiteral("shop.db")},
                         {QStringLiteral("sql_query"), QStringLiteral("select * from items order by price")}});
        conf.sample_size = 2;
        QVERIFY(f.api->get_op_result(TestRelationalConnRequest{conn_conf_request_form(conf)}, f.client()).success);
        const NodeResponse preview = f.api->get_response(PreviewRequest{conn_conf_request_form(conf)}, f.client());
        QVERIFY2(preview.op_result.success, qPrintable(preview.op_result.full_text()));
        QCOMPARE(preview.value(QStringLiteral("csv_str")).toString(), QStringLiteral("name,price\npen,1.5\npad,2.0\n"));

        // A database file outside the node's folder is refused.
        conf.set_value(QStringLiteral("file_path"), QStringLiteral("/etc/passwd"));
        QCOMPARE(f.api->get_op_result(TestRelationalConnRequest{conn_conf_request_form(conf)}, f.client()).error_code, OPResultErrorCode::ACCESS_DENIED);
    }

    // A query on a node's SQLite file only reads: nothing that writes, attaches a file (VACUUM
    // INTO does) or loads an extension runs, and no file appears outside.
    void sqlite_queries_only_read_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("select") << "select name from items" << true;
        QTest::newRow("with") << "with t as (select price from items) select sum(price) from t" << true;
        QTest::newRow("vacuum into") << "vacuum into '%1'" << false;
        QTest::newRow("attach") << "attach database '%1' as other" << false;
        QTest::newRow("extension") << "select load_extension('%1')" << false;
        QTest::newRow("write") << "insert into items values ('x', 1)" << false;
    }
    void sqlite_queries_only_read()
    {
        QFETCH(QString, query);
        QFETCH(bool, allowed);
        LocalNodeFixture f;
        fill_database(QStringLiteral("QSQLITE"), [&f](QSqlDatabase &db) { db.setDatabaseName(f.path(QStringLiteral("shop.db"))); },
                      {QStringLiteral("create table items(name text, price real)"), QStringLiteral("insert into items values ('pen', 1.5)")});
        const QString outside = f.dir.path() + QStringLiteral("/outside.db");
        SqLiteConnConf conf;
        conf.set_values({{QStringLiteral("file_path"), QStringLiteral("shop.db")}, {QStringLiteral("sql_query"), QString(query).replace(QStringLiteral("%1"), outside)}});
        const OPResult preview = f.api->get_op_result(PreviewRequest{conn_conf_request_form(conf)}, f.client());
        QVERIFY2(preview.success == allowed, qPrintable(preview.full_text()));
        QVERIFY(!QFileInfo::exists(outside));
    }

    // A database server that takes the connection (in its backlog) and then says nothing is
    // given up on.
    void a_silent_server_is_given_up_on()
    {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")))
            QSKIP("The MySQL driver of Qt is not installed");
        LocalNodeFixture f;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const ConnConfPtr conf = ConnConfFactory::create(VTLConn::MYSQL);
        conf->set_values({{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                          {QStringLiteral("port"), QString::number(silent.serverPort())},
                          {QStringLiteral("database"), QStringLiteral("db")},
                          {QStringLiteral("user"), QStringLiteral("u")},
                          {QStringLiteral("password"), QStringLiteral("p")}});
        // Answered by the node (not lost with the connection), as a failure to connect.
        const OPResult result = f.api->get_op_result(TestRelationalConnRequest{conn_conf_request_form(*conf)}, f.client());
        QVERIFY(!result.success);
        QVERIFY2(result.msg.contains(QLatin1String("Could not connect")), qPrintable(result.full_text()));
    }

    void a_kind_without_a_driver_says_so()
    {
        LocalNodeFixture f;
        const ConnConfPtr conf = ConnConfFactory::create(VTLConn::ORACLE);
        const OPResult result = f.api->get_op_result(TestRelationalConnRequest{conn_conf_request_form(*conf)}, f.client());
        QVERIFY(!result.success);
        QVERIFY2(result.msg.contains(QLatin1String("no driver for")), qPrintable(result.msg));
    }

    void postgresql_server()
    {
        PgServer server;
        const QString why = server.start();
        if (!why.isEmpty()) {
            if (why.startsWith(QLatin1String("the PostgreSQL server programs")))
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        fill_database(
            QStringLiteral("QPSQL"),
            [&server](QSqlDatabase &db) {
                db.setHostName(QStringLiteral("127.0.0.1"));
                db.setPort(server.port);
                db.setDatabaseName(QStringLiteral("postgres"));
                db.setUserName(PgServer::USER);
                db.setPassword(PgServer::PASSWORD);
            },
            {QStringLiteral("create table people(name text, age int)"), QStringLiteral("insert into people values ('Ada', 36), ('Bob', 41), ('Cy', 29)")});

        LocalNodeFixture f;
        const OPResult ok = f.api->get_op_result(TestRelationalConnRequest{postgres_form(server.port, PgServer::PASSWORD)}, f.client());
        QVERIFY2(ok.success, qPrintable(ok.full_text()));
        const OPResult wrong = f.api->get_op_result(TestRelationalConnRequest{postgres_form(server.port, QStringLiteral("nope"))}, f.client());
        QVERIFY(!wrong.success);
        QVERIFY(!wrong.full_text().contains(QLatin1String("nope")));

        const NodeResponse preview = f.api->get_response(
            PreviewRequest{postgres_form(server.port, PgServer::PASSWORD, QStringLiteral("select name, age from people order by age"))}, f.client());
        QVERIFY2(preview.op_result.success, qPrintable(preview.op_result.full_text()));
        QCOMPARE(preview.value(QStringLiteral("csv_str")).toString(), QStringLiteral("name,age\nCy,29\nAda,36\nBob,41\n"));
        // The node's log never holds the password.
        QFile log(f.path(QStringLiteral("node.log")));
        QVERIFY(!log.open(QIODevice::ReadOnly) || !log.readAll().contains(PgServer::PASSWORD.toUtf8()));
    }
};

QTEST_GUILESS_MAIN(TestNodeDatabases)
#include "tst_node_databases.moc"
