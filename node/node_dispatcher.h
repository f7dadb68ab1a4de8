#pragma once
// The request handlers of vantrel-node, by kind. A handler runs on a thread of the server's
// pool (or on its worker's own thread, for worksheet work) and never lets an exception out:
// handle() turns one into a failed answer.

#include "node_paths.h"
#include "node_script_groups.h"
#include "node_workers.h"

#include "vantrelcore/cloud/node_request.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>

namespace vantrelnode {

struct NodeCall {
    quint64 connection_id = 0;
    QString worker_id;
    vantrelcore::NodeRequest request;
    // Set once the call's connection has closed: work that waits on the outside stops then.
    std::shared_ptr<const std::atomic<bool>> closed;
};

struct NodeContext {
    NodePaths paths;
    NodeWorkerRegistry workers;
    NodeScriptGroups scripts;
};

class NodeDispatcher {
public:
    using Handler = std::function<vantrelcore::NodeResponse(NodeContext &context, const NodeCall &call)>;

    explicit NodeDispatcher(NodeContext &context);

    // on_worker_thread: the request works on its worker's worksheet and runs on the worker's
    // own thread, after the worker's earlier requests of that sort.
    void add(const QString &kind, Handler handler, bool on_worker_thread = false);
    // Quick requests (listings, state) run on a pool of their own, so that long ones never
    // keep them waiting.
    void mark_quick(const QString &kind) { _quick_kinds.insert(kind); }
    bool is_quick(const QString &kind) const { return _quick_kinds.contains(kind); }
    bool knows(const QString &kind) const { return _handlers.contains(kind); }
    bool runs_on_worker_thread(const QString &kind) const { return _worker_kinds.contains(kind); }
    // The answer to a call; never throws.
    vantrelcore::NodeResponse handle(const NodeCall &call);
    // True once the connection of the call this thread is handling has closed.
    static bool call_closed();

    NodeContext &context;

private:
    QHash<QString, Handler> _handlers;
    QSet<QString> _worker_kinds;
    QSet<QString> _quick_kinds;
};

}  // namespace vantrelnode
