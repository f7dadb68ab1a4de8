#include "vantrelcore/cloud/cloud_provider.h"

#include <QMutexLocker>

namespace vantrelcore {

namespace {

QMutex provider_mutex;
std::shared_ptr<CloudProvider> &installed_provider()
{
    static std::shared_ptr<CloudProvider> provider;
    return provider;
}

[[noreturn]] void no_cloud()
{
    throw VTLError(NoCloudProvider::ERROR_MSG);
}

OPResult no_cloud_result()
{
    return OPResult::fail(NoCloudProvider::ERROR_MSG);
}

}  // namespace

void CloudProvider::set_provider(std::shared_ptr<CloudProvider> provider)
{
    QMutexLocker lock(&provider_mutex);
    installed_provider() = std::move(provider);
}

std::shared_ptr<CloudProvider> CloudProvider::provider()
{
    QMutexLocker lock(&provider_mutex);
    if (!installed_provider())
        installed_provider() = std::make_shared<NoCloudProvider>();
    return installed_provider();
}

// ---- No cloud.

QList<std::shared_ptr<CloudNode>> NoCloudProvider::list_nodes(const CloudRegionDefPtr &, const CloudAuth &, const QString &) { no_cloud(); }
QList<InstanceTemplate> NoCloudProvider::list_instance_templates(const CloudRegionDefPtr &, const CloudAuth &, bool) { no_cloud(); }
std::pair<std::shared_ptr<CloudNode>, OPResult> NoCloudProvider::launch_node(const LaunchNodeRequest &)
{
    return {nullptr, no_cloud_result()};
}
bool NoCloudProvider::wait_until_node_to_be_ready(const CloudRegionDefPtr &, const CloudAuth &, const QString &, const QString &,
                                                  std::optional<int>, bool)
{
    no_cloud();
}
void NoCloudProvider::start_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &, bool, bool) { no_cloud(); }
void NoCloudProvider::stop_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &) { no_cloud(); }
void NoCloudProvider::terminate_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &) { no_cloud(); }
std::tuple<QString, QString, OPResult> NoCloudProvider::view_logs(const CloudNode &, int) { return {QString(), QString(), no_cloud_result()}; }
std::optional<OPResult> NoCloudProvider::replicate_node(const CloudNode &, const CloudNode &) { return no_cloud_result(); }
OPResult NoCloudProvider::restart_node_svc(const CloudNode &, const QString &) { return no_cloud_result(); }
std::tuple<QString, QByteArray, OPResult> NoCloudProvider::create_key_pair(const CloudRegionDefPtr &, const CloudAuth &, const QString &)
{
    return {QString(), QByteArray(), no_cloud_result()};
}
std::pair<CloudUser, OPResult> NoCloudProvider::who_am_i(const CloudRegionDefPtr &, const CloudAuth &) { return {CloudUser{}, no_cloud_result()}; }
std::pair<CloudUser, OPResult> NoCloudProvider::create_vtl_user(const CloudRegionDefPtr &, const CloudAuth &, const QString &,
                                                                const QString &, bool)
{
    return {CloudUser{}, no_cloud_result()};
}
std::pair<CloudAuth, OPResult> NoCloudProvider::create_user_auth(const CloudRegionDefPtr &, const CloudAuth &, const QString &)
{
    return {CloudAuth{}, no_cloud_result()};
}

// ---- Scripted.

ScriptedCloudProvider::ScriptedCloudProvider(Clock clock) : _clock(std::move(clock)) {}

void ScriptedCloudProvider::set_clock(Clock clock)
{
    QMutexLocker lock(&_mutex);
    _clock = std::move(clock);
}

QDateTime ScriptedCloudProvider::now() const
{
    return _clock ? _clock() : QDateTime::currentDateTimeUtc();
}

void ScriptedCloudProvider::set_boot_seconds(int seconds)
{
    QMutexLocker lock(&_mutex);
    _boot_seconds = seconds;
}

void ScriptedCloudProvider::set_wait_seconds(int seconds)
{
    QMutexLocker lock(&_mutex);
    _wait_seconds = seconds;
}

