// The local test node end to end: a real vantrel-node process serving workers, file requests,
// transfers and scripts over its loopback web socket, and refusing what it must refuse.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/cloud/node_wire.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

#include <QProcess>
#include <QWebSocket>

#include <csignal>
#include <numeric>
#include <sys/stat.h>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

QVariantMap node_file(const QString &path = {})
{
    return conn_conf_request_form(NodeFileConnConf(path));
}

// A script run with the node's extra fields: arguments and a time limit.
NodeRequest script(const QString &path, const QStringList &args = {}, int time_limit_s = 60, bool sudo = false)
{
    NodeRequest request = RunScriptRequest{path, sudo, true}.to_request();
    request.fields.insert(QStringLiteral("args"), args);
    request.fields.insert(QStringLiteral("time_limit_s"), time_limit_s);
    return request;
}

QStringList names_of(const NodeResponse &response)
{
    QStringList names;
    for (const QVariant &meta : response.value(QStringLiteral("meta_list")).toList())
        names << meta.toMap().value(QStringLiteral("name")).toString();
    return names;
}

// A transfer of the files under `source` (paths cut at `cut`) into `target_dir`: from this
// computer to the node, or from the node back.
std::shared_ptr<FileTransferDef> transfer_def(const std::shared_ptr<CloudNode> &node, bool to_node, const QString &source, const QString &cut,
                                              const QString &target_dir)
{
    auto def = std::make_shared<FileTransferDef>();
    def->source_path_list = {source};
    def->source_path_to_cut = cut;
    def->target_dir_path = target_dir;
    (to_node ? def->target_node : def->source_node) = node;
    def->file_transfer_type = to_node ? FileTransferType::LOCAL_TO_NODE : FileTransferType::NODE_TO_LOCAL;
    return def;
}

bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

}  // namespace

class TestLocalNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workers_are_created_and_ended()
    {
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        QVERIFY2(created.op_result.success, qPrintable(created.op_result.full_text()));
        QVERIFY(!created.worker_id.isEmpty());
        QVERIFY(created.webs_client);
        const auto second = f.api->create_worker(f.node);
        QVERIFY(second.worker_id != created.worker_id);
        QVERIFY(f.api->get_op_result(GetWSStateRequest(), *created.webs_client).success);
        QVERIFY(f.api->kill_worker(*f.node, created.worker_id).success);
        // The ended worker answers no more; the other one still does until it is ended too.
        const OPResult after_end = f.api->get_op_result(GetWSStateRequest(), *created.webs_client);
        QVERIFY(!after_end.success);
        QVERIFY2(after_end.full_text().contains(QStringLiteral("The node has no worker ") + created.worker_id),
                 qPrintable(after_end.full_text()));
        QVERIFY2(f.api->get_op_result(GetWSStateRequest(), *second.webs_client).success, "the other worker was ended too");
        QVERIFY(f.api->kill_workers(*f.node, {second.worker_id}).success);
        QVERIFY(!f.api->get_op_result(GetWSStateRequest(), *second.webs_client).success);

        // The token file is its owner's alone.
        QFileInfo token(f.path(LocalNodeProcess::TOKEN_FILE));
        QCOMPARE(int(token.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)), 0);
    }

    void a_node_elsewhere_gets_the_no_cloud_answer()
    {
        LocalNodeFixture f;
        auto remote = std::make_shared<CloudNode>();
        remote->instance_id = QStringLiteral("i-123");
        const auto created = f.api->create_worker(remote);
        QCOMPARE(created.op_result.msg, NoCloudNodeRequestProvider::ERROR_MSG);
        QCOMPARE(f.provider->node_pid(), 0);
    }

    void files_are_listed_previewed_created_and_deleted()
    {
        LocalNodeFixture f;
        const auto client = f.client();
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("data/sub"), node_file()}, client).success);
        QVERIFY(QFileInfo(f.path(QStringLiteral("data/sub"))).isDir());
        testsupport::write_file(f.path(QStringLiteral("data/people.csv")), "name,age\nAda,36\nBob,41\nCy,29\n");

        NodeResponse top = f.api->get_response(GetObjectStorageMetaRequest{.conn_conf = node_file()}, client);
        QVERIFY2(top.op_result.success, qPrintable(top.op_result.full_text()));
        QCOMPARE(names_of(top), QStringList{QStringLiteral("data")});  // the node's own files are not listed

        NodeResponse data = f.api->get_response(GetObjectStorageMetaRequest{.conn_conf = node_file(), .prefix = f.path(QStringLiteral("data")),
                                                                            .element_uuid = QStringLiteral("e-1")},
                                                client);
        QCOMPARE(names_of(data), (QStringList{QStringLiteral("sub"), QStringLiteral("people.csv")}));
        QCOMPARE(data.value(QStringLiteral("element_uuid")).toString(), QStringLiteral("e-1"));
        const QVariantMap file_meta = data.value(QStringLiteral("meta_list")).toList().at(1).toMap();
        QCOMPARE(file_meta.value(QStringLiteral("is_folder")).toBool(), false);
        QCOMPARE(file_meta.value(QStringLiteral("size")).toLongLong(), qint64(29));
        QCOMPARE(file_meta.value(QStringLiteral("key")).toString(), f.path(QStringLiteral("data/people.csv")));
        QVERIFY(data.value(QStringLiteral("meta_list")).toList().at(0).toMap().value(QStringLiteral("key")).toString().endsWith(QLatin1String("/sub/")));
        // The explorers read the listing as their records.
        const auto parsed = GetObjectStorageMetaResponse::from_response(data);
        QCOMPARE(parsed.meta_list.size(), 2);
        QVERIFY(parsed.meta_list.at(0).is_folder);
        QVERIFY(parsed.meta_list.at(0).children_loaded != StorageMetaChildrenLoadStatus::LOADED);
        QVERIFY(parsed.meta_list.at(1).last_modified.has_value());

        NodeFileConnConf conf(f.path(QStringLiteral("data/people.csv")));
        conf.sample_size = 2;
        const NodeResponse preview = f.api->get_response(PreviewRequest{conn_conf_request_form(conf)}, client);
        QVERIFY2(preview.op_result.success, qPrintable(preview.op_result.full_text()));
        QCOMPARE(preview.value(QStringLiteral("csv_str")).toString(), QStringLiteral("name,age\nAda,36\nBob,41\n"));
        const QVariantMap stats = preview.value(QStringLiteral("selection_stats")).toMap();
        QCOMPARE(stats.value(QStringLiteral("sample_rows")).toLongLong(), qint64(2));
        QCOMPARE(stats.value(QStringLiteral("total_size_in_bytes")).toLongLong(), qint64(29));
        // A folder has no preview: a plain answer without rows, not a failure.
        const NodeResponse folder_preview =
            f.api->get_response(PreviewRequest{conn_conf_request_form(NodeFileConnConf(f.path(QStringLiteral("data/sub/"))))}, client);
        QVERIFY2(folder_preview.op_result.success, qPrintable(folder_preview.op_result.full_text()));
        QVERIFY(!PreviewResponse::from_response(folder_preview).csv_str);

        QVERIFY(f.api->get_op_result(DeleteKeysRequest{{f.path(QStringLiteral("data/people.csv"))}, false, node_file()}, client).success);
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("data/people.csv"))));
        // A folder goes only when its contents may go with it.
        QVERIFY(!f.api->get_op_result(DeleteKeysRequest{{f.path(QStringLiteral("data"))}, false, node_file()}, client).success);
        QVERIFY(f.api->get_op_result(DeleteKeysRequest{{f.path(QStringLiteral("data/"))}, true, node_file()}, client).success);
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("data"))));
    }

    void paths_outside_the_node_home_are_refused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("dot-dot") << QStringLiteral("data/../../escape");
        QTest::newRow("absolute outside") << QStringLiteral("/etc");
        QTest::newRow("link leading out") << QStringLiteral("out-link/x");
        QTest::newRow("token file") << QStringLiteral("worker.token");
    }

    void paths_outside_the_node_home_are_refused()
    {
        QFETCH(QString, path);
        LocalNodeFixture f;
        const auto client = f.client();
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("data"), node_file()}, client).success);
        const QString outside = f.dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(outside, f.path(QStringLiteral("out-link"))));

        const OPResult created = f.api->get_op_result(CreateFolderRequest{path, node_file()}, client);
        QVERIFY(!created.success);
        QCOMPARE(created.error_code, OPResultErrorCode::ACCESS_DENIED);
        const OPResult listed = f.api->get_response(GetObjectStorageMetaRequest{.conn_conf = node_file(), .prefix = path}, client).op_result;
        QCOMPARE(listed.error_code, OPResultErrorCode::ACCESS_DENIED);
        const OPResult deleted = f.api->get_op_result(DeleteKeysRequest{{path}, true, node_file()}, client);
        QCOMPARE(deleted.error_code, OPResultErrorCode::ACCESS_DENIED);
        QVERIFY(QFileInfo::exists(f.path(LocalNodeProcess::TOKEN_FILE)));
        QVERIFY(QDir(outside).isEmpty());
    }

    void files_travel_both_ways_with_progress()
    {
        LocalNodeFixture f;
        QTemporaryDir local;
        QByteArray bytes;
        for (int i = 0; bytes.size() < 9 * 1024 * 1024; ++i)
            bytes += QByteArray::number(i) + ',';
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("up"))));
        testsupport::write_file(local.filePath(QStringLiteral("up/big.csv")), bytes);
        testsupport::write_file(local.filePath(QStringLiteral("up/small.txt")), "hello");

        const auto up = transfer_def(f.node, true, local.filePath(QStringLiteral("up")), local.path(), f.path(QStringLiteral("uploads")));
        qint64 reported = 0;
        FileTransferManager upload(f.api, up, [&reported](const QString &, qint64 count) { reported += count; });
        upload.get_ready();
        QCOMPARE(upload.handler.source_file_status_list.size(), 2);
        upload.transfer();
        QCOMPARE(reported, qint64(bytes.size() + 5));
        QCOMPARE(testsupport::read_file(f.path(QStringLiteral("uploads/up/big.csv"))), bytes);

        const auto down = transfer_def(f.node, false, f.path(QStringLiteral("uploads/up")), f.path(QStringLiteral("uploads")),
                                       local.filePath(QStringLiteral("back")));
        FileTransferManager download(f.api, down);
        download.transfer();
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("back/up/big.csv"))), bytes);
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("back/up/small.txt"))), QByteArray("hello"));
        QCOMPARE(download.handler.target_file_status_list.size(), 2);

        // Nothing is written outside the node's folder.
        up->target_dir_path = f.dir.path() + QStringLiteral("/elsewhere");
        FileTransferManager refused(f.api, up);
        QVERIFY_THROWS_EXCEPTION(VTLError, refused.transfer());
        QVERIFY(!QFileInfo::exists(f.dir.path() + QStringLiteral("/elsewhere")));
    }

    // A local target that cannot be written is named with the reason, not only the path.
    void a_download_that_cannot_be_written_says_why()
    {
        LocalNodeFixture f;
        QTemporaryDir local;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("uploads"))));
        testsupport::write_file(f.path(QStringLiteral("uploads/small.txt")), "hello");
        // Where the download's folder should be there is a file.
        testsupport::write_file(local.filePath(QStringLiteral("back")), "not a folder");
        const auto down = transfer_def(f.node, false, f.path(QStringLiteral("uploads/small.txt")), f.path(QStringLiteral("uploads")),
                                       local.filePath(QStringLiteral("back")));
        FileTransferManager download(f.api, down);
        QString message;
        try {
            download.transfer();
        } catch (const VTLError &e) {
            message = e.message();
        }
        const QString named = QStringLiteral("Could not write %1: ").arg(local.filePath(QStringLiteral("back/small.txt")));
        QVERIFY2(message.startsWith(named), qPrintable(message));
        QVERIFY2(message.mid(named.size()).trimmed().size() > 3, qPrintable(message));
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("back"))), QByteArray("not a folder"));
    }

    // Files of a chunk's size or a multiple of it, and empty ones, arrive whole both ways.
    void files_of_every_size_travel_whole_data()
    {
        QTest::addColumn<qint64>("size");
        const qint64 chunk = FileTransferManager::CHUNK_BYTES;
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("one chunk") << chunk;
        QTest::newRow("three chunks") << 3 * chunk;
        QTest::newRow("two chunks and a byte") << 2 * chunk + 1;
    }
    void files_of_every_size_travel_whole()
    {
        QFETCH(qint64, size);
        LocalNodeFixture f;
        QTemporaryDir local;
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 31 + i / 4093) & 0xff);
        testsupport::write_file(local.filePath(QStringLiteral("f.bin")), bytes);

        const auto up = transfer_def(f.node, true, local.filePath(QStringLiteral("f.bin")), local.path(), f.path(QStringLiteral("in")));
        QList<qint64> packages;
        FileTransferManager upload(f.api, up, [&packages](const QString &, qint64 count) { packages << count; });
        upload.transfer();
        QCOMPARE(testsupport::read_file(f.path(QStringLiteral("in/f.bin"))), bytes);
        QCOMPARE(QDir(f.path(QStringLiteral("in"))).entryList(QDir::Files), QStringList{QStringLiteral("f.bin")});
        QCOMPARE(packages.size(), qsizetype((size + FileTransferManager::CHUNK_BYTES - 1) / FileTransferManager::CHUNK_BYTES));
        QCOMPARE(std::accumulate(packages.cbegin(), packages.cend(), qint64(0)), size);
        QCOMPARE(upload.handler.target_file_status_list.value(0).file_size, size);

        const auto down = transfer_def(f.node, false, f.path(QStringLiteral("in/f.bin")), f.path(QStringLiteral("in")),
                                       local.filePath(QStringLiteral("back")));
        FileTransferManager download(f.api, down);
        download.transfer();
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("back/f.bin"))), bytes);
        QCOMPARE(QFileInfo(local.filePath(QStringLiteral("back/f.bin"))).size(), size);
    }

    // A transfer cancelled after its first chunk stops there, and leaves no file under the
    // target's name either way.
    void a_cancelled_transfer_leaves_no_target_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("upload") << true;
        QTest::newRow("download") << false;
    }
    void a_cancelled_transfer_leaves_no_target()
    {
        QFETCH(bool, upload);
        LocalNodeFixture f;
        QTemporaryDir local;
        const QByteArray bytes(3 * FileTransferManager::CHUNK_BYTES, 'c');
        const QString source = upload ? local.filePath(QStringLiteral("c.bin")) : f.path(QStringLiteral("c.bin"));
        testsupport::write_file(source, bytes);
        const auto def = transfer_def(f.node, upload, source, QFileInfo(source).absolutePath(),
                                      upload ? f.path(QStringLiteral("in")) : local.filePath(QStringLiteral("back")));
        int packages = 0;
        FileTransferManager transfer(f.api, def, [&packages](const QString &, qint64) { ++packages; });
        transfer.is_cancelled = [&packages] { return packages >= 1; };
        QVERIFY_THROWS_EXCEPTION(CancelledError, transfer.transfer());
        QCOMPARE(packages, 1);
        const QString target = upload ? f.path(QStringLiteral("in/c.bin")) : local.filePath(QStringLiteral("back/c.bin"));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(transfer.handler.target_file_status_list.isEmpty());
    }

    void scripts_run_with_arguments_and_a_time_limit()
    {
        LocalNodeFixture f;
        const auto client = f.client();
        testsupport::write_file(f.path(QStringLiteral("hello.sh")), "echo \"hello $1\"\n");
        testsupport::write_file(f.path(QStringLiteral("slow.sh")), "sleep 30\n");
        testsupport::write_file(f.path(QStringLiteral("fail.py")), "import sys\nsys.stderr.write('bad')\nsys.exit(3)\n");

        NodeResponse ran = f.api->get_response(script(f.path(QStringLiteral("hello.sh")), {QStringLiteral("; rm -rf x")}), client);
        QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
        QCOMPARE(ran.value(QStringLiteral("stdout")).toString(), QStringLiteral("hello ; rm -rf x\n"));

        NodeResponse failed = f.api->get_response(script(QStringLiteral("fail.py")), client);
        QVERIFY(!failed.op_result.success);
        QCOMPARE(failed.value(QStringLiteral("exit_code")).toInt(), 3);
        QCOMPARE(failed.value(QStringLiteral("stderr")).toString(), QStringLiteral("bad"));

        QElapsedTimer timer;
        timer.start();
        NodeResponse slow = f.api->get_response(script(QStringLiteral("slow.sh"), {}, 1), client);
        QVERIFY(!slow.op_result.success);
        QVERIFY(slow.op_result.msg.contains(QLatin1String("did not end within 1 seconds")));
        QVERIFY(timer.elapsed() < 20000);

        QVERIFY(!f.api->get_op_result(script(QStringLiteral("hello.sh"), {}, 60, true), client).success);
        testsupport::write_file(f.path(QStringLiteral("data.csv")), "a\n1\n");
        QCOMPARE(f.api->get_op_result(script(QStringLiteral("data.csv")), client).error_code, OPResultErrorCode::INVALID_INPUT);
    }

    void a_wrong_token_and_a_malformed_request_are_refused()
    {
        LocalNodeFixture f;
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        const auto endpoint = LocalNodeProcess::read_endpoint(f.home);
        QVERIFY(endpoint);
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(endpoint->port);

        // A request before the token, and a wrong token: the node closes the connection.
        for (const QByteArray &first : {NodeWire::encode_request(1, {}, CreateFolderRequest{QStringLiteral("x"), node_file()}.to_request()),
                                        NodeWire::encode_hello(QByteArray(64, 'a'))}) {
            QWebSocket socket;
            QSignalSpy connected(&socket, &QWebSocket::connected);
            QSignalSpy closed(&socket, &QWebSocket::disconnected);
            socket.open(url);
            QVERIFY(connected.wait(10000));
            socket.sendTextMessage(QString::fromUtf8(first));
            QVERIFY(closed.wait(10000));
            QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        }
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("x"))));

        // With the token: a malformed request is answered as such, and the next one still works.
        QWebSocket socket;
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy replies(&socket, &QWebSocket::binaryMessageReceived);
        QSignalSpy texts(&socket, &QWebSocket::textMessageReceived);
        socket.open(url);
        QVERIFY(connected.wait(10000));
        socket.sendTextMessage(QString::fromUtf8(NodeWire::encode_hello(endpoint->token)));
        QVERIFY(texts.wait(10000));
        QVERIFY(NodeWire::is_welcome(texts.at(0).at(0).toString().toUtf8()));
        // A chunk's frame cut short or longer than it says writes nothing.
        const QByteArray chunk = NodeWire::encode_request(
            3, {}, UploadFileChunkRequest{QStringLiteral("cut.bin"), 0, QByteArray(100000, 'z'), true, node_file()}.to_request());
        for (const QByteArray &bad : {QByteArray("{not json"), QByteArray("{\"v\":1,\"type\":\"request\"}"), QByteArray(1000, '['),
                                      chunk.chopped(1), chunk + QByteArray(10, 'z')}) {
            socket.sendBinaryMessage(bad);
            QVERIFY(replies.wait(10000));
            qint64 id = -1;
            const NodeResponse answer = NodeWire::decode_response(replies.takeFirst().at(0).toByteArray(), &id);
            QCOMPARE(answer.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
        }
        QVERIFY(QDir(f.home).entryList({QStringLiteral("cut.bin*")}, QDir::AllEntries).isEmpty());
        socket.sendBinaryMessage(NodeWire::encode_request(7, {}, CreateFolderRequest{QStringLiteral("y"), node_file()}.to_request()));
        QVERIFY(replies.wait(10000));
        qint64 id = 0;
        QVERIFY(NodeWire::decode_response(replies.takeFirst().at(0).toByteArray(), &id).op_result.success);
        QCOMPARE(id, qint64(7));
    }

    void a_lost_node_is_a_connection_failure_and_is_started_again()
    {
        LocalNodeFixture f;
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        const qint64 first_pid = f.provider->node_pid();
        QVERIFY(alive(first_pid));
        ::kill(pid_t(first_pid), SIGKILL);
        QTRY_VERIFY(!alive(first_pid));
        const OPResult lost = f.api->get_op_result(CreateFolderRequest{QStringLiteral("e"), node_file()}, f.client());
        QVERIFY(is_webs_error(lost));
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("e"), node_file()}, f.client()).success);
        QVERIFY(f.provider->node_pid() != first_pid);
    }

    void the_node_ends_with_its_application()
    {
        QTemporaryDir dir;
        QProcess parent;
        parent.start(QStringLiteral("sleep"), {QStringLiteral("1")});
        QVERIFY(parent.waitForStarted());
        qint64 node_pid = 0;
        QVERIFY(QProcess::startDetached(QStringLiteral(VANTREL_NODE_PROGRAM_PATH),
                                        {QStringLiteral("--home"), dir.path(), QStringLiteral("--parent-pid"), QString::number(parent.processId())},
                                        QString(), &node_pid));
        QTRY_VERIFY_WITH_TIMEOUT(LocalNodeProcess::read_endpoint(dir.path()).has_value(), 10000);
        // The parent may well have ended already while the node was starting.
        QVERIFY(parent.state() == QProcess::NotRunning || parent.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!alive(node_pid), 10000);
    }

    void shut_down_ends_the_node_it_started()
    {
        LocalNodeFixture f;
        QVERIFY(f.api->create_worker(f.node).op_result.success);
        const qint64 pid = f.provider->node_pid();
        QVERIFY(alive(pid));
        f.provider->shut_down();
        QTRY_VERIFY(!alive(pid));
    }
};

QTEST_GUILESS_MAIN(TestLocalNode)
#include "tst_local_node.moc"
