/*
 * Carries requests from the program to workers on cloud nodes through one replaceable provider,
 * and routes node operations such as start, stop and log viewing. A manager takes the installed
 * provider once, when it is built, and sends its worker requests through that one, while the
 * statistics calls on clients and nodes ask for the provider installed at that moment. Worker
 * answers come back as a result plus fields, which are checked here before they reach node objects
 * or the disk. Node operations first compare the instance id: the local test node is handled on
 * this computer, other nodes by the cloud vendor's provider.
 */
#include "vantrelcore/cloud/api_manager.h"

#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/log_manager.h"

#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDir>
#include <QMutex>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace vantrelcore {

namespace {

// Guards only the slot that holds the shared pointer. It is not held while a request runs, so a
// blocking request does not stop others from fetching or replacing the provider.
QMutex provider_mutex;

// Hands out a reference to the slot itself, so the caller must hold provider_mutex for as long as
// it uses that reference.
std::shared_ptr<NodeRequestProvider> &installed_provider()
{
    // Built on the first call, so code that runs during static initialisation in another source
    // file also finds a provider.
    static std::shared_ptr<NodeRequestProvider> provider = std::make_shared<NoCloudNodeRequestProvider>();
    return provider;
}

}  // namespace

std::pair<QString, OPResult> NoCloudNodeRequestProvider::create_worker(const CloudNode &)
{
    // The empty id tells the caller that no worker exists, so end_worker_of_failed_start has
    // nothing to end.
    return {QString(), OPResult::fail(ERROR_MSG)};
}

OPResult NoCloudNodeRequestProvider::kill_workers(const CloudNode &, const QStringList &)
{
    return OPResult::fail(ERROR_MSG);
}

NodeResponse NoCloudNodeRequestProvider::send(const CloudNode &, const QString &, const NodeRequest &)
{
    return NodeResponse{.op_result = OPResult::fail(ERROR_MSG)};
}

// Used by kill_workers, and by send when neither a response nor a handler is set for the kind;
// create_worker has its own scripted result. A second call for the same node replaces the first.
void ScriptedNodeRequestProvider::set_result(const QString &node_name, const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _results.insert(node_name, result);
}

// Wins over every scripted result, response and handler, because the calls check it before they
// look for an answer. Naming a node twice changes nothing.
void ScriptedNodeRequestProvider::set_throws(const QString &node_name)
{
    QMutexLocker lock(&_mutex);
    _throwing << node_name;
}

void ScriptedNodeRequestProvider::set_response(const QString &kind, const NodeResponse &response)
{
    QMutexLocker lock(&_mutex);
    _responses.insert(kind, response);
}

void ScriptedNodeRequestProvider::set_handler(const QString &kind, Handler handler)
{
    QMutexLocker lock(&_mutex);
    _handlers.insert(kind, std::move(handler));
}

// Only a failure has an effect: a successful result leaves create_worker handing out numbered ids
// as if none were set.
void ScriptedNodeRequestProvider::set_create_worker_result(const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _create_worker_result = result;
}

QList<ScriptedNodeRequestProvider::Request> ScriptedNodeRequestProvider::requests() const
{
    QMutexLocker lock(&_mutex);
    // A copy taken under the lock, so a test can walk through it while other threads go on
    // recording.
    return _requests;
}

QList<ScriptedNodeRequestProvider::Request> ScriptedNodeRequestProvider::requests_of_kind(const QString &kind) const
{
    QMutexLocker lock(&_mutex);
    QList<Request> found;
    for (const Request &request : _requests) {
        if (request.kind == kind)
            found << request;
    }
    return found;
}

// The caller must already hold _mutex. The mutex is not recursive, so locking it again here would
// deadlock.
void ScriptedNodeRequestProvider::throw_if_scripted(const QString &node_name) const
{
    if (_throwing.contains(node_name))
        throw VTLError(QStringLiteral("Connection to %1 refused").arg(node_name));
}

