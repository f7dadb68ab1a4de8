/*
 * Serves requests over web sockets on the loopback address. A connection goes from
 * _on_new_connection to _on_message, which takes its first message as the token and later ones as
 * requests. Creating and killing workers is answered at once on this object's thread; the rest
 * goes through _run to a thread pool, and the encoded answer is queued back here, since a socket
 * may be used only on its own thread. The client table is touched on this thread alone, while a
 * closed flag shared with the calls tells running requests that their connection has gone.
 */
#include "node_server.h"

#include "vantrelcore/cloud/node_wire.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/vtl_conn.h"
#include "vantrelcore/log_manager.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <openssl/crypto.h>

namespace vantrelnode {

using vantrelcore::NodeResponse;
using vantrelcore::NodeWire;
using vantrelcore::OPResult;
using vantrelcore::OPResultErrorCode;

namespace {

vantrelcore::Logger &logger()
{
    return vantrelcore::log_manager_glbl.get_logger();
}

// How long a new connection may take to present the token.
constexpr int HELLO_TIMEOUT_MS = 10000;

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its time depends on that length and not on where the bytes differ, so a near match takes
// as long as a wrong one.
bool same_token(const QByteArray &given, const QByteArray &expected)
{
    return given.size() == expected.size() && CRYPTO_memcmp(given.constData(), expected.constData(), size_t(expected.size())) == 0;
}

}  // namespace

// The dispatcher is kept by reference and still used by the destructor, so it must outlive the
// server.
NodeServer::NodeServer(NodeDispatcher &dispatcher, QByteArray token, QObject *parent)
    : QObject(parent), _dispatcher(dispatcher), _token(std::move(token))
{
    _server = new QWebSocketServer(QStringLiteral("vantrel-node"), QWebSocketServer::NonSecureMode, this);
    // Bounds the connections waiting to be taken by _on_new_connection, not those open at once.
    _server->setMaxPendingConnections(32);
    _pool.setMaxThreadCount(16);
    _quick_pool.setMaxThreadCount(4);
    _outside_pool.setMaxThreadCount(16);
    connect(_server, &QWebSocketServer::newConnection, this, &NodeServer::_on_new_connection);
}

NodeServer::~NodeServer()
{
    // -1 waits without a limit: tasks of the three pools use this object and its dispatcher, so
    // they must be done before the members go.
    shut_down(-1);
}

// Work is told to end before the waits, which would otherwise last as long as the requests do. The
// waits block the calling thread, so answers queued to it meanwhile are not sent until its event
// loop runs again. Calling it again, as the destructor does, is fine.
bool NodeServer::shut_down(int wait_ms)
{
    _server->close();
    _dispatcher.context.scripts.end_all();
    _dispatcher.context.workers.cancel_all();
    for (const Client &client : std::as_const(_clients))
        client.closed->store(true);
    // Each result is stored, and the quick pool's wait stands first in the return, so that &&
    // cannot skip a wait: a timeout here still lets the other two pools be waited for.
    const bool done = _pool.waitForDone(wait_ms);
    const bool outside_done = _outside_pool.waitForDone(wait_ms);
    return _quick_pool.waitForDone(wait_ms) && done && outside_done;
}

bool NodeServer::listen()
{
    return _server->listen(QHostAddress::LocalHost, 0);
}

// 0 until listen() has succeeded.
quint16 NodeServer::port() const
{
    return _server->serverPort();
}

void NodeServer::_on_new_connection()
{
    // One signal may stand for several waiting connections, so they are taken until none is left.
    while (QWebSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        // Until the token is shown, frames and messages stay small: no one unknown makes the
        // node hold much memory.
        socket->setMaxAllowedIncomingFrameSize(quint64(MAX_HELLO_BYTES));
        socket->setMaxAllowedIncomingMessageSize(quint64(MAX_HELLO_BYTES));
        _clients.insert(socket, Client{_next_connection_id++, false});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) { _on_message(socket, text.toUtf8()); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &bytes) { _on_message(socket, bytes); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // After _refuse the entry is already gone, and take() gives a default Client with id
            // 0. Ids start at 1, so that matches no connection's work.
            const Client client = _clients.take(socket);
            // What its requests wait on stops.
            client.closed->store(true);
            // A worker whose application went away ends its work.
            const int ended = _dispatcher.context.workers.kill_connection(client.connection_id);
            if (ended > 0)
                logger().info(QStringLiteral("A connection closed; ended its %1 worker(s)").arg(ended));
            _dispatcher.context.scripts.end_connection(client.connection_id);
            socket->deleteLater();
        });
        // With the socket as context, the timer dies with it. The table is checked as well,
        // because a refused or disconnected socket may still await deletion.
        QTimer::singleShot(HELLO_TIMEOUT_MS, socket, [this, socket] {
            if (_clients.contains(socket) && !_clients.value(socket).admitted)
                _refuse(socket, QStringLiteral("no token was presented in time"));
        });
    }
}

void NodeServer::_refuse(QWebSocket *socket, const QString &reason)
{
    logger().warning(QStringLiteral("Refused a connection from %1: %2").arg(socket->peerAddress().toString(), reason));
    // Removed before closing, so that messages still arriving from this socket find no entry in
    // _on_message and are dropped.
    _clients.remove(socket);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Refused"));
}

