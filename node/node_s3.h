#pragma once
// S3 on vantrel-node: bucket lists, folder listings, previews and loads of S3 objects, new
// folders, deletions and file transfers, through Debian's python3-boto3 in a Python child process per request.
// The endpoint comes from the node's configuration file (node.conf, key s3/endpoint_url; AWS
// itself when it names none). Credentials travel to the child on its standard input only:
// never on its command line, in its environment, in a file or in a log.

#include "node_dispatcher.h"

#include "vantrelcore/conn/file_conn_conf.h"

#include <QJsonObject>

namespace vantrelnode {

class NodeS3 {
public:
    // The longest one S3 call may take.
    static constexpr int TIME_LIMIT_S = 120;

    static bool is_s3(const QVariantMap &conn_conf_form);
    // Runs one operation ({"op": "list_buckets" | "list" | "get" | "put_folder" | "delete", ...})
    // with the configuration's credentials. Throws VTLError with the child's message.
    static QJsonObject call(const NodeContext &context, const vantrelcore::S3ConnConf &conf, QJsonObject operation);
    // Downloads the configuration's keys (folders end with "/" and are skipped) into `folder`;
    // the local paths, in key order.
    static QStringList download_keys(const NodeContext &context, const vantrelcore::S3ConnConf &conf, const QString &folder);

    // The S3 handlers of the request kinds that also serve node files: called by those handlers
    // when the request's configuration is an S3 one.
    static vantrelcore::NodeResponse list_buckets(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse list_folder(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse preview(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse create_folder(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse delete_keys(NodeContext &context, const NodeCall &call);
    // File transfers: the objects under keys, a byte range of an object, and an object written
    // chunk by chunk (staged in a private folder of the node, sent to S3 with the last chunk).
    static vantrelcore::NodeResponse file_status_list(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse download_chunk(NodeContext &context, const NodeCall &call);
    static vantrelcore::NodeResponse upload_chunk(NodeContext &context, const NodeCall &call);
};

}  // namespace vantrelnode
