#include "node_files.h"

#include "node_databases.h"
#include "node_s3.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/file_reader.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The key of a folder ends with "/".
QString key_of(const QFileInfo &info)
{
    return info.isDir() ? info.absoluteFilePath() + QLatin1Char('/') : info.absoluteFilePath();
}

QVariantMap meta_of(const QFileInfo &info)
{
    return {{QStringLiteral("name"), info.fileName()},
            {QStringLiteral("key"), key_of(info)},
            {QStringLiteral("prefix"), info.absolutePath() + QLatin1Char('/')},
            {QStringLiteral("size"), info.isDir() ? qint64(0) : info.size()},
            {QStringLiteral("is_folder"), info.isDir()},
            {QStringLiteral("last_modified"), info.lastModified().toUTC().toString(Qt::ISODate)},
            {QStringLiteral("children_loaded"), false},
            {QStringLiteral("children"), QVariantList()}};
}

// The configuration of a request; none when it carries none.
ConnConfPtr conn_conf_of(const QVariantMap &form)
{
    return form.isEmpty() ? nullptr : ConnConfFactory::create_or_get(form);
}

// Node-file requests also come without a configuration.
void require_node_files(const QVariantMap &form)
{
    const ConnConfPtr conn_conf = conn_conf_of(form);
    if (conn_conf && conn_conf->conn_type != VTLConn::NODE_FILE)
        throw VTLError(QStringLiteral("This node does not reach sources of the kind %1").arg(VTLConns::name(conn_conf->conn_type)));
}

NodeResponse list_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = GetObjectStorageMetaRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::list_folder(context, call);
    require_node_files(request.conn_conf);
    const QString folder = context.paths.resolve(request.prefix.value_or(QString()));
    const QFileInfo folder_info(folder);
    if (!folder_info.isDir())
        return {.op_result = OPResult::fail(QStringLiteral("No such folder on the node: %1").arg(request.prefix.value_or(QString())), {},
                                            OPResultErrorCode::NOT_FOUND)};
    QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (context.paths.is_home(folder)) {
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const QFileInfo &info) { return NodePaths::is_control_name(info.fileName()); }),
                      entries.end());
    }
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return a.fileName() < b.fileName();
    });
    const qsizetype start = std::clamp<qsizetype>(request.starting_token.value_or(QStringLiteral("0")).toLongLong(), 0, entries.size());
    const qsizetype count = std::clamp<qsizetype>(request.max_size, 1, 100000);
    QVariantList meta_list;
    for (qsizetype i = start; i < entries.size() && i < start + count; ++i)
        meta_list << meta_of(entries.at(i));
    QVariantMap fields{{QStringLiteral("meta_list"), meta_list}, {QStringLiteral("element_uuid"), request.element_uuid ? QVariant(*request.element_uuid) : QVariant()}};
    if (start + count < entries.size())
        fields.insert(QStringLiteral("next_token"), QString::number(start + count));
    return {.op_result = OPResult::ok(), .fields = fields};
}

NodeResponse preview(NodeContext &context, const NodeCall &call)
{
    const ConnConfPtr conn_conf = conn_conf_of(PreviewRequest::from_request(call.request).conn_conf);
    if (!conn_conf)
        return {.op_result = OPResult::fail(QStringLiteral("The preview names no source"), {}, OPResultErrorCode::INVALID_INPUT)};
    if (conn_conf->conn_type == VTLConn::S3)
        return NodeS3::preview(context, call);
    if (NodeDatabases::is_database(conn_conf->conn_type)) {
        RowSampling sampling;
        sampling.method = RowSampling::method_from_text(conn_conf->sampling_method).value_or(SamplingMethod::TOP);
        sampling.rows = conn_conf->sample_size.value_or(0) > 0 ? *conn_conf->sample_size : 1000;
        const DataFramePtr df = NodeDatabases::query(context, *conn_conf, sampling);
        return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("csv_str"), QString::fromUtf8(CsvWriter::to_bytes(*df))}}};
    }
    require_node_files(PreviewRequest::from_request(call.request).conn_conf);
    // A folder has no preview: the answer carries no rows, and the explorer shows nothing.
    if (QFileInfo(context.paths.resolve(conn_conf->text(QStringLiteral("file_path")))).isDir())
        return {.op_result = OPResult::ok()};
    const NodeFiles::PreviewData data = NodeFiles::preview_node_file(context, *conn_conf);
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("csv_str"), QString::fromUtf8(CsvWriter::to_bytes(*data.df))},
                       {QStringLiteral("selection_stats"),
                        QVariantMap{{QStringLiteral("total_size_in_bytes"), data.total_size_in_bytes},
                                    {QStringLiteral("sample_rows"), qint64(data.df->row_count())},
                                    {QStringLiteral("total_rows"), data.total_rows}}}}};
}

