#pragma once
// The provider behind APIManager that reaches the local test node's worker: the node process is
// started on first use (or a running one is attached to), and every request travels over one
// loopback web socket opened with the node's token. Other nodes get the no-cloud answer.
// Thread-safe: requests from any thread block on their answer while a thread of the provider's
// own does the socket work.

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_process.h"

#include <QMutex>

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
    std::atomic<qint64> _next_id{1};
    QThread *_io_thread = nullptr;
    LocalNodeConnection *_connection = nullptr;
};

}  // namespace vantrelcore
