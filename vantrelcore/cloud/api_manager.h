#pragma once
// Requests to the workers on cloud nodes. Each request goes to the process-wide provider:
// by default one that answers that no cloud is reachable; tests install a scripted one, and a
// real transport installs its own. Requests may block and run on any thread; providers must be
// thread-safe.
//
// Every request travels in the generic form of node_request.h. Typed request records live beside
// the code that sends them (vantrelcore/cloud/requests/<topic>_requests.h), each a plain struct
// with its fields, a `static inline const QString KIND`, `NodeRequest to_request() const` and
// `static R from_request(const NodeRequest &)`, so that a worker can read them back.

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/node_request.h"
#include "vantrelcore/core_def.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace vantrelcore {

class NodeRequestProvider {
public:
    virtual ~NodeRequestProvider() = default;
    // Starts a worker on the node: its id and the outcome.
    virtual std::pair<QString, OPResult> create_worker(const CloudNode &node) = 0;
    // Ends the given workers on the node.
    virtual OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) = 0;
    // Sends one request to a worker and waits for the answer. A failure of the connection is an
    // answer whose op_result has the error code CONNECTION (see is_webs_error).
    virtual NodeResponse send(const CloudNode &node, const QString &worker_id, const NodeRequest &request) = 0;
    // Called once at shut-down, after the workers were ended: lets go of connections and of
    // node processes the provider started. Nothing to do by default.
    virtual void shut_down() {}
};

// Answers every request with the error that no cloud is reachable.
class NoCloudNodeRequestProvider : public NodeRequestProvider {
public:
    static inline const QString ERROR_MSG = QStringLiteral("No cloud is reachable: cloud nodes cannot be contacted in this installation.");
    std::pair<QString, OPResult> create_worker(const CloudNode &node) override;
    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override;
    NodeResponse send(const CloudNode &node, const QString &worker_id, const NodeRequest &request) override;
};

// For tests: records every request and answers as scripted. Workers get the ids "worker-1",
// "worker-2", ... A request is answered by the response set for its kind, else by the handler set
// for its kind, else with the result set for the node's name (success when none is set). A node
// named in `set_throws` makes every call throw.
class ScriptedNodeRequestProvider : public NodeRequestProvider {
public:
    // Kinds recorded for the worker calls.
    static inline const QString CREATE_WORKER = QStringLiteral("CreateWorker");
    static inline const QString KILL_WORKERS = QStringLiteral("KillWorkers");

    struct Request {
        QString node_name;
        QStringList worker_id_list;  // kill_workers: the workers; send: the one addressed
        QString kind;
        QVariantMap fields;
    };
    using Handler = std::function<NodeResponse(const CloudNode &node, const QString &worker_id, const NodeRequest &request)>;

    void set_result(const QString &node_name, const OPResult &result);
    void set_throws(const QString &node_name);
    void set_response(const QString &kind, const NodeResponse &response);
    void set_handler(const QString &kind, Handler handler);
    void set_create_worker_result(const OPResult &result);
    QList<Request> requests() const;
    // The recorded requests of one kind, oldest first.
    QList<Request> requests_of_kind(const QString &kind) const;

    std::pair<QString, OPResult> create_worker(const CloudNode &node) override;
    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override;
    NodeResponse send(const CloudNode &node, const QString &worker_id, const NodeRequest &request) override;

private:
    void throw_if_scripted(const QString &node_name) const;

    mutable QMutex _mutex;
    QHash<QString, OPResult> _results;
    QStringList _throwing;
    QHash<QString, NodeResponse> _responses;
    QHash<QString, Handler> _handlers;
    std::optional<OPResult> _create_worker_result;
    int _worker_count = 0;
    QList<Request> _requests;
};

class APIManager {
public:
    struct CreateWorkerResult {
        std::shared_ptr<WebSocketClient> webs_client;  // none on failure
        // Also on failure when the node named a worker: the caller must end it.
        QString worker_id;
        OPResult op_result;
    };

