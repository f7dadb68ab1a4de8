// The local test node against hostile local clients: a folder swapped for a link while requests
// run, links planted at the node's own files, SQLite statements that write, scripts that outlive
// their limits, large messages before the token, long requests that would starve quick ones,
// engines and names carrying code or control characters, and partial files.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"
#include "support/process_test_util.h"

#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/cloud/node_wire.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebSocket>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Puts a local node under hostile conditions and checks what it answers, what changed outside its
// folder and which processes remain. Files of the same name but different content lie inside and
// outside the folder, so content tells which was reached; prepare_kind makes them and request_kind
// then sends one request of that kind. The fixture's api sends a request and waits for its answer,
// while RawClient puts many on one socket and files the answers by id. Tests of processes let
// scripts write their process ids to a file and wait for those processes to end.
QVariantMap node_file(const QString &path = {})
{
    return conn_conf_request_form(NodeFileConnConf(path));
}

// Builds a request to run a script and adds the time limit to its fields by hand. With
// wait_for_end false, a successful answer says that the script was started, not that it has ended.
NodeRequest script(const QString &path, int time_limit_s, bool wait_for_end = true)
{
    NodeRequest request = RunScriptRequest{path, false, wait_for_end}.to_request();
    request.fields.insert(QStringLiteral("time_limit_s"), time_limit_s);
    return request;
}

// Writes a file, making its folders first.
void put_file(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY returns from this helper alone. Callers that cannot go on after it ask
    // QTest::currentTestFailed().
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    testsupport::write_file(path, bytes);
}

// The most memory the process has held, in MiB.
qint64 peak_mib(qint64 pid)
{
    // Linux keeps a process's peak resident size in this file. Once the process is gone the file
    // cannot be opened and the result is -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:   40960 kB", mid(6) drops the label, trimmed() the blanks
        // around the rest, and the first word 40960 divided by 1024 gives 40.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

// Reads one process id per line. A file that does not exist yet gives an empty list, so callers
// can poll the size while a script is still writing; the empty piece after the last line break is
// skipped.
QList<qint64> pids_in(const QString &path)
{
    QList<qint64> pids;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                pids << line.trimmed().toLongLong();
        }
    }
    return pids;
}

// A client of the node's socket that sends requests without waiting for their answers.
class RawClient {
public:
    // The handler runs from the event loop, so answers fill up while a test waits in a QTRY macro
    // or a signal spy, not while it merely computes.
    explicit RawClient(const QString &home) : _home(home)
    {
        // Answers may come in another order than the requests, which is why they are filed under
        // their id; a second answer with the same id would replace the first.
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray &message) {
            qint64 id = -1;
            const NodeResponse response = NodeWire::decode_response(message, &id);
            answers.insert(id, response);
        });
    }
    // Connects to the node and, unless told otherwise, shows the token and waits for the text
    // message that answers it. Gives false when no endpoint can be read or a wait exceeds ten
    // seconds.
    bool open(bool with_token = true)
    {
        // The node must already be running, as its port and token come from the endpoint in its
        // folder. Tests on the fixture's node therefore send a first request through the api
        // before they open a RawClient.
        const auto endpoint = LocalNodeProcess::read_endpoint(_home);
        if (!endpoint)
            return false;
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(endpoint->port);
        // The spy is set up before the socket is opened, so the signal cannot pass unseen; the spy
        // for the welcome precedes the hello for the same reason.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        if (!connected.wait(10000))
            return false;
        if (!with_token)
            return true;
        QSignalSpy welcome(&socket, &QWebSocket::textMessageReceived);
        socket.sendTextMessage(QString::fromUtf8(NodeWire::encode_hello(endpoint->token)));
        return welcome.wait(10000);
    }
    // Returns without waiting. The caller chooses the id and has to keep ids distinct on one
    // connection.
    void send(qint64 id, const NodeRequest &request) { socket.sendBinaryMessage(NodeWire::encode_request(id, {}, request)); }

    QWebSocket socket;
    QHash<qint64, NodeResponse> answers;

private:
    QString _home;
};

// Swaps a folder and a link to a folder outside with each other, over and over, until stopped.
class Swapper {
public:
    // RENAME_EXCHANGE trades the two names in one step, so there is no moment at which either is
    // missing; both must exist on the same file system. The link itself changes its name, not the
    // folder it points to. The encoded names are the thread's own copies.
    Swapper(const QString &first, const QString &second)
        : _thread([this, a = QFile::encodeName(first), b = QFile::encodeName(second)] {
              while (!_stop.load())
                  ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
          })
    {
    }
    // Joins the thread, so the names stay still afterwards. Which of them then holds the link
    // depends on whether the number of swaps was odd, hence the test goes on to look only at the
    // folder outside.
    ~Swapper()
    {
        _stop = true;
        _thread.join();
    }

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// DASK rows need Python with Dask.
void skip_without_dask(const QString &operation)
{
    if (!operation.contains(QLatin1String("dask")))
        return;
    // Being static, the answer is found once and reused by later rows, which saves starting Python
    // and importing Dask again.
    static const bool available =
        QProcess::execute(PythonSettings::python_exe(), {QStringLiteral("-c"), QStringLiteral("import dask.dataframe")}) == 0;
    if (!available)
        QSKIP("Python with dask.dataframe is not installed: the DASK engine cannot run");
}

// A request of `operation` to load inside/data.csv as a worksheet on the given engine.
NodeRequest load_inside(const QString &operation)
{
    // The engine is read from the operation's name: "load dask" gives DASK and "load" gives
    // PANDAS.
    return NodeRequest{QStringLiteral("LoadWSRequest"),
                       {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("inside/data.csv")).to_dict(true)},
                        {QStringLiteral("eng_conf"), EngConf::create(operation.contains(QLatin1String("dask")) ? VTLEng::DASK : VTLEng::PANDAS)->to_dict()},
                        {QStringLiteral("sampling_settings"), QVariantMap()}}};
}

// The files each kind of request works on, the same names inside the node's folder "inside"
// and in the folder "outside" beside the node's, told apart by their content; `own_files` are
// those of the kind. Kinds working on a worksheet get a worker.
void prepare_kind(LocalNodeFixture &f, const QString &operation, const QString &outside, QStringList &own_files,
                  std::shared_ptr<WebSocketClient> &worker_client)
{
    put_file(outside + QStringLiteral("/data.txt"), "OUTSIDE");
    // This name exists outside alone, so a listing that shows it has followed the link.
    put_file(outside + QStringLiteral("/outside-only.txt"), "OUTSIDE");
    put_file(f.path(QStringLiteral("inside/data.txt")), "INSIDE");
    if (operation == QLatin1String("run script")) {
        // own_files gathers the names that the folder outside holds beyond the two text files; the
        // swap test adds them to the entries it expects there at the end.
        own_files << QStringLiteral("s.sh");
        put_file(outside + QStringLiteral("/s.sh"), "echo OUTSIDE\n");
        put_file(f.path(QStringLiteral("inside/s.sh")), "echo INSIDE\n");
    } else if (operation == QLatin1String("sqlite")) {
        own_files << QStringLiteral("db.sqlite");
        for (const auto &[path, text] : {std::pair{outside + QStringLiteral("/db.sqlite"), QStringLiteral("OUTSIDE")},
                                         std::pair{f.path(QStringLiteral("inside/db.sqlite")), QStringLiteral("INSIDE")}}) {
            // A separate Python process makes the databases, each with one row holding the word
            // for its side. Path and word are passed as arguments, so neither has to be quoted
            // inside the program text.
            QCOMPARE(QProcess::execute(PythonSettings::python_exe(),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                       "c.execute('create table t(v text)')\nc.execute('insert into t values (?)', (sys.argv[2],))\n"
                                                       "c.commit()\n"),
                                        path, text}),
                     0);
        }
    } else if (operation.startsWith(QLatin1String("load"))) {
        own_files << QStringLiteral("data.csv");
        put_file(outside + QStringLiteral("/data.csv"), "v\nOUTSIDE\n");
        put_file(f.path(QStringLiteral("inside/data.csv")), "v\nINSIDE\n");
    }
    if (operation.startsWith(QLatin1String("export")) || operation.startsWith(QLatin1String("load"))) {
        const auto created = f.api->create_worker(f.node);
        QVERIFY(created.op_result.success);
        // Handed out through the reference parameter; it stays null for the kinds that talk to the
        // node without a worker.
        worker_client = created.webs_client;
    }
    // Exports write the worksheet of a worker, loaded from a file outside the folders at stake.
    if (operation.startsWith(QLatin1String("export"))) {
        // One column and one row, so an exported file has to read a, then 1, wherever it is
        // compared.
        put_file(f.path(QStringLiteral("source.csv")), "a\n1\n");
        const OPResult loaded = f.api->get_op_result(
            NodeRequest{QStringLiteral("LoadWSRequest"),
                        {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("source.csv")).to_dict(true)},
                         {QStringLiteral("eng_conf"), EngConf::create(operation.contains(QLatin1String("dask")) ? VTLEng::DASK : VTLEng::PANDAS)->to_dict()},
                         {QStringLiteral("sampling_settings"), QVariantMap()}}},
            *worker_client);
        QVERIFY2(loaded.success, qPrintable(loaded.full_text()));
    }
}

