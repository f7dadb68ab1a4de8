// The worksheet's model builds: the start on its cloud node, following the build poll by poll,
// every end of a build, the result dialog's next steps (registration, the Excel model, the
// MLflow run and the model's folder in Jupyter).
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "modeldialogs/build_model_dialog.h"
#include "modeldialogs/model_result_dialog.h"
#include "modeldialogs/model_status_dialog.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_request.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QUrl>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::ModelConfig;

namespace {

const QString SERVICE_HOST = QStringLiteral("http://127.0.0.1:{port}");
const QString MODEL_BUILD_NOTICE = QStringLiteral("Building AI model: \tPlease click model button to view the details");

// A whole number above 0 from a row-count field, or none. The fields are free text: a count
// that is not a whole number (or is 0) cannot train or export anything, so the command tells
// the user instead of letting a failed conversion end the handler.
std::optional<qint64> row_count_of(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// Names the node gave its model folders become address segments: encoded, and never "." or "..".
std::optional<QString> encoded_segment(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The MLflow address as the worksheet records it: without the password the settings hold.
std::optional<QString> without_password(const std::optional<QString> &conn_str)
{
    if (!conn_str || conn_str->isEmpty())
        return conn_str;
    QUrl url(*conn_str);
    if (!url.isValid() || url.password().isEmpty())
        return conn_str;
    url.setPassword(QString());
    return url.toString();
}

}  // namespace

void WSTab::_register_model_build_jobs()
{
    register_thread_member(QStringLiteral("create_and_check_model_thread"), &create_and_check_model_thread);
    register_thread_member(QStringLiteral("register_model_thread"), &register_model_thread);
}

// ---- The start.

void WSTab::_on_model()
{
    if (building_model || model_build_starting) {
        const QPointer<WSTab> self(this);
        auto *dialog = new ModelStatusDialog(mainframe(), runtimecontext, [self] {
            return self ? self->_get_current_model_build_status() : std::pair<QString, QString>();
        });
        model_build_status_prepdialogs = dialog;
        // Each command makes a new dialog, a child of the main window: kept after its exec()
        // they would pile up for as long as the window lives. Deleted once it has closed, so the
        // slot then reads none; a closed dialog had nothing left for the build's end to close.
        const auto releasing = qScopeGuard([dialog] { dialog->deleteLater(); });
        if (!dialog->exec())
            return;
        // The flags come from this dialog, even when a build's end has let go of it meanwhile.
        const bool abort = dialog->abort_requested;
        const bool open_log_folder = dialog->open_log_folder_requested;
        if (abort && (building_model || model_build_starting)) {
            logger.debug(QStringLiteral("Aborting model build"));
            // The build ends with the worksheet's worker, which is started anew.
            show_status_bar(QStringLiteral("Aborting the model build: restarting this worksheet's worker on its cloud node.."));
            _reconfigure_worksheet(node, sampling_settings().value_or(vantrelcore::SamplingSettings()));
        }
        if (open_log_folder)
            _open_model_dir_in_jupyter(false);
        return;
    }
    if (!verify_cloud_is_active() || !_model_start_questions())
        return;
    BuildModelDialog dialog(mainframe(), runtimecontext, wsm, tab_name());
    if (!dialog.exec())
        return;
    const auto &form = dialog.ui;
    const QVariant target = form.target_combo->currentData(Qt::UserRole);
    if (!target.isValid() || target.isNull()) {
        popup_error(QStringLiteral("Please select target column."), {.user_error = true});
        return;
    }
    ModelConfig config;
    config.target = target.toString();
    config.model_name = form.model_name_edit->text();
    if (config.model_name.isEmpty())
        config.model_name = config.target + QStringLiteral(" prediction");
    config.problem_type = form.modeling_type_combo->currentText().toUpper();
    const std::optional<qint64> training_rows = row_count_of(form.training_samples_edit->text());
    if (!training_rows) {
        popup_error(QStringLiteral("The number of training rows must be a whole number above 0."), {.user_error = true});
        return;
    }
    config.re_sample_size = *training_rows;
    const QString desc = form.model_desc_text_edit->toPlainText();
    if (!desc.isEmpty())
        config.model_desc = desc;
    config.build_full_fledged = form.build_full_check->isChecked();
    config.build_for_excel = form.build_excel_check->isChecked();
    if (config.build_for_excel) {
        config.excel_rows_to_export = row_count_of(form.excel_rows_edit->text());
        if (!config.excel_rows_to_export) {
            popup_error(QStringLiteral("The number of Excel rows must be a whole number above 0."), {.user_error = true});
            return;
        }
    }
    if (const QString limit = form.limit_models_edit->text(); !limit.isEmpty())
        config.limit_to_models = limit;
    if (node) {
        config.node_name = node->name;
        config.node_instance_id = node->instance_id;
    }
    config.log_experiments = form.log_exp_check->isChecked();
    if (config.log_experiments) {
        const QString exp_name = form.log_exp_name_edit->text();
        config.log_exp_name = exp_name.isEmpty() ? config.model_name : exp_name;
        config.log_db_conn_str = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        config.log_artifacts_url = vantrelcore::core_conf_glbl.mlflow.artifacts_uri;
    }
    config.sensitive_features = form.fairness_features_edit->text();
    config.explain = form.explain_check->isChecked();
    config.user_name = vantrelcore::OSHelper::get_current_user_name();
    config.use_gpu = form.use_gpu_check->isChecked();

    // Set before the job starts: until the node has accepted the build, the command shows its
    // status rather than starting a second build.
    model_build_starting = true;
    auto *job = new CreateAndCheckModelThread(mainframe(), runtimecontext, wsm, config, false,
                                              deferred_finish(QStringLiteral("Started building model"),
                                                              QStringLiteral("Could not build model")));
    job->poll_wait_msec = model_poll_wait_msec;
    bind_finish(this, job, &WSTab::_on_create_and_check_model_thread_finished);
    _replace_job(create_and_check_model_thread, job);
    set_ready(false);
    model_build_start_time = QDateTime::currentDateTime();
    set_action_enabled(QStringLiteral("model"), true);
    job->start();
    wsm->add_sys_log_success(QStringLiteral("Creating model"));
    // The saved worksheet and its exported code keep the build, never the MLflow password.
    ModelConfig recorded = config;
    recorded.log_db_conn_str = without_password(config.log_db_conn_str);
    wsm->ws->build_model_step = vantrelcore::Step(
        vantrelcore::StepType::NODE_MODEL_BUILD, {{vantrelcore::StepParam::MODEL_CONF, recorded.to_dict()}});
}

bool WSTab::_model_start_questions()
{
    // A local worksheet is offered the move to a node; the command is run again once it has one.
    if (!_node_or_offer_upload())
        return false;
    std::optional<int64_t> free_mem;
    {
        // A refresh job writes the figure under the node list's lock.
        QMutexLocker lock(runtimecontext ? runtimecontext->node_list_lock() : nullptr);
        free_mem = node->free_mem_bytes;
    }
    if (free_mem && *free_mem != 0 && *free_mem < AppDef::WARN_FOR_LOW_RAM) {
        const qint64 threshold_gb = qint64(double(AppDef::WARN_FOR_LOW_RAM) / 1073741824.0);
        const auto reply = alertbox->question(
            {.msg = QStringLiteral("This cloud node has less than ") + QString::number(threshold_gb)
                    + QStringLiteral("GB available RAM\n\nDepending on your data structure, model building might require "
                                     "more memory\n\nWould you like to continue building the model?"),
             .title = QStringLiteral("Low memory"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::No});
        if (reply != MsgBox::Yes)
            return false;
    }
    return true;
}

std::pair<QString, QString> WSTab::_get_current_model_build_status() const
{
    if (!create_and_check_model_thread)
        return {QStringLiteral("Build model thread not active"), QStringLiteral("No logs read yet")};
    return create_and_check_model_thread->status_copy();
}

// ---- Following the build.

void WSTab::_start_model_status_check(CreateAndCheckModelThread *previous)
{
    // Each poll is a job of its own with a fresh result: a failed poll's result never stands for
    // a later answer, so a web-socket failure is logged once, when it happens.
    auto *job = new CreateAndCheckModelThread(mainframe(), runtimecontext, wsm, previous->model_config, true,
                                              deferred_finish(QStringLiteral("Started building model"),
                                                              QStringLiteral("Could not build model")));
    job->poll_wait_msec = model_poll_wait_msec;
    job->build_log = previous->build_log;
    job->last_reported_log_byte = previous->last_reported_log_byte;
    job->notified_user_on_start = previous->notified_user_on_start;
    // Every web-socket failure of the build counts, also when answered polls lie between them:
    // a connection that keeps dropping ends the monitoring once the limit is passed.
    job->subsequent_webs_error_count = previous->subsequent_webs_error_count;
    bind_finish(this, job, &WSTab::_on_create_and_check_model_thread_finished);
    _replace_job(create_and_check_model_thread, job);
    job->start();
}

void WSTab::_end_model_build()
{
    building_model = false;
    model_build_starting = false;
    model_build_start_time.reset();
    set_ready(true);
    ui->progress_bar->setVisible(false);
    // The notice of the start speaks of a build that is over now.
    if (statusbar() && statusbar()->currentMessage() == MODEL_BUILD_NOTICE)
        statusbar()->clearMessage();
    // A status dialog that is saving its log stays open until the user has done so.
    if (ModelStatusDialog *dialog = model_build_status_prepdialogs.data(); dialog && !dialog->saving_logs) {
        dialog->reject();
        model_build_status_prepdialogs.clear();
    }
}

void WSTab::_on_create_and_check_model_thread_finished(CreateAndCheckModelThread *job)
{
    // Only the build's latest job speaks for it.
    if (job != create_and_check_model_thread)
        return;
    const vantrelcore::OPResult &result = job->op_result;
    if (!result.success) {
        // Both failed ends report first and then end the build, which makes the tab ready again.
        // The build ends with them as a whole (not only the tab's readiness): a build left marked
        // as running would keep the model command on its status dialog for good.
        if (!vantrelcore::APIManager::is_webs_error(result)) {
            notify_thread_result(job);
            _end_model_build();
            return;
        }
        const QString text = QStringLiteral("Web socket connection error: ") + result.msg + QLatin1Char('\n') + result.details;
        if (job->subsequent_webs_error_count > AppDef::MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED) {
            logger.error(text);
            popup_error(QStringLiteral("Too many web socket connection errors occurred. Please make sure cloud node is "
                                       "healthy, reset/reboot if necessary and try again."),
                        {.details = result.msg + QLatin1Char('\n') + result.details, .title = QStringLiteral("Connection error")});
            _end_model_build();
            return;
        }
        logger.warning(text);
    }
    // The node's absence is looked at before the progress: the run that found the node gone
    // brought no new state, so there is nothing new to show, and a build can only be reported
    // complete by a node that answered.
    if (!job->node_is_active) {
        // A build whose node went away would otherwise stop without a word and leave the tab
        // busy for good: the build ends here, the tab is usable again and the user is told.
        logger.info(QStringLiteral("No need to continue to check the model status."));
        _end_model_build();
        popup_error(QStringLiteral("The cloud node of this worksheet is no longer available. Stopped following the model "
                                   "build."),
                    {.title = QStringLiteral("Model error")});
        return;
    }
    model_build_starting = false;
    building_model = true;
    const ModelConfig &config = job->model_config;
    // A summary line without a message (a trailing line break, or nothing after " - ") would
    // leave the bar without any text.
    QString progress_text = job->get_last_summary_log_msg();
    if (progress_text.isEmpty())
        progress_text = QStringLiteral("Starting to build AI model");
    update_progress_bar(config.percent_complete == 0 ? 3 : config.percent_complete, progress_text);
    ui->progress_bar->setVisible(true);
    if (!job->notified_user_on_start) {
        job->notified_user_on_start = true;
        show_status_bar(MODEL_BUILD_NOTICE);
    }
    job->status_check = true;
    if (config.state != CoreDef::MODEL_STATE_COMPLETED) {
        _start_model_status_check(job);
        return;
    }

    wsm->add_sys_log_success(QStringLiteral("Completed creating model"));
    const qint64 duration = model_build_start_time ? model_build_start_time->secsTo(QDateTime::currentDateTime()) : 0;
    // The end of the build also closes its status dialog (unless it is saving its log), here,
    // before the error boxes, and also when no model came out: left open, the dialog would go
    // on polling and showing a build that is over, behind or after the boxes that report it.
    _end_model_build();
    QString error_text;
    if (!config.errors.isEmpty())
        error_text = QStringLiteral("Model build error:\n") + config.errors;
    if (!config.excel_errors.isEmpty())
        error_text += QStringLiteral("\n\nExcel Model build error:\n") + config.excel_errors;
    if (!error_text.isEmpty()) {
        popup_error(QStringLiteral("AI Model build failed.. Please click details button to learn more."),
                    {.details = error_text, .title = QStringLiteral("Model error")});
        logger.error(QStringLiteral("AI Model build failed.\n") + error_text);
    }
    if (!config.score && !config.excel_score) {
        if (error_text.isEmpty()) {
            logger.error(QStringLiteral("AI model build failed with no explanation.."));
            popup_error(QStringLiteral("AI Model build failed. Please try again later. \nIf the problem persists, restart "
                                       "the app and cloud node."),
                        {.title = QStringLiteral("Model error")});
        }
        return;
    }

    // The dialog and the next steps read this copy: the job is no longer needed by then.
    const ModelConfig built = config;
    ModelResultDialog dialog(mainframe(), runtimecontext, built, duration);
    const QPointer<WSTab> self(this);
    if (!dialog.exec() || !self || deleted)
        return;
    const auto &form = dialog.ui;
    if (form.mlflow_register_model_check->isChecked()) {
        auto *reg = new RegisterModelThread(
            mainframe(), runtimecontext, wsm, built,
            deferred_finish(QStringLiteral("Successfully registered model ") + built.model_name + QStringLiteral(" to MLflow"),
                            QStringLiteral("Could not register model ") + built.model_name + QStringLiteral(" to MLflow")));
        bind_finish(this, reg, &WSTab::_on_model_registered);
        _replace_job(register_model_thread, reg);
        reg->start();
    }
    if (form.download_xl_check->isChecked()) {
        // The node's own record of the model folder comes first: it names the folder the node
        // really wrote. Without it the folder is built from the node's home. The local test node
        // serves its own folder on this computer (not the user's home folder), and it is that
        // folder whether or not debug mode is on: a local node reached outside debug mode would
        // otherwise be asked for a cloud node's home, where it keeps nothing.
        QString node_model_dir = built.model_dir;
        if (node_model_dir.isEmpty()) {
            const bool local = wsm->node && vantrelcore::LocalTestCloudNode::is_local(*wsm->node);
            const QString home = local ? vantrelcore::LocalTestCloudNode::node_home() : CoreDef::NODE_HOME_PATH;
            node_model_dir = home + QLatin1Char('/') + CoreDef::MODELS_DIR + QLatin1Char('/') + built.short_model_name
                             + QLatin1Char('/') + built.version_name;
        }
        _start_xl_model_download(node_model_dir, form.xl_path_edit->text());
    }
    if (form.mlflow_check->isChecked() && node) {
        const QString run_id =
            built.log_exp_full_final_run_id.isEmpty() ? built.log_exp_excel_final_run_id : built.log_exp_full_final_run_id;
        const QString fragment = QStringLiteral("/experiments/") + QString::fromLatin1(QUrl::toPercentEncoding(built.log_exp_id))
                                 + QStringLiteral("/runs/") + QString::fromLatin1(QUrl::toPercentEncoding(run_id));
        signals()->on_open_ext_svc_web_page(QStringLiteral("mlflow"), SERVICE_HOST + QStringLiteral("/#") + fragment, node,
                                            node->name + QStringLiteral(" MLflow"),
                                            QStringLiteral("MLflow UI on Cloud Node ") + node->name);
    }
    if (form.jupyter_check->isChecked())
        _open_model_dir_in_jupyter(true);
}

void WSTab::_on_model_registered(RegisterModelThread *job)
{
    notify_thread_result(job);
}

// ---- The model's folder in Jupyter.

std::optional<QString> WSTab::model_dir_jupyter_url(const ModelConfig &model_config, bool show_notebook)
{
    const std::optional<QString> model = encoded_segment(model_config.short_model_name);
    const std::optional<QString> version = encoded_segment(model_config.version_name);
    if (!model || !version)
        return std::nullopt;
    // Our node keeps a version's build log beside its notebook, in the version's own folder;
    // its MODEL_EXPERIMENT_DIR is the registry folder at the root of the model store, not a
    // folder of each version. Asking for <version>/MODEL_EXPERIMENT_DIR/MODEL_LOG_FILE would
    // open a page for a file that does not exist.
    const QString file = show_notebook ? CoreDef::MODEL_NOTEBOOK_NAME : CoreDef::MODEL_LOG_FILE;
    const QString view = show_notebook ? QStringLiteral("doc/") : QStringLiteral("lab/");
    return SERVICE_HOST + QLatin1Char('/') + view + QStringLiteral("tree/") + CoreDef::MODELS_DIR + QLatin1Char('/') + *model
           + QLatin1Char('/') + *version + QLatin1Char('/') + file;
}

void WSTab::_open_model_dir_in_jupyter(bool show_notebook)
{
    // Both callers come here only once a build job on the node exists; without either there is
    // no model folder to open.
    if (!create_and_check_model_thread || !node)
        return;
    const std::optional<QString> url = model_dir_jupyter_url(create_and_check_model_thread->model_config_copy(), show_notebook);
    if (!url) {
        logger.warning(QStringLiteral("Not opened: the model's folder names are not usable in an address"));
        return;
    }
    signals()->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), *url, node, node->name + QStringLiteral(" notebook"),
                                        QStringLiteral("Jupyter notebook on Cloud Node ") + node->name);
}

}  // namespace vantrel