NodeResponse create_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = CreateFolderRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::create_folder(context, call);
    require_node_files(request.conn_conf);
    const QString path = context.paths.resolve(request.full_path);
    if (QFileInfo(path).isFile())
        return {.op_result = OPResult::fail(QStringLiteral("A file of that name exists: %1").arg(request.full_path))};
    if (!QDir().mkpath(path))
        return {.op_result = OPResult::fail(QStringLiteral("Could not create the folder %1").arg(request.full_path))};
    return {.op_result = OPResult::ok(QStringLiteral("Folder created"))};
}

NodeResponse delete_keys(NodeContext &context, const NodeCall &call)
{
    const auto request = DeleteKeysRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::delete_keys(context, call);
    require_node_files(request.conn_conf);
    if (request.keys.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("Nothing to delete"), {}, OPResultErrorCode::INVALID_INPUT)};
    QStringList paths;
    for (const QString &key : request.keys) {
        const QString path = context.paths.resolve(key);
        if (context.paths.is_home(path))
            return {.op_result = OPResult::fail(QStringLiteral("The node's folder itself cannot be deleted"), {}, OPResultErrorCode::ACCESS_DENIED)};
        paths << path;
    }
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo info(paths.at(i));
        if (!info.exists() && !info.isSymLink())
            return {.op_result = OPResult::fail(QStringLiteral("No such file or folder: %1").arg(request.keys.at(i)), {}, OPResultErrorCode::NOT_FOUND)};
        bool removed = false;
        if (info.isDir() && !info.isSymLink()) {
            if (!request.delete_sub_keys)
                return {.op_result = OPResult::fail(QStringLiteral("%1 is a folder").arg(request.keys.at(i)), {}, OPResultErrorCode::INVALID_INPUT)};
            removed = QDir(paths.at(i)).removeRecursively();
        } else {
            removed = QFile::remove(paths.at(i));
        }
        if (!removed)
            return {.op_result = OPResult::fail(QStringLiteral("Could not delete %1").arg(request.keys.at(i)))};
    }
    return {.op_result = OPResult::ok()};
}

QVariantMap status_of(const QFileInfo &info)
{
    return {{QStringLiteral("file_path"), info.absoluteFilePath()},
            {QStringLiteral("file_size"), info.size()},
            {QStringLiteral("file_epoch"), double(info.lastModified().toMSecsSinceEpoch()) / 1000.0}};
}

NodeResponse file_status_list(NodeContext &context, const NodeCall &call)
{
    const auto request = GetFileStatusListRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::file_status_list(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    QVariantList list;
    for (const QString &path_text : request.path_list) {
        const QString path = context.paths.resolve(path_text);
        const QFileInfo info(path);
        if (info.isFile()) {
            list << status_of(info);
        } else if (info.isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                            request.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                const QFileInfo found(it.next());
                // Links that lead out of the node's folder are left out.
                try {
                    context.paths.resolve(found.absoluteFilePath());
                } catch (const NodePathError &) {
                    continue;
                }
                list << status_of(found);
            }
        } else {
            return {.op_result = OPResult::fail(QStringLiteral("No such file or folder: %1").arg(path_text), {}, OPResultErrorCode::NOT_FOUND)};
        }
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("file_status_list"), list}}};
}

