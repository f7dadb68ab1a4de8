#pragma once
// The one "Cloud Nodes" page: the user's cloud nodes of one region in a tree, with the commands
// that launch, start, stop, reboot, reset, terminate and replicate nodes, open a terminal or a
// node's service pages and show its log. Every vendor call runs in a job; the finish handlers
// run on the GUI thread. GUI thread.

#include "alertbox/msg_box.h"
#include "nodepane/instance_templates_holder.h"
#include "nodepane/node_jobs.h"
#include "tab/tab.h"
#include "vantrelcore/cloud/user_node_conf.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

namespace vantrelcore {
class CloudConf;
class CoreConf;
}

namespace vantrel {

class VTLCloudNodeTreeModel;

namespace cloud_tab_errors {
// The operating system offers nothing the tab knows how to open a terminal with. Its own
// namespace: the name is what the handler of uncaught errors shows.
class SystemError : public std::runtime_error {
public:
    explicit SystemError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
};
}  // namespace cloud_tab_errors

// What the user chose in the launch dialog, read from it right after exec() in the order the
// launch needs. The launch works on these choices rather than on the dialog itself, so that it
// can run, and be tested, without a modal dialog on the screen.
struct LaunchChoice {
    vantrelcore::CloudInstanceTypeDef instance_type_def;
    // None when the disk size field holds no number: the cloud decides.
    std::optional<int> disk_size;
    QString node_name;
    std::optional<vantrelcore::InstanceTemplate> instance_template;
};

class CloudTab : public Tab {
    Q_OBJECT

public:
    CloudTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext, TabState state = TabState::UNKNOWN);
    ~CloudTab() override;

    std::shared_ptr<vantrelcore::CloudConf> _get_default_cloud_conf() const;
    // The window's commands hidden while the tab has focus. The list needs no tab; the base
    // asks for it through the instance, so the class-level form carries a name of its own.
    static QStringList mainframe_actions_to_hide();
    QStringList get_mainframe_actions_to_hide() const override { return mainframe_actions_to_hide(); }
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> get_tab_name_right_click_actions() override;
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void delete_() override;

    // Templates.
    void _start_get_instance_templates_thread();
    void _get_instance_templates_thread_finished(GetInstanceTemplatesThread *thread);
    // Events and regions.
    void _connect_to_global_signals();
    void _on_cloud_configuration_ready();
    void _create_event_handlers();
    void _region_changed();
    void _load_regions();
    // Whether the region selector offers the region: every cloud but a local one.
    static bool _region_is_listed(const vantrelcore::CloudRegionDef &region);
    void _set_current_region(const vantrelcore::CloudRegionDefPtr &cloud_region_def = nullptr);
    virtual vantrelcore::CloudRegionDefPtr selected_cloud_region_def() const;
    // Node list.
    void _refresh_nodes_async(std::optional<int> auto_refresh_seconds = std::nullopt, std::optional<int> initial_sleep = std::nullopt);
    void _on_refresh_nodes_finished(RefreshNodesThread *thread);
    void _cloud_nodes_changed();
    void _warn_user_if_there_is_low_capacity();
    void _refresh_nodes_tree_view();
    std::shared_ptr<vantrelcore::CloudNode> _get_selected_node() const;
    // Launch.
    bool _is_cloud_active();
    bool _verify_cloud_is_active();
    virtual void on_launch();
    void _launch_accepted(const LaunchChoice &choice);
    void _on_launch_finished(LaunchNodeThread *launch_node_thread);
    QString _get_instance_profile_name() const;
    void start_wait_node_until_ready_thread(const vantrelcore::CloudRegionDefPtr &region, const vantrelcore::CloudAuthPtr &auth,
                                            const QString &instance_id, const QString &username,
                                            const std::optional<QString> &node_name = std::nullopt,
                                            std::optional<int> initial_wait_secs = std::nullopt,
                                            bool wait_until_cloud_provider_ready = false);
    void _on_wait_for_node_after_launch_finished(WaitNodeUntilReadyThread *wait_until_ready_thread);
    // Node commands.
    void _on_start_or_reboot(bool reboot);
    void _on_start() { _on_start_or_reboot(false); }
    void _on_reboot() { _on_start_or_reboot(true); }
    void _on_reset();
    void _on_reset_finished(RestartNodeServiceThread *thread);
    void _on_start_node_finished(StartNodeThread *start_node_thread);
    static void _clean_dev_instance_info();
    void _on_stop();
    void _on_stop_node_finished(StopNodeThread *stop_node_thread);
    void _on_terminate();
    void _on_terminate_node_finished(TerminateNodeThread *terminate_node_thread);
    void _on_reload();
    void _on_node_log_finished();
    void _on_node_log();
    void _on_replicate();
    void _on_replicate_node_finished(ReplicateNodeThread *thread);
    std::shared_ptr<vantrelcore::CloudNode> _select_target_node_for_replication(const std::shared_ptr<vantrelcore::CloudNode> &source_node);
    void _on_ssh();
    void _on_notebook();
    void _on_mlflow();
    void _on_airflow();
    void _create_ui_elements();
    void _disable_launch_action();
    void _enable_launch_action();