std::pair<QString, OPResult> ScriptedNodeRequestProvider::create_worker(const CloudNode &node)
{
    QMutexLocker lock(&_mutex);
    // Recorded before the scripted throw, so a test also sees the attempts that were refused.
    _requests << Request{.node_name = node.name, .worker_id_list = {}, .kind = CREATE_WORKER, .fields = {}};
    throw_if_scripted(node.name);
    if (_create_worker_result && !_create_worker_result->success)
        return {QString(), *_create_worker_result};
    // The count rises only on success: a first call that fails and a second that succeeds still
    // give "worker-1".
    return {QStringLiteral("worker-%1").arg(++_worker_count), OPResult::ok()};
}

OPResult ScriptedNodeRequestProvider::kill_workers(const CloudNode &node, const QStringList &worker_id_list)
{
    QMutexLocker lock(&_mutex);
    _requests << Request{.node_name = node.name, .worker_id_list = worker_id_list, .kind = KILL_WORKERS, .fields = {}};
    throw_if_scripted(node.name);
    return _results.value(node.name, OPResult::ok());
}

NodeResponse ScriptedNodeRequestProvider::send(const CloudNode &node, const QString &worker_id, const NodeRequest &request)
{
    // Declared outside the locked block so that the copied handler outlives the lock.
    Handler handler;
    {
        QMutexLocker lock(&_mutex);
        _requests << Request{.node_name = node.name, .worker_id_list = {worker_id}, .kind = request.kind, .fields = request.fields};
        throw_if_scripted(node.name);
        // A fixed response comes before a handler of the same kind. It is copied into the return
        // value before the lock is released.
        if (const auto found = _responses.constFind(request.kind); found != _responses.constEnd())
            return *found;
        if (!_handlers.contains(request.kind))
            return NodeResponse{.op_result = _results.value(node.name, OPResult::ok())};
        // A copy, so that a set_handler call from another thread, or from the handler itself,
        // cannot replace the function while it runs.
        handler = _handlers.value(request.kind);
    }
    // Called unlocked: a handler may block or record requests of its own.
    return handler(node, worker_id, request);
}

// The provider is fetched once here. A later set_provider does not reach this manager, so tests
// must install theirs before constructing it.
APIManager::APIManager(std::shared_ptr<CloudManager> manager) : cloud_manager(std::move(manager)), _provider(provider()) {}

APIManager::CreateWorkerResult APIManager::create_worker(const std::shared_ptr<CloudNode> &node)
{
    if (!node)
        return {nullptr, QString(), OPResult::fail(QStringLiteral("No cloud node was given for the worker."))};
    auto [worker_id, result] = _provider->create_worker(*node);
    // Success with an empty id counts as a failure too, since without an id no request could be
    // addressed to the worker. A reported failure keeps its own message.
    if (!result.success || worker_id.isEmpty()) {
        if (result.success)
            result = OPResult::fail(QStringLiteral("The node did not start a worker."));
        // A worker the node started and named before reporting a failure would otherwise run
        // on with nobody left who knows its id.
        return {nullptr, worker_id, result};
    }
    auto client = std::make_shared<WebSocketClient>(node, worker_id);
    // Lets refresh_system_stat take the cloud manager's lock while it writes to the node. A client
    // without a guard writes there unlocked.
    client->node_guard = cloud_manager;
    return {client, worker_id, result};
}

OPResult APIManager::kill_worker(const CloudNode &node, const QString &worker_id)
{
    return _provider->kill_workers(node, {worker_id});
}

OPResult APIManager::kill_workers(const CloudNode &node, const QStringList &worker_id_list)
{
    return _provider->kill_workers(node, worker_id_list);
}

void APIManager::end_worker_of_failed_start(const CloudNode &node, const QString &worker_id)
{
    if (worker_id.isEmpty())
        return;
    try {
        kill_worker(node, worker_id);
    } catch (const std::exception &e) {
        log_manager_glbl.get_logger().error(QStringLiteral("Could not end the worker of a failed start: ") + QString::fromUtf8(e.what()));
    }
}

