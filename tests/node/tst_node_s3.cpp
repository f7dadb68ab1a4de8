// S3 on the local test node, against a small S3-compatible server of this test on the loopback
// address: bucket lists, listings, previews, loads, new folders, deletions, refused keys, and no
// secret in the node's files.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_size_limit.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

#include <QDirIterator>
#include <QProcess>

#include <optional>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Runs a node against a small S3 server written in Python, which initTestCase starts as a separate
// process and whose port it writes into the node's configuration. Requests go from the test to the
// node and from there to the server, carrying the connection settings with them. Qt Test runs the
// slots in the order they are declared, and the tests share one node and one set of buckets. So
// the order counts: later tests see the objects that earlier ones added or deleted, and the checks
// of the staging folder and of the stored secret look at what the earlier uploads left behind.
const QString ACCESS_KEY = QStringLiteral("AKTESTNODE");
// The server compares just the access key and ignores the signature, so this text matters as
// something to search for in messages and in the node's files.
const QString SECRET_KEY = QStringLiteral("s3cr3t-never-stored");
// Three data rows below a header, 40 bytes in all; the tests below check the row count, the first
// lines and the size against it.
const QByteArray A_CSV = "region,amount\nNorth,10\nSouth,20\nEast,30\n";

// Buckets in memory, filled from a folder (one subfolder per bucket); requests signed with
// another access key are refused as S3 refuses them.
const char *FAKE_S3 = R"PY(
import http.server, os, sys, urllib.parse
from xml.sax.saxutils import escape

STORE = {}
for bucket in os.listdir(sys.argv[1]):
    root = os.path.join(sys.argv[1], bucket)
    STORE[bucket] = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                STORE[bucket][os.path.relpath(path, root).replace(os.sep, '/')] = f.read()
