#include "nodepane/node_jobs.h"

#include "runtimecontext/app_state.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <optional>

namespace vantrel {

namespace {

// A copy of a listed node taken under the node list's lock: a refresh job rewrites the listed
// nodes in place, under that lock, while a request on one of them runs.
CloudNode copy_under_list_lock(const APIManager &api_manager, const CloudNode &node)
{
    const auto &manager = api_manager.cloud_manager;
    std::optional<QMutexLocker<QRecursiveMutex>> lock;
    if (manager)
        lock.emplace(&manager->lock());
    return node;
}

}  // namespace

StartNodeThread::StartNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                                 CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &instance_id,
                                 const QString &user_name, const std::optional<QString> &node_name,
                                 bool wait_until_cloud_provider_ready, bool reboot, std::function<void()> on_finished,
                                 const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      instance_id(instance_id),
      username(user_name),
      node_name(node_name),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready),
      reboot(reboot)
{
}

void StartNodeThread::_run()
{
    api_manager->start_node(region, cloud_auth, instance_id, wait_until_cloud_provider_ready, reboot);
    api_manager->cloud_manager->refresh_node_list(region, cloud_auth, username);
}

EndNodeThread::EndNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                             CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &instance_id,
                             const QString &username, std::function<void()> on_finished, const QString &success_msg,
                             const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      instance_id(instance_id),
      username(username)
{
}

void EndNodeThread::_run()
{
    // An empty id would close the tunnels of every node.
    if (instance_id.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The node has no instance id"));
    // Anything this raises ends the job before the vendor is asked. Our tunnel manager raises
    // nothing for a tunnel that will not close: it logs it and closes the others, as a tunnel to
    // a node being stopped is going anyway and must not keep the node running.
    if (runtimecontext && runtimecontext->tcp_tunnel_manager)
        runtimecontext->tcp_tunnel_manager->disconnect_all_tcp_tunnels(instance_id);
    _vendor_call();
    api_manager->cloud_manager->refresh_node_list(region, cloud_auth, username);
}

void StopNodeThread::_vendor_call() { api_manager->stop_node(region, cloud_auth, instance_id); }

void TerminateNodeThread::_vendor_call() { api_manager->terminate_node(region, cloud_auth, instance_id); }

NodeLogsThread::NodeLogsThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                               std::shared_ptr<CloudNode> node, std::function<void()> on_finished, const QString &success_msg,
                               const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      node(std::move(node))
{
}

void NodeLogsThread::_run()
{
    // The job is handed the listed node, which a refresh job rewrites in place under the node
    // list's lock while this request runs: the request works on a copy taken under that lock.
    const CloudNode asked = copy_under_list_lock(*api_manager, *node);
    // The engine's answer is a typed triple (core log, audit log, result): an answer of two or
    // four items cannot reach this job, so there is no count to check here.
    auto [core_log, audit_log, result] = api_manager->view_logs(asked, 0);
    op_result = result;
    if (op_result.success) {
        core_log.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        audit_log.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        node_logs = QStringLiteral("Audit Log:\n") + audit_log + QStringLiteral("\nCore Log:\n") + core_log;
    } else {
        node_logs = QStringLiteral("Could not view cloud node logs. Message:\n") + op_result.msg + QStringLiteral("\n\n") + op_result.details;
    }
}

ReplicateNodeThread::ReplicateNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                         std::shared_ptr<APIManager> api_manager, std::shared_ptr<CloudNode> source_node,
                                         std::shared_ptr<CloudNode> target_node, std::function<void()> on_finished,
                                         const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      source_node(std::move(source_node)),
      target_node(std::move(target_node))
{
}

void ReplicateNodeThread::_run()
{
    // A refresh job rewrites the listed nodes in place, under the node list's lock, while this
    // copy runs: the request works on copies of the two nodes taken under that lock.
    const CloudNode source = copy_under_list_lock(*api_manager, *source_node);
    const CloudNode target = copy_under_list_lock(*api_manager, *target_node);
    // Stopped before the copy began: copy nothing and leave no result, which the finish
    // handler reports as an unsuccessful replication.
    if (isInterruptionRequested())
        return;
    try {
        replicate_result = api_manager->replicate_node(source, target);
    } catch (...) {
        // The failure the finish handler reports, with the exception in its details; the base
        // still logs it and fails the job.
        replicate_result = vantrelcore::OPResult::from_current_exception(QString());
        throw;
    }
    // No result at all is a failure, never a success.
    op_result = replicate_result ? *replicate_result : vantrelcore::OPResult::fail(QStringLiteral("Replication unsuccessful."));
}

LaunchNodeThread::LaunchNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                                   CloudRegionDefPtr region, CloudAuthPtr cloud_auth,
                                   const vantrelcore::CloudInstanceTypeDef &instance_type_def,
                                   const vantrelcore::CloudInstanceConfig &instance_config, const QString &username,
                                   bool wait_until_cloud_provider_ready, std::function<void()> on_finished,
                                   const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      instance_type_def(instance_type_def),
      instance_config(instance_config),
      username(username),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready)
{
    op_result = vantrelcore::OPResult();
}

