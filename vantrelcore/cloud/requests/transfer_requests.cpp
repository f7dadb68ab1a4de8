/*
 * Turns the three file transfer requests into named fields and back. The optional configuration
 * goes out through conf_field and comes in through conf_of, so that its absence survives the trip.
 * The from_request methods do not look at the kind, so the caller must pick the right record
 * first.
 */
#include "vantrelcore/cloud/requests/transfer_requests.h"

namespace vantrelcore {

namespace {

const QString K_CONN_CONF = QStringLiteral("conn_conf");

QVariant conf_field(const std::optional<QVariantMap> &conn_conf)
{
    return conn_conf ? QVariant(*conn_conf) : QVariant();
}

// A missing field and a null one both give none; an empty map still counts as a configuration.
std::optional<QVariantMap> conf_of(const QVariantMap &fields)
{
    const QVariant v = fields.value(K_CONN_CONF);
    return v.isNull() || !v.isValid() ? std::nullopt : std::optional<QVariantMap>(v.toMap());
}

}  // namespace

NodeRequest GetFileStatusListRequest::to_request() const
{
    return {KIND, {{QStringLiteral("path_list"), path_list}, {QStringLiteral("recursive"), recursive}, {K_CONN_CONF, conf_field(conn_conf)}}};
}

GetFileStatusListRequest GetFileStatusListRequest::from_request(const NodeRequest &request)
{
    return {request.fields.value(QStringLiteral("path_list")).toStringList(), request.fields.value(QStringLiteral("recursive"), true).toBool(),
            conf_of(request.fields)};
}

NodeRequest DownloadFileChunkRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("node_path"), node_path},
             {QStringLiteral("offset"), offset},
             {QStringLiteral("max_bytes"), max_bytes},
             {K_CONN_CONF, conf_field(conn_conf)}}};
}

DownloadFileChunkRequest DownloadFileChunkRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // The braces fill the members in the order the header declares them. Without max_bytes the
    // limit is 4 * 1024 * 1024 = 4194304 bytes; without offset the chunk starts at 0.
    return {f.value(QStringLiteral("node_path")).toString(), f.value(QStringLiteral("offset")).toLongLong(),
            f.value(QStringLiteral("max_bytes"), 4 * 1024 * 1024).toLongLong(), conf_of(f)};
}

NodeRequest UploadFileChunkRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("node_path"), node_path},
             {QStringLiteral("offset"), offset},
             {QStringLiteral("data"), data},
             {QStringLiteral("last"), last},
             {QStringLiteral("abort"), abort},
             {K_CONN_CONF, conf_field(conn_conf)}}};
}

UploadFileChunkRequest UploadFileChunkRequest::from_request(const NodeRequest &request)
{
    const QVariantMap &f = request.fields;
    // conn_conf is declared before abort, so it is passed before it here, although to_request
    // lists it last. A request without "last" counts as the final chunk.
    return {f.value(QStringLiteral("node_path")).toString(), f.value(QStringLiteral("offset")).toLongLong(),
            f.value(QStringLiteral("data")).toByteArray(), f.value(QStringLiteral("last"), true).toBool(), conf_of(f),
            f.value(QStringLiteral("abort")).toBool()};
}

}  // namespace vantrelcore
