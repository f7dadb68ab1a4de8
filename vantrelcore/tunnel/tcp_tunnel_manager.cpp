#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

#include "vantrelcore/log_manager.h"

namespace vantrelcore {

namespace {

// A tunnel that fails to close (its socket already gone) is logged, not raised: the callers
// close every tunnel of a node, or all of them at shut-down, and one failure must neither keep
// the others open nor stop the node's stop or terminate that asked for the closing.
void close_tunnel(const TCPTunnel &tunnel)
{
    if (!tunnel.close)
        return;
    try {
        tunnel.close();
    } catch (...) {
        log_manager_glbl.get_logger().warning(
            QStringLiteral("Could not close the tunnel from local port %1 to port %2 of node %3")
                .arg(tunnel.local_port)
                .arg(tunnel.remote_port)
                .arg(tunnel.node_uuid),
            true);
    }
}

}  // namespace

TCPTunnelManager::~TCPTunnelManager()
{
    disconnect_all_tcp_tunnels();
}

void TCPTunnelManager::add_tcp_tunnel(TCPTunnel tunnel)
{
    QList<TCPTunnel> replaced;
    {
        QMutexLocker lock(&_mutex);
        for (qsizetype i = _tunnels.size() - 1; i >= 0; --i) {
            if (_tunnels.at(i).node_uuid == tunnel.node_uuid && _tunnels.at(i).remote_port == tunnel.remote_port)
                replaced << _tunnels.takeAt(i);
        }
        _tunnels << std::move(tunnel);
    }
    for (const TCPTunnel &old : replaced)
        close_tunnel(old);
}

int TCPTunnelManager::get_local_port(const QString &node_uuid, int remote_port) const
{
    QMutexLocker lock(&_mutex);
    for (const TCPTunnel &tunnel : _tunnels) {
        if (tunnel.node_uuid == node_uuid && tunnel.remote_port == remote_port)
            return tunnel.local_port;
    }
    return 0;
}

QList<TCPTunnel> TCPTunnelManager::tcp_tunnels() const
{
    QMutexLocker lock(&_mutex);
    return _tunnels;
}

void TCPTunnelManager::disconnect_all_tcp_tunnels(const QString &instance_id)
{
    QList<TCPTunnel> closing;
    {
        QMutexLocker lock(&_mutex);
        for (qsizetype i = _tunnels.size() - 1; i >= 0; --i) {
            if (instance_id.isEmpty() || _tunnels.at(i).instance_id == instance_id)
                closing.prepend(_tunnels.takeAt(i));
        }
    }
    // Closed outside the lock: a close operation may take time or call back.
    for (const TCPTunnel &tunnel : closing)
        close_tunnel(tunnel);
}

}  // namespace vantrelcore
