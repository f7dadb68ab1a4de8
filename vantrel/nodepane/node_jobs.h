#pragma once
// The Cloud Nodes tab's background jobs: one engine call (or a few) per job, on the job's own
// thread; the tab's finish handlers read the results on the GUI thread after the job has
// ended. Built on the GUI thread; _run on the job's thread; no job touches a widget.

#include "commonwidgets/vtl_thread.h"
#include "eventhub/event_types.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_instance_config.h"

#include <QDateTime>

#include <atomic>
#include <memory>
#include <optional>

namespace vantrel {

using vantrelcore::APIManager;
using vantrelcore::CloudAuthPtr;
using vantrelcore::CloudNode;

// Starts a stopped node or reboots a running one, then lists the nodes again.
class StartNodeThread : public VTLThread {
public:
    StartNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                    CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &instance_id, const QString &user_name,
                    const std::optional<QString> &node_name = std::nullopt, bool wait_until_cloud_provider_ready = false,
                    bool reboot = false, std::function<void()> on_finished = {}, const QString &success_msg = {},
                    const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    QString instance_id;
    QString username;
    std::optional<QString> node_name;
    bool wait_until_cloud_provider_ready = false;
    bool reboot = false;

protected:
    void _run() override;
};

// Ends a node: closes the application's tunnels to it, asks the vendor to stop or terminate it
// (`_vendor_call`) and lists the nodes again. Anything raised ends the job before the vendor
// call when it comes from the tunnels, and before the listing when it comes from the vendor.
class EndNodeThread : public VTLThread {
public:
    EndNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                  CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &instance_id, const QString &username,
                  std::function<void()> on_finished = {}, const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    QString instance_id;
    QString username;

protected:
    void _run() override;
    virtual void _vendor_call() = 0;
};

// Closes the application's tunnels to the node, stops it and lists the nodes again.
class StopNodeThread : public EndNodeThread {
public:
    using EndNodeThread::EndNodeThread;

protected:
    void _vendor_call() override;
};

// Closes the application's tunnels to the node, terminates it and lists the nodes again: beside
// the stop job, not a kind of it.
class TerminateNodeThread : public EndNodeThread {
public:
    using EndNodeThread::EndNodeThread;

protected:
    void _vendor_call() override;
};

// Creates a node from the launch dialog's choices.
class LaunchNodeThread : public VTLThread {
public:
    LaunchNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                     CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const vantrelcore::CloudInstanceTypeDef &instance_type_def,
                     const vantrelcore::CloudInstanceConfig &instance_config, const QString &username,
                     bool wait_until_cloud_provider_ready = false, std::function<void()> on_finished = {},
                     const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    vantrelcore::CloudInstanceTypeDef instance_type_def;
    vantrelcore::CloudInstanceConfig instance_config;
    QString username;
    bool wait_until_cloud_provider_ready = false;
    std::shared_ptr<CloudNode> node;

protected:
    void _run() override;
};

// Blocks until the engine reports the node ready. A node that did not get ready ends the job
// as a success whose message (both texts) is "Cloud node did not get ready, please try again
// later: " and the node's name; only a wait that raised is a failure.
class WaitNodeUntilReadyThread : public VTLThread {
public:
    WaitNodeUntilReadyThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                             CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &instance_id, const QString &username,
                             const std::optional<QString> &node_name = std::nullopt,
                             std::optional<int> initial_wait_secs = std::nullopt, bool wait_until_cloud_provider_ready = false,
                             std::function<void()> on_finished = {}, const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    QString instance_id;
    QString username;
    std::optional<QString> node_name;
    std::optional<int> initial_wait_secs;
    bool wait_until_cloud_provider_ready = false;

protected:
    void _run() override;
};

// Fetches the node templates the vendor offers in a region.
class GetInstanceTemplatesThread : public VTLThread {
public:
    GetInstanceTemplatesThread(QObject *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                               CloudAuthPtr cloud_auth, bool is_public = true, std::function<void()> on_finished = {},
                               const QString &success_msg = {}, const QString &error_msg = {});
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    bool is_public = true;
    std::optional<QList<vantrelcore::InstanceTemplate>> instance_templates;

protected:
    void _run() override;
};

// Reads a node's logs and makes one text of them for display.
class NodeLogsThread : public VTLThread {
public:
    NodeLogsThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                   std::shared_ptr<CloudNode> node, std::function<void()> on_finished = {}, const QString &success_msg = {},
                   const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    std::shared_ptr<CloudNode> node;
    // The text for display; none until _run has set it.
    std::optional<QString> node_logs;

protected:
    void _run() override;
};

// One pass of the node list refresh; the tab starts it again while its deadline lies ahead.
class RefreshNodesThread : public VTLThread {
public:
    RefreshNodesThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                       CloudRegionDefPtr region, CloudAuthPtr cloud_auth, const QString &username,
                       const std::optional<QDateTime> &auto_refresh_until = std::nullopt,
                       std::optional<int> initial_sleep = std::nullopt, std::function<void()> on_finished = {},
                       const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    CloudRegionDefPtr region;
    CloudAuthPtr cloud_auth;
    QString username;
    // Written on the GUI thread only (requests and the finish handling).
    std::optional<int> initial_sleep;
    std::optional<QDateTime> auto_refresh_until;

    // How the pass sleeps; tests replace it so that nothing waits on the clock.
    static inline std::function<void(QThread &, int seconds)> sleeper;

protected:
    void _run() override;
};

// Copies the user files of a running node onto another node.
class ReplicateNodeThread : public VTLThread {
public:
    ReplicateNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                        std::shared_ptr<CloudNode> source_node, std::shared_ptr<CloudNode> target_node,
                        std::function<void()> on_finished = {}, const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    std::shared_ptr<CloudNode> source_node;
    std::shared_ptr<CloudNode> target_node;
    // The engine's result; none until it gave one (also when it gave none at all). A call that
    // raised leaves a failure carrying the exception. It has a member of its own because the
    // base's op_result is a value that every job has from its construction and the base settles
    // after _run: it cannot stand for "no result yet", which the finish handler tells apart.
    std::optional<vantrelcore::OPResult> replicate_result;

protected:
    void _run() override;
};

// Restarts the application's service on a node (the tab's reset).
class RestartNodeServiceThread : public VTLThread {
public:
    static inline const QString REASON = QStringLiteral("Service restart requested by the user");

    RestartNodeServiceThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<APIManager> api_manager,
                             std::shared_ptr<CloudNode> node, std::function<void()> on_finished = {},
                             const QString &success_msg = {}, const QString &error_msg = {});
    std::shared_ptr<APIManager> api_manager;
    std::shared_ptr<CloudNode> node;

protected:
    void _run() override;
};

}  // namespace vantrel
