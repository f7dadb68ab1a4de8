// The main window's file, edit and settings commands, routed to the current tab.
#include "pagekeeper/tab_manager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <cmath>
#include <vector>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/tsv_text.h"

namespace vantrel {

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
    if (const DataFramePtr df = _create_df_from_clipboard())
        _display_in_memory_conn(df, QStringLiteral("Sheet"), QStringLiteral("Pasted from clipboard"));
    else
        alertbox->error({.msg = QStringLiteral("Nothing to paste"), .user_error = true});
}

DataFramePtr TabManager::_create_df_from_clipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    try {
        DataFramePtr df = vantrelcore::TsvText::to_frame(text, true);
        if (!df || df->row_count() == 0)
            return nullptr;
        // Columns with no value at all, then rows with no value at all, are dropped.
        QStringList empty_columns;
        for (int col = 0; col < df->column_count(); ++col) {
            bool all_missing = true;
            for (int64_t row = 0; row < df->row_count() && all_missing; ++row)
                all_missing = df->is_null(row, col);
            if (all_missing)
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
    } catch (...) {
        return nullptr;
    }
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
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        return;
    }
    const std::unique_ptr<SettingsDialog> owner(dialog);
    if (dialog->exec() == QDialog::Accepted)
        show_status_bar(QStringLiteral("Successfully saved settings"));
}

int TabManager::status_timeout_msec(const QString &msg, std::optional<int> timeout_msec)
{
    const int timeout = timeout_msec.value_or(0);
    return timeout > 0 ? timeout : int(AppDef::STATUS_DISPLAY_LETTER_PER_MSEC * msg.size());
}

void TabManager::show_status_bar(const QString &msg, std::optional<int> timeout_msec)
{
    runtimecontext->statusbar->showMessage(msg, status_timeout_msec(msg, timeout_msec));
}

}  // namespace vantrel
