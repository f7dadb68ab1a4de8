/*
 * Answers requests about S3 buckets and objects by running boto3 in a separate Python process. A
 * handler turns its request into a small JSON operation, NodeS3::call adds the endpoint and
 * credentials, starts an interpreter on S3_PROGRAM and returns the one JSON object it prints.
 * Object contents travel through files whose paths are named in the operation, not through the
 * JSON. Uploads keep state between requests: their chunks gather in a staging file, which must be
 * filled in order from offset 0 and is sent to S3 with the last chunk. A failed call is thrown as
 * VTLError.
 */
#include "node_s3.h"

#include "node_files.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/file_reader.h"
#include "vantrelcore/pyrun/python_runner.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// One S3 call: the request (credentials included) on standard input, the answer on standard output.
const char *S3_PROGRAM = R"PY(
import json, shutil, sys


def client_of(req):
    import boto3
    from botocore.config import Config
    config = Config(connect_timeout=10, read_timeout=60, retries={'max_attempts': 2},
                    s3={'addressing_style': 'path'})
    return boto3.client('s3', endpoint_url=req.get('endpoint_url') or None,
                        region_name=req.get('region') or 'us-east-1',
                        aws_access_key_id=req.get('access_key') or None,
                        aws_secret_access_key=req.get('secret_key') or None,
                        aws_session_token=req.get('session_token') or None, config=config)


def run(req):
    client = client_of(req)
    op = req['op']
    if op == 'list_buckets':
        return {'buckets': [b['Name'] for b in client.list_buckets().get('Buckets', [])]}
    if op == 'list':
        args = {'Bucket': req['bucket'], 'Prefix': req.get('prefix') or '', 'Delimiter': '/',
                'MaxKeys': int(req.get('max_keys') or 1000)}
        if req.get('token'):
            args['ContinuationToken'] = req['token']
        r = client.list_objects_v2(**args)
        return {'folders': [p['Prefix'] for p in r.get('CommonPrefixes', [])],
                'objects': [{'key': o['Key'], 'size': int(o.get('Size', 0)),
                             'last_modified': o['LastModified'].isoformat() if o.get('LastModified') else ''}
                            for o in r.get('Contents', [])],
                'next_token': r.get('NextContinuationToken') or ''}
    if op == 'get':
        args = {'Bucket': req['bucket'], 'Key': req['key']}
        if 'offset' in req:
            args['Range'] = 'bytes=%d-%d' % (req['offset'], req['offset'] + req['max_bytes'] - 1)
        try:
            r = client.get_object(**args)
        except client.exceptions.ClientError as e:
            # A range from the end of an object (an empty one included) holds no bytes.
            if 'offset' in req and e.response.get('Error', {}).get('Code') == 'InvalidRange':
                size = client.head_object(Bucket=req['bucket'], Key=req['key'])['ContentLength']
                open(req['path'], 'wb').close()
                return {'file_size': int(size)}
            raise
        with open(req['path'], 'wb') as f:
            shutil.copyfileobj(r['Body'], f)
        total = r.get('ContentRange', '').rpartition('/')[2]
        return {'file_size': int(total) if total.isdigit() else int(r.get('ContentLength', 0))}
    if op == 'walk':
        objects, token = [], None
        while True:
            args = {'Bucket': req['bucket'], 'Prefix': req.get('prefix') or ''}
            if token:
                args['ContinuationToken'] = token
            r = client.list_objects_v2(**args)
            objects += [{'key': o['Key'], 'size': int(o.get('Size', 0)),
                         'epoch': o['LastModified'].timestamp() if o.get('LastModified') else 0.0}
                        for o in r.get('Contents', [])]
            token = r.get('NextContinuationToken')
            if not r.get('IsTruncated') or not token:
                return {'objects': objects}
    if op == 'put_file':
        client.upload_file(req['path'], req['bucket'], req['key'])
        return {}
    if op == 'put_folder':
        client.put_object(Bucket=req['bucket'], Key=req['key'], Body=b'')
        return {}
    if op == 'delete':
        r = client.delete_objects(Bucket=req['bucket'], Delete={'Objects': [{'Key': k} for k in req['keys']]})
        return {'errors': ['%s: %s' % (e.get('Key'), e.get('Message')) for e in r.get('Errors', [])]}
    raise ValueError('Unknown S3 operation %s' % op)


