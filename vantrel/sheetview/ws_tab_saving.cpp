// Saving, the auto-save copy, the save dialog's outcome and the data export.
#include "sheetview/ws_tab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "modeldialogs/save_dialog.h"
#include "shared/text_util.h"
#include "sheetview/ws_tab_jobs.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/util.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

using vantrelcore::CoreDef;

namespace {

// A tab name as a file name: no folder separators, "..", control or reserved characters.
QString file_name_from_tab_name(const QString &tab_name)
{
    return QString::fromStdString(TextUtil::file_name_from_tab_name(tab_name.toStdString()));
}

bool lies_inside(const QString &path, const QString &folder)
{
    const QString clean_folder = QDir::cleanPath(QDir(folder).absolutePath());
    const QString clean_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean_path.startsWith(clean_folder + QLatin1Char('/'));
}

}  // namespace

QString WSTab::_get_autosave_path()
{
    if (save_conn_conf) {
        const QFileInfo target(save_conn_conf->file_path());
        QString stem = target.fileName();
        if (stem.endsWith(CoreDef::APP_FILE_TYPE))
            stem.chop(CoreDef::APP_FILE_TYPE.size());
        // The login name comes from outside this program and becomes part of a file name, so it
        // goes through the same cleaning as a tab name: a separator or ".." in it must not move
        // the copy out of the target's folder.
        const QString user = file_name_from_tab_name(vantrelcore::core_conf_glbl.current_username);
        return QDir(target.absolutePath())
            .filePath(QStringLiteral(".") + stem + QStringLiteral(".") + user + CoreDef::APP_FILE_TYPE);
    }
    // Made when missing, with any missing folder above it: has_changes() and closing ask for
    // this path too, and must not fail on a fresh home folder.
    QDir().mkpath(CoreDef::AUTOSAVE_PATH);
    const QString path =
        QDir(CoreDef::AUTOSAVE_PATH).filePath(file_name_from_tab_name(tab_name()) + CoreDef::APP_FILE_TYPE);
    if (!lies_inside(path, CoreDef::AUTOSAVE_PATH))
        throw vantrelcore::VTLError(QStringLiteral("The auto-save copy would lie outside its folder"));
    return path;
}

void WSTab::_auto_save_ws()
{
    if (deleted || !wsm)
        return;
    // A change while a save runs (a comment) is written once the save has ended, under the
    // identity the save gives the worksheet.
    if (auto_save_thread || save_ws_thread) {
        auto_save_pending = true;
        return;
    }
    QString path;
    try {
        path = _get_autosave_path();
    } catch (...) {
        logger.error(QStringLiteral("Could not auto save worksheet: ") + vantrelcore::Err::get_err_traceback());
        return;
    }
    // The copy is not made empty here first to mark the change: `dirty` marks it for the title
    // and for closing, and the job writes the whole copy and puts it in place in one step, so
    // that a write that fails or is cut short never leaves an empty worksheet file behind.
    auto *job = new AutoSaveThread(tab_widget, runtimecontext, wsm, path, deferred_finish());
    bind_finish(this, job, &WSTab::_auto_save_finished);
    auto_save_thread = job;
    job->start();
}

void WSTab::_auto_save_finished(AutoSaveThread *job)
{
    if (auto_save_thread == job)
        auto_save_thread.clear();
    job->deleteLater();
    if (!job->op_result.success)
        logger.error(QStringLiteral("Could not auto save worksheet: ") + job->op_result.msg);
    // Hidden once written: the write replaces the file, which would drop an attribute given
    // before it.
    else if (!vantrelcore::OSHelper::make_windows_file_hidden(job->path))
        logger.warning(QStringLiteral("Could not hide the auto-save copy ") + job->path);
    if (auto_save_pending) {
        auto_save_pending = false;
        _auto_save_ws();
    }
}

void WSTab::_wait_for_auto_save()
{
    auto_save_pending = false;
    if (auto_save_thread)
        auto_save_thread->wait();
}

void WSTab::save(const QString &mode)
{
    if (mode == QLatin1String("save_as"))
        save(SaveMode::SAVE_AS);
    else if (mode == QLatin1String("export_data"))
        save(SaveMode::EXPORT_DATA);
    else if (mode == QLatin1String("apply_steps"))
        save(SaveMode::APPLY_STEPS);
    else
        save(SaveMode::SAVE);
}

