// The worksheet's commands as far as the tab core carries them: the two toolbar levels, the
// column view commands (hide, show, move), column deletion, the quick filters of the cell
// menu, the cloud reload and the activity pane. The commands that open the data-preparation,
// model and cloud dialogs come with those dialogs; until then they only check readiness.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include <QTableView>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/expr/expr_engine.h"

namespace vantrel {

using vantrelcore::ColViewStat;
using vantrelcore::ColViewStatList;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

// ---- Toolbar levels and application requests.

void WSTab::on_analyze() { show_toolbar_sub_menu(QStringLiteral("analyze")); }

void WSTab::on_data_prep()
{
    set_mainframe_toolbar_action_visibility(false);
    show_toolbar_sub_menu(QStringLiteral("data_prep"));
}

void WSTab::on_graph() { signals()->on_create_chartpane(this); }

void WSTab::on_code() { signals()->on_create_scriptpane(this, false); }

void WSTab::on_sql()
{
    // Without a node the upload offer comes with the cloud worker dialog.
    if (node)
        signals()->on_create_scriptpane(this, true);
}

// Commands whose dialogs are not part of this build: they refuse while the worksheet is busy
// and otherwise leave it unchanged.
void WSTab::on_group_by() { _ws_ready_check(); }
void WSTab::on_quick_stats() { _ws_ready_check(); }
void WSTab::on_quick_pivot() { _ws_ready_check(); }
void WSTab::on_profile() { _ws_ready_check(); }
void WSTab::on_sort_column(bool, bool) { _ws_ready_check(); }
void WSTab::_on_sort_asc() { on_sort_column(true, true); }
void WSTab::_on_sort_desc() { on_sort_column(true, false); }
void WSTab::on_filter() { _ws_ready_check(); }
void WSTab::on_rename_column() { _ws_ready_check(); }
void WSTab::on_split_column() { _ws_ready_check(); }
void WSTab::on_convert_column_type() { _ws_ready_check(); }
void WSTab::on_handle_missing() { _ws_ready_check(); }
void WSTab::on_categorical_map() { _ws_ready_check(); }
void WSTab::on_one_hot() { _ws_ready_check(); }
void WSTab::on_join() { _ws_ready_check(); }
void WSTab::on_xl_prep() { _ws_ready_check(); }
void WSTab::on_formula() { _ws_ready_check(); }
void WSTab::_on_model() { _ws_ready_check(); }
void WSTab::on_predict() { _ws_ready_check(); }
void WSTab::on_steps() { _ws_ready_check(); }
void WSTab::on_activity_log() { _ws_ready_check(); }
void WSTab::on_export_code() { _ws_ready_check(); }
void WSTab::on_change_value() { _ws_ready_check(); }
void WSTab::_on_filter_hist_low() { _ws_ready_check(); }
void WSTab::_on_filter_hist_high() { _ws_ready_check(); }
void WSTab::_on_cloud_worker_config_clicked() {}
void WSTab::_start_cloud_worker_config_task(int) {}
void WSTab::copy() {}
void WSTab::apply_custom_code(const CustomCodeArgs &) {}

// ---- Column view commands.

void WSTab::on_toggle_visible_column()
{
    if (!_ws_ready_check())
        return;
    const QStringList selected = get_selected_columns(false);
    ColViewStatList list = wsm->col_view_stat_list();
    if (selected.isEmpty()) {
        if (std::none_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_hidden; }))
            return;
        const auto answer = alertbox->question({.msg = QStringLiteral("Show all hidden columns?"),
                                                .buttons = MsgBox::Yes | MsgBox::No,
                                                .default_button = MsgBox::Yes});
        if (answer != MsgBox::Yes)
            return;
    }
    store_column_widths();
    list = wsm->col_view_stat_list();
    for (ColViewStat &stat : list)
        stat.is_hidden = selected.isEmpty() ? false : (stat.is_hidden || selected.contains(stat.col_name));
    wsm->set_col_view_stat_list(list);
    restore_column_widths();
    refresh_model_view();
}