def main():
    req = json.loads(sys.stdin.read())
    try:
        import boto3
    except Exception as e:
        answer = {'status': 'error', 'message': 'boto3 cannot be imported by %s: %s' % (sys.executable, e)}
    else:
        try:
            answer = dict(run(req), status='ok')
        except Exception as e:
            answer = {'status': 'error', 'message': '%s: %s' % (type(e).__name__, e)}
    sys.stdout.write(json.dumps(answer))


main()
)PY";

// The endpoint the node's configuration names; empty for AWS itself.
QString endpoint_url(const NodeContext &context)
{
    // A missing file or key gives an empty string, which the Python side turns into None so that
    // boto3 chooses the endpoint itself.
    const QSettings conf(QDir(context.paths.home()).filePath(NodePaths::CONF_FILE), QSettings::IniFormat);
    return conf.value(QStringLiteral("s3/endpoint_url")).toString();
}

// Builds the configuration from the request's form. The cast yields null for a source of another
// kind, and that is turned into an exception, so callers may use the result without a null check.
std::shared_ptr<S3ConnConf> s3_conf_of(const QVariantMap &form)
{
    auto conf = std::dynamic_pointer_cast<S3ConnConf>(ConnConfFactory::create_or_get(form));
    if (!conf)
        throw VTLError(QStringLiteral("The request names no S3 source"));
    return conf;
}

// Called by the operations that work inside one bucket. It throws before an interpreter is started
// for a call that could not succeed.
QString bucket_of(const S3ConnConf &conf)
{
    if (conf.s3_bucket().isEmpty())
        throw VTLError(QStringLiteral("The S3 configuration names no bucket"));
    return conf.s3_bucket();
}