// Request number `i` of `operation`, on the files prepare_kind made; what a request that
// worked gives must come from inside.
void request_kind(LocalNodeFixture &f, const QString &operation, int i, const WebSocketClient &client,
                  const std::shared_ptr<WebSocketClient> &worker_client, NodeResponse &answer)
{
    // Three letters of the kind and the number make a new name per request: upload number 4 writes
    // inside/upl4, export number 0 writes inside/exp0 and adds .csv.
    const QString name = QStringLiteral("inside/%1%2").arg(operation.left(3)).arg(i);
    if (operation == QLatin1String("download")) {
        answer = f.api->get_response(DownloadFileChunkRequest{QStringLiteral("inside/data.txt"), 0, 1024, node_file()}, client);
        // A refusal is acceptable while the names are being swapped; a success has to carry the
        // content from inside. The same holds for the other kinds below.
        if (answer.op_result.success)
            QCOMPARE(answer.value(QStringLiteral("data")).toByteArray(), QByteArray("INSIDE"));
    } else if (operation == QLatin1String("upload")) {
        // The true marks the last chunk, so this one-byte upload is finished by a single request.
        answer = f.api->get_response(UploadFileChunkRequest{name, 0, "x", true, node_file()}, client);
    } else if (operation == QLatin1String("new folder")) {
        answer = f.api->get_response(CreateFolderRequest{name, node_file()}, client);
    } else if (operation == QLatin1String("delete")) {
        // The test has made a file of this name on both sides beforehand, so a delete that went
        // astray would remove the one outside.
        answer = f.api->get_response(DeleteKeysRequest{{QStringLiteral("inside/victim%1.txt").arg(i)}, false, node_file()}, client);
    } else if (operation == QLatin1String("download files")) {
        answer = f.api->get_response(DownloadFilesRequest{{QStringLiteral("inside/data.txt")}, {}, false, false}, client);
        for (const QVariant &file : answer.value(QStringLiteral("files")).toList())
            QCOMPARE(file.toMap().value(QStringLiteral("content")).toByteArray(), QByteArray("INSIDE"));
    } else if (operation == QLatin1String("file status")) {
        answer = f.api->get_response(GetFileStatusListRequest{{QStringLiteral("inside")}, true, node_file()}, client);
        for (const QVariant &status : answer.value(QStringLiteral("file_status_list")).toList()) {
            const QVariantMap map = status.toMap();
            QVERIFY(!map.value(QStringLiteral("file_path")).toString().endsWith(QLatin1String("outside-only.txt")));
            // The file outside has seven bytes and the one inside six, so the size alone tells
            // which of them was looked at.
            if (map.value(QStringLiteral("file_path")).toString().endsWith(QLatin1String("/data.txt")))
                QVERIFY(map.value(QStringLiteral("file_size")).toLongLong() != qint64(7));
        }
    } else if (operation == QLatin1String("sqlite")) {
        SqLiteConnConf conf;
        conf.set_values({{QStringLiteral("file_path"), QStringLiteral("inside/db.sqlite")}, {QStringLiteral("sql_query"), QStringLiteral("select v from t")}});
        answer = f.api->get_response(PreviewRequest{conn_conf_request_form(conf)}, client);
        // Checked for failures too; an answer without this field gives an empty text, which
        // passes.
        QVERIFY(!answer.value(QStringLiteral("csv_str")).toString().contains(QLatin1String("OUTSIDE")));
    } else if (operation.startsWith(QLatin1String("export"))) {
        // Goes to the worker, since the worksheet to be written is held there and not by the
        // node's general client.
        answer = f.api->get_response(
            NodeRequest{QStringLiteral("ExportDataRequest"), {{QStringLiteral("conn_conf"), NodeFileConnConf(name + QStringLiteral(".csv")).to_dict(true)}}},
            *worker_client);
    } else if (operation == QLatin1String("run script")) {
        answer = f.api->get_response(script(QStringLiteral("inside/s.sh"), 60), client);
        if (answer.op_result.success)
            QCOMPARE(answer.value(QStringLiteral("stdout")).toString(), QStringLiteral("INSIDE\n"));
    } else if (operation.startsWith(QLatin1String("load"))) {
        answer = f.api->get_response(load_inside(operation), *worker_client);
        // An error text could quote a line of the file it failed on, so the full text is searched
        // before success is asked about.
        QVERIFY(!answer.op_result.full_text().contains(QLatin1String("OUTSIDE")));
        if (answer.op_result.success) {
            // The worksheet holds what the file inside holds, however often it is read again.
            const auto [df, got] = f.api->get_df(NodeRequest{QStringLiteral("GetDFRequest"), {{QStringLiteral("sampling_method"), QStringLiteral("Top")},
                                                                                              {QStringLiteral("sample_size_app"), 10}}},
                                                 *worker_client);
            QVERIFY(!got.full_text().contains(QLatin1String("OUTSIDE")));
            if (got.success) {
                QCOMPARE(df->column_names(), QStringList{QStringLiteral("v")});
                QCOMPARE(df->row_count(), int64_t(1));
                QCOMPARE(df->column(0)->variant(0).toString(), QStringLiteral("INSIDE"));
            }
        }
    } else {
        // Reached by the kind "listing", which no branch above names; any new kind without a
        // branch of its own would land here too.
        GetObjectStorageMetaRequest listing;
        listing.conn_conf = node_file();
        listing.prefix = QStringLiteral("inside");
        answer = f.api->get_response(listing, client);
        if (answer.op_result.success) {
            for (const QVariant &meta : answer.value(QStringLiteral("meta_list")).toList())
                QVERIFY(meta.toMap().value(QStringLiteral("name")).toString() != QLatin1String("outside-only.txt"));
        }
    }
}

}  // namespace