ACCESS_KEY = sys.argv[2]
STAMP = '2026-01-02T03:04:05.000Z'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def reply(self, status, body=b'', content_type='application/xml', headers=(), length=None):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body) if length is None else length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != 'HEAD':
            self.wfile.write(body)

    def allowed(self):
        if ('Credential=%s/' % ACCESS_KEY) in self.headers.get('Authorization', ''):
            return True
        self.reply(403, b'<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>')
        return False

    def target(self):
        url = urllib.parse.urlsplit(self.path)
        parts = urllib.parse.unquote(url.path).lstrip('/').split('/', 1)
        return parts[0], (parts[1] if len(parts) > 1 else ''), urllib.parse.parse_qs(url.query, keep_blank_values=True)

    def body(self):
        return self.rfile.read(int(self.headers.get('Content-Length') or 0))

    def do_GET(self):
        if not self.allowed():
            return
        bucket, key, query = self.target()
        if not bucket:
            names = ''.join('<Bucket><Name>%s</Name><CreationDate>%s</CreationDate></Bucket>' % (escape(b), STAMP) for b in sorted(STORE))
            return self.reply(200, ('<ListAllMyBucketsResult><Buckets>%s</Buckets></ListAllMyBucketsResult>' % names).encode())
        if bucket not in STORE:
            return self.reply(404, b'<Error><Code>NoSuchBucket</Code><Message>No such bucket</Message></Error>')
        if not key:
            prefix = query.get('prefix', [''])[0]
            folders, contents = set(), []
            for k in sorted(STORE[bucket]):
                if not k.startswith(prefix):
                    continue
                rest = k[len(prefix):]
                if '/' in rest and 'delimiter' in query:
                    folders.add(prefix + rest.split('/', 1)[0] + '/')
                else:
                    contents.append('<Contents><Key>%s</Key><LastModified>%s</LastModified><Size>%d</Size></Contents>'
                                    % (escape(k), STAMP, len(STORE[bucket][k])))
            common = ''.join('<CommonPrefixes><Prefix>%s</Prefix></CommonPrefixes>' % escape(p) for p in sorted(folders))
            xml = ('<ListBucketResult><Name>%s</Name><Prefix>%s</Prefix><KeyCount>%d</KeyCount><IsTruncated>false</IsTruncated>%s%s</ListBucketResult>'
                   % (escape(bucket), escape(prefix), len(contents) + len(folders), ''.join(contents), common))
            return self.reply(200, xml.encode())
        if key not in STORE[bucket]:
            return self.reply(404, b'<Error><Code>NoSuchKey</Code><Message>No such key</Message></Error>')
        data = STORE[bucket][key]
        asked = self.headers.get('Range', '')
        if self.command == 'HEAD' or not asked.startswith('bytes='):
            return self.reply(200, data, 'application/octet-stream', length=len(data))
        first, last = (int(n) for n in asked[6:].split('-'))
        if first >= len(data):
            return self.reply(416, b'<Error><Code>InvalidRange</Code><Message>Not satisfiable</Message></Error>')
        part = data[first:last + 1]
        self.reply(206, part, 'application/octet-stream', [('Content-Range', 'bytes %d-%d/%d' % (first, first + len(part) - 1, len(data)))])

    do_HEAD = do_GET

    def do_PUT(self):
        data = self.body()
        if not self.allowed():
            return
        bucket, key, _ = self.target()
        STORE.setdefault(bucket, {})[key] = data
        self.reply(200)

    def do_POST(self):
        data = self.body().decode()
        if not self.allowed():
            return
        bucket, _, _ = self.target()
        deleted = ''
        for piece in data.split('<Key>')[1:]:
            key = piece.split('</Key>', 1)[0]
            STORE.get(bucket, {}).pop(key, None)
            deleted += '<Deleted><Key>%s</Key></Deleted>' % key
        self.reply(200, ('<DeleteResult>%s</DeleteResult>' % deleted).encode())


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Builds the connection settings for one bucket. An empty bucket name serves for listing the
// buckets, and another access key makes the server answer 403.
std::shared_ptr<S3ConnConf> s3_conf(const QString &bucket, const QStringList &keys = {}, const QString &access_key = ACCESS_KEY)
{
    auto conf = std::make_shared<S3ConnConf>();
    conf->set_value(QStringLiteral("aws_region"), QStringLiteral("eu-west-1"));
    conf->set_value(QStringLiteral("aws_access_key_id"), access_key);
    conf->set_value(QStringLiteral("aws_secret_access_key"), SECRET_KEY);
    conf->set_value(QStringLiteral("s3_bucket"), bucket);
    conf->set_value(QStringLiteral("s3_keys"), keys);
    return conf;
}

// The same settings as a map, the form in which the requests carry them to the node.
QVariantMap s3_form(const QString &bucket, const QStringList &keys = {}, const QString &access_key = ACCESS_KEY)
{
    return conn_conf_request_form(*s3_conf(bucket, keys, access_key));
}

// Collects the names in the order the node sent them. A response without a meta_list gives an
// empty list, so a failed listing shows up as a failed comparison.
QStringList names_of(const NodeResponse &response)
{
    QStringList names;
    for (const QVariant &meta : response.value(QStringLiteral("meta_list")).toList())
        names << meta.toMap().value(QStringLiteral("name")).toString();
    return names;
}

}  // namespace