// A key's last part as a file name of a private folder.
QString file_name_of(const QString &key, int number)
{
    // The running number keeps equal last parts apart: x/a.csv and y/a.csv become 1_a.csv and
    // 2_a.csv. Slashes cannot remain, because only the part after the last one is taken.
    QString name = key.section(QLatin1Char('/'), -1);
    for (QChar &c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    // Leading dots go, so a last part of ".." ends up empty and is named "object", for example
    // 3_object.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return QString::number(number) + QLatin1Char('_') + (name.isEmpty() ? QStringLiteral("object") : name);
}

// The node's folder where uploads to S3 gather their chunks; what a stopped node left there goes
// at the first upload of the next. Whatever is planted at its place (a link above all) is
// removed, never followed, and the folder is opened without following links.
NodeFd staging_folder(const NodeContext &context)
{
    const QByteArray name = QFile::encodeName(NodePaths::S3_STAGING_FOLDER);
    static std::once_flag cleared;
    // The clearing happens once per process and holds back concurrent first uploads until it is
    // done. Doing it on every call would delete the chunks of uploads still in progress, since
    // those wait here between requests.
    std::call_once(cleared, [&] { NodePaths::remove_at(context.paths.home_fd(), name, true); });
    // The status is taken of the entry itself, so a link to a folder counts as a link and not as a
    // folder. It is then removed without recursion, leaving its target alone.
    struct stat st {};
    if (::fstatat(context.paths.home_fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        NodePaths::remove_at(context.paths.home_fd(), name, false);
    ::mkdirat(context.paths.home_fd(), name.constData(), 0700);
    // The result of mkdirat is not looked at, because the folder usually exists already; a real
    // failure shows here instead. O_PATH suffices since the descriptor serves only as the base of
    // openat and unlinkat, and O_NOFOLLOW refuses a link put there after the check above.
    NodeFd folder(::openat(context.paths.home_fd(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        throw VTLError(QStringLiteral("Could not create a folder for uploads to S3"));
    return folder;
}

// The staging file's name of one object; concurrent uploads of the same object share it and
// the offsets tell a lost chunk.
QByteArray staging_name(const QString &bucket, const QString &key)
{
    // Hashing gives a fixed name of 64 hex digits without slashes, whatever the length or content
    // of the key. The line break between the parts keeps bucket "ab" with key "c" apart from
    // bucket "a" with key "bc".
    return QCryptographicHash::hash((bucket + QLatin1Char('\n') + key).toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Requests may write a key like an absolute path, so "/data/a.csv" gives "data/a.csv". What is
// left must name an object: "/" and "data/" both throw.
QString key_of(const QString &text)
{
    QString key = text;
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    if (key.isEmpty() || key.endsWith(QLatin1Char('/')))
        throw VTLError(QStringLiteral("\"%1\" names no S3 object").arg(text));
    return key;
}

}  // namespace

bool NodeS3::is_s3(const QVariantMap &form)
{
    // An empty form is answered before the factory is asked, so a request without connection
    // settings simply counts as not S3.
    return !form.isEmpty() && ConnConfFactory::create_or_get(form)->conn_type == VTLConn::S3;
}

// Runs one operation to its end and blocks the calling thread meanwhile. The operation is taken by
// value, so the credentials added here do not appear in the caller's object. Every failure, from a
// missing interpreter to an error reported by S3, leaves as VTLError; a returned object has the
// status "ok".
QJsonObject NodeS3::call(const NodeContext &context, const S3ConnConf &conf, QJsonObject operation)
{
    operation.insert(QStringLiteral("endpoint_url"), endpoint_url(context));
    operation.insert(QStringLiteral("region"), conf.aws_region());
    operation.insert(QStringLiteral("access_key"), conf.aws_access_key_id());
    operation.insert(QStringLiteral("secret_key"), conf.aws_secret_access_key());
    operation.insert(QStringLiteral("session_token"), conf.aws_session_token());
    // Declared before the process and so destroyed after it: the folder is removed only once the
    // child that works in it has been dealt with.
    QTemporaryDir work;
    if (!work.isValid())
        throw VTLError(QStringLiteral("Could not create a folder for the S3 call"));
    QProcess process;
    process.setProcessEnvironment(PythonRunner::minimal_environment(work.path()));
    process.setWorkingDirectory(work.path());
    // Puts the child at the head of its own process group, so that the kill below reaches whatever
    // it started as well, but not the node. The function runs between fork and exec and must keep
    // to calls that are allowed there.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(PythonSettings::python_exe(), {QStringLiteral("-B"), QStringLiteral("-c"), QString::fromUtf8(S3_PROGRAM)});
    if (!process.waitForStarted(30000))
        throw VTLError(QStringLiteral("Could not start the Python interpreter for S3: %1").arg(process.errorString()));
    // Credentials go through the pipe because command-line arguments can be seen in the process
    // list.
    process.write(QJsonDocument(operation).toJson(QJsonDocument::Compact));
    // The program reads standard input up to its end. Without this it would wait for more until
    // the time limit stopped it.
    process.closeWriteChannel();
    const QDeadlineTimer deadline(qint64(TIME_LIMIT_S) * 1000);
    QByteArray out;
    QByteArray err;
    // Waiting in steps of 50 ms lets the loop collect output and notice a closed connection soon,
    // instead of sleeping through the whole call.
    while (!process.waitForFinished(50)) {
        out += process.readAllStandardOutput();
        // Standard error is kept only for messages, so its last 8000 bytes are enough, and a
        // chatty child cannot fill the memory this way. Standard output holds the answer and is
        // kept whole.
        err = (err + process.readAllStandardError()).right(8000);
        // waitForFinished also returns false for a process that has already ended. Without this
        // check the loop would go on until the deadline and report a time-out.
        if (process.state() == QProcess::NotRunning)
            break;
        // A client that has gone away ends the call early, as nobody would receive the answer.
        // When the time limit has passed too, the time limit is what gets reported.
        if (deadline.hasExpired() || NodeDispatcher::call_closed()) {
            ::kill(-pid_t(process.processId()), SIGKILL);
            process.kill();
            // Waits for the killed child to be collected before the exception destroys the process
            // object and the folder.
            process.waitForFinished(5000);
            if (!deadline.hasExpired())
                throw VTLError(QStringLiteral("The S3 call was stopped: its connection closed"));
            throw VTLError(QStringLiteral("The S3 call did not finish within %1 seconds and was stopped").arg(TIME_LIMIT_S));
        }
    }
    // Fetches what arrived after the last round of the loop; a cut-off answer would not parse as
    // JSON.
    out += process.readAllStandardOutput();
    err = (err + process.readAllStandardError()).right(8000);
    // Standard output must hold the JSON object and nothing else. An interpreter that died early
    // leaves it empty, which gives no object, and the end of standard error then explains why.
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    if (!doc.isObject())
        throw VTLError(QStringLiteral("The S3 call ended without an answer: %1").arg(QString::fromUtf8(err.right(2000)).trimmed()));
    const QJsonObject answer = doc.object();
    // The program catches its own exceptions and reports them as a status, so the exit code is not
    // consulted. An operation x that it does not know would read "S3: ValueError: Unknown S3
    // operation x".
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        throw VTLError(QStringLiteral("S3: ") + answer.value(QStringLiteral("message")).toString());
    return answer;
}

// Fetches the configured objects whole, one call and thus one interpreter per key, and returns
// their paths in the order of the keys. The folder belongs to the caller and must outlive the use
// of the paths. It should be absolute, because the child runs in a working directory of its own.
// The result is never empty, so callers may take its first element.
QStringList NodeS3::download_keys(const NodeContext &context, const S3ConnConf &conf, const QString &folder)
{
    const QString bucket = bucket_of(conf);
    QStringList paths;
    int number = 0;
    for (const QString &key : conf.s3_keys()) {
        // Keys ending with "/" stand for folders and have no content to read. They use up no
        // number either: a/, a/x.csv, b/x.csv give 1_x.csv and 2_x.csv.
        if (key.endsWith(QLatin1Char('/')))
            continue;
        const QString path = QDir(folder).filePath(file_name_of(key, ++number));
        call(context, conf, {{"op", "get"}, {"bucket", bucket}, {"key", key}, {"path", path}});
        paths << path;
    }
    if (paths.isEmpty())
        throw VTLError(QStringLiteral("The S3 configuration names no object to read"));
    return paths;
}

// The one listing that needs no bucket in the configuration, so bucket_of is not asked here.
NodeResponse NodeS3::list_buckets(NodeContext &context, const NodeCall &call)
{
    const auto conf = s3_conf_of(ListBucketsRequest::from_request(call.request).conn_conf);
    const QJsonObject answer = NodeS3::call(context, *conf, {{"op", "list_buckets"}});
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("bucket_list"), answer.value(QStringLiteral("buckets")).toVariant()}}};
}

NodeResponse NodeS3::list_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = GetObjectStorageMetaRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf);
    const QString bucket = bucket_of(*conf);
    // Fetches a single page of one folder level. A max_size of 0 falls back to 1000 in the Python
    // program.
    QJsonObject operation{{"op", "list"}, {"bucket", bucket}, {"prefix", request.prefix.value_or(QString())}, {"max_keys", request.max_size}};
    if (request.starting_token)
        operation.insert(QStringLiteral("token"), *request.starting_token);
    const QJsonObject answer = NodeS3::call(context, *conf, operation);
    QVariantList meta_list;
    const QString prefix = request.prefix.value_or(QString());
    for (const QJsonValue &folder : answer.value(QStringLiteral("folders")).toArray()) {
        const QString key = folder.toString();
        // S3 returns the full key with the closing delimiter. For the prefix "data/" the key
        // "data/2024/" loses five characters in front and one behind, leaving the name "2024".
        meta_list << QVariantMap{{QStringLiteral("name"), key.mid(prefix.size()).chopped(1)}, {QStringLiteral("key"), key},
                                 {QStringLiteral("prefix"), prefix}, {QStringLiteral("size"), qint64(0)},
                                 {QStringLiteral("is_folder"), true}, {QStringLiteral("last_modified"), QString()},
                                 {QStringLiteral("children_loaded"), false}, {QStringLiteral("children"), QVariantList()}};
    }
    for (const QJsonValue &value : answer.value(QStringLiteral("objects")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString key = object.value(QStringLiteral("key")).toString();
        if (key == prefix)
            continue;  // the folder's own marker
        meta_list << QVariantMap{{QStringLiteral("name"), key.mid(prefix.size())}, {QStringLiteral("key"), key},
                                 {QStringLiteral("prefix"), prefix}, {QStringLiteral("size"), object.value(QStringLiteral("size")).toInteger()},
                                 {QStringLiteral("is_folder"), false}, {QStringLiteral("last_modified"), object.value(QStringLiteral("last_modified")).toString()},
                                 {QStringLiteral("children_loaded"), false}, {QStringLiteral("children"), QVariantList()}};
    }
    QVariantMap fields{{QStringLiteral("meta_list"), meta_list},
                       {QStringLiteral("element_uuid"), request.element_uuid ? QVariant(*request.element_uuid) : QVariant()}};
    // The token is passed on only when more entries follow. A client sends it back as
    // starting_token for the next page and can take its absence as the end of the list.
    const QString next = answer.value(QStringLiteral("next_token")).toString();
    if (!next.isEmpty())
        fields.insert(QStringLiteral("next_token"), next);
    return {.op_result = OPResult::ok(), .fields = fields};
}

NodeResponse NodeS3::preview(NodeContext &context, const NodeCall &call)
{
    const auto conf = s3_conf_of(PreviewRequest::from_request(call.request).conn_conf);
    QTemporaryDir folder;
    if (!folder.isValid())
        throw VTLError(QStringLiteral("Could not create a folder for the S3 preview"));
    // The key list is narrowed on a copy, so conf keeps all its keys and is read again below for
    // the sampling settings. If the first key is a folder marker, download_keys throws.
    auto first = std::make_shared<S3ConnConf>(*conf);
    first->set_value(QStringLiteral("s3_keys"), QStringList{conf->s3_keys().value(0)});
    const QString path = download_keys(context, *first, folder.path()).first();
    RowSampling sampling;
    sampling.method = RowSampling::method_from_text(conf->sampling_method).value_or(SamplingMethod::TOP);
    // A missing, zero or negative sample size becomes 1000 rows; a size of 250 is used as it is.
    // An unknown sampling method likewise falls back to the top rows.
    sampling.rows = conf->sample_size.value_or(0) > 0 ? *conf->sample_size : 1000;
    // Sampling saves rows, not transfer: the whole object has been downloaded by now. The
    // temporary folder must stay until the answer is built, which reads the file's size.
    const DataFramePtr df = FileReader::read(path, {.sampling = sampling, .control = {}});
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("csv_str"), QString::fromUtf8(CsvWriter::to_bytes(*df))},
                       {QStringLiteral("selection_stats"),
                        QVariantMap{{QStringLiteral("total_size_in_bytes"), QFileInfo(path).size()},
                                    {QStringLiteral("sample_rows"), qint64(df->row_count())},
                                    {QStringLiteral("total_rows"), qint64(df->row_count())}}}}};
}