// Most of these tests send a plain folder request first. It makes the fixture's node start, and
// what follows needs its endpoint, its process id or its hold on the folder.
class TestNodeContainment : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // While a folder of the node and a link to a folder outside are swapped again and again,
    // every request is refused or works inside: nothing is read, written, made or removed
    // outside.
    void a_folder_swapped_for_a_link_never_leads_out_data()
    {
        // The counts shrink as requests get dearer: 3000 for reading one chunk, 100 for the kinds
        // that run Dask.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("count");
        // Kernels without openat2 walk the path one name at a time.
        QTest::addColumn<bool>("walk");
        QTest::newRow("download") << "download" << 3000 << false;
        QTest::newRow("upload") << "upload" << 1000 << false;
        QTest::newRow("new folder") << "new folder" << 1000 << false;
        QTest::newRow("delete") << "delete" << 1000 << false;
        QTest::newRow("listing") << "listing" << 1000 << false;
        QTest::newRow("download files") << "download files" << 400 << false;
        QTest::newRow("file status") << "file status" << 400 << false;
        QTest::newRow("sqlite") << "sqlite" << 200 << false;
        QTest::newRow("run script") << "run script" << 200 << false;
        QTest::newRow("export") << "export" << 200 << false;
        QTest::newRow("export, dask") << "export dask" << 100 << false;
        QTest::newRow("load") << "load" << 200 << false;
        QTest::newRow("load, dask") << "load dask" << 100 << false;
        // Repeats a read, a write and a load with the variable set that makes the node walk paths
        // name by name.
        QTest::newRow("download, walked") << "download" << 1000 << true;
        QTest::newRow("upload, walked") << "upload" << 1000 << true;
        QTest::newRow("load, walked") << "load" << 200 << true;
    }
    // Sends the requests one after another while a second thread swaps the names, then compares
    // the folder outside with what was put there. Refused and successful requests both count as
    // correct.
    void a_folder_swapped_for_a_link_never_leads_out()
    {
        QFETCH(QString, operation);
        QFETCH(int, count);
        QFETCH(bool, walk);
        skip_without_dask(operation);
        // Set before the fixture exists, so that the node process it starts inherits the variable.
        // The guard below also runs when nothing was set, which does no harm, and keeps later rows
        // free of it.
        if (walk)
            qputenv("VANTREL_NODE_WALK_PATHS", "1");
        const auto unset = qScopeGuard([] { qunsetenv("VANTREL_NODE_WALK_PATHS"); });
        LocalNodeFixture f;
        const QString outside = f.dir.path() + QStringLiteral("/outside");
        QStringList own_files;
        std::shared_ptr<WebSocketClient> worker_client;
        prepare_kind(f, operation, outside, own_files, worker_client);
        if (QTest::currentTestFailed())
            return;
        // The victims are made while inside is still surely the real folder; once the swaps begin,
        // writing through that name could reach the folder outside.
        for (int i = 0; i < count; ++i) {
            if (operation == QLatin1String("delete")) {
                put_file(outside + QStringLiteral("/victim%1.txt").arg(i), "keep");
                put_file(f.path(QStringLiteral("inside/victim%1.txt").arg(i)), "go");
            }
        }
        // The second of the two names to be exchanged: a link next to inside that leads to the
        // folder outside.
        QVERIFY(QFile::link(outside, f.path(QStringLiteral("link"))));
        const auto client = f.client();
        // Has the node up and answering before the swaps start, so the race covers the requests
        // and not the start of the node.
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("warm"), node_file()}, client).success);

        int inside = 0;
        {
            // Lives in a block of its own: its destructor stops the swaps before the folder
            // outside is examined.
            const Swapper swapper(f.path(QStringLiteral("inside")), f.path(QStringLiteral("link")));
            for (int i = 0; i < count; ++i) {
                NodeResponse answer;
                request_kind(f, operation, i, client, worker_client, answer);
                if (QTest::currentTestFailed())
                    return;
                inside += answer.op_result.success ? 1 : 0;
            }
        }
        // How many requests found the folder in place depends on the machine's load (on a busy
        // machine the swaps can win every time); what must hold is that none led out.
        qInfo("%d of %d requests worked inside", inside, count);
        QDir out(outside);
        const QStringList left = out.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList expected = QStringList{QStringLiteral("data.txt"), QStringLiteral("outside-only.txt")} + own_files;
        // The condition on the operation keeps this loop empty except for deletes, where the
        // outside copy of each victim must still be there.
        for (int i = 0; operation == QLatin1String("delete") && i < count; ++i)
            expected << QStringLiteral("victim%1.txt").arg(i);
        // entryList and QStringList::sort order names by different rules, so both lists are sorted
        // the same way before they are compared.
        expected.sort();
        QStringList sorted = left;
        sorted.sort();
        QCOMPARE(sorted, expected);
        QCOMPARE(testsupport::read_file(outside + QStringLiteral("/data.txt")), QByteArray("OUTSIDE"));
    }

    // A link planted before the request, at the file itself or at a folder on its way, never
    // leads a request that reads or writes a named file out of the node's folder: the request
    // is refused, or works on the folder's own files. Nor does a node whose folder was moved
    // away and replaced under its name: it opens beneath the folder it was started in and
    // never reaches what now lies at the old name.
    void a_planted_link_never_leads_out_data()
    {
        // The place column says where the link is planted, and refused what the request must
        // answer. Three places apply to each kind; the partial file applies to exports alone.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("refused");
        for (const QString &kind : {QStringLiteral("file status"), QStringLiteral("export"), QStringLiteral("export dask"),
                                    QStringLiteral("download files"), QStringLiteral("sqlite"), QStringLiteral("run script"),
                                    QStringLiteral("load"), QStringLiteral("load dask")}) {
            // A link at a file of a listed folder is listed, not followed.
            QTest::addRow("%s, link at the file", qPrintable(kind)) << kind << "file" << (kind != QLatin1String("file status"));
            QTest::addRow("%s, link at a folder on the way", qPrintable(kind)) << kind << "folder" << true;
            QTest::addRow("%s, folder moved and replaced", qPrintable(kind)) << kind << "moved home" << true;
        }
        // The file an export writes before it takes the target's name is made anew.
        for (const QString &kind : {QStringLiteral("export"), QStringLiteral("export dask")})
            QTest::addRow("%s, link at the partial file", qPrintable(kind)) << kind << "partial" << false;
    }
    // Plants one link or replaces the folder, sends request number 0 of the kind, and compares
    // complete listings of the folder outside from before and after.
    void a_planted_link_never_leads_out()
    {
        QFETCH(QString, operation);
        QFETCH(QString, place);
        QFETCH(bool, refused);
        skip_without_dask(operation);
        LocalNodeFixture f;
        const QString outside = f.dir.path() + QStringLiteral("/outside");
        QStringList own_files;
        std::shared_ptr<WebSocketClient> worker_client;
        prepare_kind(f, operation, outside, own_files, worker_client);
        if (QTest::currentTestFailed())
            return;
        const auto client = f.client();
        // The node has to be running, with its folder open, before the folder is moved; a node
        // started later would take the replacement for its own.
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("warm"), node_file()}, client).success);
        // The kind's own file (a file of the listed folder for file status), the export's target.
        const QString file = operation.startsWith(QLatin1String("export")) ? QStringLiteral("exp0.csv") : own_files.value(0, QStringLiteral("data.txt"));
        const QString moved = f.dir.path() + QStringLiteral("/moved");
        if (place == QLatin1String("file")) {
            // A link cannot be made over an existing name, so the file goes first. For an export
            // there is nothing to remove yet, and the result is ignored.
            QFile::remove(f.path(QStringLiteral("inside/") + file));
            // No exp0.csv exists outside, so for an export the link points at data.txt, whose
            // content would change if the export wrote through it.
            QVERIFY(QFile::link(outside + QLatin1Char('/') + (QFileInfo::exists(outside + QLatin1Char('/') + file) ? file : QStringLiteral("data.txt")),
                                f.path(QStringLiteral("inside/") + file)));
        } else if (place == QLatin1String("partial")) {
            // An export writes under the target's name with .exporting added and renames at the
            // end; the link sits at that intermediate name.
            QVERIFY(QFile::link(outside + QStringLiteral("/data.txt"), f.path(QStringLiteral("inside/exp0.csv.exporting"))));
        } else if (place == QLatin1String("folder")) {
            QVERIFY(QDir(f.path(QStringLiteral("inside"))).removeRecursively());
            QVERIFY(QFile::link(outside, f.path(QStringLiteral("inside"))));
        } else {
            // The node's folder moves away, and a folder under its old name holds the files
            // outside under the names inside.
            QVERIFY(QDir().rename(f.home, moved));
            // The replacement offers the same names with the content from outside, so a node that
            // went by the old path would find a file and give itself away by the content.
            QVERIFY(QDir().mkpath(f.path(QStringLiteral("inside"))));
            for (const QString &name : QDir(outside).entryList(QDir::Files))
                QVERIFY(QFile::copy(outside + QLatin1Char('/') + name, f.path(QStringLiteral("inside/") + name)));
        }
        // Declared after the fixture, so it runs before the fixture is destroyed and gives it back
        // the folder it started with. The replacement is removed first because a rename cannot
        // take the name of a filled folder.
        const auto restore = qScopeGuard([&] {
            if (place == QLatin1String("moved home")) {
                QDir(f.home).removeRecursively();
                QDir().rename(moved, f.home);
            }
        });
        const QString decoy = f.home;
        // Describes a folder as one line per entry, path and content together, so a file added,
        // removed or changed makes two listings differ. Links are listed but not followed, as the
        // iterator is not told to follow them.
        const auto listing_of = [](const QString &folder) {
            QStringList names;
            // System adds links whose target is missing and Hidden the names that begin with a
            // dot, so neither can appear unnoticed.
            QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // Content is written in hex to keep line breaks out of the entry: data.txt outside
                // becomes "/data.txt|4f555453494445".
                names << path.mid(folder.size()) + QLatin1Char('|') + QString::fromLatin1(testsupport::read_file(path).toHex());
            }
            names.sort();
            return names;
        };
        const QStringList outside_before = listing_of(outside);
        // Taken for the moved folder alone. In the other cases this path is the node's real
        // folder, where an export is allowed to change things.
        const QStringList decoy_before = place == QLatin1String("moved home") ? listing_of(decoy) : QStringList();

        NodeResponse answer;
        request_kind(f, operation, 0, client, worker_client, answer);
        if (QTest::currentTestFailed())
            return;
        // One comparison covers both expectations: it fails when a request to be refused succeeds
        // and when one to be served is refused.
        QVERIFY2(answer.op_result.success != refused, qPrintable(answer.op_result.full_text()));
        if (refused && operation != QLatin1String("download files"))
            QCOMPARE(answer.op_result.error_code, OPResultErrorCode::ACCESS_DENIED);
        QCOMPARE(listing_of(outside), outside_before);
        if (place == QLatin1String("partial")) {
            // Renaming the planted link would have carried it to the final name, so the result
            // must be an ordinary file, with the worksheet's content checked next.
            QVERIFY(!QFileInfo(f.path(QStringLiteral("inside/exp0.csv"))).isSymLink());
            QCOMPARE(testsupport::read_file(f.path(QStringLiteral("inside/exp0.csv"))), QByteArray("a\n1\n"));
        }
        if (place == QLatin1String("moved home")) {
            QStringList decoy_after = listing_of(decoy);
            // node.log is left out of both lists, and only directly below the folder: a file of
            // that name in a subfolder has an entry with a different beginning and is compared.
            decoy_after.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("/node.log|")); });
            QStringList expected = decoy_before;
            expected.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("/node.log|")); });
            QCOMPARE(decoy_after, expected);
        }
    }

    // Links planted at the node's log and staging folder lead nowhere, the staging folder's
    // files are out of reach, and partial files a stopped node left go at the start.
    void planted_links_and_partial_files()
    {
        // Plants the links and leftovers before the first request, so they are already there when
        // the node starts, and then looks at what the start did with them.
        LocalNodeFixture f;
        const QString outside = f.dir.path() + QStringLiteral("/outside");
        put_file(outside + QStringLiteral("/log.txt"), "mine\n");
        put_file(outside + QStringLiteral("/staged/precious"), "keep");
        // Opening the log through this link would append the node's lines to a file outside.
        QVERIFY(QFile::link(outside + QStringLiteral("/log.txt"), f.path(QStringLiteral("node.log"))));
        QVERIFY(QFile::link(outside + QStringLiteral("/staged"), f.path(QStringLiteral(".s3-staging"))));
        // One leftover lies in a subfolder and one at the top, with the two endings used for
        // partial files; kept.csv has neither ending and must survive.
        put_file(f.path(QStringLiteral("sub/up.csv.uploading")), "a\n1");
        put_file(f.path(QStringLiteral("out.csv.exporting")), "a\n1");
        put_file(f.path(QStringLiteral("kept.csv")), "a\n1\n");
        const auto client = f.client();
        // This request starts the node, so the checks that follow see the folder after the
        // clean-up.
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, client).success);

        QCOMPARE(testsupport::read_file(outside + QStringLiteral("/log.txt")), QByteArray("mine\n"));
        QVERIFY(QFileInfo(f.path(QStringLiteral("node.log"))).isFile() && !QFileInfo(f.path(QStringLiteral("node.log"))).isSymLink());
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("sub/up.csv.uploading"))));
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("out.csv.exporting"))));
        QVERIFY(QFileInfo::exists(f.path(QStringLiteral("kept.csv"))));

        // The staging folder is the node's own, reached neither directly nor through a link.
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("real"))));
        // If the planted link still lies here, this takes away the link and not its target.
        // Otherwise the next line would write abc into the folder outside.
        QFile::remove(f.path(QStringLiteral(".s3-staging")));
        put_file(f.path(QStringLiteral(".s3-staging/abc")), "staged");
        QVERIFY(QFile::link(f.path(QStringLiteral(".s3-staging")), f.path(QStringLiteral("real/alias"))));
        // Three spellings of one file: relative, through a link that stays inside the node's
        // folder, and absolute. A check of the text of the path alone would miss the second.
        for (const QString &path : {QStringLiteral(".s3-staging/abc"), QStringLiteral("real/alias/abc"), f.path(QStringLiteral(".s3-staging/abc"))}) {
            const OPResult read = f.api->get_op_result(DownloadFileChunkRequest{path, 0, 1024, node_file()}, client);
            QVERIFY2(!read.success && read.error_code == OPResultErrorCode::ACCESS_DENIED, qPrintable(path));
        }
        QVERIFY(!f.api->get_op_result(DeleteKeysRequest{{QStringLiteral("real/alias/abc")}, false, node_file()}, client).success);
        QCOMPARE(testsupport::read_file(f.path(QStringLiteral(".s3-staging/abc"))), QByteArray("staged"));
        QCOMPARE(testsupport::read_file(outside + QStringLiteral("/staged/precious")), QByteArray("keep"));
    }

    // A link planted at the node's endpoint file before it starts is replaced, not written through.
    void a_link_at_the_endpoint_file_is_replaced()
    {
        // Runs the node program directly on a folder of its own, with the link in place before the
        // process exists.
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("node"));
        put_file(dir.filePath(QStringLiteral("mine.json")), "mine");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("mine.json")), home + QLatin1Char('/') + LocalNodeProcess::INFO_FILE));
        QProcess node;
        node.start(QStringLiteral(VANTREL_NODE_PROGRAM_PATH), {QStringLiteral("--home"), home});
        QVERIFY(node.waitForStarted());
        // Runs before the process object and the temporary folder are destroyed, as it is declared
        // after them, and waits so that the node has left the folder before it is removed.
        const auto stop = qScopeGuard([&node] {
            node.terminate();
            node.waitForFinished(20000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(LocalNodeProcess::read_endpoint(home).has_value(), 20000);
        QVERIFY(!QFileInfo(home + QLatin1Char('/') + LocalNodeProcess::INFO_FILE).isSymLink());
        // Had the node written through the link, its port and token would now stand in this file.
        QCOMPARE(testsupport::read_file(dir.filePath(QStringLiteral("mine.json"))), QByteArray("mine"));
    }

    // A script's output is read as it comes: of 4 MiB written, the answer carries the last MiB.
    void a_script_s_output_keeps_its_end()
    {
        LocalNodeFixture f;
        // 3145728 bytes are 3 MiB of a, and 1048576 bytes are 1 MiB of b. The last MiB is
        // therefore exactly the b part: one a in the answer, or one b missing, would show a wrong
        // cut.
        put_file(f.path(QStringLiteral("loud.py")), "import sys\nsys.stdout.write('a' * 3145728 + 'b' * 1048576)\n");
        const NodeResponse ran = f.api->get_response(script(QStringLiteral("loud.py"), 120), f.client());
        QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
        QCOMPARE(ran.value(QStringLiteral("stdout")).toString(), QString(1048576, QLatin1Char('b')));
    }

    // A script and the ten children it starts all end with its time limit, its worker, the
    // node asked to stop, or the node's application gone.
    void scripts_end_with_all_they_started_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("time limit") << "time limit";
        QTest::newRow("time limit, not waited for") << "detached time limit";
        QTest::newRow("worker ended") << "worker";
        QTest::newRow("node asked to stop") << "stop";
        QTest::newRow("application gone") << "application";
    }
    // Starts the same script in each case, ends it in the way the row names, and waits for the
    // recorded processes to disappear. The checks at the end are shared, while the start differs
    // by case.
    void scripts_end_with_all_they_started()
    {
        QFETCH(QString, end);
        LocalNodeFixture f;
        QTemporaryDir own_home;
        // The application's case: a node whose parent is a process of the test's own.
        QProcess parent;
        qint64 node_pid = 0;
        QString home = f.home;
        if (end == QLatin1String("application")) {
            home = own_home.path();
            // This sleep plays the part of the application: its process id is given to the node as
            // the parent, so killing it is what the node has to notice.
            parent.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(parent.waitForStarted());
            // Started detached, so the node is not a child that a QProcess object would end; the
            // id given by --parent-pid is its tie to the other process.
            QVERIFY(QProcess::startDetached(QStringLiteral(VANTREL_NODE_PROGRAM_PATH),
                                            {QStringLiteral("--home"), home, QStringLiteral("--parent-pid"), QString::number(parent.processId())},
                                            QString(), &node_pid));
            QTRY_VERIFY_WITH_TIMEOUT(LocalNodeProcess::read_endpoint(home).has_value(), 20000);
        }
        // The ten children are recorded through $!, and the shell adds its own id through $$,
        // which makes eleven lines. The last sleep keeps the script running until something ends
        // it.
        put_file(home + QStringLiteral("/many.sh"),
                                "for i in 1 2 3 4 5 6 7 8 9 10; do sleep 300 & echo $! >> pids; done\necho $$ >> pids\nsleep 300\n");
        const QString pid_file = home + QStringLiteral("/pids");
        // The equality holds for the waiting row alone, while contains below matches both time
        // limit rows. Those get 1 second; the others get 600, far beyond the waits of this test,
        // so their limit cannot be what ends the script.
        const bool waited = end == QLatin1String("time limit");
        const int limit_s = end.contains(QLatin1String("time limit")) ? 1 : 600;
        if (end == QLatin1String("application")) {
            // The fixture's api serves the fixture's own node, so the node started above has to be
            // addressed through its own folder.
            RawClient raw(home);
            QVERIFY(raw.open());
            raw.send(1, script(QStringLiteral("many.sh"), limit_s, false));
            QTRY_VERIFY_WITH_TIMEOUT(raw.answers.contains(1), 20000);
            QVERIFY(raw.answers.value(1).op_result.success);
        } else if (end == QLatin1String("worker")) {
            const auto worker = f.api->create_worker(f.node);
            QVERIFY(worker.op_result.success);
            QVERIFY(f.api->get_op_result(script(QStringLiteral("many.sh"), limit_s, false), *worker.webs_client).success);
            // The worker may be ended only after the eleven ids are on record; otherwise a child
            // could be missing from the list that is checked.
            QTRY_COMPARE_WITH_TIMEOUT(pids_in(pid_file).size(), 11, 20000);
            QVERIFY(f.api->kill_worker(*f.node, worker.worker_id).success);
        } else {
            const NodeResponse ran = f.api->get_response(script(QStringLiteral("many.sh"), limit_s, waited), f.client());
            // Waiting for a script that hits its limit gives a failure; without waiting, the
            // answer reports the start and succeeds.
            QCOMPARE(ran.op_result.success, !waited);
            if (waited)
                QVERIFY(ran.op_result.msg.contains(QLatin1String("did not end within 1 seconds")));
            node_pid = f.provider->node_pid();
        }
        QTRY_COMPARE_WITH_TIMEOUT(pids_in(pid_file).size(), 11, 20000);
        if (end == QLatin1String("stop"))
            ::kill(pid_t(node_pid), SIGTERM);
        if (end == QLatin1String("application")) {
            parent.kill();
            // Waiting also collects the killed process, so its id no longer counts as a living
            // one.
            QVERIFY(parent.waitForFinished());
        }
        if (end == QLatin1String("stop") || end == QLatin1String("application"))
            QTRY_VERIFY_WITH_TIMEOUT(!testsupport::process_lives(node_pid), 20000);
        // The sleeps last 300 seconds and the wait 20, so a process that is gone was ended and did
        // not simply finish.
        for (const qint64 pid : pids_in(pid_file))
            QTRY_VERIFY2_WITH_TIMEOUT(!testsupport::process_lives(pid), qPrintable(QString::number(pid)), 20000);
    }

    // What a script starts ends with it however it detaches: in a session of its own (setsid),
    // with an emptied environment, or orphaned by a double fork.
    void detached_processes_end_with_their_script_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("limit_s");
        QTest::addColumn<bool>("stop_node");
        // setsid puts the sleep into a new session and with it a new process group, so a signal
        // sent to the script's group does not reach it.
        const QByteArray setsid = "setsid sleep 300 & echo $! >> pids\nsleep 300\n";
        QTest::newRow("own session, time limit") << "a.sh" << setsid << 1 << false;
        // With env -i the process also loses every inherited variable, so it cannot be recognised
        // by one.
        QTest::newRow("own session, emptied environment, time limit") << "a.sh" << QByteArray("env -i " + setsid) << 1 << false;
        // The subshell in brackets ends at once and leaves the sleep without its parent, so
        // following parent ids no longer leads to the script. The script ends by itself long
        // before its 60 seconds.
        QTest::newRow("double fork, script ended") << "a.sh" << QByteArray("(setsid sleep 300 & echo $! >> pids)\n") << 60 << false;
        QTest::newRow("python, own session, no environment, script ended")
            << "a.py"
            << QByteArray("import subprocess\np = subprocess.Popen(['/bin/sleep', '300'], env={}, start_new_session=True)\n"
                          "open('pids', 'a').write('%d\\n' % p.pid)\n")
            << 60 << false;
        QTest::newRow("own session, node asked to stop") << "a.sh" << setsid << 600 << true;
    }
    // Each script records one process id. The test ends the script by its limit, by its own end or
    // by stopping the node, and then waits for the recorded process to go.
    void detached_processes_end_with_their_script()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, limit_s);
        QFETCH(bool, stop_node);
        LocalNodeFixture f;
        put_file(f.path(file), content);
        const QString pid_file = f.path(QStringLiteral("pids"));
        // In the case that stops the node the script would run for 300 seconds, so the request
        // does not wait for it.
        const NodeResponse ran = f.api->get_response(script(file, limit_s, !stop_node), f.client());
        // The rows with a limit of 1 second fail because the limit ends them. With 60 the script
        // finishes, and with 600 the answer comes at the start.
        QCOMPARE(ran.op_result.success, limit_s > 1);
        QTRY_COMPARE_WITH_TIMEOUT(pids_in(pid_file).size(), qsizetype(1), 20000);
        const qint64 detached = pids_in(pid_file).constFirst();
        if (stop_node) {
            // Without this check a process that had died early would pass for one that ended with
            // the node.
            QVERIFY(testsupport::process_lives(detached));
            const qint64 node_pid = f.provider->node_pid();
            ::kill(pid_t(node_pid), SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(!testsupport::process_lives(node_pid), 20000);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!testsupport::process_lives(detached), qPrintable(QString::number(detached)), 20000);
    }

    // Before a connection has shown the token, a message over 4 KiB closes it; after, large
    // messages are taken.
    void a_large_message_before_the_token_closes_the_connection()
    {
        LocalNodeFixture f;
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        RawClient stranger(f.home);
        // Connected but without showing the token, so the small limit still applies to this
        // connection.
        QVERIFY(stranger.open(false));
        QSignalSpy closed(&stranger.socket, &QWebSocket::disconnected);
        // 64 KiB, sixteen times the 4 KiB allowed.
        stranger.socket.sendBinaryMessage(QByteArray(64 * 1024, 'x'));
        QVERIFY(closed.wait(10000));

        RawClient admitted(f.home);
        QVERIFY(admitted.open());
        // The same node takes 1 MiB from a connection that has shown its token, sixteen times what
        // closed the other one.
        admitted.send(1, UploadFileChunkRequest{QStringLiteral("big.bin"), 0, QByteArray(1024 * 1024, 'y'), true, node_file()}.to_request());
        QTRY_VERIFY_WITH_TIMEOUT(admitted.answers.contains(1), 20000);
        QVERIFY(admitted.answers.value(1).op_result.success);
        QCOMPARE(QFileInfo(f.path(QStringLiteral("big.bin"))).size(), qint64(1024 * 1024));
    }

    // Sixteen long requests fill the pool; a listing is still answered while they run.
    void quick_requests_are_not_kept_waiting_by_long_ones()
    {
        LocalNodeFixture f;
        // Each script marks its start with a file named after its own process id and then polls
        // for the file release, so the test decides when the sixteen end.
        put_file(f.path(QStringLiteral("wait.sh")), "touch started.$$\nwhile [ ! -e release ]; do sleep 0.05; done\n");
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        RawClient raw(f.home);
        QVERIFY(raw.open());
        for (int i = 1; i <= 16; ++i)
            raw.send(i, script(QStringLiteral("wait.sh"), 120));
        const auto started = [&f] { return QDir(f.home).entryList({QStringLiteral("started.*")}, QDir::Files).size(); };
        // The listing may be sent only once the sixteen are running; before that, it could be
        // answered because there was still room.
        QTRY_COMPARE_WITH_TIMEOUT(started(), qsizetype(16), 30000);
        GetObjectStorageMetaRequest listing;
        listing.conn_conf = node_file();
        raw.send(100, listing.to_request());
        QTRY_VERIFY_WITH_TIMEOUT(raw.answers.contains(100), 30000);
        QVERIFY(raw.answers.value(100).op_result.success);
        // A single answer means that the listing overtook the scripts and that none of them has
        // ended meanwhile.
        QCOMPARE(raw.answers.size(), qsizetype(1));
        put_file(f.path(QStringLiteral("release")), "");
        // The file just made releases the scripts: sixteen answers and the listing's make
        // seventeen.
        QTRY_COMPARE_WITH_TIMEOUT(raw.answers.size(), qsizetype(17), 30000);
    }

    // A time limit beyond the longest the timers take is refused instead of wrapping around.
    void time_limits_beyond_the_timer_are_refused_data()
    {
        QTest::addColumn<double>("limit_s");
        QTest::addColumn<bool>("wait_for_end");
        QTest::addColumn<bool>("taken");
        // In milliseconds this is 2147483000, just below 2147483647, the largest 32-bit signed
        // number.
        QTest::newRow("the longest") << 2147483.0 << false << true;
        // 2147484000 milliseconds exceed that number by 353.
        QTest::newRow("one beyond") << 2147484.0 << false << false;
        // 4294968000 milliseconds less 4294967296, which is 2 to the power of 32, leave 704: cut
        // to 32 bits, the limit would end the script in under a second.
        QTest::newRow("wrapping to under a second") << 4294968.0 << false << false;
        QTest::newRow("beyond, waited for") << 4294968.0 << true << false;
        QTest::newRow("far beyond") << 1e12 << false << false;
    }
    void time_limits_beyond_the_timer_are_refused()
    {
        QFETCH(double, limit_s);
        QFETCH(bool, wait_for_end);
        QFETCH(bool, taken);
        LocalNodeFixture f;
        put_file(f.path(QStringLiteral("ran.sh")), "touch ran\n");
        NodeRequest request = RunScriptRequest{QStringLiteral("ran.sh"), false, wait_for_end}.to_request();
        // Set by hand because the helper script() takes an int, and the last row's value does not
        // fit into 32 bits.
        request.fields.insert(QStringLiteral("time_limit_s"), limit_s);
        const OPResult answer = f.api->get_op_result(request, f.client());
        QCOMPARE(answer.success, taken);
        if (taken) {
            // The answer comes at the start of the script, so its effect has to be waited for.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.path(QStringLiteral("ran"))), 20000);
        } else {
            QCOMPARE(answer.error_code, OPResultErrorCode::INVALID_INPUT);
            QVERIFY2(answer.msg.contains(QLatin1String("at most 2147483 seconds")), qPrintable(answer.msg));
            // A refused limit must also mean that the script never began, not that it was started
            // and then given up.
            QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("ran"))));
        }
    }

    // A message of twenty million empty byte values (38 MB) is refused before they are built,
    // with the node's memory a small multiple of the message; a request of fewer is taken.
    void a_message_of_many_values_is_refused_data()
    {
        QTest::addColumn<qint64>("values");
        QTest::addColumn<bool>("taken");
        QTest::newRow("twenty million") << qint64(20000000) << false;
        QTest::newRow("a thousand") << qint64(1000) << true;
    }
    void a_message_of_many_values_is_refused()
    {
        // Writes the message as text instead of building the values here, sends it over an
        // admitted connection, and judges the node by its answer, its folder and its peak memory.
        QFETCH(qint64, values);
        QFETCH(bool, taken);
        LocalNodeFixture f;
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        const qint64 node_pid = f.provider->node_pid();
        // The request is a valid one for a new folder, so apart from the number of values nothing
        // stands in its way; the folder made then shows whether it was carried out.
        QByteArray header = R"({"v":)" + QByteArray::number(NODE_WIRE_VERSION)
            + R"(,"type":"request","id":7,"worker_id":"","kind":"CreateFolderRequest","fields":{"full_path":"made","conn_conf":)"
            + QJsonDocument(QJsonObject::fromVariantMap(node_file())).toJson(QJsonDocument::Compact) + R"(},"blobs":[)";
        // A value takes one digit and, except for the first, a comma. Twenty million need just
        // under 40 million bytes, reserved at once so the text is not copied again and again while
        // it grows.
        header.reserve(header.size() + 2 * values + 2);
        for (qint64 i = 0; i < values; ++i)
            header += i ? ",0" : "0";
        header += "]}";
        // The frame is a four-letter mark, the header's length as four bytes with the highest
        // first, and the header. Nothing follows, since each value in the list stands for zero
        // bytes.
        QByteArray message("VTLB");
        char length[4];
        qToBigEndian<quint32>(quint32(header.size()), length);
        message.append(length, 4);
        message.append(header);
        // Gives up this copy, as the message now holds the text.
        header.clear();
        RawClient raw(f.home);
        QVERIFY(raw.open());
        raw.socket.sendBinaryMessage(message);
        QTRY_VERIFY_WITH_TIMEOUT(!raw.answers.isEmpty(), 60000);
        // One request was sent on this connection, so the first answer is taken whatever id it
        // carries.
        const OPResult answer = raw.answers.cbegin()->op_result;
        qInfo("a message of %lld MB: the node's peak memory %lld MiB", qint64(message.size() / 1000000), peak_mib(node_pid));
        QCOMPARE(answer.success, taken);
        // The folder must exist exactly when the request was taken.
        QCOMPARE(QFileInfo(f.path(QStringLiteral("made"))).isDir(), taken);
        if (!taken) {
            QCOMPARE(answer.error_code, OPResultErrorCode::INVALID_INPUT);
            QVERIFY2(answer.full_text().contains(QLatin1String("more than")), qPrintable(answer.full_text()));
            // The message is 40 MB; building its values took more than a GiB.
            QVERIFY2(peak_mib(node_pid) < 400, qPrintable(QString::number(peak_mib(node_pid))));
        }
    }

    // A caller's start arguments never move a service's binding, drop its token or detach it.
    void service_arguments_that_set_the_binding_are_refused_data()
    {
        // The refused column is the argument as the message must quote it. Where option and value
        // are separate arguments, that is the option alone.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refused");
        QTest::newRow("jupyter address") << "jupyter_lab" << QStringList{"--ip=0.0.0.0"} << "--ip=0.0.0.0";
        // The first argument is one the node accepts elsewhere, so the message has to name the
        // second; a token set to nothing would open the notebook to callers without one.
        QTest::newRow("jupyter empty token") << "jupyter_lab" << QStringList{"--collaborative", "--ServerApp.token="} << "--ServerApp.token=";
        QTest::newRow("jupyter root") << "jupyter_lab" << QStringList{"--ServerApp.root_dir=/"} << "--ServerApp.root_dir=/";
        QTest::newRow("jupyter notebook folder") << "jupyter_lab" << QStringList{"--notebook-dir", "/"} << "--notebook-dir";
        QTest::newRow("jupyter remote access") << "jupyter_lab" << QStringList{"--ServerApp.allow_remote_access=True"}
                                               << "--ServerApp.allow_remote_access=True";
        QTest::newRow("mlflow host") << "mlflow" << QStringList{"--host", "0.0.0.0"} << "--host";
        // The short form with its value attached is a single argument, which a comparison with
        // whole option names would miss.
        QTest::newRow("mlflow short host") << "mlflow" << QStringList{"-h0.0.0.0"} << "-h0.0.0.0";
        QTest::newRow("mlflow server options") << "mlflow" << QStringList{"--gunicorn-opts", "--bind 0.0.0.0:80"} << "--gunicorn-opts";
        QTest::newRow("airflow detached") << "airflow" << QStringList{"-D"} << "-D";
        QTest::newRow("airflow host") << "airflow" << QStringList{"--hostname=0.0.0.0"} << "--hostname=0.0.0.0";
    }
    void service_arguments_that_set_the_binding_are_refused()
    {
        QFETCH(QString, service);
        QFETCH(QStringList, args);
        QFETCH(QString, refused);
        LocalNodeFixture f;
        const OPResult answer = f.api->get_op_result(StartKnownServiceRequest{service, args, false}, f.client());
        QVERIFY(!answer.success);
        QCOMPARE(answer.error_code, OPResultErrorCode::INVALID_INPUT);
        // The text names the argument at fault, so a refusal for another reason, such as a program
        // that is not installed, does not pass.
        QVERIFY2(answer.msg.contains(QStringLiteral("argument %1 is set by the node").arg(refused)), qPrintable(answer.msg));
    }

    // A service, and what it started, ends with the node, however the node ends.
    void services_end_with_the_node_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("asked to stop") << int(SIGTERM);
        // SIGKILL cannot be handled, so the node gets no chance to end its service itself.
        QTest::newRow("killed") << int(SIGKILL);
    }
    // Puts a small script named mlflow on the PATH, has the node start it as the service, then
    // ends the node and waits for both processes to go.
    void services_end_with_the_node()
    {
        QFETCH(int, signal_number);
        QTemporaryDir bin;
        const QString pid_file = bin.filePath(QStringLiteral("pids"));
        const QString program = bin.filePath(QStringLiteral("mlflow"));
        // exec replaces the shell by sleep under the same process id, so the id written before it
        // is that of the running service.
        put_file(program, "#!/bin/sh\necho $$ >> '" + QFile::encodeName(pid_file) + "'\nexec sleep 600\n");
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The folder is put in front, so this mlflow is found before an installed one, while sh
        // and sleep are still found behind it.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        LocalNodeFixture f;
        const NodeResponse started = f.api->get_response(StartKnownServiceRequest{QStringLiteral("mlflow"), {}, true}, f.client());
        QVERIFY2(started.op_result.success, qPrintable(started.op_result.full_text()));
        QTRY_COMPARE_WITH_TIMEOUT(pids_in(pid_file).size(), qsizetype(1), 20000);
        const qint64 service = pids_in(pid_file).constFirst();
        // Shows that the service was running before the signal; otherwise its absence afterwards
        // would say nothing.
        QVERIFY(testsupport::process_lives(service));
        const qint64 node_pid = f.provider->node_pid();
        ::kill(pid_t(node_pid), signal_number);
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::process_lives(node_pid), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!testsupport::process_lives(service), 20000);
    }

    // The notebook server is rooted at the node home, where the application's page paths start,
    // and the node and its services work there rather than in the application's folder.
    void services_are_rooted_at_the_node_home()
    {
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("record"));
        const QString program = bin.filePath(QStringLiteral("jupyter-lab"));
        // The script writes its folder and arguments to a .part file and renames it when complete,
        // so a test that sees record can read it whole. pwd -P gives the folder with links
        // resolved.
        put_file(program, "#!/bin/sh\n{ pwd -P; printf '%s\\n' \"$@\"; } > '" + QFile::encodeName(record) + ".part'\nmv '" +
                              QFile::encodeName(record) + ".part' '" + QFile::encodeName(record) + "'\nexec sleep 600\n");
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
        LocalNodeFixture f;
        // Links are resolved here as well; a temporary folder reached through a link would
        // otherwise differ from what the script reports.
        const QString home = QFileInfo(f.home).canonicalFilePath();
        const NodeResponse started =
            f.api->get_response(StartKnownServiceRequest{QStringLiteral("jupyter_lab"), {QStringLiteral("--collaborative")}, true}, f.client());
        QVERIFY2(started.op_result.success, qPrintable(started.op_result.full_text()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
        const QStringList lines = QString::fromUtf8(testsupport::read_file(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        // The first line is the working folder; the lines after it are the arguments, one on each.
        QCOMPARE(lines.constFirst(), home);
        QVERIFY2(lines.contains(QStringLiteral("--ServerApp.root_dir=") + home), qPrintable(lines.join(QLatin1Char(' '))));
        QVERIFY(lines.contains(QStringLiteral("--collaborative")));
        // On Linux this entry is a link to the folder the process works in, so the node itself is
        // checked and not just its service.
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(f.provider->node_pid())).canonicalFilePath(), home);
    }

    // Sixteen endless SQLite queries and sixteen scripts hold the node's long work: a listing and
    // a preview of the node's own files are still answered, and the queries stop when their
    // connection closes, so that the databases are served again.
    void held_pools_still_answer()
    {
        LocalNodeFixture f;
        put_file(f.path(QStringLiteral("wait.sh")), "touch started.$$\nwhile [ ! -e release ]; do sleep 0.05; done\n");
        put_file(f.path(QStringLiteral("small.csv")), "a,b\n1,2\n");
        QCOMPARE(QProcess::execute(PythonSettings::python_exe(),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sqlite3, sys\nc = sqlite3.connect(sys.argv[1])\n"
                                                   "c.execute('create table t(v text)')\nc.execute(\"insert into t values ('kept')\")\nc.commit()\n"),
                                    f.path(QStringLiteral("db.sqlite"))}),
                 0);
        const auto sqlite = [](const QString &query) {
            SqLiteConnConf conf;
            conf.set_values({{QStringLiteral("file_path"), QStringLiteral("db.sqlite")}, {QStringLiteral("sql_query"), query}});
            return PreviewRequest{conn_conf_request_form(conf)}.to_request();
        };
        QVERIFY(f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client()).success);
        // Runs however the test ends. Without it, a failed check would leave the scripts polling
        // for up to their limit of 600 seconds.
        const auto release = qScopeGuard([&f] { put_file(f.path(QStringLiteral("release")), ""); });
        RawClient hog(f.home);
        QVERIFY(hog.open());
        for (int i = 1; i <= 16; ++i) {
            // The recursion has no end condition, so the count never comes. The queries are
            // numbered 1 to 16 and the scripts 101 to 116, which keeps their answers apart.
            hog.send(i, sqlite(QStringLiteral("with recursive r(n) as (select 1 union all select n + 1 from r) select count(*) from r")));
            hog.send(100 + i, script(QStringLiteral("wait.sh"), 600));
        }
        // The scripts can be counted by their files. The queries leave no such trace.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(f.home).entryList({QStringLiteral("started.*")}, QDir::Files).size(), qsizetype(16), 30000);

        // A connection of its own, because the other one is closed later to end its queries and
        // this one must go on asking.
        RawClient asker(f.home);
        QVERIFY(asker.open());
        QElapsedTimer waited;
        waited.start();
        GetObjectStorageMetaRequest listing;
        listing.conn_conf = node_file();
        asker.send(1, listing.to_request());
        asker.send(2, PreviewRequest{node_file(QStringLiteral("small.csv"))}.to_request());
        QTRY_VERIFY_WITH_TIMEOUT(asker.answers.contains(1) && asker.answers.contains(2), 30000);
        qInfo("a listing and a preview answered in %lld ms behind 16 endless queries and 16 scripts", waited.elapsed());
        QVERIFY(asker.answers.value(1).op_result.success);
        QVERIFY2(asker.answers.value(2).op_result.success, qPrintable(asker.answers.value(2).op_result.full_text()));
        // None of the 32 requests has been answered, so the listing and the preview were served
        // while the work was still held.
        QVERIFY(hog.answers.isEmpty());

        hog.socket.close();
        waited.restart();
        // Reads the same database that the endless queries had open, which needs them to have made
        // room.
        asker.send(3, sqlite(QStringLiteral("select v from t")));
        QTRY_VERIFY_WITH_TIMEOUT(asker.answers.contains(3), 30000);
        qInfo("a query answered %lld ms after the endless ones' connection closed", waited.elapsed());
        QVERIFY2(asker.answers.value(3).op_result.success, qPrintable(asker.answers.value(3).op_result.full_text()));
        QVERIFY(asker.answers.value(3).value(QStringLiteral("csv_str")).toString().contains(QLatin1String("kept")));
    }

    // Generated code takes its engine from the known names only.
    void generated_code_takes_known_engines_only_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        // An empty engine falls back to PANDAS, as the file name shows.
        QTest::newRow("none: our own") << "" << "code/w_pandas.py";
        QTest::newRow("known, any case") << "dask" << "code/w_dask.py";
        // The first line is a known name, so a check that stopped at the line break would accept
        // the code behind it.
        QTest::newRow("a line of Python") << "PANDAS\nimport os; os.system('touch pwned')" << "";
        QTest::newRow("unknown") << "COBOL" << "";
    }
    void generated_code_takes_known_engines_only()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        LocalNodeFixture f;
        const auto worker = f.api->create_worker(f.node);
        QVERIFY(worker.op_result.success);
        const NodeResponse generated = f.api->get_response(
            NodeRequest{QStringLiteral("GenerateCodeRequest"), {{QStringLiteral("engine"), engine}, {QStringLiteral("worksheet_name"), QStringLiteral("w")}}},
            *worker.webs_client);
        QCOMPARE(generated.op_result.success, !file.isEmpty());
        if (file.isEmpty()) {
            QCOMPARE(generated.op_result.error_code, OPResultErrorCode::INVALID_INPUT);
            // Only the part before the line break is searched for, so the check does not depend on
            // how the message shows the break.
            QVERIFY2(generated.op_result.msg.contains(engine.section(QLatin1Char('\n'), 0, 0)), qPrintable(generated.op_result.msg));
            QVERIFY(!QDir(f.path(QStringLiteral("code"))).exists() || QDir(f.path(QStringLiteral("code"))).isEmpty());
        } else {
            QCOMPARE(generated.value(QStringLiteral("generated_file_paths")).toStringList(), QStringList{f.path(file)});
            // The generated file is also searched for the import that the refused row tries to
            // bring in.
            QVERIFY(!testsupport::read_file(f.path(file)).contains("import os"));
        }
    }

    // Names with control characters are refused, and no text from a request forges a line of
    // the node's log.
    void control_characters_neither_name_nor_forge()
    {
        LocalNodeFixture f;
        const auto client = f.client();
        const OPResult refused = f.api->get_op_result(CreateFolderRequest{QStringLiteral("a\nb"), node_file()}, client);
        QCOMPARE(refused.error_code, OPResultErrorCode::ACCESS_DENIED);
        // The pattern finds the full name as well as a name cut off at the break.
        QVERIFY(QDir(f.home).entryList({QStringLiteral("a*")}, QDir::AllEntries).isEmpty());
        // Escape and [2J clear the screen of a terminal, which such a name would do wherever it
        // was printed raw.
        QVERIFY(!f.api->get_op_result(UploadFileChunkRequest{QStringLiteral("x\x1b[2J.csv"), 0, "a", true, node_file()}, client).success);

        const QString forged = QStringLiteral("2020-01-01T00:00:00.000 ERROR [1] forged");
        // The connection type is unknown, so the request fails and its text goes into the log. The
        // forged part after the break has the shape of a log line with time, level and number.
        const OPResult failed = f.api->get_op_result(PreviewRequest{QVariantMap{{QStringLiteral("conn_type"), QStringLiteral("X\n") + forged}}}, client);
        QVERIFY(!failed.success);
        const QByteArray log = testsupport::read_file(f.path(QStringLiteral("node.log")));
        // The break must appear as a backslash and an n, which keeps the whole text on one line of
        // the log.
        QVERIFY2(log.contains("X\\n" + forged.toUtf8()), log.constData());
        // Looks at the beginning of the lines: the forged text may occur within a line but must
        // not start one.
        for (const QByteArray &line : log.split('\n'))
            QVERIFY2(!line.startsWith(forged.toUtf8()), line.constData());
    }

    // An upload cut off midway leaves no file under its final name, and its chunks go when
    // the node starts again.
    void an_upload_cut_off_leaves_no_file()
    {
        LocalNodeFixture f;
        // The false says that more chunks follow, so the content stays under the name with
        // .uploading added.
        QVERIFY(f.api->get_op_result(UploadFileChunkRequest{QStringLiteral("up/part.csv"), 0, "a,b\n", false, node_file()}, f.client()).success);
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("up/part.csv"))));
        QVERIFY(QFileInfo::exists(f.path(QStringLiteral("up/part.csv.uploading"))));
        // Taken before the kill, while the provider still knows the process.
        const qint64 pid = f.provider->node_pid();
        ::kill(pid_t(pid), SIGKILL);
        // Gone for good (reaped), as the provider sees it.
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
        // The first request after the loss fails as a lost connection; the next starts a node.
        f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client());
        // This request has to succeed, because the partial file is removed by the start of a new
        // node.
        const OPResult again = f.api->get_op_result(CreateFolderRequest{QStringLiteral("d"), node_file()}, f.client());
        QVERIFY2(again.success, qPrintable(again.full_text()));
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("up/part.csv.uploading"))));
        // The leftover must be dropped, not completed: no file may appear under the final name.
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("up/part.csv"))));
    }
};

// The tests need an event loop for their sockets and processes but no windows, so an application
// object without a display is enough.
QTEST_GUILESS_MAIN(TestNodeContainment)
#include "tst_node_containment.moc"
