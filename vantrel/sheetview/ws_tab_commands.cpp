// The worksheet's toolbar levels and tab launchers, the column view commands (hide, show,
// move), column deletion, the cloud reload and the activity pane. The model commands come
// with their dialogs; until then they only check readiness.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include <QTableView>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "sheetchrome/ws_tab_ui.h"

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

void WSTab::on_graph()
{
    if (_ws_ready_check())
        signals()->on_create_chartpane(this);
}

void WSTab::on_code()
{
    if (_ws_ready_check())
        signals()->on_create_scriptpane(this, false);
}

void WSTab::on_sql()
{
    // The user runs Query again once the data is on a node.
    if (!_ws_ready_check() || !verify_cloud_is_active() || !_node_or_offer_upload())
        return;
    signals()->on_create_scriptpane(this, true);
}

void WSTab::_on_filter_to_remove() { _quick_filter(QStringLiteral("!=")); }
void WSTab::_on_filter_to_show() { _quick_filter(QStringLiteral("==")); }
void WSTab::_on_filter_to_show_l() { _quick_filter(QStringLiteral("<")); }
void WSTab::_on_filter_to_show_le() { _quick_filter(QStringLiteral("<=")); }
void WSTab::_on_filter_to_show_g() { _quick_filter(QStringLiteral(">")); }
void WSTab::_on_filter_to_show_ge() { _quick_filter(QStringLiteral(">=")); }

// The histogram offer's operator and value come with the mini-histogram strip.
// The mini-histogram offer: the column whose statistics it shows against the raw bin edge.
// Both entries are disabled while the tab is busy, but the handlers are also reachable without
// them, so they ask for a ready tab like every other command (a second step must not start on a
// busy worksheet). Before any histogram was shown there is no column to name: a filter on no
// column would only fail in the engine, so nothing happens.
void WSTab::_on_filter_hist_low()
{
    if (!_ws_ready_check() || !ui || last_hist_col_name.isEmpty())
        return;
    _quick_filter(ui->mini_hist_filter_action_low_op, last_hist_col_name, QVariant(ui->mini_hist_filter_action_low_val));
}

void WSTab::_on_filter_hist_high()
{
    if (!_ws_ready_check() || !ui || last_hist_col_name.isEmpty())
        return;
    _quick_filter(ui->mini_hist_filter_action_high_op, last_hist_col_name, QVariant(ui->mini_hist_filter_action_high_val));
}

// ---- Column view commands: they change only the column view state, record no step and do
// not mark the worksheet as changed.

void WSTab::on_toggle_visible_column()
{
    if (!_ws_ready_check())
        return;
    ColViewStatList list = wsm->col_view_stat_list();
    const bool any_selected = std::any_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_selected; });
    const bool any_hidden = std::any_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_hidden; });
    if (!any_selected) {
        if (any_hidden) {
            const auto answer = alertbox->question(
                {.msg = QStringLiteral("No column(s) selected.\nWould you like to make all hidden columns visible?"),
                 .title = QStringLiteral("Make all columns visible?"),
                 .buttons = MsgBox::Yes | MsgBox::No,
                 .default_button = MsgBox::Yes});
            if (answer == MsgBox::Yes) {
                // The widths the user has now, before the reset below puts the stored ones back.
                store_column_widths();
                list = wsm->col_view_stat_list();
                for (ColViewStat &stat : list)
                    stat.is_hidden = false;
                wsm->set_col_view_stat_list(list);
                // The model's reset keeps the header's section sizes (the column count does not
                // change), so the widths can go back before the view reads the model again.
                restore_column_widths();
                refresh_model_view();
            }
        } else {
            alertbox->error({.msg = QStringLiteral("Please select column(s) to hide."), .user_error = true});
        }
        return;
    }
    store_column_widths();
    list = wsm->col_view_stat_list();
    const auto unselect = [](ColViewStat &stat) {
        stat.is_selected = false;
        stat.select_order = -1;
    };
    const bool show_around = std::any_of(list.cbegin(), list.cend(),
                                         [](const ColViewStat &s) { return s.is_selected && s.is_hidden; });
    if (!show_around) {
        for (ColViewStat &stat : list)
            if (stat.is_selected) {
                stat.is_hidden = true;
                unselect(stat);
            }
    } else {
        // A hidden selected column shows the run of hidden columns around it, up to the nearest
        // visible column on each side; a visible selected column only loses its selection.
        constexpr int no_visible_right = 100000000;
        for (ColViewStat &h : list) {
            if (!h.is_selected)
                continue;
            int left = -1;
            int right = no_visible_right;
            for (const ColViewStat &other : std::as_const(list)) {
                if (other.is_hidden)
                    continue;
                if (other.view_index <= h.view_index)
                    left = std::max(left, other.view_index);
                if (other.view_index >= h.view_index)
                    right = std::min(right, other.view_index);
            }
            for (ColViewStat &stat : list)
                if (stat.view_index >= left && stat.view_index <= right) {
                    stat.is_hidden = false;
                    unselect(stat);
                }
        }
    }
    wsm->set_col_view_stat_list(list);
    restore_column_widths();
    refresh_model_view();
    ui->table_view->clearSelection();
    // The command leaves no column selected: figures of the column on screen, which may now be
    // hidden, would stay in the status bar and the strip for a column no longer selected.
    _handle_col_stats_change();
}

void WSTab::_move_selected_columns(int direction)
{
    if (!_ws_ready_check())
        return;
    store_column_widths();
    ColViewStatList list = wsm->col_view_stat_list();
    const int count = int(list.size());
    // Walk the positions from the side the columns move towards, so that a run of selected
    // columns moves as one and keeps its order; hidden columns are positions like any other.
    for (int step = 0; step <= count; ++step) {
        const int p = direction < 0 ? step : count - step;
        for (ColViewStat &moving : list) {
            if (moving.view_index != p || !moving.is_selected)
                continue;
            for (ColViewStat &neighbour : list)
                if (neighbour.view_index == p + direction && !neighbour.is_selected) {
                    std::swap(moving.view_index, neighbour.view_index);
                    break;
                }
            break;
        }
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

// ---- Cloud reload and the activity pane.

void WSTab::_on_cloud_reload()
{
    // Only a worksheet on a node has something to fetch again. The entries that lead here are
    // shown for such worksheets only, but the dialog's Reload and a direct call do not know
    // that: on a local worksheet the call would turn the tab busy and drop its rows for a fetch
    // that no node can answer, so it does nothing there.
    if (!node)
        return;
    show_status_bar(QStringLiteral("Reloading fresh data from cloud node"));
    set_ready(false);
    // The reload was asked for by the user, who saw it start in the status bar: its end is told
    // there too, with its own text (a fetch after a node step has none of its own).
    _start_get_df_thread(false, QStringLiteral("Reloading fresh data from cloud node completed"));
}

void WSTab::on_activity(ColabTask task, bool force_to_visible)
{
    ui->right_section_widget->setVisible(force_to_visible || !ui->right_section_widget->isVisible());
    _refresh_activity_pane(task);
}

void WSTab::_start_activity_task(ColabTask task) { on_activity(task, true); }

void WSTab::_refresh_activity_pane(std::optional<ColabTask> task)
{
    // Only a panel the user can see is refilled: one left open on a page behind another tab
    // keeps its entries and its view.
    if (ui->right_section_widget->isVisible())
        ui->colab_widget->initialize(wsm, task);
}

}  // namespace vantrel