// No default on the mode here: save() without an argument is the tab contract's text overload,
// which defaults to a plain Save; a second default would make that call ambiguous.
void WSTab::save(SaveMode save_mode)
{
    if ((save_mode == SaveMode::SAVE || save_mode == SaveMode::SAVE_AS) && _refuse_while_saving())
        return;
    if (save_mode == SaveMode::SAVE && save_conn_conf) {
        _save_ws(save_conn_conf);
        return;
    }
    qint64 row_count = 0;
    for (const auto &frame : {wsm->ws->df, wsm->ws->original_df})
        if (frame)
            row_count = std::max<qint64>(row_count, frame->row_count());
    // Choosing a source or destination in the Explore tab hides the dialog and ends exec(); its
    // final OK may come later, when this tab may be gone.
    QPointer<WSTab> self(this);
    auto *dialog = new SaveDialog(
        mainframe(), runtimecontext, wsm, tab_id, tab_name(), save_mode,
        [self](SaveDialog &accepted) {
            if (self && !self->deleted)
                self->_on_save_dialog_ok(accepted);
        },
        row_count);
    dialog->exec();
    dialog->release();
}

bool WSTab::_refuse_while_saving()
{
    if (!save_ws_thread)
        return false;
    popup_error(QStringLiteral("The worksheet is still being saved.\n\nPlease wait for the save to finish."),
                {.user_error = true});
    return true;
}

void WSTab::_save_ws(const ConnConfPtr &conn_conf_to_save, const SaveWSOptions &options)
{
    auto target = std::dynamic_pointer_cast<vantrelcore::LocalFileConnConf>(conn_conf_to_save);
    if (!target)
        throw vantrelcore::VTLError(QStringLiteral("A worksheet is saved to a local file"));
    if (_refuse_while_saving())
        return;
    const QString auto_save_path = _get_autosave_path();
    _wait_for_auto_save();
    auto *job = new SaveWSThread(mainframe(), runtimecontext, wsm, target, options.include_data,
                                 options.include_secrets, deferred_finish());
    bind_finish(this, job, [job, auto_save_path, rename_tab = options.rename_tab](WSTab *tab) {
        tab->_save_ws_finished(job, auto_save_path, rename_tab);
    });
    // Nothing changes the worksheet while the write runs: the tab is not ready until its end.
    save_ws_thread = job;
    _apply_readiness();
    show_status_bar(QStringLiteral("Saving worksheet to ") + QFileInfo(target->file_path()).fileName()
                    + QStringLiteral(".."));
    job->start();
}

void WSTab::_save_ws_finished(SaveWSThread *job, const QString &auto_save_path, bool rename_tab)
{
    const vantrelcore::OPResult result = job->op_result;
    const std::shared_ptr<vantrelcore::LocalFileConnConf> target = job->conn_conf;
    job->deleteLater();
    if (save_ws_thread == job)
        save_ws_thread.clear();
    // Readiness is back to what the tab's other jobs left, whatever happens below.
    auto restore = qScopeGuard([this] { _apply_readiness(); });
    // A change that came in during the write may be missing from the file.
    const bool changed_meanwhile = std::exchange(auto_save_pending, false);
    // The file is written: a copy that cannot be removed is reported in the log and the save
    // goes on to take the new file as its target, instead of stopping half-way.
    if (result.success && QFile::exists(auto_save_path) && !QFile::remove(auto_save_path))
        logger.warning(QStringLiteral("Could not remove the auto-save copy ") + auto_save_path);
    notify_op_result(result);
    // A failed save keeps the previous target, so that nothing looks saved that is not.
    if (result.success) {
        save_conn_conf = target;
        dirty = changed_meanwhile;
    }
    if (changed_meanwhile)
        _auto_save_ws();
    _reset_tab_name_with_edited_info();
    // Only a written file names the tab: after a failure the save target stays the old one, and
    // a name that is not the target's would send the next Save elsewhere than it shows.
    if (rename_tab && result.success)
        signals()->on_rename_tab(tab_id, QFileInfo(target->file_path()).fileName());
}