std::shared_ptr<CloudNode> ScriptedCloudProvider::add_node(const CloudNode &node, std::optional<bool> ready)
{
    QMutexLocker lock(&_mutex);
    Held held{node, now(), false};
    if (held.node.uuid.isEmpty())
        held.node.uuid = held.node.instance_id;
    held.node.ready = ready.value_or(node.state == NodeState::RUNNING);
    if (node.state == NodeState::RUNNING && !held.node.ready)
        held.ready_at = now().addSecs(_boot_seconds);
    _nodes.append(held);
    return std::make_shared<CloudNode>(held.node);
}

void ScriptedCloudProvider::set_never_ready(const QString &instance_id)
{
    QMutexLocker lock(&_mutex);
    _held(instance_id).never_ready = true;
}

void ScriptedCloudProvider::fail(const QString &call_name, const QString &message)
{
    QMutexLocker lock(&_mutex);
    _failures.insert(call_name, message);
}

void ScriptedCloudProvider::clear_failure(const QString &call_name)
{
    QMutexLocker lock(&_mutex);
    _failures.remove(call_name);
}

void ScriptedCloudProvider::set_templates(const QList<InstanceTemplate> &templates)
{
    QMutexLocker lock(&_mutex);
    _templates = templates;
}

void ScriptedCloudProvider::set_logs(const QString &core_log, const QString &audit_log, const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _logs = {core_log, audit_log, result};
}

void ScriptedCloudProvider::set_replicate_result(const std::optional<OPResult> &result)
{
    QMutexLocker lock(&_mutex);
    _replicate_result = result;
}

void ScriptedCloudProvider::set_restart_result(const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _restart_result = result;
}

void ScriptedCloudProvider::set_user(const CloudUser &user, const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _user = {user, result};
}

void ScriptedCloudProvider::set_user_auth(const CloudAuth &auth, const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _user_auth = {auth, result};
}

QList<ScriptedCloudProvider::Call> ScriptedCloudProvider::calls() const
{
    QMutexLocker lock(&_mutex);
    return _calls;
}

QStringList ScriptedCloudProvider::call_names(bool with_instance_id) const
{
    QMutexLocker lock(&_mutex);
    QStringList out;
    for (const Call &call : _calls)
        out << (with_instance_id && !call.instance_id.isEmpty() ? call.name + QLatin1Char(' ') + call.instance_id : call.name);
    return out;
}

void ScriptedCloudProvider::clear_calls()
{
    QMutexLocker lock(&_mutex);
    _calls.clear();
}

std::optional<CloudNode> ScriptedCloudProvider::node(const QString &instance_id) const
{
    QMutexLocker lock(&_mutex);
    for (const Held &held : _nodes) {
        if (held.node.instance_id == instance_id) {
            Held copy = held;
            _advance(copy);
            return copy.node;
        }
    }
    return std::nullopt;
}

void ScriptedCloudProvider::_record(const QString &name, const QString &instance_id, const QVariantMap &args)
{
    _calls.append({name, instance_id, args});
    if (const auto failure = _failure(name))
        throw VTLError(*failure);
}

std::optional<QString> ScriptedCloudProvider::_failure(const QString &name) const
{
    if (_failures.contains(name))
        return _failures.value(name);
    return std::nullopt;
}

ScriptedCloudProvider::Held &ScriptedCloudProvider::_held(const QString &instance_id)
{
    for (Held &held : _nodes) {
        if (held.node.instance_id == instance_id) {
            // The node as the clock has it now, before anything is done to it.
            _advance(held);
            return held;
        }
    }
    throw VTLError(QStringLiteral("The cloud knows no node %1").arg(instance_id));
}

void ScriptedCloudProvider::_advance(Held &held) const
{
    const bool booted = held.ready_at.isValid() && now() >= held.ready_at;
    if (held.node.state == NodeState::PENDING && booted)
        held.node.state = NodeState::RUNNING;
    if (held.node.state == NodeState::RUNNING && booted && !held.never_ready)
        held.node.ready = true;
    if (held.node.state != NodeState::RUNNING || held.never_ready)
        held.node.ready = false;
}

