#pragma once
// The cloud worker configuration dialog: a worksheet's data source, sampling settings, cloud
// node and worker, laid out for the reason it was opened (a CloudWorkerConfigTask). OK, Reload
// and Replicate accept it and hand it to the callback; choosing another data source goes
// through a temporary explore task, during which the dialog hides. Create it with new and let
// it go with release(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "eventhub/event_types.h"
#include "forms/nodesetup_layout.h"
#include "modeldialogs/cloud_worker_config_task.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

class SamplingSettingsWidget;

class CloudWorkerConfigDialog : public VTLDialog {
public:
    using OkCallback = std::function<void(CloudWorkerConfigDialog &dialog)>;

    static inline const QString PLEASE_SELECT = QStringLiteral("PLEASE_SELECT");
    static inline const QString LAUNCH_NEW = QStringLiteral("LAUNCH_NEW");

    CloudWorkerConfigDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, OkCallback on_cloud_worker_config_ok,
                            int parent_tab_id, ConnConfPtr conn_conf, SamplingSettingsPtr sampling_settings,
                            CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT, CloudNodePtr node = nullptr,
                            std::optional<QString> worker_id = std::nullopt);
    ~CloudWorkerConfigDialog() override;

    // The caller is done with the dialog: it is deleted now, or once it has finally closed
    // and no explore task is pending.
    void release();

    // Fills the node's instance, capacity and worker figures; nothing without a node.
    void bind_node_info();
    void refresh_ui();
    bool is_node_details_visible() const;
    // The node of the current combo entry; none for "Please select" and "Launch New".
    CloudNodePtr get_selected_node() const;
    SamplingSettingsPtr get_selected_sampling_settings() const;

    std::unique_ptr<Ui_CloudWorkerConfigDialogBase> ui;
    OkCallback on_cloud_worker_config_ok;
    int parent_tab_id = -1;
    ConnConfPtr conn_conf;
    SamplingSettingsPtr _sampling_settings;
    CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
    CloudNodePtr node;
    // The worksheet's worker on `node`, kept as text like every worker id the node's requests and
    // worker list carry, so that it passes to them unchanged; the label shows it as it stands.
    std::optional<QString> worker_id;
    bool reload_requested = false;
    bool replicate_requested = false;
    SamplingSettingsWidget *sampling_settings_widget = nullptr;

    void _explore_task_complete(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result);
    bool explore_pending() const { return _explore_pending; }

private:
    void _initialize_ui_with_reason();
    void _bind_data_source_info();
    void _bind_sampling_settings();
    void _bind_worker_status();
    void _populate_cloud_nodes_combo();
    void _show_cloud_node_details();
    void _hide_cloud_node_details();
    void _on_node_details_button();
    void _set_current_node_as_selected();
    void _set_selected_node_as_none();
    void _selected_cloud_node_changed();
    void _data_source_tool_button_clicked();
    void _on_ok();
    void _on_cancel();
    void _on_reload();
    void _on_replicate();
    void _delete_if_done();

    bool _explore_pending = false;
    bool _released = false;
};

}  // namespace vantrel