// S3 has no real folders, so an empty object whose key ends with "/" is stored to stand for one.
// "/reports" becomes the key "reports/", while a path made of slashes alone has no name and is
// refused.
NodeResponse NodeS3::create_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = CreateFolderRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf);
    QString key = request.full_path;
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    if (key.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("The new folder has no name"), {}, OPResultErrorCode::INVALID_INPUT)};
    if (!key.endsWith(QLatin1Char('/')))
        key += QLatin1Char('/');
    NodeS3::call(context, *conf, {{"op", "put_folder"}, {"bucket", bucket_of(*conf)}, {"key", key}});
    return {.op_result = OPResult::ok(QStringLiteral("Folder created"))};
}

NodeResponse NodeS3::delete_keys(NodeContext &context, const NodeCall &call)
{
    const auto request = DeleteKeysRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf);
    if (request.keys.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("Nothing to delete"), {}, OPResultErrorCode::INVALID_INPUT)};
    // Keys are deleted exactly as given. Deleting a folder marker does not delete the objects
    // whose keys begin with it.
    const QJsonObject answer =
        NodeS3::call(context, *conf, {{"op", "delete"}, {"bucket", bucket_of(*conf)}, {"keys", QJsonArray::fromStringList(request.keys)}});
    // S3 reports failures key by key, so other keys of the request may be gone even when this
    // answers with a failure. The message names the first one.
    const QJsonArray errors = answer.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("Could not delete ") + errors.first().toString())};
    return {.op_result = OPResult::ok(QStringLiteral("Deleted"))};
}

