#pragma once
// File transfer between the application and a node's worker, in chunks: the status of the
// files under some paths, and one chunk of a file down or up. With an S3 configuration
// (`conn_conf`, in its request form with the credentials) the paths are keys of its bucket,
// which the node reaches; without one they are the node's own files.

#include "vantrelcore/cloud/node_request.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vantrelcore {

// `file_status_list`: one {file_path, file_size, file_epoch} per file under the paths
// (folders walked when recursive).
struct GetFileStatusListRequest {
    static inline const QString KIND = QStringLiteral("GetFileStatusListRequest");
    QStringList path_list;
    bool recursive = true;
    std::optional<QVariantMap> conn_conf;

    NodeRequest to_request() const;
    static GetFileStatusListRequest from_request(const NodeRequest &request);
};

// Up to max_bytes of a node file from offset: `data`, `file_size` and `eof`.
struct DownloadFileChunkRequest {
    static inline const QString KIND = QStringLiteral("DownloadFileChunkRequest");
    QString node_path;
    qint64 offset = 0;
    qint64 max_bytes = 4 * 1024 * 1024;
    std::optional<QVariantMap> conn_conf;

    NodeRequest to_request() const;
    static DownloadFileChunkRequest from_request(const NodeRequest &request);
};

// Writes a chunk of a node file at offset (offset 0 starts the file anew, its folders made as
// needed); the file appears under its name only with the last chunk.
struct UploadFileChunkRequest {
    static inline const QString KIND = QStringLiteral("UploadFileChunkRequest");
    QString node_path;
    qint64 offset = 0;
    QByteArray data;
    bool last = true;
    std::optional<QVariantMap> conn_conf;
    // Sent instead of a chunk when the upload stops early: the node drops what the earlier
    // chunks wrote, and the target stays as it was.
    bool abort = false;

    NodeRequest to_request() const;
    static UploadFileChunkRequest from_request(const NodeRequest &request);
};

}  // namespace vantrelcore