    // The developer instance file below a home folder.
    static QString dev_instance_file_path(const QString &home);
    // The program and arguments that open a terminal running `command_file` on an operating
    // system ("windows", "mac", "linux"); throws SystemError "Don't know how to open ssh
    // terminal for your OS" for any other.
    static std::pair<QString, QStringList> terminal_command(const QString &os_name, const QString &command_file);

    // Shows the launch dialog for the region and its templates; none when the user cancelled.
    // Tests replace it; by default the launch dialog runs.
    using LaunchDialogRunner = std::function<std::optional<LaunchChoice>(CloudTab &, const vantrelcore::CloudRegionDefPtr &,
                                                                         const QList<vantrelcore::InstanceTemplate> &)>;
    static void set_launch_dialog_runner(LaunchDialogRunner runner);
    // The local time the refresh windows are measured with; replaced in tests.
    using Clock = std::function<QDateTime()>;
    static void set_clock(Clock clock);
    static QDateTime now();
    // Starts a program detached; replaced in tests (no terminal is opened there).
    using DetachedStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
    static void set_detached_starter(DetachedStarter starter);

    // The page.
    QVBoxLayout *primary_v_layout = nullptr;
    QHBoxLayout *horizontal_layout = nullptr;
    QLabel *header_label = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QLabel *region_label = nullptr;
    QComboBox *cloud_region_combo = nullptr;
    QTreeView *nodes_tree_view = nullptr;

    std::shared_ptr<vantrelcore::APIManager> api_manager;
    vantrelcore::CoreConf *core_conf = nullptr;
    // The per-user settings handed to every node this tab launches.
    vantrelcore::UserNodeConf *user_node_conf = nullptr;
    QPointer<NodeLogsThread> node_logs_thread;
    QPointer<RefreshNodesThread> refresh_nodes_thread;
    InstanceTemplatesHolder instance_templates_holder;
    // Why the last template fetch failed; empty after a success.
    QString _templates_failure;

protected:
    void _create_actions() override;
    void _create_widgets() override;

private:
    // Whether a launch or start waits until the cloud vendor reports the node ready: as the
    // preferences say, else for GPU nodes only.
    bool _wait_until_vendor_ready(int gpu_cores) const;
public:
    // The node's fields as they stand, copied under the node list's lock: a refresh job rewrites
    // a listed node in place on its own thread, so the commands read their copy, never the node.
    vantrelcore::CloudNode _fields_of(const vantrelcore::CloudNode &node) const;

private:
    // Marks the node not ready and starts the stop or terminate job.
    void _start_stop_or_terminate(const std::shared_ptr<vantrelcore::CloudNode> &node, bool terminate);
    // The refresh job counts as running until its finish handling has ended. That handling
    // shows modal boxes, during which another request may come; were the ended job counted as
    // idle, the request would put a second job into refresh_nodes_thread under the handling
    // that still works on the first. A request then moves the deadline that the handling
    // honours, so an auto-refresh still follows it.
    bool _refresh_busy() const;
    std::unique_ptr<VTLCloudNodeTreeModel> _model;
    bool _refresh_handling = false;
    // Set by delete_(): the refresh job stopped then ends without a word and is not repeated.
    bool _closing = false;
};

}  // namespace vantrel