QList<std::shared_ptr<CloudNode>> ScriptedCloudProvider::list_nodes(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                                    const QString &username)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("list_nodes"), QString(),
            {{QStringLiteral("region"), region ? region->name : QString()},
             {QStringLiteral("auth"), auth.describe()},
             {QStringLiteral("username"), username}});
    QList<std::shared_ptr<CloudNode>> out;
    for (Held &held : _nodes) {
        _advance(held);
        if (!region || !held.node.region || held.node.region->name == region->name)
            out << std::make_shared<CloudNode>(held.node);
    }
    return out;
}

QList<InstanceTemplate> ScriptedCloudProvider::list_instance_templates(const CloudRegionDefPtr &region, const CloudAuth &, bool is_public)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("list_instance_templates"), QString(),
            {{QStringLiteral("region"), region ? region->name : QString()}, {QStringLiteral("is_public"), is_public}});
    return _templates;
}

std::pair<std::shared_ptr<CloudNode>, OPResult> ScriptedCloudProvider::launch_node(const LaunchNodeRequest &request)
{
    QMutexLocker lock(&_mutex);
    _calls.append({QStringLiteral("launch_node"), QString(),
                   {{QStringLiteral("region"), request.region ? request.region->name : QString()},
                    {QStringLiteral("username"), request.username},
                    {QStringLiteral("node_name"), request.instance_config.node_name},
                    {QStringLiteral("instance_type"), request.instance_type_def.instance_type},
                    {QStringLiteral("disk_size"), request.instance_config.disk_size ? QVariant(*request.instance_config.disk_size) : QVariant()},
                    {QStringLiteral("wait_until_cloud_provider_ready"), request.wait_until_cloud_provider_ready},
                    {QStringLiteral("settings"), QStringList(request.instance_config.launch_settings.keys())},
                    // The texts themselves stay in this in-memory record, read by tests only:
                    // they hold the node's private key and never go to a log.
                    {QStringLiteral("setting_texts"), [&request] {
                         QVariantMap texts;
                         for (auto it = request.instance_config.launch_settings.cbegin(); it != request.instance_config.launch_settings.cend(); ++it)
                             texts.insert(it.key(), it.value());
                         return texts;
                     }()},
                    {QStringLiteral("user_node_conf"), request.instance_config.launch_settings.value(QStringLiteral("user_node.conf"))},
                    {QStringLiteral("instance_profile_name"), request.instance_config.instance_profile_name},
                    {QStringLiteral("key_pair_name"), request.instance_config.key_pair_name},
                    {QStringLiteral("template_id"), request.instance_config.instance_template.template_id}}});
    if (const auto failure = _failure(QStringLiteral("launch_node")))
        return {nullptr, OPResult::fail(*failure)};
    Held held;
    held.node.instance_id = QStringLiteral("i-%1").arg(++_launched, 4, 10, QLatin1Char('0'));
    // A launched node carries its launch configuration's uuid, which names its files here.
    held.node.uuid = request.instance_config.uuid.isEmpty() ? held.node.instance_id : request.instance_config.uuid;
    held.node.name = request.instance_config.node_name;
    held.node.state = NodeState::PENDING;
    held.node.region = request.region;
    held.node.instance_type_def = request.instance_type_def;
    held.ready_at = now().addSecs(_boot_seconds);
    _nodes.append(held);
    return {std::make_shared<CloudNode>(held.node), OPResult::ok(QStringLiteral("Launched"))};
}

bool ScriptedCloudProvider::wait_until_node_to_be_ready(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                                                        const QString &username, std::optional<int> initial_wait_secs,
                                                        bool wait_until_cloud_provider_ready)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("wait_until_node_to_be_ready"), instance_id,
            {{QStringLiteral("region"), region ? region->name : QString()},
             {QStringLiteral("auth"), auth.describe()},
             {QStringLiteral("username"), username},
             {QStringLiteral("initial_wait_secs"), initial_wait_secs ? QVariant(*initial_wait_secs) : QVariant()},
             {QStringLiteral("wait_until_cloud_provider_ready"), wait_until_cloud_provider_ready}});
    Held &held = _held(instance_id);
    if (held.never_ready || held.node.state == NodeState::STOPPED || held.node.state == NodeState::TERMINATED)
        return false;
    // The wait is over when the node gets ready within the wait; the clock is the test's.
    if (held.ready_at.isValid() && held.ready_at > now().addSecs(_wait_seconds))
        return false;
    held.ready_at = now();
    _advance(held);
    return held.node.ready;
}

