// Code tests, services and a transfer round trip on the local test node: a worker samples its
// worksheet and runs a query (the table name quoted as an identifier) or a Python function on
// the sample; a service whose program is missing says so; files go to the node and back.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/requests/code_requests.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Runs queries, Python functions, service starts and file transfers on local nodes and compares
// what comes back with small known inputs. One fixture and one worker, made before the first test,
// serve the code tests and the transfers. The worksheet of four rows is loaded into that worker
// once, so the expected tables hold only as long as no test changes it. The service test builds a
// node of its own, because the PATH in force while its fixture is made must name an empty folder.
// Transfers use folders apart from the worksheet's file.
NodeRequest load_request(const QString &path)
{
    return {QStringLiteral("LoadWSRequest"),
            {{QStringLiteral("conn_conf"), NodeFileConnConf(path).to_dict(true)},
             {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()},
             {QStringLiteral("sampling_settings"), QVariantMap()}}};
}

// Fills in a request to run code on a sample of the worksheet. Without further arguments it asks
// for the method ALL and leaves the size unset, which differs from a size of zero.
TestCodeRequest code_request(const QString &code, bool is_sql, const QString &table = {},
                             const QString &method = QStringLiteral("ALL"), std::optional<qint64> size = std::nullopt)
{
    TestCodeRequest request;
    request.sampling_method = method;
    request.sample_size = size;
    // The code travels as Base64 of its UTF-8 bytes, so quotes and line breaks arrive unchanged.
    // The result table comes back in Base64 too and is decoded in tests().
    request.code_block_encoded = QString::fromLatin1(code.toUtf8().toBase64());
    request.is_sql = is_sql;
    request.sql_table_name = table;
    return request;
}

}  // namespace

// When initTestCase fails, Qt Test runs none of the test functions, so these may use the fixture
// and the worker without checking them first.
class TestNodeCodeTests : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalNodeFixture> f;
    // The client of the worker that holds the worksheet; null before initTestCase and after
    // cleanupTestCase.
    std::shared_ptr<WebSocketClient> worker;

