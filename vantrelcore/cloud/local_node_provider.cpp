#include "vantrelcore/cloud/local_node_provider.h"

#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_wire.h"
#include "vantrelcore/log_manager.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <future>

namespace vantrelcore {

// The provider's one web socket to the node; lives on the provider's own thread, where every
// member is called.
class LocalNodeConnection : public QObject {
public:
    using Promise = std::shared_ptr<std::promise<NodeResponse>>;

    void submit(const LocalNodeProcess::Endpoint &endpoint, qint64 id, const QByteArray &message, const Promise &promise)
    {
        if (_socket && (endpoint.port != _port || endpoint.token != _token))
            close(QStringLiteral("The local node was restarted"));
        _pending.insert(id, promise);
        if (_ready) {
            _socket->sendBinaryMessage(message);
            return;
        }
        _queue.append(message);
        if (!_socket)
            _open(endpoint);
    }

    void cancel(qint64 id) { _pending.remove(id); }

    void close(const QString &reason)
    {
        if (_socket) {
            QWebSocket *socket = _socket;
            _socket = nullptr;
            socket->disconnect(this);
            socket->close();
            socket->deleteLater();
        }
        _ready = false;
        _queue.clear();
        _fail_all(NodeWire::connection_error(reason));
    }

private:
    void _open(const LocalNodeProcess::Endpoint &endpoint)
    {
        _port = endpoint.port;
        _token = endpoint.token;
        _socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        _socket->setMaxAllowedIncomingMessageSize(NodeWire::MAX_MESSAGE_BYTES);
        _socket->setOutgoingFrameSize(std::min<quint64>(NodeWire::FRAME_BYTES, QWebSocket::maxOutgoingFrameSize()));
        connect(_socket, &QWebSocket::connected, this, [this] { _socket->sendTextMessage(QString::fromUtf8(NodeWire::encode_hello(_token))); });
        connect(_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { _on_message(text.toUtf8()); });
        connect(_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) { _on_message(bytes); });
        connect(_socket, &QWebSocket::disconnected, this, [this] {
            const QString reason = _ready ? QStringLiteral("The connection to the local node's worker was lost")
                                          : QStringLiteral("The local node's worker refused the connection or could not be reached");
            close(reason);
        });
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(_port);
        _socket->open(url);
    }

    void _on_message(const QByteArray &message)
    {
        if (!_ready) {
            if (!NodeWire::is_welcome(message)) {
                close(QStringLiteral("The local node's worker did not accept the connection"));
                return;
            }
            _ready = true;
            const QList<QByteArray> queue = std::exchange(_queue, {});
            for (const QByteArray &queued : queue)
                _socket->sendBinaryMessage(queued);
            return;
        }
        qint64 id = 0;
        NodeResponse response = NodeWire::decode_response(message, &id);
        if (const Promise promise = _pending.take(id))
            promise->set_value(std::move(response));
        else if (id == 0)
            log_manager_glbl.get_logger().warning(QStringLiteral("The local node's worker sent a reply that answers no request: ") + response.op_result.msg);
    }

    void _fail_all(const OPResult &result)
    {
        const QHash<qint64, Promise> pending = std::exchange(_pending, {});
        for (const Promise &promise : pending)
            promise->set_value(NodeResponse{.op_result = result});
    }

    QWebSocket *_socket = nullptr;
    bool _ready = false;
    quint16 _port = 0;
    QByteArray _token;
    QHash<qint64, Promise> _pending;
    QList<QByteArray> _queue;
};

LocalNodeRequestProvider::LocalNodeRequestProvider(const LocalNodeProviderOptions &options)
    : _options(options),
      _process(options.node_home, options.program.isEmpty() ? LocalNodeProcess::default_program() : options.program)
{
    _io_thread = new QThread();
    _io_thread->setObjectName(QStringLiteral("local-node-io"));
    _connection = new LocalNodeConnection();
    _connection->moveToThread(_io_thread);
    _io_thread->start();
}

