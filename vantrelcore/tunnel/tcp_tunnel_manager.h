#pragma once
// The registry of local TCP tunnels to services on cloud nodes: each tunnel forwards a local
// port on the loopback host to a port of one node and is closed through its own close
// operation. The tunnels themselves are made by whoever opens them; the manager knows them
// all so that they can be closed together at shut-down. Locked: any thread.

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

namespace vantrelcore {

class TCPTunnel {
public:
    QString node_uuid;
    int remote_port = 0;
    int local_port = 0;
    // Ends the forwarding; called once, when the tunnel is disconnected.
    std::function<void()> close;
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

    // Closes and forgets every tunnel of the node, or every tunnel when no node is given.
    // A tunnel whose close operation fails is forgotten all the same; the others still close.
    void disconnect_all_tcp_tunnels(const QString &node_uuid = QString());

private:
    mutable QMutex _mutex;
    QList<TCPTunnel> _tunnels;
};

}  // namespace vantrelcore