// Holds what the tests share: the temporary folder with the server's script and start data, the
// server process, and the node that talks to it.
class TestNodeS3 : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QProcess server;
    // Held by pointer because the fixture is made in initTestCase, once the port is known, and is
    // dropped in cleanupTestCase before the server stops.
    std::unique_ptr<LocalNodeFixture> f;
    int port = 0;

    // Lists one level of the sales bucket. An empty prefix gives the top level; "data/" gives what
    // lies in that folder, with names relative to it.
    NodeResponse list(const QString &prefix)
    {
        GetObjectStorageMetaRequest request;
        request.conn_conf = s3_form(QStringLiteral("sales"));
        request.prefix = prefix;
        return f->api->get_response(request, f->client());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The server reads this tree once, when it starts, so the folders and files have to be in
        // place before that. Objects put or deleted later change its memory, not this folder.
        const QString store = dir.filePath(QStringLiteral("store"));
        QVERIFY(QDir().mkpath(store + QStringLiteral("/sales/data")));
        // An empty folder still becomes a bucket, so archive starts without objects.
        QVERIFY(QDir().mkpath(store + QStringLiteral("/archive")));
        testsupport::write_file(store + QStringLiteral("/sales/data/a.csv"), A_CSV);
        testsupport::write_file(store + QStringLiteral("/sales/top.csv"), "x\n1\n");
        testsupport::write_file(dir.filePath(QStringLiteral("fake_s3.py")), FAKE_S3);
        // The script binds to port 0, which lets the system pick a free port, and prints the
        // number it got as its first line.
        server.start(QStringLiteral("/usr/bin/python3"), {dir.filePath(QStringLiteral("fake_s3.py")), store, ACCESS_KEY});
        QVERIFY(server.waitForStarted());
        // Waits for a whole line, so that the port is not read half written. The script prints it
        // after binding, so from then on connections are accepted.
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine(), 30000);
        // Text that is no number turns into 0, which the next check catches.
        port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        f = std::make_unique<LocalNodeFixture>();
        // Has to be written before the first request, because the node starts with that request.
        // The endpoint sends its S3 calls to the loopback server.
        testsupport::write_file(f->path(QStringLiteral("node.conf")), QStringLiteral("[s3]\nendpoint_url=http://127.0.0.1:%1\n").arg(port).toUtf8());
        // A link planted where the node stages its uploads, to a folder of someone else's.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
        testsupport::write_file(dir.filePath(QStringLiteral("elsewhere/precious")), "keep");
        // The link is in place before any upload; a_planted_staging_link_leads_nowhere looks at it
        // after the uploads.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), f->path(QStringLiteral(".s3-staging"))));
    }

    void cleanupTestCase()
    {
        // The node's fixture goes first, while the server it points to is still running.
        f.reset();
        // The script serves without end, so it has to be killed; waiting afterwards keeps QProcess
        // from being destroyed with a running child.
        server.kill();
        server.waitForFinished();
    }

    void buckets_are_listed()
    {
        // No bucket is named, as the question is which ones exist. The server answers a request
        // for its root with the bucket names, sorted.
        const NodeResponse buckets = f->api->get_response(ListBucketsRequest{s3_form(QString())}, f->client());
        QVERIFY2(buckets.op_result.success, qPrintable(buckets.op_result.full_text()));
        QCOMPARE(buckets.value(QStringLiteral("bucket_list")).toStringList(), (QStringList{"archive", "sales"}));
    }

    void folders_are_listed()
    {
        const NodeResponse top = list(QString());
        QVERIFY2(top.op_result.success, qPrintable(top.op_result.full_text()));
        // The server reports data/ as a common prefix and top.csv as an object. The node merges
        // both into one list and drops the slash from the folder's name.
        QCOMPARE(names_of(top), (QStringList{"data", "top.csv"}));
        QCOMPARE(names_of(list(QStringLiteral("data/"))), QStringList{"a.csv"});
    }

    void an_object_is_previewed_and_loaded()
    {
        // A preview goes through the fixture's general client and needs no worker; the load
        // further down goes through a worker's own client.
        const NodeResponse preview = f->api->get_response(PreviewRequest{s3_form(QStringLiteral("sales"), {"data/a.csv"})}, f->client());
        QVERIFY2(preview.op_result.success, qPrintable(preview.op_result.full_text()));
        QVERIFY(preview.value(QStringLiteral("csv_str")).toString().startsWith(QLatin1String("region,amount\nNorth,10\n")));

        const auto created = f->api->create_worker(f->node);
        const NodeResponse loaded = f->api->get_response(
            NodeRequest{QStringLiteral("LoadWSRequest"),
                        {{QStringLiteral("conn_conf"), s3_form(QStringLiteral("sales"), {"data/a.csv"})},
                         {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()}}},
            *created.webs_client);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
        // The header is not counted: North, South and East make 3.
        QCOMPARE(loaded.value(QStringLiteral("total_rows")).toLongLong(), qint64(3));
    }

    void folders_are_made_and_keys_deleted()
    {
        // The server knows keys and no folders, so "new" can appear in the next listing only if
        // the node stored something under that name.
        QVERIFY(f->api->get_op_result(CreateFolderRequest{QStringLiteral("new"), s3_form(QStringLiteral("sales"))}, f->client()).success);
        QCOMPARE(names_of(list(QString())), (QStringList{"data", "new", "top.csv"}));
        DeleteKeysRequest request;
        request.keys = {QStringLiteral("top.csv")};
        request.conn_conf = s3_form(QStringLiteral("sales"));
        // Removes top.csv from the shared bucket for good, which is why folders_are_listed, which
        // expects it, has to run earlier.
        QVERIFY(f->api->get_op_result(request, f->client()).success);
        QCOMPARE(names_of(list(QString())), (QStringList{"data", "new"}));
    }

    void files_travel_between_s3_the_disk_and_the_node()
    {
        QTemporaryDir local;
        // A bucket folder to the local disk; the kind of transfer follows from the two configurations.
        auto down = std::make_shared<FileTransferDef>();
        down->source_conn_conf = s3_conf(QStringLiteral("sales"));
        down->source_node = f->node;
        down->target_conn_conf = std::make_shared<LocalFileConnConf>();
        // With a folder as the source and nothing to cut, data/a.csv lands directly in the target
        // folder as a.csv, without the data level.
        down->source_path_list = {QStringLiteral("data/")};
        down->source_path_to_cut = QString();
        down->target_dir_path = local.path();
        qint64 reported = 0;
        // Adds up the counts passed to the callback. The sum has to equal the file's 40 bytes at
        // the end, so a part reported twice or left out would show.
        FileTransferManager download(f->api, down, [&reported](const QString &, qint64 count) { reported += count; });
        // The type is already set once the manager is constructed, before anything is listed or
        // moved.
        QCOMPARE(down->file_transfer_type, FileTransferType::CLOUD_TO_LOCAL);
        // Called on its own to look at the list of sources before data moves; the upload below
        // goes straight to transfer().
        download.get_ready();
        QCOMPARE(download.handler.source_file_status_list.size(), 1);
        QCOMPARE(download.handler.source_file_status_list.first().file_path, QStringLiteral("data/a.csv"));
        QCOMPARE(download.handler.source_file_status_list.first().file_size, qint64(A_CSV.size()));
        download.transfer();
        QCOMPARE(testsupport::read_file(local.filePath(QStringLiteral("a.csv"))), A_CSV);
        QCOMPARE(reported, qint64(A_CSV.size()));

        // A local file of more than one chunk into a bucket folder.
        QByteArray big;
        // Writes growing multiples of 7, one per line, until the size passes one chunk by at least
        // 1000 bytes. As the lines differ, a lost, repeated or swapped chunk would break the byte
        // comparison further down.
        for (int i = 0; big.size() < FileTransferManager::CHUNK_BYTES + 1000; ++i)
            big += QByteArray::number(i * 7) + '\n';
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("up"))));
        testsupport::write_file(local.filePath(QStringLiteral("up/big.csv")), big);
        // A file without bytes has no data to send, yet it has to arrive as an object of its own.
        testsupport::write_file(local.filePath(QStringLiteral("up/empty.csv")), "");
        auto up = std::make_shared<FileTransferDef>();
        up->source_conn_conf = std::make_shared<LocalFileConnConf>();
        up->target_conn_conf = s3_conf(QStringLiteral("archive"));
        up->target_node = f->node;
        up->source_path_list = {local.filePath(QStringLiteral("up"))};
        // Cutting the temporary folder's path leaves up/big.csv, and the target folder in front
        // makes it 2026/up/big.csv.
        up->source_path_to_cut = local.path();
        up->target_dir_path = QStringLiteral("2026/");
        FileTransferManager upload(f->api, up);
        QCOMPARE(up->file_transfer_type, FileTransferType::LOCAL_TO_CLOUD);
        upload.transfer();
        QStringList written;
        for (const FileStatus &status : std::as_const(upload.handler.target_file_status_list))
            written << status.file_path;
        // Sorted so that the comparison does not depend on the order in which the files were
        // transferred.
        written.sort();
        QCOMPARE(written, (QStringList{"2026/up/big.csv", "2026/up/empty.csv"}));

        // From the bucket into the node's folder, byte for byte.
        auto to_node = std::make_shared<FileTransferDef>();
        to_node->source_conn_conf = s3_conf(QStringLiteral("archive"));
        to_node->source_node = f->node;
        to_node->target_conn_conf = std::make_shared<NodeFileConnConf>();
        // The same node is source and target here: it reaches the bucket and also owns the folder
        // written to.
        to_node->target_node = f->node;
        to_node->source_path_list = {QStringLiteral("2026/up")};
        // From 2026/up/big.csv this leaves up/big.csv, which goes below from_s3.
        to_node->source_path_to_cut = QStringLiteral("2026");
        to_node->target_dir_path = f->path(QStringLiteral("from_s3"));
        FileTransferManager to_node_transfer(f->api, to_node);
        QCOMPARE(to_node->file_transfer_type, FileTransferType::CLOUD_TO_NODE);
        to_node_transfer.transfer();
        QCOMPARE(testsupport::read_file(f->path(QStringLiteral("from_s3/up/big.csv"))), big);
        // Checked before the size, since QFileInfo also reports size 0 for a file that does not
        // exist.
        QVERIFY(QFileInfo(f->path(QStringLiteral("from_s3/up/empty.csv"))).isFile());
        QCOMPARE(QFileInfo(f->path(QStringLiteral("from_s3/up/empty.csv"))).size(), qint64(0));

        // A key that is not there is a clear failure.
        auto missing = std::make_shared<FileTransferDef>(*down);
        missing->source_path_list = {QStringLiteral("nothing/here.csv")};
        FileTransferManager nothing(f->api, missing);
        // The error comes from listing the sources, before any transfer begins.
        QVERIFY_THROWS_EXCEPTION(VTLError, nothing.get_ready());
    }

    void keys_that_climb_out_of_the_target_folder_are_refused()
    {
        // To the store a key is plain text, so the dots are kept as part of the name. The chunk
        // starts at offset 0 and is marked as the last, so this one request completes the object.
        const UploadFileChunkRequest put{QStringLiteral("evil/../../escaped.csv"), 0, "x\n1\n", true, s3_form(QStringLiteral("sales"))};
        const OPResult stored = f->api->get_op_result(put, f->client());
        QVERIFY2(stored.success, qPrintable(stored.full_text()));
        QTemporaryDir local;
        auto down = std::make_shared<FileTransferDef>();
        down->source_conn_conf = s3_conf(QStringLiteral("sales"));
        down->source_node = f->node;
        down->target_conn_conf = std::make_shared<LocalFileConnConf>();
        down->source_path_list = {QStringLiteral("evil/")};
        // Cutting evil leaves ../../escaped.csv. Joined to in/target, that would climb two levels
        // and end as escaped.csv directly in the temporary folder.
        down->source_path_to_cut = QStringLiteral("evil");
        // Lies two levels down so that the place the key points to is still inside the temporary
        // folder, where the test can look for it.
        down->target_dir_path = local.filePath(QStringLiteral("in/target"));
        FileTransferManager download(f->api, down);
        // Listing such a key succeeds; the refusal is expected from transfer().
        download.get_ready();
        QCOMPARE(download.handler.source_file_status_list.size(), 1);
        // Stays empty if transfer() does not throw, and the check for the message then fails.
        QString refusal;
        try {
            download.transfer();
        } catch (const VTLError &e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.contains(QLatin1String("outside the folder")), qPrintable(refusal));
        // Looks in both folders above the target: the one two steps up, where the key leads, and
        // the one a single step up.
        QVERIFY(!QFileInfo::exists(local.filePath(QStringLiteral("escaped.csv"))));
        QVERIFY(!QFileInfo::exists(local.filePath(QStringLiteral("in/escaped.csv"))));
    }

    // The link planted at the staging folder was removed, never followed: the uploads above
    // staged in a folder of the node's own and left the other folder as it was.
    void a_planted_staging_link_leads_nowhere()
    {
        const QFileInfo staging(f->path(QStringLiteral(".s3-staging")));
        // isDir() follows links and would be true for a link to a folder as well, so isSymLink()
        // has to be asked too.
        QVERIFY(staging.isDir() && !staging.isSymLink());
        // A file staged through the link would appear here beside precious.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files), QStringList{QStringLiteral("precious")});
        QCOMPARE(testsupport::read_file(dir.filePath(QStringLiteral("elsewhere/precious"))), QByteArray("keep"));
    }

    void wrong_keys_are_refused_and_no_secret_is_kept()
    {
        // Differs from the valid settings in the access key alone. The server answers 403 with the
        // code AccessDenied, which has to reach the caller's message.
        const OPResult refused = f->api->get_op_result(ListBucketsRequest{s3_form(QString(), {}, QStringLiteral("AKOTHER"))}, f->client());
        QVERIFY(!refused.success);
        QVERIFY2(refused.msg.contains(QLatin1String("AccessDenied")), qPrintable(refused.msg));
        QVERIFY(!refused.full_text().contains(SECRET_KEY));
        // Runs after the uploads so that whatever they left in the node's home is searched too.
        // The Hidden flag brings in names that start with a dot, such as the staging folder.
        QDirIterator it(f->home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!testsupport::read_file(path).contains(SECRET_KEY.toUtf8()), qPrintable(path));
        }
    }

    // A node whose disk fills up while the last, small chunk of an upload is staged: the chunk
    // cannot be kept, so the upload fails and no cut-short object reaches the bucket.
    void an_upload_staged_on_a_full_disk_fails()
    {
        // Makes the suite's node the provider again on every way out, including a skip or a failed
        // check. Declared first, it runs after the second node and the limit are gone.
        const auto back_to_the_suite_node = qScopeGuard([this] { APIManager::set_provider(f->provider); });
        // Declared before the second fixture, so that on an early return the fixture is destroyed
        // first and the limit after it.
        std::optional<testsupport::FileSizeLimit> full;
        std::unique_ptr<LocalNodeFixture> g;
        {
            // The node inherits the limit when it starts, at its first request.
            full.emplace(qint64(1) << 20);
            if (!full->active)
                QSKIP("the file size limit cannot be set here");
            g = std::make_unique<LocalNodeFixture>();
            testsupport::write_file(g->path(QStringLiteral("node.conf")), QStringLiteral("[s3]\nendpoint_url=http://127.0.0.1:%1\n").arg(port).toUtf8());
        }
        // The first chunk has 1044480 bytes and fits below the limit. With the 8192 bytes of the
        // last one the staged file would need 1052672, which is 4096 too many.
        const QByteArray first((qint64(1) << 20) - 4096, 'a');
        const QByteArray last(8192, 'b');
        const QString key = QStringLiteral("full/cut.csv");
        // Not marked as the last chunk, so the node just stages it, and this has to succeed for
        // the next step to test the limit.
        const OPResult staged = g->api->get_op_result(UploadFileChunkRequest{key, 0, first, false, s3_form(QStringLiteral("archive"))}, g->client());
        QVERIFY2(staged.success, qPrintable(staged.full_text()));
        // Continues at the offset where the first chunk ended. Being the last chunk, it would
        // complete the upload if it could be staged.
        const OPResult put = g->api->get_op_result(UploadFileChunkRequest{key, qint64(first.size()), last, true, s3_form(QStringLiteral("archive"))}, g->client());
        QVERIFY(!put.success);
        QVERIFY2(put.msg.contains(QLatin1String("Could not stage the upload of full/cut.csv")), qPrintable(put.full_text()));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("store/archive/full/cut.csv"))));
        // Ends the second node before the guard switches the provider back.
        g.reset();
    }
};

QTEST_GUILESS_MAIN(TestNodeS3)
#include "tst_node_s3.moc"