LocalNodeRequestProvider::~LocalNodeRequestProvider()
{
    LocalNodeConnection *connection = _connection;
    QMetaObject::invokeMethod(
        connection,
        [connection] {
            connection->close(QStringLiteral("The application is closing"));
            delete connection;
        },
        Qt::BlockingQueuedConnection);
    _io_thread->quit();
    _io_thread->wait();
    delete _io_thread;
}

LocalNodeProcess::Endpoint LocalNodeRequestProvider::_endpoint()
{
    QMutexLocker lock(&_mutex);
    if (!_current) {
        _current = _process.ensure_running(_options.start_timeout_ms);
        _endpoint_pid = _current->pid;
    }
    return *_current;
}

NodeResponse LocalNodeRequestProvider::_call(const QString &worker_id, const NodeRequest &request)
{
    if (_user_state != UserState::RUNNING)
        return NodeResponse{.op_result = NodeWire::connection_error(QStringLiteral("The local test node is stopped; start it in the Cloud Nodes tab"))};
    LocalNodeProcess::Endpoint endpoint;
    try {
        endpoint = _endpoint();
    } catch (const VTLError &e) {
        return NodeResponse{.op_result = NodeWire::connection_error(QStringLiteral("Could not start the local test node"), e.message())};
    }
    const qint64 id = _next_id++;
    const QByteArray message = NodeWire::encode_request(id, worker_id, request);
    auto promise = std::make_shared<std::promise<NodeResponse>>();
    std::future<NodeResponse> future = promise->get_future();
    LocalNodeConnection *connection = _connection;
    QMetaObject::invokeMethod(connection, [connection, endpoint, id, message, promise] { connection->submit(endpoint, id, message, promise); },
                              Qt::QueuedConnection);
    if (future.wait_for(std::chrono::milliseconds(_options.request_timeout_ms)) != std::future_status::ready) {
        QMetaObject::invokeMethod(connection, [connection, id] { connection->cancel(id); }, Qt::QueuedConnection);
        return NodeResponse{.op_result = NodeWire::connection_error(QStringLiteral("The local node's worker did not answer in time"))};
    }
    NodeResponse response = future.get();
    if (is_webs_error(response.op_result)) {
        // Look the node up again next time: it may have ended or been restarted.
        QMutexLocker lock(&_mutex);
        _current.reset();
    }
    return response;
}

std::pair<QString, OPResult> LocalNodeRequestProvider::create_worker(const CloudNode &node)
{
    if (!LocalTestCloudNode::is_local(node))
        return NoCloudNodeRequestProvider().create_worker(node);
    const NodeResponse response = _call(QString(), NodeRequest{NodeWire::CREATE_WORKER, {}});
    if (!response.op_result.success)
        return {QString(), response.op_result};
    return {response.value(QStringLiteral("worker_id")).toString(), response.op_result};
}

OPResult LocalNodeRequestProvider::kill_workers(const CloudNode &node, const QStringList &worker_id_list)
{
    if (!LocalTestCloudNode::is_local(node))
        return NoCloudNodeRequestProvider().kill_workers(node, worker_id_list);
    return _call(QString(), NodeRequest{NodeWire::KILL_WORKERS, {{QStringLiteral("worker_id_list"), worker_id_list}}}).op_result;
}

NodeResponse LocalNodeRequestProvider::send(const CloudNode &node, const QString &worker_id, const NodeRequest &request)
{
    if (!LocalTestCloudNode::is_local(node))
        return NoCloudNodeRequestProvider().send(node, worker_id, request);
    return _call(worker_id, request);
}

void LocalNodeRequestProvider::start_node()
{
    _user_state = UserState::RUNNING;
    _endpoint();
}

