#pragma once
// The provider behind APIManager that reaches the local test node's worker: the node process is
// started on first use (or a running one is attached to), and every request travels over one
// loopback web socket opened with the node's token. Other nodes get the no-cloud answer.
// Thread-safe: requests from any thread block on their answer while a thread of the provider's
// own does the socket work.

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_process.h"

#include <QMutex>

#include <optional>
#include <tuple>

#include <atomic>
#include <memory>

class QThread;

namespace vantrelcore {

class LocalNodeConnection;

struct LocalNodeProviderOptions {
    QString node_home = CoreDef::NODE_HOME_LOCAL;
    // Empty: LocalNodeProcess::default_program().
    QString program{};
    int start_timeout_ms = 20000;
    // How long a request may wait for its answer.
    int request_timeout_ms = 60 * 60 * 1000;
};

class LocalNodeRequestProvider : public NodeRequestProvider {
public:
    explicit LocalNodeRequestProvider(const LocalNodeProviderOptions &options = {});
    ~LocalNodeRequestProvider() override;

    std::pair<QString, OPResult> create_worker(const CloudNode &node) override;
    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override;
    NodeResponse send(const CloudNode &node, const QString &worker_id, const NodeRequest &request) override;
    // Closes the connection and ends the node process if this provider started it.
    void shut_down() override;

    const LocalNodeProviderOptions &options() const { return _options; }

    // The node as the user left it through the Cloud Nodes tab: a stopped or terminated node
    // answers no request until it is started again.
    enum class UserState { RUNNING, STOPPED, TERMINATED };
    UserState user_state() const { return _user_state; }
    // Starts the node process (or attaches to a running one) and lets requests through again.
    // Throws VTLError when it cannot be started.
    void start_node();
    // Ends the node process, whoever started it, and refuses requests until start_node();
    // the node's folder stays. Waits up to a few seconds for the process to end.
    void stop_node(UserState state = UserState::STOPPED);
    // True while a node process of the node home lives.
    bool node_running() const;
    // The node's own log (the end of it when long); none when it has written none.
    std::optional<QString> read_log(qint64 max_bytes = 1024 * 1024) const;
    // The process of the node in use; 0 before the first request.
    qint64 node_pid() const { return _endpoint_pid; }

private:
    NodeResponse _call(const QString &worker_id, const NodeRequest &request);
    // Throws VTLError when the node cannot be started.
    LocalNodeProcess::Endpoint _endpoint();

    LocalNodeProviderOptions _options;
    QMutex _mutex;
    LocalNodeProcess _process;
    std::optional<LocalNodeProcess::Endpoint> _current;
    qint64 _failed_pid = 0;
    std::atomic<qint64> _endpoint_pid{0};
    std::atomic<UserState> _user_state{UserState::RUNNING};
    std::atomic<qint64> _next_id{1};
    QThread *_io_thread = nullptr;
    LocalNodeConnection *_connection = nullptr;
};

// The Cloud Nodes tab's operations on the local test node, through the installed local provider.
// Blocking; any thread.
class LocalTestNodeControl {
public:
    // The installed local provider; throws VTLError when another provider is installed.
    static std::shared_ptr<LocalNodeRequestProvider> provider();
    // A fresh record of the local test node: running and ready unless the user stopped or
    // terminated it, with this computer's memory and disk figures.
    static std::shared_ptr<CloudNode> listed_node();
    static void start();
    static void stop();
    // Stops the node and keeps its folder; listed as terminated until started again.
    static void terminate();
    // Ends the node process and starts a new one.
    static void restart();
    // Starts the node when needed; true once it runs.
    static bool wait_until_ready();
    // (the node's log, an audit note, outcome).
    static std::tuple<QString, QString, OPResult> view_logs();
};

}  // namespace vantrelcore
