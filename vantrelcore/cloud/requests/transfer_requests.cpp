#include "vantrelcore/cloud/requests/transfer_requests.h"

namespace vantrelcore {

NodeRequest GetFileStatusListRequest::to_request() const
{
    return {KIND, {{QStringLiteral("path_list"), path_list}, {QStringLiteral("recursive"), recursive}}};
}

GetFileStatusListRequest GetFileStatusListRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(QStringLiteral("path_list")).toStringList(), request.fields.value(QStringLiteral("recursive"), true).toBool()};
}

NodeRequest DownloadFileChunkRequest::to_request() const
{
    return {KIND, {{QStringLiteral("node_path"), node_path}, {QStringLiteral("offset"), offset}, {QStringLiteral("max_bytes"), max_bytes}}};
}

DownloadFileChunkRequest DownloadFileChunkRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    return {f.value(QStringLiteral("node_path")).toString(), f.value(QStringLiteral("offset")).toLongLong(),
            f.value(QStringLiteral("max_bytes"), 4 * 1024 * 1024).toLongLong()};
}

NodeRequest UploadFileChunkRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("node_path"), node_path},
             {QStringLiteral("offset"), offset},
             {QStringLiteral("data"), data},
             {QStringLiteral("last"), last}}};
}

UploadFileChunkRequest UploadFileChunkRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    return {f.value(QStringLiteral("node_path")).toString(), f.value(QStringLiteral("offset")).toLongLong(),
            f.value(QStringLiteral("data")).toByteArray(), f.value(QStringLiteral("last"), true).toBool()};
}

}  // namespace vantrelcore
