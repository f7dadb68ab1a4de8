#pragma once
// Requests to a worker on a cloud node and their answers, in one generic form that every kind of
// request shares: a kind name and JSON-compatible fields. Typed request records (PreviewRequest,
// GetWSStateRequest, ...) convert to this form, so the transport never needs to know them.

#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/core_def.h"

#include <QString>
#include <QVariantMap>

#include <memory>

namespace vantrelcore {

class DataFrame;

// Version of the request and response records' wire form.
inline constexpr int NODE_WIRE_VERSION = 1;

struct NodeRequest {
    // The record's kind, e.g. "PreviewRequest".
    QString kind;
    // Its fields; values are JSON-compatible (texts, numbers, booleans, lists, maps, bytes).
    QVariantMap fields;
};

struct NodeResponse {
    OPResult op_result;
    QVariantMap fields;
    // Data that came back with the answer (previews, sampled worksheet data); none otherwise.
    std::shared_ptr<const DataFrame> df;

    QVariant value(const QString &field) const { return fields.value(field); }
};

// The application's connection to one worker on one node.
class CloudManager;

class WebSocketClient {
public:
    WebSocketClient(std::shared_ptr<CloudNode> node, QString worker_id)
        : node(std::move(node)), worker_id(std::move(worker_id)) {}
    virtual ~WebSocketClient() = default;

    // Asks the worker for the node's memory and disk figures and stores them in `node`; the
    // worker's outcome. Blocks; call it on a job's thread.
    OPResult refresh_system_stat();

    std::shared_ptr<CloudNode> node;
    QString worker_id;
    // The manager whose list holds `node`, when it is a listed node: its lock guards the
    // node's fields, which the GUI thread reads while a job writes the figures.
    std::shared_ptr<const CloudManager> node_guard;
};

// True when a result is a failure of the connection to a worker rather than of the work itself.
inline bool is_webs_error(const OPResult &op_result)
{
    return op_result.error && op_result.error_code == OPResultErrorCode::CONNECTION;
}

}  // namespace vantrelcore