NodeResponse APIManager::get_response(const NodeRequest &request, const WebSocketClient &webs_client)
{
    // Checked before the node is dereferenced. The CONNECTION code makes callers treat this like a
    // lost connection rather than failed work.
    if (!webs_client.node) {
        return NodeResponse{.op_result = OPResult::fail(QStringLiteral("The worker connection has no cloud node."), {},
                                                        OPResultErrorCode::CONNECTION)};
    }
    return _provider->send(*webs_client.node, webs_client.worker_id, request);
}

OPResult APIManager::get_op_result(const NodeRequest &request, const WebSocketClient &webs_client)
{
    return get_response(request, webs_client).op_result;
}

std::pair<std::shared_ptr<const DataFrame>, OPResult> APIManager::get_df(const NodeRequest &request, const WebSocketClient &webs_client)
{
    NodeResponse response = get_response(request, webs_client);
    // A worker that says success but sends no data has not delivered what was asked for:
    // reporting that as a success would tell the user the data was refreshed when it was not.
    if (response.op_result.success && !response.df)
        response.op_result = OPResult::fail(QStringLiteral("The worker answered without data."));
    // On failure the frame is dropped even if the worker sent one, so a caller never gets data
    // together with a failed outcome.
    return {response.op_result.success ? response.df : nullptr, response.op_result};
}

// The node applies the path cut, the recursion and the skipping; this side only places what comes
// back. Files are written one by one, so those finished before a later entry throws stay on the
// disk.
void APIManager::download_files(const QStringList &node_path_list, const QString &client_dir_path,
                                const QString &node_path_to_cut, bool recursive, bool skip_unmodified_files,
                                const WebSocketClient &webs_client)
{
    const NodeResponse response = get_response(
        DownloadFilesRequest{node_path_list, node_path_to_cut, recursive, skip_unmodified_files}, webs_client);
    if (!response.op_result.success)
        throw VTLError(QStringLiteral("Could not download files from the cloud node: %1").arg(response.op_result.msg));
    const QDir root(client_dir_path);
    const QString root_path = QDir::cleanPath(root.absolutePath());
    for (const QVariant &entry : response.value(QStringLiteral("files")).toList()) {
        const QVariantMap file = entry.toMap();
        QString relative = file.value(QStringLiteral("path")).toString();
        // Done before the checks below, so that a path written with backslashes is split into
        // folders and examined like any other.
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Node paths may still begin with a slash after the cut: "/logs/a.txt" becomes
        // "logs/a.txt" and lands below the chosen folder.
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        // Cleaning resolves ".." before the comparison: with the folder /data/out, "../x" becomes
        // /data/x and is refused. The slash added to the prefix matters as well, since "../out2/x"
        // gives /data/out2/x, which begins with /data/out but lies beside it.
        const QString target = QDir::cleanPath(root.absoluteFilePath(relative));
        // A node's answer is outside input: it may only write below the chosen folder.
        if (relative.isEmpty() || QDir::isAbsolutePath(relative) || !target.startsWith(root_path + QLatin1Char('/')))
            throw VTLError(QStringLiteral("The cloud node answered with a file outside the download folder: %1").arg(relative));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw VTLError(QStringLiteral("Could not create the folder of %1").arg(target));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file as it was.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.value(QStringLiteral("content")).toByteArray()) < 0 || !SaveFileUtil::commit(out))
            throw VTLError(QStringLiteral("Could not write %1: %2").arg(target, out.errorString()));
    }
}

