#pragma once
// The seam for every call to a cloud vendor: node list, instance templates, launch, readiness
// wait, start or reboot, stop, terminate, logs, replication, service restart, key pairs and the
// user calls of UserManager. One process-wide provider: by default one that answers every call
// saying that no cloud is reachable; tests install a scripted one. Providers are thread-safe:
// jobs call them from their own threads.

#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_instance_config.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/core_def.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace vantrelcore {

// The owner of a set of credentials, or a user created with them.
struct CloudUser {
    QString account_id;
    QString username;
    // For logs: names only, never a key.
    QString describe() const { return username + QStringLiteral(" (account ") + account_id + QLatin1Char(')'); }
};

// What a launch asks of the vendor.
struct LaunchNodeRequest {
    CloudRegionDefPtr region;
    CloudAuth auth;
    CloudInstanceTypeDef instance_type_def;
    CloudInstanceConfig instance_config;
    QString username;
    bool wait_until_cloud_provider_ready = false;
};

class CloudProvider {
public:
    virtual ~CloudProvider() = default;

    // The user's nodes in the region, as fresh records. Throws VTLError.
    virtual QList<std::shared_ptr<CloudNode>> list_nodes(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                         const QString &username) = 0;
    virtual QList<InstanceTemplate> list_instance_templates(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                            bool is_public) = 0;
    // The new node (none on failure) and the outcome.
    virtual std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const LaunchNodeRequest &request) = 0;
    // True once the node is ready; false when it did not get ready within the provider's wait.
    virtual bool wait_until_node_to_be_ready(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                                             const QString &username, std::optional<int> initial_wait_secs,
                                             bool wait_until_cloud_provider_ready) = 0;
    // Throw VTLError on failure.
    virtual void start_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                            bool wait_until_cloud_provider_ready, bool reboot) = 0;
    virtual void stop_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id) = 0;
    virtual void terminate_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id) = 0;
    // (core log, audit log, outcome).
    virtual std::tuple<QString, QString, OPResult> view_logs(const CloudNode &node, int worker_id) = 0;
    // None when the vendor gave no result at all.
    virtual std::optional<OPResult> replicate_node(const CloudNode &source_node, const CloudNode &target_node) = 0;
    virtual OPResult restart_node_svc(const CloudNode &node, const QString &reason) = 0;
    // A new key pair of the region: (its name, the private key in PEM form, outcome).
    virtual std::tuple<QString, QByteArray, OPResult> create_key_pair(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                                      const QString &name) = 0;
    virtual std::pair<CloudUser, OPResult> who_am_i(const CloudRegionDefPtr &region, const CloudAuth &auth) = 0;
    virtual std::pair<CloudUser, OPResult> create_vtl_user(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                           const QString &username, const QString &email, bool is_vtl_admin) = 0;
    virtual std::pair<CloudAuth, OPResult> create_user_auth(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                            const QString &user_name) = 0;

    // Installs the process-wide provider; null restores the no-cloud one.
    static void set_provider(std::shared_ptr<CloudProvider> provider);
    static std::shared_ptr<CloudProvider> provider();
};

// Answers every call with the error that no cloud is reachable.
class NoCloudProvider : public CloudProvider {
public:
    static inline const QString ERROR_MSG =
        QStringLiteral("No cloud is reachable: this installation cannot contact a cloud vendor.");

    QList<std::shared_ptr<CloudNode>> list_nodes(const CloudRegionDefPtr &, const CloudAuth &, const QString &) override;
    QList<InstanceTemplate> list_instance_templates(const CloudRegionDefPtr &, const CloudAuth &, bool) override;
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const LaunchNodeRequest &) override;
    bool wait_until_node_to_be_ready(const CloudRegionDefPtr &, const CloudAuth &, const QString &, const QString &,
                                     std::optional<int>, bool) override;
    void start_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &, bool, bool) override;
    void stop_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &) override;
    void terminate_node(const CloudRegionDefPtr &, const CloudAuth &, const QString &) override;
    std::tuple<QString, QString, OPResult> view_logs(const CloudNode &, int) override;
    std::optional<OPResult> replicate_node(const CloudNode &, const CloudNode &) override;
    OPResult restart_node_svc(const CloudNode &, const QString &) override;
    std::tuple<QString, QByteArray, OPResult> create_key_pair(const CloudRegionDefPtr &, const CloudAuth &, const QString &) override;
    std::pair<CloudUser, OPResult> who_am_i(const CloudRegionDefPtr &, const CloudAuth &) override;
    std::pair<CloudUser, OPResult> create_vtl_user(const CloudRegionDefPtr &, const CloudAuth &, const QString &, const QString &,
                                                   bool) override;
    std::pair<CloudAuth, OPResult> create_user_auth(const CloudRegionDefPtr &, const CloudAuth &, const QString &) override;
};

