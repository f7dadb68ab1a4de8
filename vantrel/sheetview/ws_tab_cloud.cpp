// The worksheet's cloud side: the cloud gate, the cloud worker configuration and its result,
// the reconfiguration on a cloud node, the node memory and disk warnings and profiling.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "modeldialogs/cloud_worker_config_dialog.h"
#include "tab/cloud_gate.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/conn/conn_conf.h"

#include <QLocale>
#include <QMutexLocker>
#include <QScopeGuard>

namespace vantrel {

using vantrelcore::Step;
using vantrelcore::StepType;

namespace {

const QString CLOUD_PICTURE = QStringLiteral(":/rc/img/toolbar/cloud.png");

}  // namespace

// ---- The cloud gate.

bool WSTab::_is_cloud_active()
{
    return default_cloud_conf_stored(runtimecontext, logger);
}

bool WSTab::verify_cloud_is_active()
{
    return _is_cloud_active() ||
           offer_cloud_settings(*alertbox, signals(),
                                QStringLiteral("This operation requires Vantrel AI Cloud.\n\nWould you like to activate Vantrel AI Cloud?"));
}

bool WSTab::_ask_for_uploading_file_to_cloud_node()
{
    return alertbox->question({.msg = QStringLiteral("This operation requires a Vantrel AI cloud node.\n\nWould you "
                                                     "like to upload your data to a cloud node?"),
                               .title = QStringLiteral("Cloud node required"),
                               .buttons = MsgBox::Yes | MsgBox::No,
                               .default_button = MsgBox::Yes,
                               .custom_pixmap_resource = CLOUD_PICTURE})
        == MsgBox::Yes;
}

bool WSTab::_node_or_offer_upload()
{
    if (node)
        return true;
    if (_ask_for_uploading_file_to_cloud_node())
        _start_cloud_worker_config_task(CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
    return false;
}

// ---- The cloud worker configuration.

void WSTab::_on_cloud_worker_config_clicked()
{
    CloudWorkerConfigTask task = CloudWorkerConfigTask::DEFAULT;
    if (!node)
        task = _has_loadable_original_conn_conf() ? CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE
                                                  : CloudWorkerConfigTask::UPLOAD_TO_CLOUD;
    _start_cloud_worker_config_task(task);
}

void WSTab::_start_cloud_worker_config_task(CloudWorkerConfigTask task)
{
    if (!verify_cloud_is_active())
        return;
    std::optional<QString> worker_id;
    if (wsm->webs_client)
        worker_id = wsm->webs_client->worker_id;
    _start_refresh_node_memory_stat_thread();
    // The dialog edits copies: a change shows as a difference from the tab's own values.
    const ConnConfPtr original = _original_conn_conf();
    const std::optional<vantrelcore::SamplingSettings> settings = sampling_settings();
    auto *dialog = new CloudWorkerConfigDialog(
        tab_widget, runtimecontext, [this](CloudWorkerConfigDialog &d) { _on_cloud_worker_config_ok(d); }, tab_id,
        original ? original->clone() : nullptr,
        std::make_shared<vantrelcore::SamplingSettings>(settings.value_or(vantrelcore::SamplingSettings())), task, wsm->node,
        worker_id);
    cloud_worker_config_prepdialogs = dialog;
    _shown_sampling_settings.reset();
    if (const SamplingSettingsPtr shown = dialog->get_selected_sampling_settings())
        _shown_sampling_settings = *shown;
    const auto closing = qScopeGuard([this, dialog] {
        cloud_worker_config_prepdialogs.clear();
        _shown_sampling_settings.reset();
        dialog->release();
    });
    dialog->exec();
}

void WSTab::_on_cloud_worker_config_ok(CloudWorkerConfigDialog &dlg)
{
    if (dlg.reload_requested) {
        _on_cloud_reload();
        return;
    }
    CloudNodePtr new_node = node;
    const CloudNodePtr selected_node = dlg.get_selected_node();
    // Nodes are told apart by their instance: the cloud manager may list a fresh object for
    // the worksheet's node after a refresh. Confirmed without a node chosen, a worksheet keeps
    // its node.
    const bool node_changed =
        selected_node && (!wsm->node || selected_node->instance_id != wsm->node->instance_id);
    if (node_changed)
        new_node = selected_node;
    const SamplingSettingsPtr selected_sampling_settings = dlg.get_selected_sampling_settings();
    const ConnConfPtr dialog_conn_conf = dlg.conn_conf;
    const std::optional<vantrelcore::SamplingSettings> current = sampling_settings();
    const std::optional<vantrelcore::SamplingSettings> before = _shown_sampling_settings ? _shown_sampling_settings : current;
    const bool sampling_changed = selected_sampling_settings && (!before || *before != *selected_sampling_settings);
    const ConnConfPtr original = _original_conn_conf();
    const bool conn_conf_changed = dialog_conn_conf && (!original || !(*original == *dialog_conn_conf));
    if (sampling_changed || node_changed || conn_conf_changed || dlg.replicate_requested) {
        // Settings the user left as the dialog showed them go on as the worksheet's own: the
        // panel shows an unset value in its own words ("All" for no sampling technique), and a
        // replica or a move must not take those words for a change of the settings.
        _reconfigure_worksheet(new_node,
                               sampling_changed ? *selected_sampling_settings
                                                : current.value_or(vantrelcore::SamplingSettings()),
                               dialog_conn_conf,
                               {.requires_cloud_upload = dlg.task == CloudWorkerConfigTask::UPLOAD_TO_CLOUD,
                                .replicate = dlg.replicate_requested});
    }
}

// ---- Reconfiguration.

std::optional<QList<Step>> WSTab::_get_existing_steps() const
{
    if (!wsm || !wsm->ws)
        return std::nullopt;
    const QList<Step> &steps = wsm->ws->step_list;
    if (steps.size() < 2 || steps.first().step_type != StepType::LOAD)
        return std::nullopt;
    return steps.mid(1);
}

void WSTab::_reconfigure_worksheet(const CloudNodePtr &new_node, const vantrelcore::SamplingSettings &settings,
                                   const ConnConfPtr &new_conn_conf, const ReconfigureOptions &options)
{
    const std::optional<QList<Step>> existing_steps = _get_existing_steps();
    const ConnConfPtr source = new_conn_conf ? new_conn_conf : _original_conn_conf();
    if (!source)
        throw vantrelcore::VTLError(QStringLiteral("The worksheet has no data source to reconfigure"));
    // The new worksheet gets a copy of its own, so that the sampling fields written into it
    // never change this worksheet's load step. Cloud keys stay out of it: the node reads the
    // source with its own instance role, and the new load step, its saved files and its
    // exported code carry no keys.
    _start_reconfigure_worksheet_thread(source->clone(), settings, new_node, existing_steps, options);
}

void WSTab::_start_reconfigure_worksheet_thread(const ConnConfPtr &new_conn_conf,
                                                const vantrelcore::SamplingSettings &sampling,
                                                const CloudNodePtr &new_node,
                                                const std::optional<QList<Step>> &existing_steps,
                                                const ReconfigureOptions &options)
{
    // One reconfiguration at a time: a second one would race the first for the replacement
    // of this tab.
    if (reconfigure_worksheet_thread && reconfigure_worksheet_thread->isRunning()) {
        alertbox->warning(QStringLiteral("This worksheet is already being reconfigured. Please wait until it completes."));
        return;
    }
    new_conn_conf->sampling_method = sampling.sampling_technique;
    new_conn_conf->sample_size_app = sampling.sample_size_app;
    new_conn_conf->sample_size = sampling.sample_size_node;
    if (options.requires_cloud_upload)
        show_status_bar(QStringLiteral("Uploading file to cloud node..."));
    auto *job = new ReconfigureWorksheetThread(
        tab_widget, runtimecontext, new_conn_conf, sampling, tab_id, tab_name(), options.requires_cloud_upload,
        {.node = new_node,
         .existing_steps = existing_steps,
         .replicate = options.replicate},
        deferred_finish(QStringLiteral("Completed reconfiguring worker."),
                        QStringLiteral("Could not reconfigure worker. Is your cloud node ready? Please consider "
                                       "resetting / rebooting if the problem persists.")));
    bind_finish(this, job, &WSTab::_reconfigure_worksheet_thread_finished);
    _replace_job(reconfigure_worksheet_thread, job);
    job->start();
}

void WSTab::_reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread *job)
{
    // The slot is freed also when a report below raises, so that the next reconfiguration may
    // start. No test raises here: notify_thread_result and the boxes report their own failures
    // instead of raising; the tests check that the slot is free after success and failure.
    const auto clearing = qScopeGuard([this, job] {
        if (reconfigure_worksheet_thread == job)
            reconfigure_worksheet_thread.clear();
        job->deleteLater();
    });
    notify_thread_result(job);
    if (!job->op_result.success || !job->requires_cloud_upload)
        return;
    if (!job->upload_node_file_path) {
        alertbox->error(QStringLiteral("Your data was not uploaded to the cloud node: only local files and in-memory "
                                       "data can be uploaded. The cloud node reads the data from its source instead."));
        return;
    }
    alertbox->information({.msg = QStringLiteral("Your data is uploaded to the cloud node. You can now use cloud only "
                                                 "features.\n\nFile uploaded to: ")
                                  + *job->upload_node_file_path,
                           .title = QStringLiteral("Upload completed"),
                           .custom_pixmap_resource = CLOUD_PICTURE});
}

// ---- Node memory and disk warnings.

void WSTab::_start_refresh_node_memory_stat_thread()
{
    if (!wsm || !wsm->node)
        return;
    if (refresh_memory_stat_thread && refresh_memory_stat_thread->isRunning())
        return;
    auto *job = new RefreshMemoryStatThread(tab_widget, runtimecontext, wsm, [] {});
    bind_finish(this, job, &WSTab::_refresh_node_memory_stat_thread_finished);
    _replace_job(refresh_memory_stat_thread, job);
    job->start();
}

void WSTab::_refresh_node_memory_stat_thread_finished(RefreshMemoryStatThread *job)
{
    // The slot is freed also when the dialog refresh or a warning raises, so that the next
    // request starts a new refresh. No test raises here: bind_node_info() raises nothing and
    // the boxes report their own failures instead of raising; the tests check that a failing
    // box leaves the slot free.
    const auto clearing = qScopeGuard([this, job] {
        if (refresh_memory_stat_thread == job)
            refresh_memory_stat_thread.clear();
        job->deleteLater();
    });
    if (cloud_worker_config_prepdialogs)
        cloud_worker_config_prepdialogs->bind_node_info();
    _warn_user_if_there_is_low_capacity();
}

void WSTab::_warn_user_if_there_is_low_capacity()
{
    if (!node)
        return;
    // A node-list refresh rewrites this node object in place under the cloud manager's lock, on
    // its own thread: the name and a figure are read under it, and no box is shown while it is
    // held. Each check reads afresh, since the memory check waits until the disk box is closed.
    const auto read = [this](const std::optional<double> vantrelcore::CloudNode::*figure) {
        QMutexLocker lock(runtimecontext ? runtimecontext->node_list_lock() : nullptr);
        return std::pair{node->name, (*node).*figure};
    };
    // The same levels as the Cloud Nodes tab's warnings, so both places warn alike.
    if (const auto [name, disk] = read(&vantrelcore::CloudNode::disk_free_percentage);
        disk && *disk <= vantrelcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE)
        alertbox->warning(QStringLiteral("Your cloud node : ") + name
                          + QStringLiteral(" is running low on disk space. \nPlease free up some space to work with node "
                                           "as expected."));
    if (const auto [name, memory] = read(&vantrelcore::CloudNode::free_mem_percentage);
        memory && *memory <= vantrelcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE)
        alertbox->warning(QStringLiteral("Your cloud node : ") + name + QStringLiteral(" is running low on memory (% ")
                          + QString::number(*memory, 'g', QLocale::FloatingPointShortest)
                          + QStringLiteral("). \nPlease consider launching a new cloud node with more memory capacity"));
}

// ---- Profiling.

void WSTab::on_profile()
{
    if (!_ws_ready_check() || !verify_cloud_is_active() || !_node_or_offer_upload())
        return;
    bool original_changed = false;
    bool compare_recommended = false;
    for (const Step &step : std::as_const(wsm->ws->step_list)) {
        if (step.step_type != StepType::LOAD && step.step_type != StepType::SAVE)
            original_changed = true;
        if (step.step_type == StepType::RUN_FILTER || step.step_type == StepType::UPDATE_VALUES)
            compare_recommended = true;
    }
    bool compare_to_original = false;
    if (original_changed) {
        const auto reply = alertbox->question(
            {.msg = QStringLiteral("Would you like to compare the current data with the original state while creating "
                                   "the profile? ")
                    + (compare_recommended ? QStringLiteral(" (recommended)") : QString()),
             .title = QStringLiteral("Compare to Original?"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::Yes});
        compare_to_original = reply == MsgBox::Yes;
    }
    auto *job = new CreateProfileThread(mainframe(), runtimecontext, wsm, tab_name(), tab_name() + QStringLiteral(" Profile"),
                                        compare_to_original,
                                        deferred_finish(QStringLiteral("Started creating advanced profile generated"),
                                                        QStringLiteral("Could not generate advanced profile")));
    // The handler is given the job that finished, not the slot: profiling leaves the tab
    // usable, so a second profiling may replace the slot while the first still runs.
    bind_finish(this, job, &WSTab::_start_creating_profile_thread_finished);
    _replace_job(create_profile_thread, job);
    job->start();
}

void WSTab::_start_creating_profile_thread_finished(CreateProfileThread *job)
{
    notify_thread_result(job);
    if (job->op_result.success) {
        wsm->add_sys_log_success(QStringLiteral("Creating ") + tab_name() + QStringLiteral(" profile"));
        signals()->on_create_reportpane(node, tab_name() + QStringLiteral(" profile"), job->profile_uuid);
    } else {
        wsm->add_sys_log_err(QStringLiteral("Could not create ") + tab_name() + QStringLiteral(" profile"));
    }
}

}  // namespace vantrel