OPResult WebSocketClient::refresh_system_stat()
{
    if (!node)
        return OPResult::fail(QStringLiteral("The worker connection has no cloud node."), {}, OPResultErrorCode::CONNECTION);
    // The request may block, so it is sent before the lock is taken. If it fails, the node keeps
    // all its earlier figures.
    const NodeResponse response = APIManager::provider()->send(*node, worker_id, RefreshSystemStatRequest{}.to_request());
    if (!response.op_result.success)
        return response.op_result;
    // The answer is outside input: a value that is no finite number is no figure, rather than
    // a zero that would read as a full disk or an exhausted memory.
    const auto number = [&response](const char *key) -> std::optional<double> {
        const QVariant v = response.value(QString::fromLatin1(key));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        bool ok = false;
        const double value = v.toDouble(&ok);
        // The text "12.5" gives 12.5 and "abc" gives none. "nan" can pass the conversion, which is
        // why finiteness is tested as well.
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // A byte count is kept only when it fits the 64-bit count: converting a figure that is
    // not finite or lies beyond that range is undefined, and no node has such a disk.
    const auto whole_bytes = [](std::optional<double> value) -> std::optional<int64_t> {
        // This limit is exact in a double, whereas the largest 64-bit integer is not and would
        // round up to it. Hence the upper bound is excluded and the lower one allowed.
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (!value || !std::isfinite(*value) || *value < -limit || *value >= limit)
            return std::nullopt;
        return static_cast<int64_t>(*value);
    };
    // With a null mutex the locker does nothing. Otherwise the lock is held to the end of the
    // method, so others who take it see the figures change together.
    QMutexLocker lock(node_guard ? &node_guard->lock() : nullptr);
    // Unlike the disk counts below, the two memory figures are cleared when the answer leaves them
    // out.
    node->free_mem_gb = number("free_mem_gb");
    node->free_mem_percentage = number("free_mem_percentage");
    // A disk figure the answer leaves out keeps the one the node reported before.
    const auto sent = [&response](const char *key) {
        const QVariant v = response.value(QString::fromLatin1(key));
        return v.isValid() && !v.isNull();
    };
    // Three cases: a missing or null value keeps the old count, a usable number replaces it, and a
    // value that is sent but unusable clears it.
    if (sent("disk_total"))
        node->disk_total = whole_bytes(number("disk_total"));
    if (sent("disk_free"))
        node->disk_free = whole_bytes(number("disk_free"));
    node->disk_free_percentage = number("disk_free_percentage");
    // A byte count from the node is preferred. Without one it is worked out from the gigabytes, in
    // units of 1024 cubed: 1.5 becomes 1610612736.
    if (sent("free_mem_bytes"))
        node->free_mem_bytes = whole_bytes(number("free_mem_bytes"));
    else if (node->free_mem_gb)
        node->free_mem_bytes = whole_bytes(*node->free_mem_gb * 1024.0 * 1024.0 * 1024.0);
    if (const QVariant version = response.value(QStringLiteral("version")); version.isValid())
        node->version = version.toString();
    node->system_stat = response.fields;
    return response.op_result;
}

QString CloudNode::short_desc() const
{
    const QString type = instance_type_def.instance_type;
    return type.isEmpty() ? name : name + QStringLiteral(" (") + type + QLatin1Char(')');
}

// Each figure stands alone: an answer with a usable pid but no used_bytes gives the pid and none.
// An absent worker id returns at once, without a request. The call blocks, and what the provider
// throws reaches the caller.
std::pair<std::optional<qint64>, std::optional<qint64>> CloudNode::get_worker_stat(const std::optional<QString> &worker_id) const
{
    if (!worker_id || worker_id->isEmpty())
        return {std::nullopt, std::nullopt};
    const NodeResponse response = APIManager::provider()->send(*this, *worker_id, WorkerStatRequest{*worker_id}.to_request());
    if (!response.op_result.success)
        return {std::nullopt, std::nullopt};
    const auto number = [&response](const QString &key) -> std::optional<qint64> {
        const QVariant v = response.value(key);
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
    };
    return {number(QStringLiteral("pid")), number(QStringLiteral("used_bytes"))};
}

void APIManager::set_provider(std::shared_ptr<NodeRequestProvider> new_provider)
{
    QMutexLocker lock(&provider_mutex);
    // The replaced provider lives on as long as a manager or a running request still holds its
    // shared pointer.
    installed_provider() = new_provider ? std::move(new_provider) : std::make_shared<NoCloudNodeRequestProvider>();
}

std::shared_ptr<NodeRequestProvider> APIManager::provider()
{
    QMutexLocker lock(&provider_mutex);
    return installed_provider();
}

}  // namespace vantrelcore

