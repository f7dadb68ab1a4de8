#include "node_models.h"
#include "node_worker_stat.h"

#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The most bytes one download answer carries; larger downloads go through the file transfer.
constexpr qint64 DOWNLOAD_LIMIT = 256LL * 1024 * 1024;

NodeResponse missing(const QString &what)
{
    return {.op_result = OPResult::fail(what, {}, OPResultErrorCode::NOT_FOUND)};
}

NodeResponse create_model(NodeContext &, const NodeCall &)
{
    return missing(QStringLiteral("Models cannot be built on this node: it has no model-building service and no MLflow tracking server"));
}

NodeResponse register_model(NodeContext &, const NodeCall &)
{
    return missing(QStringLiteral("Models cannot be registered on this node: it has no MLflow tracking server"));
}

NodeResponse get_model_meta(NodeContext &, const NodeCall &)
{
    return GetModelMetaResponse{missing(QStringLiteral("Model metadata cannot be read on this node: it has no MLflow tracking server")).op_result}
        .to_response();
}

NodeResponse search_models(NodeContext &, const NodeCall &)
{
    return SearchModelsResponse{missing(QStringLiteral("Models cannot be searched on this node: it has no MLflow tracking server")).op_result}
        .to_response();
}

NodeResponse export_xl_model(NodeContext &, const NodeCall &)
{
    return missing(QStringLiteral("Models cannot be exported on this node: it has no model-building service"));
}

NodeResponse create_profile(NodeContext &, const NodeCall &)
{
    return missing(QStringLiteral("Data profiles cannot be made on this node: it has no profiling service"));
}

NodeResponse refresh_system_stat(NodeContext &context, const NodeCall &)
{
    LocalTestCloudNode node;
    const OPResult read = node.refresh_system_stat(context.paths.home());
    if (!read.success)
        return {.op_result = read};
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("free_mem_gb"), node.free_mem_gb.value_or(0.0)},
                       {QStringLiteral("free_mem_percentage"), node.free_mem_percentage.value_or(0.0)},
                       {QStringLiteral("disk_total"), qint64(node.disk_total.value_or(0))},
                       {QStringLiteral("disk_free"), qint64(node.disk_free.value_or(0))},
                       {QStringLiteral("disk_free_percentage"), node.disk_free_percentage.value_or(0.0)},
                       {QStringLiteral("free_mem_bytes"), qint64(node.free_mem_bytes.value_or(0))},
                       {QStringLiteral("version"), NodeWorkerStat::version()}}};
}

NodeResponse download_files(NodeContext &context, const NodeCall &call)
{
    const auto request = DownloadFilesRequest::from_request(call.request);
    const QString cut = request.node_path_to_cut.isEmpty() ? QString() : context.paths.resolve(request.node_path_to_cut);
    QStringList paths;
    for (const QString &node_path : request.node_path_list) {
        const QString path = context.paths.resolve(node_path);
        const QFileInfo info(path);
        if (info.isFile()) {
            paths << path;
        } else if (info.isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden,
                            request.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                // Each file is checked again: a link inside the folder must not lead out.
                paths << context.paths.resolve(it.next());
            }
        } else {
            return {.op_result = OPResult::fail(QStringLiteral("No such file on the node: %1").arg(node_path), {}, OPResultErrorCode::NOT_FOUND)};
        }
    }
    QVariantList files;
    qint64 total = 0;
    for (const QString &path : std::as_const(paths)) {
        if (NodePaths::is_control_name(QFileInfo(path).fileName()) && QFileInfo(path).absolutePath() == context.paths.home())
            continue;
        QFile file(path);
        total += file.size();
        if (total > DOWNLOAD_LIMIT)
            return {.op_result = OPResult::fail(QStringLiteral("The files are too large for one download; use the file transfer"), {},
                                                OPResultErrorCode::INVALID_INPUT)};
        if (!file.open(QIODevice::ReadOnly))
            return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(path))};
        QString relative = path;
        if (!cut.isEmpty() && (path.startsWith(cut + QLatin1Char('/')) || path == cut))
            relative = path.mid(cut.size());
        else
            relative = QFileInfo(path).fileName();
        files << QVariantMap{{QStringLiteral("path"), relative}, {QStringLiteral("content"), file.readAll()}};
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("files"), files}}};
}

}  // namespace

void NodeModels::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(CreateModelRequest::KIND, create_model);
    dispatcher.add(RegisterModelRequest::KIND, register_model);
    dispatcher.add(GetModelMetaRequest::KIND, get_model_meta);
    dispatcher.add(SearchModelsRequest::KIND, search_models);
    dispatcher.add(ExportXLModelRequest::KIND, export_xl_model);
    dispatcher.add(CreateProfileRequest::KIND, create_profile);
    dispatcher.add(RefreshSystemStatRequest::KIND, refresh_system_stat);
    dispatcher.add(DownloadFilesRequest::KIND, download_files);
}

}  // namespace vantrelnode
