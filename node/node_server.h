#pragma once
// The web-socket server of vantrel-node: listens on 127.0.0.1 on a port chosen at start,
// admits a connection only after it has presented the node's token (taking no message over
// 4 KiB before that), and hands each request to a pool thread (quick ones to a pool of their
// own, worksheet work to its worker's own thread), sending the answer back when it is ready.
// Lives on the main thread.

#include "node_dispatcher.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

class QWebSocket;
class QWebSocketServer;

namespace vantrelnode {

class NodeServer : public QObject {
public:
    NodeServer(NodeDispatcher &dispatcher, QByteArray token, QObject *parent = nullptr);
    ~NodeServer() override;

    // Listens on a free loopback port; false when that fails.
    bool listen();
    // Stops taking connections and ends the work under way: scripts and workers. Waits at
    // most `wait_ms` for the running requests; false when some were still running.
    bool shut_down(int wait_ms);
    // The largest message a connection may send before it has shown the token.
    static constexpr qint64 MAX_HELLO_BYTES = 4096;
    quint16 port() const;

private:
    struct Client {
        quint64 connection_id = 0;
        bool admitted = false;
        std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    };

    void _on_new_connection();
    void _on_message(QWebSocket *socket, const QByteArray &message);
    void _refuse(QWebSocket *socket, const QString &reason);
    void _reply(QWebSocket *socket, qint64 id, const vantrelcore::NodeResponse &response);
    void _run(QWebSocket *socket, const NodeCall &call, qint64 id);

    NodeDispatcher &_dispatcher;
    QByteArray _token;
    QWebSocketServer *_server = nullptr;
    QHash<QWebSocket *, Client> _clients;
    quint64 _next_connection_id = 1;
    QThreadPool _pool;
    // Quick requests (listings, state, previews) of the node's own files only: never kept
    // waiting by long ones, nor by ones that wait on the outside.
    QThreadPool _quick_pool;
    // Listings, previews and queries of S3 and databases: they wait on the outside.
    QThreadPool _outside_pool;
};

}  // namespace vantrelnode