    explicit APIManager(std::shared_ptr<CloudManager> cloud_manager);

    CreateWorkerResult create_worker(const std::shared_ptr<CloudNode> &node);
    OPResult kill_worker(const CloudNode &node, const QString &worker_id);
    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list);
    // Ends the worker a failed start still named (none when `worker_id` is empty): nobody else
    // knows it. The start's failure is what the caller reports, so a failure to end the
    // worker is only logged.
    void end_worker_of_failed_start(const CloudNode &node, const QString &worker_id);

    // True when a result is a failure of the connection to a worker rather than of the work.
    static bool is_webs_error(const OPResult &op_result) { return vantrelcore::is_webs_error(op_result); }

    // Sends a request to the client's worker and returns the worker's answer; blocks. A provider
    // may throw; a client without a node is answered with a CONNECTION failure. Every caller
    // passes the request first and the client second: one order, so that no call site can swap
    // the two by accident.
    NodeResponse get_response(const NodeRequest &request, const WebSocketClient &webs_client);
    template <typename R>
    NodeResponse get_response(const R &request, const WebSocketClient &webs_client)
    {
        return get_response(request.to_request(), webs_client);
    }
    // Only the worker's outcome of a request.
    OPResult get_op_result(const NodeRequest &request, const WebSocketClient &webs_client);
    template <typename R>
    OPResult get_op_result(const R &request, const WebSocketClient &webs_client)
    {
        return get_op_result(request.to_request(), webs_client);
    }
    // A request that answers with data: the frame (none on failure) and the outcome.
    std::pair<std::shared_ptr<const DataFrame>, OPResult> get_df(const NodeRequest &request, const WebSocketClient &webs_client);
    template <typename R>
    std::pair<std::shared_ptr<const DataFrame>, OPResult> get_df(const R &request, const WebSocketClient &webs_client)
    {
        return get_df(request.to_request(), webs_client);
    }

    // Copies files of the node into client_dir_path through the client's worker: each file
    // lands at client_dir_path plus its node path without node_path_to_cut. Throws VTLError
    // when the worker fails or answers with a path that would leave client_dir_path, or when
    // a file cannot be written.
    void download_files(const QStringList &node_path_list, const QString &client_dir_path, const QString &node_path_to_cut,
                        bool recursive, bool skip_unmodified_files, const WebSocketClient &webs_client);

    // ---- Node operations of the Cloud Nodes tab. The local test node is served on this
    // computer; every other node goes to the cloud provider. Blocking, any thread; failures
    // are raised (VTLError) unless a result carries them.
    void start_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id,
                    bool wait_until_cloud_provider_ready, bool reboot);
    void stop_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id);
    void terminate_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id);
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                                                const CloudInstanceTypeDef &instance_type_def,
                                                                const CloudInstanceConfig &instance_config, const QString &username,
                                                                bool wait_until_cloud_provider_ready);
    bool wait_until_node_to_be_ready(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id,
                                     const QString &username, std::optional<int> initial_wait_secs, bool wait_until_cloud_provider_ready);
    // (core log, audit log, outcome).
    std::tuple<QString, QString, OPResult> view_logs(const CloudNode &node, int worker_id);
    // None when the vendor gave no result. The vendor may end a replication without any
    // answer; an empty result keeps that apart from a failure it reported, and the caller
    // reports it as an unsuccessful replication, never as a success.
    std::optional<OPResult> replicate_node(const CloudNode &source_node, const CloudNode &target_node);
    OPResult restart_node_svc(const CloudNode &node, const QString &reason);

    std::shared_ptr<CloudManager> cloud_manager;

    // Installs the provider of every manager constructed afterwards; null restores the
    // no-cloud provider.
    static void set_provider(std::shared_ptr<NodeRequestProvider> provider);
    static std::shared_ptr<NodeRequestProvider> provider();

private:
    std::shared_ptr<NodeRequestProvider> _provider;
};

}  // namespace vantrelcore