void ScriptedCloudProvider::start_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                                       bool wait_until_cloud_provider_ready, bool reboot)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("start_node"), instance_id,
            {{QStringLiteral("region"), region ? region->name : QString()},
             {QStringLiteral("auth"), auth.describe()},
             {QStringLiteral("reboot"), reboot},
             {QStringLiteral("wait_until_cloud_provider_ready"), wait_until_cloud_provider_ready}});
    Held &held = _held(instance_id);
    if (held.node.state == NodeState::TERMINATED)
        throw VTLError(QStringLiteral("A terminated node cannot be started"));
    if (!reboot && held.node.state == NodeState::RUNNING)
        return;
    held.node.state = reboot && held.node.state == NodeState::RUNNING ? NodeState::RUNNING : NodeState::PENDING;
    held.node.ready = false;
    held.ready_at = now().addSecs(_boot_seconds);
}

void ScriptedCloudProvider::stop_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("stop_node"), instance_id,
            {{QStringLiteral("region"), region ? region->name : QString()}, {QStringLiteral("auth"), auth.describe()}});
    Held &held = _held(instance_id);
    if (held.node.state == NodeState::TERMINATED)
        throw VTLError(QStringLiteral("A terminated node cannot be stopped"));
    held.node.state = NodeState::STOPPED;
    held.node.ready = false;
    held.ready_at = QDateTime();
}

void ScriptedCloudProvider::terminate_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("terminate_node"), instance_id,
            {{QStringLiteral("region"), region ? region->name : QString()}, {QStringLiteral("auth"), auth.describe()}});
    Held &held = _held(instance_id);
    held.node.state = NodeState::TERMINATED;
    held.node.ready = false;
    held.ready_at = QDateTime();
}

std::tuple<QString, QString, OPResult> ScriptedCloudProvider::view_logs(const CloudNode &node, int worker_id)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("view_logs"), node.instance_id, {{QStringLiteral("worker_id"), worker_id}});
    return _logs;
}

std::optional<OPResult> ScriptedCloudProvider::replicate_node(const CloudNode &source_node, const CloudNode &target_node)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("replicate_node"), source_node.instance_id, {{QStringLiteral("target"), target_node.instance_id}});
    return _replicate_result;
}

OPResult ScriptedCloudProvider::restart_node_svc(const CloudNode &node, const QString &reason)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("restart_node_svc"), node.instance_id, {{QStringLiteral("reason"), reason}});
    return _restart_result;
}

std::tuple<QString, QByteArray, OPResult> ScriptedCloudProvider::create_key_pair(const CloudRegionDefPtr &, const CloudAuth &,
                                                                                 const QString &name)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("create_key_pair"), QString(), {{QStringLiteral("name"), name}});
    return {name, QByteArrayLiteral("-----BEGIN RSA PRIVATE KEY-----\nscripted\n-----END RSA PRIVATE KEY-----\n"), OPResult::ok()};
}

std::pair<CloudUser, OPResult> ScriptedCloudProvider::who_am_i(const CloudRegionDefPtr &region, const CloudAuth &auth)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("who_am_i"), QString(),
            {{QStringLiteral("region"), region ? region->name : QString()}, {QStringLiteral("auth"), auth.describe()}});
    return _user;
}

std::pair<CloudUser, OPResult> ScriptedCloudProvider::create_vtl_user(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                                      const QString &username, const QString &email, bool is_vtl_admin)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("create_vtl_user"), QString(),
            {{QStringLiteral("region"), region ? region->name : QString()},
             {QStringLiteral("auth"), auth.describe()},
             {QStringLiteral("username"), username},
             {QStringLiteral("email"), email},
             {QStringLiteral("is_vtl_admin"), is_vtl_admin}});
    return _user;
}

std::pair<CloudAuth, OPResult> ScriptedCloudProvider::create_user_auth(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                                       const QString &user_name)
{
    QMutexLocker lock(&_mutex);
    _record(QStringLiteral("create_user_auth"), QString(),
            {{QStringLiteral("region"), region ? region->name : QString()},
             {QStringLiteral("auth"), auth.describe()},
             {QStringLiteral("user_name"), user_name}});
    return _user_auth;
}

}  // namespace vantrelcore