void LocalNodeRequestProvider::stop_node(UserState state)
{
    _user_state = state;
    LocalNodeConnection *connection = _connection;
    QMetaObject::invokeMethod(connection, [connection] { connection->close(QStringLiteral("The local test node was stopped")); },
                              Qt::BlockingQueuedConnection);
    QMutexLocker lock(&_mutex);
    std::optional<LocalNodeProcess::Endpoint> endpoint = _current;
    if (!endpoint)
        endpoint = LocalNodeProcess::read_endpoint(_options.node_home);
    _process.stop();
    _current.reset();
    _endpoint_pid = 0;
    // The process of our own node home, as its own files name it.
    if (endpoint && endpoint->pid > 0)
        LocalNodeProcess::end_process(endpoint->pid, 10000);
}

bool LocalNodeRequestProvider::node_running() const
{
    return LocalNodeProcess::read_endpoint(_options.node_home).has_value();
}

std::optional<QString> LocalNodeRequestProvider::read_log(qint64 max_bytes) const
{
    QFile file(_options.node_home + QStringLiteral("/node.log"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > max_bytes)
        file.seek(file.size() - max_bytes);
    return QString::fromUtf8(file.readAll());
}

void LocalNodeRequestProvider::shut_down()
{
    LocalNodeConnection *connection = _connection;
    QMetaObject::invokeMethod(connection, [connection] { connection->close(QStringLiteral("The application is closing")); },
                              Qt::BlockingQueuedConnection);
    QMutexLocker lock(&_mutex);
    _process.stop();
    _current.reset();
    _endpoint_pid = 0;
}

}  // namespace vantrelcore

namespace vantrelcore {

std::shared_ptr<LocalNodeRequestProvider> LocalTestNodeControl::provider()
{
    auto local = std::dynamic_pointer_cast<LocalNodeRequestProvider>(APIManager::provider());
    if (!local)
        throw VTLError(QStringLiteral("The local test node is not available in this installation"));
    return local;
}

std::shared_ptr<CloudNode> LocalTestNodeControl::listed_node()
{
    auto node = std::make_shared<LocalTestCloudNode>(NodeState::RUNNING);
    node->ready = true;
    // Without the local provider there is no node folder of ours to measure.
    if (auto local = std::dynamic_pointer_cast<LocalNodeRequestProvider>(APIManager::provider())) {
        switch (local->user_state()) {
        case LocalNodeRequestProvider::UserState::RUNNING:
            break;
        case LocalNodeRequestProvider::UserState::STOPPED:
            node->state = NodeState::STOPPED;
            node->ready = false;
            break;
        case LocalNodeRequestProvider::UserState::TERMINATED:
            node->state = NodeState::TERMINATED;
            node->ready = false;
            break;
        }
        if (node->state == NodeState::RUNNING)
            node->refresh_system_stat(local->options().node_home);
    }
    return node;
}

void LocalTestNodeControl::start()
{
    provider()->start_node();
}

void LocalTestNodeControl::stop()
{
    provider()->stop_node(LocalNodeRequestProvider::UserState::STOPPED);
}

void LocalTestNodeControl::terminate()
{
    provider()->stop_node(LocalNodeRequestProvider::UserState::TERMINATED);
}

void LocalTestNodeControl::restart()
{
    const auto local = provider();
    local->stop_node(LocalNodeRequestProvider::UserState::STOPPED);
    local->start_node();
}

bool LocalTestNodeControl::wait_until_ready()
{
    const auto local = provider();
    if (local->user_state() != LocalNodeRequestProvider::UserState::RUNNING)
        return false;
    local->start_node();
    return local->node_running();
}

std::tuple<QString, QString, OPResult> LocalTestNodeControl::view_logs()
{
    const std::optional<QString> log = provider()->read_log();
    // A node that was never started has nothing to show yet; that is no failure.
    if (!log)
        return {QStringLiteral("The local test node has not written a log yet: it starts with the first request that "
                               "needs it."),
                QStringLiteral("The local test node keeps no audit log."), OPResult::ok()};
    return {*log, QStringLiteral("The local test node keeps no audit log."), OPResult::ok()};
}

}  // namespace vantrelcore
