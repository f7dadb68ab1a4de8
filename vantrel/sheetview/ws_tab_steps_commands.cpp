// The worksheet's step-list commands: the steps dialog and its replay, the review of ".dp"
// command text, and the spreadsheet round trip that produces it. GUI thread; the spreadsheet
// export and import run in jobs.
#include "sheetview/ws_tab.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "prepdialogs/steps_dialog.h"
#include "prepdialogs/xl_prep_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/util.h"

namespace vantrel {

using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using vantrelcore::VTLConn;

namespace {

// The file name and the folder part of a path, split by Windows rules on every system the
// file may come from: "\" and "/" both separate, a drive stays with its folder and a root keeps
// its separator (the same split the model workbook's download uses).
QString last_component(const QString &path)
{
    return XLModelThread::split_path(path).second;
}

QString folder_part(const QString &path)
{
    return XLModelThread::split_path(path).first;
}

}  // namespace

// ---- The steps dialog.

void WSTab::on_steps()
{
    if (!_ws_ready_check())
        return;
    // Choosing a new source hides the dialog and ends exec(); its final OK may come later,
    // when this tab may be gone.
    QPointer<WSTab> self(this);
    auto *dialog = new StepsDialog(
        mainframe(), runtimecontext, wsm->step_list(),
        [self](StepsDialog &accepted) {
            if (self && !self->deleted)
                self->_on_steps_dialog_ok(accepted);
        },
        QString(), tab_id);
    dialog->init();
    dialog->exec();
    dialog->release();
}

void WSTab::_on_steps_dialog_ok(StepsDialog &dialog)
{
    // A run that started while the dialog was open must end before the list is replayed.
    if (!_ws_ready_check())
        return;
    if (dialog.load_step_changed) {
        // The settings chosen with the new source; without any, the worksheet keeps its own.
        const vantrelcore::SamplingSettings settings =
            dialog.sampling_settings ? *dialog.sampling_settings : wsm->sampling_settings();
        const ConnConfPtr new_conf = dialog.updated_step_list.isEmpty()
            ? nullptr
            : vantrelcore::ConnConfFactory::create_or_get(dialog.updated_step_list.first().param(StepParam::CONN_CONF));
        // The dialog's load step carries the configuration it built for the chosen source; a
        // list without one has no source to rebuild from, and the worksheet stays as it is.
        if (!new_conf)
            return;
        const QList<Step> steps_to_keep = dialog.updated_step_list.mid(1);
        const bool local = new_conf->conn_type == VTLConn::LOCAL_FILE || new_conf->conn_type == VTLConn::IN_MEMORY;
        _start_reconfigure_worksheet_thread(new_conf, settings, local ? nullptr : runtimecontext->current_ready_node,
                                            steps_to_keep);
        return;
    }
    if (!dialog.change_made)
        return;
    QList<Step> steps;
    for (const Step &step : std::as_const(dialog.updated_step_list))
        if (!vantrelcore::is_load_step(step.step_type))
            steps << step;
    const StepsEdit edit = _steps_edit_to(steps);
    wsm->add_sys_log_success(QStringLiteral("Steps changed, applying new steps again"));
    if (_run_step_list(steps, {.is_undo_redo = false, .reset_steps = true}))
        last_steps_edit = edit;
}

void WSTab::_handle_dp_file(const QString &dp_content, const QString &dp_error_and_warning)
{
    // Both texts are typed: content of any other kind cannot reach here.
    // Without command text there is nothing to review: the normal mode's full list must not
    // be appended after the existing steps.
    if (dp_content.isEmpty()) {
        if (!dp_error_and_warning.isEmpty())
            popup_error(dp_error_and_warning, {.title = QStringLiteral("Excel Data Prep")});
        return;
    }
    // Choosing a new source for a loading step hides the dialog, which ends exec() unaccepted:
    // nothing is applied then, but the dialog must outlive this call so that the end of the
    // selection can show it again (release() lets it go once it is closed).
    auto *dialog = new StepsDialog(mainframe(), runtimecontext, wsm->step_list(), {}, tab_name(), std::nullopt,
                                   dp_content, dp_error_and_warning);
    const auto release = qScopeGuard([dialog] { dialog->release(); });
    dialog->init();
    if (!dialog->exec())
        return;
    if (!dialog->change_made)
        return;
    // Steps that come from a file and run code are shown and confirmed before they run.
    const QList<Step> steps = dialog->updated_step_list;
    if (!_confirm_steps_from_file(steps))
        return;
    _run_step_list(steps, {.is_undo_redo = false, .reset_steps = false});
}

// ---- The spreadsheet round trip.

void WSTab::on_xl_prep()
{
    if (!_ws_ready_check() || !verify_cloud_is_active())
        return;
    XLPrepDialog dialog(mainframe(), runtimecontext, tab_name(), wsm->ws->row_count(), wsm->webs_client != nullptr);
    dialog.init();
    if (!dialog.exec())
        return;
    const QString file_name = dialog.file_name;
    if (dialog.operation == QLatin1String("move_to_cloud")) {
        _start_cloud_worker_config_task(UPLOAD_TO_CLOUD_TASK);
        return;
    }
    if (dialog.operation == QLatin1String("export")) {
        bool ok = false;
        const qint64 sample_size = dialog.ui->numberofRowsLineEdit->text().toLongLong(&ok);
        // Thrown before any job exists: the uncaught-error handler reports it, the worksheet
        // stays ready and the last used folder keeps its value.
        if (!ok)
            throw vantrelcore::VTLError(QStringLiteral("The number of rows to export is not a whole number"));
        // Once written, the workbook is offered to the desktop's default program: it carries the
        // ".xlsx" ending whatever name the save dialog returned, so that the file opens in a
        // spreadsheet program and never in whatever program another ending (or none) would pick.
        QString export_file_path = file_name;
        if (!export_file_path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
            export_file_path += QStringLiteral(".xlsx");
            // The save dialog asked before replacing the name it returned, not this one.
            if (!may_replace_file(*alertbox, export_file_path))
                return;
        }
        auto *job = new XLExportThread(mainframe(), runtimecontext, wsm, export_file_path,
                                       {.sampling_technique = dialog.sampling_technique, .sample_size = sample_size},
                                       deferred_finish(QStringLiteral("Excel export completed"),
                                                       QStringLiteral("Could not export to Excel")));
        bind_finish(this, job, [](WSTab *tab) { tab->_xl_export_finished(); });
        _replace_job(xl_export_thread, job);
        set_ready(false);
        job->start();
    } else if (dialog.operation == QLatin1String("import") && file_name.endsWith(QLatin1String(".xlsx"))) {
        auto *job = new XLImportThread(mainframe(), runtimecontext, wsm, file_name,
                                       deferred_finish(QStringLiteral("Excel Prep completed"),
                                                       QStringLiteral("Could not import from Excel")));
        bind_finish(this, job, [](WSTab *tab) { tab->_xl_import_finished(); });
        _replace_job(xl_import_thread, job);
        set_ready(false);
        job->start();
    } else if (dialog.operation == QLatin1String("import") && file_name.endsWith(QLatin1String(".dp"))) {
        // Read in binary: the text mode drops every carriage return, which would run together
        // the lines of a file that ends them with a carriage return alone.
        QFile file(file_name);
        if (!file.open(QIODevice::ReadOnly))
            throw vantrelcore::VTLError(QStringLiteral("Could not read ") + file_name + QStringLiteral(": ")
                                        + file.errorString());
        // Bytes that are no text in the system's encoding make the file unreadable, as a file that
        // cannot be opened is: replacing them would hand the review commands nobody wrote.
        QStringDecoder decode(QStringDecoder::System);
        QString text = decode(file.readAll());
        file.close();
        if (decode.hasError())
            throw vantrelcore::VTLError(QStringLiteral("Could not read ") + file_name
                                        + QStringLiteral(": it is not text in the system's encoding"));
        // CR LF and a carriage return alone each end one line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!text.isEmpty())
            _handle_dp_file(text);
    }
    runtimecontext->last_used_folder = folder_part(file_name);
}

void WSTab::_xl_export_finished()
{
    set_ready(true);
    notify_thread_result(xl_export_thread);
    if (!xl_export_thread->op_result.success)
        return;
    const QString path = xl_export_thread->export_file_path;
    _offer_to_open_in_excel(QStringLiteral("Export to ") + last_component(path), path);
}

void WSTab::_offer_to_open_in_excel(const QString &what, const QString &path)
{
    const auto answer = alertbox->question(
        {.msg = what + QStringLiteral(" is completed.\n\nWould you like to open the file in Excel?"),
         .title = QStringLiteral("Export completed"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes});
    if (answer != MsgBox::Yes)
        return;
    // The file is written: a desktop without a program for it is no failure of the export.
    try {
        vantrelcore::OSHelper::open_file(path);
    } catch (const std::exception &error) {
        logger.warning(QStringLiteral("Could not open ") + path + QStringLiteral(" with the operating system: ") +
                       QString::fromUtf8(error.what()));
        alertbox->warning({.msg = QStringLiteral("The file is saved, but no program on this computer opened it:\n\n") + path,
                           .details = QString::fromUtf8(error.what()),
                           .title = QStringLiteral("Could not open the file")});
    }
}

void WSTab::_xl_import_finished()
{
    // The error and warning text goes with the command text to the review. In review mode
    // the steps dialog parses the command text again and shows that parse's errors in place
    // of the text it was handed; the import's own text is shown where no command was detected
    // (see _handle_dp_file).
    set_ready(true);
    if (xl_import_thread->op_result.success)
        _handle_dp_file(xl_import_thread->dp_content.value_or(QString()),
                        xl_import_thread->dp_err_warning.value_or(QString()));
    else
        notify_thread_result(xl_import_thread);
}

}  // namespace vantrel