void LaunchNodeThread::_run()
{
    // The engine answers with a typed pair (the node, the launch result): an answer of one or
    // three items cannot reach this job, so there is no count to check and none to test. Both
    // items are taken before any field changes.
    auto [launched, result] =
        api_manager->launch_node(region, cloud_auth, instance_type_def, instance_config, username, wait_until_cloud_provider_ready);
    node = std::move(launched);
    op_result = result;
    // An answer that settles nothing must not pass for a launched node.
    if (op_result.is_unknown())
        op_result = vantrelcore::OPResult::fail(QStringLiteral("The cloud did not say whether the node was launched"));
}

WaitNodeUntilReadyThread::WaitNodeUntilReadyThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                   std::shared_ptr<APIManager> api_manager, CloudRegionDefPtr region,
                                                   CloudAuthPtr cloud_auth, const QString &instance_id, const QString &username,
                                                   const std::optional<QString> &node_name, std::optional<int> initial_wait_secs,
                                                   bool wait_until_cloud_provider_ready, std::function<void()> on_finished,
                                                   const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      instance_id(instance_id),
      username(username),
      node_name(node_name),
      initial_wait_secs(initial_wait_secs),
      wait_until_cloud_provider_ready(wait_until_cloud_provider_ready)
{
}

void WaitNodeUntilReadyThread::_run()
{
    const bool ready = api_manager->wait_until_node_to_be_ready(region, cloud_auth, instance_id, username, initial_wait_secs,
                                                                wait_until_cloud_provider_ready);
    if (ready)
        return;
    // The wait itself worked; the node is just not ready yet. The outcome stays open, so the
    // base makes it a success carrying the sentence, which asks the user to try again later.
    // Without a name the sentence ends after its colon: a placeholder such as "None" would
    // read as the node's name. The tab names every node it waits for.
    const QString text = QStringLiteral("Cloud node did not get ready, please try again later: ") + node_name.value_or(QString());
    error_msg = text;
    success_msg = text;
}

RestartNodeServiceThread::RestartNodeServiceThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                   std::shared_ptr<APIManager> api_manager, std::shared_ptr<CloudNode> node,
                                                   std::function<void()> on_finished, const QString &success_msg,
                                                   const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      node(std::move(node))
{
}

void RestartNodeServiceThread::_run()
{
    op_result = api_manager->restart_node_svc(*node, REASON);
    if (!op_result.success && op_result.msg.isEmpty())
        op_result.msg = error_msg;
}

GetInstanceTemplatesThread::GetInstanceTemplatesThread(QObject *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                                                       CloudAuthPtr cloud_auth, bool is_public, std::function<void()> on_finished,
                                                       const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      is_public(is_public)
{
}

void GetInstanceTemplatesThread::_run()
{
    if (!region)
        throw vantrelcore::VTLError(QStringLiteral("No cloud region is selected"));
    logger.debug(QStringLiteral("Started CloudManager GetInstanceTemplatesThread. region : ") + region->name);
    instance_templates = runtimecontext->cloud_manager->list_current_instance_templates(region, cloud_auth, is_public);
    logger.debug(QStringLiteral("Finished CloudManager GetInstanceTemplatesThread. region : ") + region->name +
                 QStringLiteral(". Loaded templates: ") + QString::number(instance_templates->size()));
}

RefreshNodesThread::RefreshNodesThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                                       CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &username,
                                       const std::optional<QDateTime> &auto_refresh_until, std::optional<int> initial_sleep,
                                       std::function<void()> on_finished, const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)),
      region(std::move(region)),
      cloud_auth(std::move(cloud_auth)),
      username(username),
      initial_sleep(initial_sleep),
      auto_refresh_until(auto_refresh_until)
{
}

void RefreshNodesThread::_run()
{
    const int seconds = initial_sleep.value_or(0);
    if (seconds > 0) {
        if (sleeper) {
            sleeper(*this, seconds);
        } else {
            // Sleeps in short steps so that a stop request is honoured soon.
            const QDeadlineTimer deadline(seconds * 1000);
            while (!deadline.hasExpired() && !isInterruptionRequested())
                QThread::msleep(100);
        }
    }
    if (isInterruptionRequested())
        return;
    // Listing a user's nodes needs their cloud credentials, whatever the region. The local test
    // node, offered while debugging, needs none: it is listed without them (a cloud vendor's
    // region still refuses to be listed without them).
    if ((!cloud_auth || !cloud_auth->is_valid()) && !vantrelcore::CoreDef::DEBUG)
        throw vantrelcore::VTLError(QStringLiteral("The cloud configuration holds no usable AWS credentials"));
    api_manager->cloud_manager->refresh_node_list(region, cloud_auth, username);
}

}  // namespace vantrel