NodeResponse download_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = DownloadFileChunkRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::download_chunk(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    QFile file(context.paths.resolve(request.node_path));
    if (!file.open(QIODevice::ReadOnly))
        return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(request.node_path), {}, OPResultErrorCode::NOT_FOUND)};
    const qint64 max_bytes = std::clamp<qint64>(request.max_bytes, 1, 64LL * 1024 * 1024);
    if (request.offset < 0 || !file.seek(request.offset))
        return {.op_result = OPResult::fail(QStringLiteral("The offset lies outside %1").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    const QByteArray data = file.read(max_bytes);
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("data"), data},
                       {QStringLiteral("file_size"), file.size()},
                       {QStringLiteral("eof"), request.offset + data.size() >= file.size()}}};
}

NodeResponse upload_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = UploadFileChunkRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::upload_chunk(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    const QString path = context.paths.resolve(request.node_path);
    if (QFileInfo(path).isDir())
        return {.op_result = OPResult::fail(QStringLiteral("%1 is a folder").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    const QString partial = path + QStringLiteral(".uploading");
    context.paths.resolve(partial);
    if (request.offset == 0) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(partial);
    }
    QFile file(partial);
    if (!file.open(QIODevice::ReadWrite))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(request.node_path))};
    if (request.offset != file.size())
        return {.op_result = OPResult::fail(QStringLiteral("The upload of %1 lost a chunk").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    if (!file.seek(request.offset) || file.write(request.data) != request.data.size())
        return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(request.node_path))};
    file.close();
    if (request.last) {
        QFile::remove(path);
        if (!QFile::rename(partial, path))
            return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(request.node_path))};
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("node_path"), path}}};
}

}  // namespace

NodeFiles::PreviewData NodeFiles::preview_node_file(NodeContext &context, const ConnConf &conn_conf)
{
    const QString path = context.paths.resolve(conn_conf.text(QStringLiteral("file_path")));
    const QFileInfo info(path);
    if (info.isDir())
        throw VTLError(QStringLiteral("A folder has no preview on this node: %1").arg(conn_conf.text(QStringLiteral("file_path"))));
    if (!info.isFile())
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(conn_conf.text(QStringLiteral("file_path"))));
    RowSampling sampling;
    sampling.method = RowSampling::method_from_text(conn_conf.sampling_method).value_or(SamplingMethod::TOP);
    sampling.rows = conn_conf.sample_size.value_or(0) > 0 ? *conn_conf.sample_size : 1000;
    PreviewData data;
    data.df = FileReader::read(path, {.sampling = sampling, .control = {}});
    data.total_size_in_bytes = info.size();
    data.total_rows = data.df->row_count();
    // A sample that filled its size comes from a larger file: estimate the rows by bytes.
    if (!sampling.keeps_all() && data.df->row_count() >= sampling.rows && data.df->row_count() > 0) {
        const qint64 sample_bytes = CsvWriter::to_bytes(*data.df).size();
        if (sample_bytes > 0)
            data.total_rows = std::max<qint64>(data.df->row_count(), qint64(double(info.size()) * double(data.df->row_count()) / double(sample_bytes)));
    }
    return data;
}

void NodeFiles::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(GetObjectStorageMetaRequest::KIND, list_folder);
    dispatcher.add(ListBucketsRequest::KIND, NodeS3::list_buckets);
    dispatcher.add(PreviewRequest::KIND, preview);
    dispatcher.add(CreateFolderRequest::KIND, create_folder);
    dispatcher.add(DeleteKeysRequest::KIND, delete_keys);
    dispatcher.add(GetFileStatusListRequest::KIND, file_status_list);
    dispatcher.add(DownloadFileChunkRequest::KIND, download_chunk);
    dispatcher.add(UploadFileChunkRequest::KIND, upload_chunk);
}

}  // namespace vantrelnode
