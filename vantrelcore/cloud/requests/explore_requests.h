#pragma once
// The requests the explorers send to a worker on a cloud node, and the answers they read back:
// previews, folder listings, bucket lists, folder creation, key deletion, script runs and
// relational connection tests. Connection configurations travel in their dictionary form with
// their secrets (the worker needs them to reach the source); these records are never logged.

#include "vantrelcore/cloud/node_request.h"
#include "vantrelcore/storage_meta.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace vantrelcore {

class ConnConf;

// The dictionary form a request carries: every field, secrets included.
QVariantMap conn_conf_request_form(const ConnConf &conn_conf);

// A sample of the selected data: the configuration names the source and carries the sampling
// (sampling_method, sample_size).
struct PreviewRequest {
    static inline const QString KIND = QStringLiteral("PreviewRequest");
    QVariantMap conn_conf;

    NodeRequest to_request() const;
    static PreviewRequest from_request(const NodeRequest &request);
};

// Figures of the whole previewed selection.
struct SelectionStats {
    std::optional<qint64> total_size_in_bytes;
    std::optional<qint64> sample_rows;
    std::optional<qint64> total_rows;
};

struct PreviewResponse {
    OPResult op_result;
    // The sampled rows as CSV text, header line first; none when the worker sent none.
    std::optional<QString> csv_str;
    std::optional<SelectionStats> selection_stats;

    NodeResponse to_response() const;
    static PreviewResponse from_response(const NodeResponse &response);
};

// One level of a folder tree (at most max_size entries).
struct GetObjectStorageMetaRequest {
    static inline const QString KIND = QStringLiteral("GetObjectStorageMetaRequest");
    QVariantMap conn_conf;
    // The folder to list; none or empty for the top level.
    std::optional<QString> prefix;
    int max_size = 1000;
    std::optional<QString> starting_token;
    // The tree element the listing belongs to; none for a top-level listing.
    std::optional<QString> element_uuid;

    NodeRequest to_request() const;
    static GetObjectStorageMetaRequest from_request(const NodeRequest &request);
};

struct GetObjectStorageMetaResponse {
    OPResult op_result;
    QList<ObjectStorageMeta> meta_list;

    NodeResponse to_response() const;
    static GetObjectStorageMetaResponse from_response(const NodeResponse &response);
};

struct CreateFolderRequest {
    static inline const QString KIND = QStringLiteral("CreateFolderRequest");
    QString full_path;
    QVariantMap conn_conf;

    NodeRequest to_request() const;
    static CreateFolderRequest from_request(const NodeRequest &request);
};

struct DeleteKeysRequest {
    static inline const QString KIND = QStringLiteral("DeleteKeysRequest");
    QStringList keys;
    // Folders go with everything under them.
    bool delete_sub_keys = false;
    QVariantMap conn_conf;

    NodeRequest to_request() const;
    static DeleteKeysRequest from_request(const NodeRequest &request);
};

// Runs a script that lies on the node.
struct RunScriptRequest {
    static inline const QString KIND = QStringLiteral("RunScriptRequest");
    QString script_path;
    bool run_as_sudo = false;
    // True: the answer comes when the script has ended.
    bool wait_for_end = true;

    NodeRequest to_request() const;
    static RunScriptRequest from_request(const NodeRequest &request);
};

struct TestRelationalConnRequest {
    static inline const QString KIND = QStringLiteral("TestRelationalConnRequest");
    QVariantMap conn_conf;

    NodeRequest to_request() const;
    static TestRelationalConnRequest from_request(const NodeRequest &request);
};

// The buckets the configuration's credentials can see.
struct ListBucketsRequest {
    static inline const QString KIND = QStringLiteral("ListBucketsRequest");
    QVariantMap conn_conf;

    NodeRequest to_request() const;
    static ListBucketsRequest from_request(const NodeRequest &request);
};

struct ListBucketsResponse {
    OPResult op_result;
    // The bucket names; none when the worker sent no list.
    std::optional<QStringList> buckets;

    NodeResponse to_response() const;
    static ListBucketsResponse from_response(const NodeResponse &response);
};

}  // namespace vantrelcore