void WSTab::_move_selected_columns(int direction)
{
    if (!_ws_ready_check())
        return;
    if (get_selected_columns().isEmpty())
        return;
    store_column_widths();
    ColViewStatList list = wsm->col_view_stat_list();
    const int count = int(list.size());
    // Walk the selected columns from the side they move towards, so that neighbours in the
    // selection keep their order.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return direction < 0 ? list[a].view_index < list[b].view_index : list[a].view_index > list[b].view_index;
    });
    for (int i : order) {
        if (!list[i].is_selected)
            continue;
        const int target = list[i].view_index + direction;
        if (target < 0 || target >= count)
            continue;
        const auto other = std::find_if(list.begin(), list.end(), [target](const ColViewStat &s) {
            return s.view_index == target;
        });
        if (other == list.end() || other->is_selected)
            continue;
        other->view_index = list[i].view_index;
        list[i].view_index = target;
    }
    wsm->set_col_view_stat_list(list);
    refresh_model_view();
    restore_column_widths();
    _handle_column_selection();
}

void WSTab::on_move_column_left() { _move_selected_columns(-1); }

void WSTab::on_move_column_right() { _move_selected_columns(1); }

void WSTab::on_delete_column()
{
    if (!_ws_ready_check())
        return;
    const QStringList columns = get_selected_columns();
    if (columns.isEmpty())
        return;
    _run_step(Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QVariant(columns)}}));
}

// ---- The quick filters of the cell menu.

std::pair<std::optional<QString>, QVariant> WSTab::_get_selected_cell_info() const
{
    if (table_cell_click_column_index == -1)
        return {std::nullopt, QVariant()};
    const ColViewStatList list = wsm->col_view_stat_list();
    const auto stat = std::find_if(list.cbegin(), list.cend(), [this](const ColViewStat &s) {
        return s.view_index == table_cell_click_column_index;
    });
    const vantrelcore::DataFramePtr df = wsm->df();
    if (stat == list.cend() || !df || table_cell_click_row_index < 0 || table_cell_click_row_index >= df->row_count())
        return {std::nullopt, QVariant()};
    return {stat->col_name, df->cell(table_cell_click_row_index, stat->col_name)};
}

void WSTab::_quick_filter(const QString &op)
{
    if (!_ws_ready_check())
        return;
    const auto [col_name, value] = _get_selected_cell_info();
    table_cell_click_row_index = -1;
    table_cell_click_column_index = -1;
    if (!col_name)
        return;
    QString literal;
    if (!value.isValid() || value.isNull())
        literal = QStringLiteral("None");
    else if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QDateTime)
        literal = vantrelcore::ExprEngine::quote_text(value.toString());
    else if (value.typeId() == QMetaType::Bool)
        literal = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    else
        literal = value.toString();
    _run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION,
                                           vantrelcore::ExprEngine::column_ref(*col_name) + QLatin1Char(' ') + op
                                               + QLatin1Char(' ') + literal}}));
}

// ---- Cloud reload and the activity pane.

void WSTab::_on_cloud_reload()
{
    if (!node)
        return;
    show_status_bar(QStringLiteral("Reloading fresh data from cloud node"));
    set_ready(false);
    _start_get_df_thread(false, QStringLiteral("Reloading fresh data from cloud node completed"));
}

void WSTab::on_activity(ColabTask task, bool force_to_visible)
{
    ui->right_section_widget->setVisible(force_to_visible || !ui->right_section_widget->isVisible());
    _refresh_activity_pane(task);
}

void WSTab::_start_activity_task(ColabTask task) { on_activity(task, true); }

void WSTab::_refresh_activity_pane(std::optional<ColabTask>)
{
    // The activity panel itself comes with the collaboration widgets.
}

// ---- The column statistics panel.

void WSTab::clear_col_stats_cache() { col_stats_cache_list.clear(); }

void WSTab::_handle_col_stats_change()
{
    if (get_selected_columns(false).size() != 1)
        _hide_col_stats();
}

bool WSTab::display_col_stats(const std::optional<QString> &) { return false; }

void WSTab::_hide_col_stats()
{
    ui->hide_mini_hist();
    last_hist_col_name.clear();
    if (statusbar())
        show_status_bar2(QString());
}

}  // namespace vantrel