namespace vantrelcore {

namespace {

bool is_local_instance(const QString &instance_id)
{
    return instance_id == LocalTestCloudNode::INSTANCE_ID;
}

// Called only on the way to the vendor, so the local test node works without credentials. The
// reference points into the caller's shared pointer and is valid only while that is held.
const CloudAuth &vendor_auth(const CloudAuthPtr &auth)
{
    if (!auth)
        throw VTLError(QStringLiteral("The cloud configuration holds no usable credentials"));
    return *auth;
}

}  // namespace

void APIManager::start_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id,
                            bool wait_until_cloud_provider_ready, bool reboot)
{
    // The wait flag has no effect on the local node; only reboot matters there, choosing between
    // restart and start.
    if (is_local_instance(instance_id)) {
        if (reboot)
            LocalTestNodeControl::restart();
        else
            LocalTestNodeControl::start();
        return;
    }
    CloudProvider::provider()->start_node(region, vendor_auth(auth), instance_id, wait_until_cloud_provider_ready, reboot);
}

void APIManager::stop_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id)
{
    if (is_local_instance(instance_id))
        return LocalTestNodeControl::stop();
    CloudProvider::provider()->stop_node(region, vendor_auth(auth), instance_id);
}

void APIManager::terminate_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id)
{
    if (is_local_instance(instance_id))
        return LocalTestNodeControl::terminate();
    CloudProvider::provider()->terminate_node(region, vendor_auth(auth), instance_id);
}

std::pair<std::shared_ptr<CloudNode>, OPResult> APIManager::launch_node(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                                                        const CloudInstanceTypeDef &instance_type_def,
                                                                        const CloudInstanceConfig &instance_config,
                                                                        const QString &username, bool wait_until_cloud_provider_ready)
{
    // There is no local branch, as no instance id exists yet. Missing credentials throw before the
    // vendor is contacted.
    return CloudProvider::provider()->launch_node(
        LaunchNodeRequest{region, vendor_auth(auth), instance_type_def, instance_config, username, wait_until_cloud_provider_ready});
}

// Needs a cloud_manager, because the node list is refreshed whether or not the node became ready.
// If the wait throws, the refresh is skipped. The initial wait and the provider flag apply only to
// vendor nodes.
bool APIManager::wait_until_node_to_be_ready(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &instance_id,
                                             const QString &username, std::optional<int> initial_wait_secs,
                                             bool wait_until_cloud_provider_ready)
{
    bool ready = false;
    if (is_local_instance(instance_id))
        ready = LocalTestNodeControl::wait_until_ready();
    else
        ready = CloudProvider::provider()->wait_until_node_to_be_ready(region, vendor_auth(auth), instance_id, username,
                                                                       initial_wait_secs, wait_until_cloud_provider_ready);
    // The list shows the node's state as it is now.
    cloud_manager->refresh_node_list(region, auth, username);
    return ready;
}

std::tuple<QString, QString, OPResult> APIManager::view_logs(const CloudNode &node, int worker_id)
{
    if (is_local_instance(node.instance_id))
        return LocalTestNodeControl::view_logs();
    return CloudProvider::provider()->view_logs(node, worker_id);
}

std::optional<OPResult> APIManager::replicate_node(const CloudNode &source_node, const CloudNode &target_node)
{
    // One local node on either side is enough to refuse. This is a failure with a message, not the
    // empty result that stands for a vendor without an answer.
    if (is_local_instance(source_node.instance_id) || is_local_instance(target_node.instance_id))
        return OPResult::fail(QStringLiteral("Replication needs cloud nodes: the local test node cannot take part in it."));
    return CloudProvider::provider()->replicate_node(source_node, target_node);
}

OPResult APIManager::restart_node_svc(const CloudNode &node, const QString &reason)
{
    if (is_local_instance(node.instance_id)) {
        try {
            // The local restart reports failure by throwing, while callers of this method read a
            // result, so a VTLError is turned into one here. Other exceptions pass through.
            LocalTestNodeControl::restart();
        } catch (const VTLError &error) {
            return OPResult::fail(QStringLiteral("Could not restart the local test node"), error.message());
        }
        return OPResult::ok(reason);
    }
    return CloudProvider::provider()->restart_node_svc(node, reason);
}

}  // namespace vantrelcore