void NodeServer::_on_message(QWebSocket *socket, const QByteArray &message)
{
    auto client = _clients.find(socket);
    if (client == _clients.end())
        return;
    if (!client->admitted) {
        const auto token = NodeWire::decode_hello(message);
        if (!token || !same_token(*token, _token)) {
            _refuse(socket, token ? QStringLiteral("wrong token") : QStringLiteral("a request came before the token"));
            return;
        }
        client->admitted = true;
        // The limits are raised before the welcome goes out, so a client may send a large request
        // as soon as it reads it.
        socket->setMaxAllowedIncomingFrameSize(QWebSocket::maxIncomingFrameSize());
        socket->setMaxAllowedIncomingMessageSize(NodeWire::MAX_MESSAGE_BYTES);
        socket->setOutgoingFrameSize(std::min<quint64>(NodeWire::FRAME_BYTES, QWebSocket::maxOutgoingFrameSize()));
        socket->sendTextMessage(QString::fromUtf8(NodeWire::encode_welcome()));
        return;
    }
    QString error;
    const auto wire = NodeWire::decode_request(message, &error);
    if (!wire) {
        logger().warning(QStringLiteral("Refused a malformed request: ") + error);
        // Answered under id 0, as no id could be decoded; the connection stays open.
        _reply(socket, 0, {.op_result = OPResult::fail(QStringLiteral("Malformed request: ") + error, {}, OPResultErrorCode::INVALID_INPUT)});
        return;
    }
    // The call carries the connection's closed flag, which a disconnect or shut_down sets while
    // the request runs.
    NodeCall call{client->connection_id, wire->worker_id, wire->request, client->closed};
    if (call.request.kind == NodeWire::CREATE_WORKER) {
        const auto worker = _dispatcher.context.workers.create(client->connection_id);
        logger().info(QStringLiteral("Started worker ") + worker->worker_id);
        _reply(socket, wire->id, {.op_result = OPResult::ok(), .fields = {{QStringLiteral("worker_id"), worker->worker_id}}});
        return;
    }
    // Handled here and not in a pool, so that a kill does not queue behind the work it is to end.
    if (call.request.kind == NodeWire::KILL_WORKERS) {
        const QStringList ids = call.request.fields.value(QStringLiteral("worker_id_list")).toStringList();
        const int ended = _dispatcher.context.workers.kill(ids);
        _dispatcher.context.scripts.end_workers(ids);
        _reply(socket, wire->id, {.op_result = OPResult::ok(), .fields = {{QStringLiteral("ended"), ended}}});
        return;
    }
    _run(socket, call, wire->id);
}

void NodeServer::_run(QWebSocket *socket, const NodeCall &call, qint64 id)
{
    const QPointer<QWebSocket> target(socket);
    std::shared_ptr<NodeWorker> worker;
    if (_dispatcher.runs_on_worker_thread(call.request.kind)) {
        worker = _dispatcher.context.workers.find(call.worker_id);
        if (!worker) {
            _reply(socket, id, {.op_result = OPResult::fail(QStringLiteral("The node has no worker %1").arg(call.worker_id), {}, OPResultErrorCode::NOT_FOUND)});
            return;
        }
    }
    // A request on a source other than the node's own files waits on the outside; a quick one
    // or a preview of the node's own files never waits behind long ones.
    const QString conn_type = call.request.fields.value(QStringLiteral("conn_conf")).toMap().value(QStringLiteral("conn_type")).toString();
    // A request without a connection type counts as one on the node's own files.
    const bool own_files = conn_type.isEmpty() || conn_type == vantrelcore::VTLConns::name(vantrelcore::VTLConn::NODE_FILE)
                           || conn_type == vantrelcore::VTLConns::name(vantrelcore::VTLConn::LOCAL_FILE);
    const bool quick = _dispatcher.is_quick(call.request.kind) || call.request.kind == vantrelcore::PreviewRequest::KIND
                       || call.request.kind == vantrelcore::TestRelationalConnRequest::KIND;
    // The worker comes first, then the length, then the source. A preview with another connection
    // type is quick but not of own files, so it takes _outside_pool; a request that is not quick
    // takes _pool whatever its source.
    QThreadPool &pool = worker ? worker->thread : !quick ? _pool : own_files ? _quick_pool : _outside_pool;
    pool.start([this, target, call, id, worker]() mutable {
        // The worker goes back to this object's thread with the answer, so that its last owner
        // is never its own thread.
        std::shared_ptr<NodeWorker> held = std::move(worker);
        // Encoded here, off the thread that serves every connection: an answer may carry
        // megabytes (a file chunk, a data frame).
        QByteArray message = NodeWire::encode_response(id, _dispatcher.handle(call));
        // Runs on this object's thread, where the socket is also deleted, so the check of target
        // and the send cannot be split by a deletion. If the connection has gone, the answer is
        // dropped.
        QMetaObject::invokeMethod(this, [target, message = std::move(message), held = std::move(held)]() {
            if (target)
                target->sendBinaryMessage(message);
        });
    });
}

// Encodes and sends on the calling thread, so it is for the small immediate answers of _on_message
// and _run, not for pool tasks.
void NodeServer::_reply(QWebSocket *socket, qint64 id, const NodeResponse &response)
{
    socket->sendBinaryMessage(NodeWire::encode_response(id, response));
}

}  // namespace vantrelnode