// Lists size and time of the objects behind each path, with one walk through the bucket per path.
// A path is matched first as the key of an object, and only when there is none as a folder.
NodeResponse NodeS3::file_status_list(NodeContext &context, const NodeCall &call)
{
    const auto request = GetFileStatusListRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf.value_or(QVariantMap()));
    const QString bucket = bucket_of(*conf);
    QVariantList list;
    for (const QString &path : request.path_list) {
        QString prefix = path;
        while (prefix.startsWith(QLatin1Char('/')))
            prefix.remove(0, 1);
        // The walk matches by plain text: for "data" it also brings back "database.csv", so the
        // result has to be filtered below.
        const QJsonArray objects = NodeS3::call(context, *conf, {{"op", "walk"}, {"bucket", bucket}, {"prefix", prefix}})
                                       .value(QStringLiteral("objects"))
                                       .toArray();
        // A key names one object, or the folder of the objects under key + "/".
        const bool exact = std::any_of(objects.begin(), objects.end(), [&](const QJsonValue &o) {
            return o.toObject().value(QStringLiteral("key")).toString() == prefix;
        });
        // The added slash makes the match stop at a folder border. An empty prefix stays empty and
        // stands for the whole bucket.
        const QString folder = prefix.isEmpty() || prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/');
        qsizetype found = 0;
        for (const QJsonValue &value : objects) {
            const QJsonObject object = value.toObject();
            const QString key = object.value(QStringLiteral("key")).toString();
            // For the folder "data/", "data/a.csv" is taken and "data/x/b.csv" only with
            // recursive, because a slash remains after the folder part. An exact match takes just
            // that one object, even if keys below "data/" exist too.
            const bool wanted = exact ? key == prefix : key.startsWith(folder) && (request.recursive || !key.mid(folder.size()).contains(QLatin1Char('/')));
            // Keys ending with "/" are folder markers, no files.
            if (!wanted || key.endsWith(QLatin1Char('/')))
                continue;
            list << QVariantMap{{QStringLiteral("file_path"), key},
                                {QStringLiteral("file_size"), object.value(QStringLiteral("size")).toInteger()},
                                {QStringLiteral("file_epoch"), object.value(QStringLiteral("epoch")).toDouble()}};
            ++found;
        }
        // One path without a match fails the whole request, and the entries gathered for earlier
        // paths are dropped.
        if (!found && !exact)
            return {.op_result = OPResult::fail(QStringLiteral("No such object or folder in the bucket %1: %2").arg(bucket, path), {},
                                                OPResultErrorCode::NOT_FOUND)};
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("file_status_list"), list}}};
}

