// The main window's file, edit and settings commands, routed to the current tab.
#include "pagekeeper/tab_manager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>

#include <vector>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "pagekeeper/clipboard_table_thread.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"
#include "shared/app_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/tsv_text.h"

namespace vantrel {

// Carries out the main window's commands by asking for the current tab, or the tab at a given
// index, and calling its own method; when there is no fitting tab, the command does nothing. Paste
// has two routes: an Explore tab with a source connection pastes for itself, otherwise a
// background job gets the clipboard text and its end is handled back here, by opening a worksheet
// or showing an error. Settings run as a blocking dialog or, with a prepared configuration, as one
// that stays open beside the window.
void TabManager::on_save(SaveMode save_mode)
{
    if (Tab *tab = get_current_tab())
        tab->save(save_mode_name(save_mode));
}

void TabManager::on_copy()
{
    if (Tab *tab = get_current_tab())
        tab->copy();
}

void TabManager::on_paste()
{
    if (auto *explore_tab = qobject_cast<ExploreTab *>(get_current_tab()); explore_tab && explore_tab->source_conn_conf) {
        explore_tab->paste();
        return;
    }
    // Parsing and scanning a large clipboard takes a while: a job does it.
    auto *job = new ClipboardTableThread(this, runtimecontext, QGuiApplication::clipboard()->text());
    // The clipboard is read before the job starts because QClipboard belongs to the GUI thread;
    // the job gets only the text. The cast in the callback holds because the thread handed back is
    // the job created here.
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_clipboard_table(static_cast<ClipboardTableThread *>(thread)); }, this);
}

// Turns clipboard text into a frame without its wholly empty columns and rows, or null when there
// is nothing to paste. From 4 rows and 3 columns with column 2 and row 3 entirely null, it returns
// 3 rows and 2 columns.
DataFramePtr TabManager::_create_df_from_clipboard(const QString &clipboard_text)
{
    // An empty clipboard holds nothing to paste; it is no broken table.
    if (clipboard_text.trimmed().isEmpty())
        return nullptr;
    DataFramePtr df = vantrelcore::TsvText::to_frame(clipboard_text, true);
    // Must come before the column check: with no rows, a null count of 0 equals the row count and
    // each column would pass for empty.
    if (!df || df->row_count() == 0)
        return nullptr;
    QStringList empty_columns;
    for (int col = 0; col < df->column_count(); ++col) {
        if (df->column(col)->null_count() == df->row_count())
            empty_columns.append(df->column_name(col));
    }
    if (!empty_columns.isEmpty())
        df = df->dropped(empty_columns);
    std::vector<int64_t> kept_rows;
    for (int64_t row = 0; row < df->row_count(); ++row) {
        bool all_missing = true;
        for (int col = 0; col < df->column_count() && all_missing; ++col)
            all_missing = df->is_null(row, col);
        if (!all_missing)
            kept_rows.push_back(row);
    }
    if (int64_t(kept_rows.size()) != df->row_count())
        df = df->take(kept_rows);
    return df;
}

void TabManager::_on_clipboard_table(ClipboardTableThread *job)
{
    if (job->isInterruptionRequested())
        return;  // stopped at shut-down
    if (!job->op_result.success) {
        // Text that is no table has nothing to paste either; what was wrong with it goes in the details.
        QString details = job->op_result.msg;
        if (!job->op_result.details.isEmpty())
            details += QLatin1Char('\n') + job->op_result.details;
        alertbox->error({.msg = QStringLiteral("Nothing to paste"), .details = details, .user_error = true});
    } else if (!job->df)
        alertbox->error({.msg = QStringLiteral("Nothing to paste"), .user_error = true});
    else
        _display_in_memory_conn(job->df, QStringLiteral("Sheet"), QStringLiteral("Pasted from clipboard"));
}

void TabManager::on_delete_key_pressed()
{
    if (WSTab *sheetview = get_current_sheetview())
        sheetview->on_delete_column();
}

std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
TabManager::get_get_tab_name_right_click_actions(int tab_holder_index)
{
    Tab *tab = get_tab(get_tab_id(tab_holder_index));
    if (!tab)
        return {std::nullopt, std::nullopt};
    return tab->get_tab_name_right_click_actions();
}

// A non-empty auto_config selects the non-blocking form, which returns without waiting for an
// answer, so only the blocking form reports a save in the status bar.
void TabManager::on_settings(const QString &auto_config)
{
    const CloudRegionDefPtr region = single_nodepane ? single_nodepane->selected_cloud_region_def() : nullptr;
    const bool has_auto_config = !auto_config.isEmpty();
    SettingsDialog *dialog = tab_factory.create_settings_dialog(
        {.parent = mainframe(),
         .runtimecontext = runtimecontext,
         .region = region,
         .auto_config = has_auto_config ? std::optional<QString>(auto_config) : std::nullopt});
    if (has_auto_config) {
        // Lives until the user closes it.
        dialog->show();
        return;
    }
    // Owns the dialog only on the blocking path, where it can go once exec() returns; taken any
    // earlier, it would also delete the dialog that was just shown.
    const std::unique_ptr<SettingsDialog> owner(dialog);
    if (dialog->exec() == QDialog::Accepted)
        show_status_bar(QStringLiteral("Successfully saved settings"));
}

int TabManager::status_timeout_msec(const QString &msg, std::optional<int> timeout_msec)
{
    // Unset, zero and negative timeouts all mean the same: derive the time from the message
    // length.
    const int timeout = timeout_msec.value_or(0);
    // Counts code points, not UTF-16 units, so an emoji outside the basic plane counts as one
    // letter. A timeout of 2500 is used as given; with -1, a 10-letter message gets 10 times the
    // per-letter constant.
    return timeout > 0 ? timeout : int(AppDef::STATUS_DISPLAY_LETTER_PER_MSEC * msg.toUcs4().size());
}

void TabManager::show_status_bar(const QString &msg, std::optional<int> timeout_msec)
{
    runtimecontext->statusbar->showMessage(msg, status_timeout_msec(msg, timeout_msec));
}

}  // namespace vantrel
