#pragma once
// The registry of local TCP tunnels to services on cloud nodes: each tunnel forwards a local
// port on the loopback host to a port of one node and is closed through its own close
// operation. The tunnels themselves are made by whoever opens them; the manager knows them
// all so that they can be closed together at shut-down. Locked: any thread.

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantrelcore {

class APIManager;
class CloudNode;

class TCPTunnel {
public:
    QString node_uuid;
    int remote_port = 0;
    int local_port = 0;
    // Ends the forwarding; called once, when the tunnel is disconnected.
    std::function<void()> close;
    // The cloud instance id of the node: the stop and terminate jobs close a node's tunnels by
    // it, from their own thread, without reading the shared node list.
    QString instance_id;
};

class TCPTunnelManager {
public:
    TCPTunnelManager() = default;
    ~TCPTunnelManager();
    TCPTunnelManager(const TCPTunnelManager &) = delete;
    TCPTunnelManager &operator=(const TCPTunnelManager &) = delete;

    // Registers an open tunnel; a tunnel of the same node and remote port is closed first.
    void add_tcp_tunnel(TCPTunnel tunnel);
    // The local port of the node's tunnel to remote_port; none (0) when there is none.
    int get_local_port(const QString &node_uuid, int remote_port) const;
    QList<TCPTunnel> tcp_tunnels() const;

    // Closes and forgets every tunnel to the node with that instance id, or every tunnel when
    // none is given. A tunnel whose close operation fails is forgotten all the same; the others
    // still close.
    void disconnect_all_tcp_tunnels(const QString &instance_id = QString());

    // The local port of a tunnel to one of the node's known web services ("jupyter_lab",
    // "mlflow", "airflow"), started on the node when needed. The service's port on the node
    // comes from the node's worker; the local end binds 127.0.0.1 only. `additional_start_args`
    // is split into an argument list (never a command line). None when the node answered
    // without a port; throws VTLError when the node cannot start the service (one that is not
    // installed says so) or cannot be reached. Blocks: call it on a job's thread. The addresses
    // and the arguments are never logged.
    std::optional<int> get_or_start_known_service(const QString &svc_name, const std::shared_ptr<CloudNode> &node,
                                                  const std::shared_ptr<APIManager> &api_manager,
                                                  bool auto_start_after_failure = false,
                                                  bool singleton_service_per_node = true,
                                                  const std::optional<QString> &additional_start_args = std::nullopt);

private:
    mutable QMutex _mutex;
    QList<TCPTunnel> _tunnels;
};

}  // namespace vantrelcore