void WSTab::_on_save_dialog_ok(SaveDialog &dialog)
{
    _on_save_dialog_ok(SaveDialogOutcome{.output_conn_conf = dialog.output_conn_conf(),
                                         .save_mode = dialog.save_mode,
                                         .include_data = dialog.include_data,
                                         .input_conn_conf = dialog.input_conn_conf(),
                                         .export_data_mode = dialog.export_data_mode,
                                         .apply_steps_mode = dialog.apply_steps_mode,
                                         .include_secrets = dialog.save_secrets()});
}

void WSTab::_on_save_dialog_ok(const SaveDialogOutcome &dialog)
{
    const ConnConfPtr output_conn_conf = dialog.output_conn_conf;
    if (!output_conn_conf) {
        popup_error(QStringLiteral("Please select destination to save"));
        return;
    }
    if (dialog.save_mode) {
        _save_ws(output_conn_conf,
                 {.include_data = dialog.include_data, .include_secrets = dialog.include_secrets, .rename_tab = true});
        return;
    }
    if (!ready()) {
        popup_error(QStringLiteral("Worksheet is still busy with other operations.\n\nPlease wait for the worksheet to "
                                   "be free before exporting data."));
        return;
    }
    // The chosen operation decides, never whether an input happens to be set: Apply Steps
    // without a source must not turn into an export.
    if (!dialog.export_data_mode && !dialog.apply_steps_mode)
        throw vantrelcore::VTLError(QStringLiteral("The save dialog chose no operation"));
    const ConnConfPtr input_conn_conf = dialog.apply_steps_mode ? dialog.input_conn_conf : nullptr;
    if (dialog.apply_steps_mode && !input_conn_conf) {
        popup_error(QStringLiteral("Please select the data source to apply the steps to"));
        return;
    }
    std::optional<QList<vantrelcore::Step>> step_list;
    QString success_msg;
    QString error_msg;
    if (dialog.export_data_mode) {
        const bool local_file = std::dynamic_pointer_cast<vantrelcore::LocalFileConnConf>(output_conn_conf) != nullptr;
        success_msg = local_file ? QStringLiteral("Data export completed successfully..\n")
                                 : QStringLiteral("Data export started successfully..\nYou will be notified when the "
                                                  "export is completed.");
        error_msg = QStringLiteral("Error occurred during Data Export");
        // The tab is ready: no job is using the worksheet.
        wsm->ws->export_data_step = vantrelcore::Step(
            vantrelcore::StepType::SAVE, {{vantrelcore::StepParam::CONN_CONF, QVariant::fromValue(output_conn_conf)}});
    } else {
        step_list = wsm->step_list();
        success_msg = QStringLiteral("Completed applying steps to a new data source and saving the result.");
        error_msg = QStringLiteral("Could not apply steps to a new data source.");
    }
    show_status_bar(QStringLiteral("Communicating with the cloud node to export data.."));
    auto *job = new ExportDataThread(
        mainframe(), runtimecontext, wsm, output_conn_conf,
        {.input_conn_conf = input_conn_conf, .node_eng_conf = node_eng_conf, .step_list = step_list},
        deferred_finish(success_msg, error_msg));
    bind_finish(this, job, &WSTab::_on_export_data_finished);
    _replace_job(export_data_thread, job);
    set_ready(false);
    job->start();
}

void WSTab::_on_export_data_finished(ExportDataThread *job)
{
    notify_thread_result(job, {.force_popup = true});
    if (job->op_result.success && !std::dynamic_pointer_cast<vantrelcore::LocalFileConnConf>(job->output_conn_conf)) {
        const bool node_only = step_node_thread && step_node_thread->has_node_only_step;
        auto *state_job = new GetWSStateThread(mainframe(), runtimecontext, wsm,
                                               {.wait_until_free = true,
                                                .prev_req_had_node_only_step = node_only,
                                                .refresh_df_when_ready = false},
                                               deferred_finish(QStringLiteral("Completed exporting data."),
                                                               QStringLiteral("Could not get worksheet state from cloud node.")));
        bind_finish(this, state_job, &WSTab::_get_ws_state_finished);
        _replace_job(get_ws_state_thread, state_job);
        set_ready(false);
        state_job->start();
        return;
    }
    _set_ready_unless_waiting(job);
}

}  // namespace vantrel