private Q_SLOTS:
    void initTestCase()
    {
        f = std::make_unique<LocalNodeFixture>();
        QVERIFY(QDir().mkpath(f->path(QStringLiteral("data"))));
        // East occurs twice so that grouping has something to add up, and the quantities differ so
        // that a wrong sample shows in the result.
        testsupport::write_file(f->path(QStringLiteral("data/sales.csv")),
                                "region,qty\nEast,3\nWest,4\nEast,5\nNorth,1\n");
        const auto created = f->api->create_worker(f->node);
        QVERIFY2(created.op_result.success, qPrintable(created.op_result.full_text()));
        worker = created.webs_client;
        const NodeResponse loaded = f->api->get_response(load_request(f->path(QStringLiteral("data/sales.csv"))), *worker);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
    }
    // Releases the client before the fixture whose api made it.
    void cleanupTestCase()
    {
        worker.reset();
        f.reset();
    }

    void tests_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("is_sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("method");
        QTest::addColumn<qint64>("size");  // -1: none
        QTest::addColumn<QString>("csv");  // the answer's table, or the failure's message part
        QTest::addColumn<bool>("success");
        // The table's name itself contains double quotes: my "t". Inside a quoted SQL identifier
        // each of them is doubled, as in the query. The sums are East 3 + 5 = 8, North 1 and West
        // 4.
        QTest::newRow("sql, quoted table name")
            << "SELECT region, SUM(qty) AS total FROM \"my \"\"t\"\"\" GROUP BY region ORDER BY region" << true
            << "my \"t\"" << "ALL" << qint64(-1) << "region,total\nEast,8\nNorth,1\nWest,4\n" << true;
        // A sample of the first two rows makes the count 2; the whole worksheet would give 4.
        QTest::newRow("sql on the top two") << "SELECT COUNT(*) AS n FROM t" << true << "t" << "TOP" << qint64(2)
                                            << "n\n2\n" << true;
        // Quoted as one identifier, the whole text is the table's name, so the query finds no
        // table t. Pasted in as it stands, it would make t and then run a second statement.
        QTest::newRow("sql, table name is no sql") << "SELECT 1 FROM t" << true << "t; DROP TABLE x" << "ALL"
                                                   << qint64(-1) << "no such table" << false;
        // The sample is the first row, East with 3, and the function gives 3 * 10 = 30. Returning
        // a frame of one column drops the region from the table.
        QTest::newRow("python") << "def f(df):\n    print('hi')\n    df['qty'] = df['qty'] * 10\n    return df[['qty']]\n"
                                << false << "" << "TOP" << qint64(1) << "qty\n30\n" << true;
        QTest::newRow("python error") << "def f(df):\n    return 1 / 0\n" << false << "" << "ALL" << qint64(-1)
                                      << "ZeroDivisionError" << false;
    }
    // Sends one row's code to the shared worker. The csv column has two uses: on success it is
    // compared with the whole decoded table, on failure it must occur somewhere in the error's
    // full text.
    void tests()
    {
        QFETCH(QString, code);
        QFETCH(bool, is_sql);
        QFETCH(QString, table);
        QFETCH(QString, method);
        QFETCH(qint64, size);
        QFETCH(QString, csv);
        QFETCH(bool, success);
        const NodeResponse response = f->api->get_response(
            code_request(code, is_sql, table, method, size < 0 ? std::nullopt : std::optional<qint64>(size)), *worker);
        QCOMPARE(response.op_result.success, success);
        if (!success) {
            QVERIFY2(response.op_result.full_text().contains(csv), qPrintable(response.op_result.full_text()));
            return;
        }
        // Confirms the kind of answer before from_response takes the table out of it.
        QVERIFY(TestCodeResponse::is_test_code_response(response));
        const QByteArray decoded =
            QByteArray::fromBase64(TestCodeResponse::from_response(response).test_result_csv_b.toLatin1());
        QCOMPARE(QString::fromUtf8(decoded), csv);
        // Of the rows that succeed, the Python one prints, and its output must be the very end of
        // the message.
        if (!is_sql)
            QVERIFY(response.op_result.msg.endsWith(QLatin1String("\nConsole Output:\nhi\n")));
    }

    // A service whose program the node lacks says so; its name is checked first.
    void services_data()
    {
        QTest::addColumn<QString>("svc");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing program") << "airflow"
                                         << "Airflow is not installed on this node: the program airflow was not found on its PATH";
        // With an empty PATH a lookup of shell would fail as well, so this wording shows that the
        // name was judged before any program was looked for.
        QTest::newRow("unknown service") << "shell" << "shell is not a service this node knows";
    }
    void services()
    {
        QFETCH(QString, svc);
        QFETCH(QString, message);
        // The node looks programs up on its PATH, which holds none here.
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(empty.path()));
        LocalNodeFixture node;
        // The variable belongs to the whole test process, so it is put back as soon as the fixture
        // is built; later tests start programs that need the real PATH.
        qputenv("PATH", path);
        const auto created = node.api->create_worker(node.node);
        QVERIFY(created.op_result.success);
        const NodeResponse response =
            node.api->get_response(StartKnownServiceRequest{svc, {}, true}, *created.webs_client);
        QVERIFY(!response.op_result.success);
        QCOMPARE(response.op_result.msg, message);
    }

    // Local files to the node and back through the transfer manager, with every package
    // reported.
    void transfer_round_trip()
    {
        QTemporaryDir local;
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("in/sub"))));
        testsupport::write_file(local.filePath(QStringLiteral("in/a.csv")), "x\n1\n");
        // These 10000 bytes and the 4 bytes of a.csv make up the 10004 that must be reported.
        testsupport::write_file(local.filePath(QStringLiteral("in/sub/b.csv")), QByteArray(10000, 'y'));
        auto up = std::make_shared<FileTransferDef>();
        up->source_conn_conf = std::make_shared<LocalFileConnConf>(local.filePath(QStringLiteral("in")));
        up->target_conn_conf = std::make_shared<NodeFileConnConf>(QStringLiteral("up"));
        up->target_node = f->node;
        up->source_path_list = {local.filePath(QStringLiteral("in"))};
        up->target_dir_path = f->path(QStringLiteral("up"));
        // The part to cut ends with a slash, so in/sub/b.csv becomes sub/b.csv and lands below the
        // target folder with its subfolder kept.
        up->source_path_to_cut = local.filePath(QStringLiteral("in")) + QLatin1Char('/');
        qint64 reported = 0;
        // The callback adds up the bytes it is given, so the total does not depend on how the
        // files are split into packages.
        FileTransferManager upload(f->api, up, [&reported](const QString &, qint64 bytes) { reported += bytes; });
        // Building the manager has already filled in the type and both texts of the shared
        // definition; nothing has been transferred yet.
        QCOMPARE(up->file_transfer_type, FileTransferType::LOCAL_TO_NODE);
        QVERIFY(up->source_text.startsWith(QLatin1String("Local: ")));
        QVERIFY(up->target_text.startsWith(QLatin1String("Node ")));
        upload.transfer();
        QCOMPARE(reported, qint64(10004));
        QCOMPARE(QFileInfo(f->path(QStringLiteral("up/sub/b.csv"))).size(), 10000);

        auto down = std::make_shared<FileTransferDef>();
        down->source_conn_conf = std::make_shared<NodeFileConnConf>(QStringLiteral("up"));
        down->source_node = f->node;
        down->target_conn_conf = std::make_shared<LocalFileConnConf>(local.filePath(QStringLiteral("out")));
        down->source_path_list = {f->path(QStringLiteral("up"))};
        down->target_dir_path = local.filePath(QStringLiteral("out"));
        down->source_path_to_cut = f->path(QStringLiteral("up")) + QLatin1Char('/');
        FileTransferManager download(f->api, down);
        // Called on its own so that the source files can be counted before the transfer begins;
        // the upload above ran without a separate call.
        download.get_ready();
        QCOMPARE(download.handler.source_file_status_list.size(), 2);
        download.transfer();
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("out/a.csv"))), QByteArray("x\n1\n"));
        QCOMPARE(download.handler.target_file_status_list.size(), 2);
    }

    // An upload stopped half way through a file leaves the node's file as it was and no
    // partial file beside it.
    void a_stopped_upload_leaves_nothing_behind()
    {
        QTemporaryDir local;
        // Ten bytes more than one package make exactly two packages, so there is a point at which
        // part of the file has been sent.
        testsupport::write_file(local.filePath(QStringLiteral("big.csv")), QByteArray(FileTransferManager::CHUNK_BYTES + 10, 'z'));
        QVERIFY(QDir().mkpath(f->path(QStringLiteral("stop"))));
        testsupport::write_file(f->path(QStringLiteral("stop/big.csv")), "old");
        auto up = std::make_shared<FileTransferDef>();
        up->source_conn_conf = std::make_shared<LocalFileConnConf>();
        up->target_conn_conf = std::make_shared<NodeFileConnConf>(QStringLiteral("stop"));
        up->target_node = f->node;
        up->source_path_list = {local.filePath(QStringLiteral("big.csv"))};
        up->target_dir_path = f->path(QStringLiteral("stop"));
        up->source_path_to_cut = local.path() + QLatin1Char('/');
        FileTransferManager upload(f->api, up);
        // Asked before the file and before each package: the second package is refused.
        int asked = 0;
        // The counter goes up before it is compared: calls 1 and 2, for the file and its first
        // package, give false, and call 3 gives true.
        upload.is_cancelled = [&asked] { return ++asked > 2; };
        QVERIFY_THROWS_EXCEPTION(CancelledError, upload.transfer());
        // Three calls and no more: after the refusal neither another package nor another file is
        // asked about.
        QCOMPARE(asked, 3);
        QCOMPARE(testsupport::read_file(f->path(QStringLiteral("stop/big.csv"))), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(f->path(QStringLiteral("stop/big.csv.uploading"))));
    }
};

QTEST_MAIN(TestNodeCodeTests)
#include "tst_node_code_tests.moc"