// For tests: keeps nodes in memory and moves them through their states by an injectable clock.
// A launched or started node is PENDING until `boot_seconds` have passed on the clock, then
// RUNNING and ready; a rebooted one stays RUNNING but is not ready for that long; stop and
// terminate take effect at once. Every call is logged; a call named in fail() throws VTLError
// with the given text (or, for calls that answer with a result, answers that failure).
class ScriptedCloudProvider : public CloudProvider {
public:
    using Clock = std::function<QDateTime()>;
    struct Call {
        QString name;
        QString instance_id;
        QVariantMap args;
    };

    explicit ScriptedCloudProvider(Clock clock = {});

    void set_clock(Clock clock);
    QDateTime now() const;
    void set_boot_seconds(int seconds);
    // How far past now the readiness wait looks before it gives up.
    void set_wait_seconds(int seconds);
    // Adds a node; a RUNNING one is ready unless `ready` says otherwise.
    std::shared_ptr<CloudNode> add_node(const CloudNode &node, std::optional<bool> ready = std::nullopt);
    // The node never becomes ready.
    void set_never_ready(const QString &instance_id);
    void fail(const QString &call_name, const QString &message);
    void clear_failure(const QString &call_name);
    void set_templates(const QList<InstanceTemplate> &templates);
    void set_logs(const QString &core_log, const QString &audit_log, const OPResult &result);
    void set_replicate_result(const std::optional<OPResult> &result);
    void set_restart_result(const OPResult &result);
    void set_user(const CloudUser &user, const OPResult &result);
    void set_user_auth(const CloudAuth &auth, const OPResult &result);

    QList<Call> calls() const;
    // The names of the calls, oldest first, optionally with the instance id ("stop_node i-1").
    QStringList call_names(bool with_instance_id = false) const;
    void clear_calls();
    // The node as the provider holds it now; none when unknown.
    std::optional<CloudNode> node(const QString &instance_id) const;

    QList<std::shared_ptr<CloudNode>> list_nodes(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                 const QString &username) override;
    QList<InstanceTemplate> list_instance_templates(const CloudRegionDefPtr &region, const CloudAuth &auth, bool is_public) override;
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const LaunchNodeRequest &request) override;
    bool wait_until_node_to_be_ready(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                                     const QString &username, std::optional<int> initial_wait_secs,
                                     bool wait_until_cloud_provider_ready) override;
    void start_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id,
                    bool wait_until_cloud_provider_ready, bool reboot) override;
    void stop_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id) override;
    void terminate_node(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &instance_id) override;
    std::tuple<QString, QString, OPResult> view_logs(const CloudNode &node, int worker_id) override;
    std::optional<OPResult> replicate_node(const CloudNode &source_node, const CloudNode &target_node) override;
    OPResult restart_node_svc(const CloudNode &node, const QString &reason) override;
    std::tuple<QString, QByteArray, OPResult> create_key_pair(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                              const QString &name) override;
    std::pair<CloudUser, OPResult> who_am_i(const CloudRegionDefPtr &region, const CloudAuth &auth) override;
    std::pair<CloudUser, OPResult> create_vtl_user(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &username,
                                                   const QString &email, bool is_vtl_admin) override;
    std::pair<CloudAuth, OPResult> create_user_auth(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                    const QString &user_name) override;

private:
    struct Held {
        CloudNode node;
        QDateTime ready_at;
        bool never_ready = false;
    };
    // Under _mutex: logs the call and throws when it is scripted to fail.
    void _record(const QString &name, const QString &instance_id, const QVariantMap &args = {});
    std::optional<QString> _failure(const QString &name) const;
    Held &_held(const QString &instance_id);
    void _advance(Held &held) const;

    mutable QMutex _mutex;
    Clock _clock;
    int _boot_seconds = 60;
    int _wait_seconds = 600;
    int _launched = 0;
    QList<Held> _nodes;
    QHash<QString, QString> _failures;
    QList<InstanceTemplate> _templates;
    std::tuple<QString, QString, OPResult> _logs{QString(), QString(), OPResult::ok()};
    std::optional<OPResult> _replicate_result = OPResult::ok();
    OPResult _restart_result = OPResult::ok();
    std::pair<CloudUser, OPResult> _user{CloudUser{QStringLiteral("123456789012"), QStringLiteral("tester")}, OPResult::ok()};
    std::pair<CloudAuth, OPResult> _user_auth{CloudAuth{}, OPResult::ok()};
    QList<Call> _calls;
};

}  // namespace vantrelcore