NodeResponse NodeS3::download_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = DownloadFileChunkRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf.value_or(QVariantMap()));
    if (request.offset < 0)
        return {.op_result = OPResult::fail(QStringLiteral("The offset lies outside %1").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    // Bounds both the transfer and the memory of one chunk to between 1 byte and 64 MiB. At least
    // one byte is needed because the range sent to S3 includes its end: offset 100 with 50 bytes
    // asks for 100-149.
    const qint64 max_bytes = std::clamp<qint64>(request.max_bytes, 1, 64LL * 1024 * 1024);
    QTemporaryDir folder;
    if (!folder.isValid())
        throw VTLError(QStringLiteral("Could not create a folder for the S3 download"));
    const QString path = folder.filePath(QStringLiteral("chunk"));
    // The file_size in the answer is that of the whole object, not of the chunk, taken from the
    // total in the range header. A range starting at or past the end gives an empty file and still
    // the true size.
    const QJsonObject answer = NodeS3::call(context, *conf,
                                            {{"op", "get"}, {"bucket", bucket_of(*conf)}, {"key", key_of(request.node_path)},
                                             {"path", path}, {"offset", request.offset}, {"max_bytes", max_bytes}});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VTLError(QStringLiteral("Could not read the downloaded part of %1").arg(request.node_path));
    const QByteArray data = file.read(max_bytes);
    const qint64 size = answer.value(QStringLiteral("file_size")).toInteger();
    // With an object of 400 bytes, offset 100 and 50 bytes read reach 150, so more follows; offset
    // 350 reaches 400 and is the end. An empty object gives 0 >= 0 and ends at once.
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("data"), data},
                       {QStringLiteral("file_size"), size},
                       {QStringLiteral("eof"), request.offset + data.size() >= size}}};
}

// Takes one chunk of an upload. Nothing reaches S3 before the chunk marked as last, and until then
// an ok answer means only that the chunk has been staged.
NodeResponse NodeS3::upload_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = UploadFileChunkRequest::from_request(call.request);
    const auto conf = s3_conf_of(request.conn_conf.value_or(QVariantMap()));
    const QString bucket = bucket_of(*conf);
    const QString key = key_of(request.node_path);
    const NodeFd folder = staging_folder(context);
    const QByteArray staged_name = staging_name(bucket, key);
    // The child process needs a path to open the file, whereas this process reaches it through the
    // folder descriptor.
    const QString staged = QDir(context.paths.home()).filePath(NodePaths::S3_STAGING_FOLDER + QLatin1Char('/') + QString::fromLatin1(staged_name));
    // Offset 0 starts the upload anew. Bytes left by an abandoned upload of the same object would
    // otherwise make the size check below refuse the first chunk.
    if (request.offset == 0)
        ::unlinkat(folder.get(), staged_name.constData(), 0);
    QFile file;
    // O_CREAT without O_EXCL, since later chunks must find the file the first one made. A link at
    // that name makes the open fail.
    const int fd = ::openat(folder.get(), staged_name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || !file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        // QFile takes over the descriptor only when its open succeeds; after a failure it still
        // has to be closed here.
        if (fd >= 0)
            ::close(fd);
        return {.op_result = OPResult::fail(QStringLiteral("Could not stage the upload of %1").arg(key))};
    }
    // A chunk must start exactly where the staged bytes end. With 4096 bytes staged, offset 8192
    // reveals a gap, and a chunk sent twice is refused because its offset now lies before the end.
    if (request.offset != file.size())
        return {.op_result = OPResult::fail(QStringLiteral("The upload of %1 lost a chunk").arg(key), {}, OPResultErrorCode::INVALID_INPUT)};
    // A small chunk only reaches the buffer here; the flush is what meets a full disk, and a
    // chunk not kept must not be sent on as the end of the object.
    if (!file.seek(request.offset) || file.write(request.data) != request.data.size() || !file.flush())
        return {.op_result = OPResult::fail(QStringLiteral("Could not stage the upload of %1: %2").arg(key, file.errorString()))};
    file.close();
    if (request.last) {
        // The staged file goes whatever the outcome.
        const auto remove = qScopeGuard([&] { ::unlinkat(folder.get(), staged_name.constData(), 0); });
        // A failed transfer throws through this handler and the guard still removes the file, so a
        // retry has to begin again at offset 0.
        NodeS3::call(context, *conf, {{"op", "put_file"}, {"bucket", bucket}, {"key", key}, {"path", staged}});
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("node_path"), key}}};
}

}  // namespace vantrelnode
