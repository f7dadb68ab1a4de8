// Column selection, the table view's events and the cell pop-up, the table model binding with
// the column widths, and undo and redo.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "alertbox/msg_box.h"
#include "gridmodel/vtltm.h"
#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_tab_ui.h"
#include "shared/app_def.h"

namespace vantrel {

using vantrelcore::ColViewStat;
using vantrelcore::ColViewStatList;

namespace {

// Ten pixels right of and below the pointer, so a menu does not open with its corner directly
// under it.
QPoint menu_position() { return QCursor::pos() + QPoint(10, 10); }

}  // namespace

// ---- Column selection.

void WSTab::_set_column_selected(ColViewStat &stat, bool selected)
{
    // Each selection takes the next number, so sorting by select_order gives the columns in the
    // order they were picked. A column selected again gets a new, higher number, and a deselected
    // one goes back to -1.
    stat.is_selected = selected;
    stat.select_order = selected ? select_order_last_used++ : -1;
}

void WSTab::clear_selection()
{
    // Numbering can restart at 0 because the loop below leaves no column holding a number. The
    // loop edits a local list, so nothing changes in the worksheet until the list is handed back.
    select_order_last_used = 0;
    ColViewStatList list = wsm->col_view_stat_list();
    for (ColViewStat &stat : list) {
        stat.is_selected = false;
        stat.select_order = -1;
    }
    wsm->set_col_view_stat_list(list);
}

int WSTab::_col_select_order_sorter(const ColViewStat &col_view_stat) { return col_view_stat.select_order; }

// Returns names in the order the columns were picked, not in table order: a click on C (number 0)
// and then a Ctrl click on A (number 1) gives C, A. The list may still be empty after the error
// has been shown, so a caller must check it before going on.
QStringList WSTab::get_selected_columns(bool err_if_not_selected, bool visible_column_needed)
{
    ColViewStatList sorted = wsm->col_view_stat_list();
    std::stable_sort(sorted.begin(), sorted.end(), [](const ColViewStat &a, const ColViewStat &b) {
        return _col_select_order_sorter(a) < _col_select_order_sorter(b);
    });
    QStringList names;
    for (const ColViewStat &stat : std::as_const(sorted)) {
        // With visible_column_needed, a selected but hidden column does not count, so a selection
        // of hidden columns alone ends in the error below.
        if (!stat.is_selected || (visible_column_needed && stat.is_hidden))
            continue;
        names << stat.col_name;
    }
    if (err_if_not_selected && names.isEmpty())
        alertbox->error({.msg = QStringLiteral("Please select ")
                             + (visible_column_needed ? QStringLiteral("visible ") : QString())
                             + QStringLiteral("column(s) for this step."),
                         .user_error = true});
    return names;
}

// Keeps names rather than positions, because a re-run of the steps may move or drop columns.
// Hidden columns are included and an empty selection raises no error.
void WSTab::save_selected_columns() { arr_prev_selected_columns_ordered = get_selected_columns(false, false); }

// Expects a cleared selection: numbering restarts at 0 and columns that are already selected are
// not reset first. The outer loop runs over the saved names, so the columns get back their old
// picking order. A name that no longer exists is skipped and is not counted in the result.
int WSTab::select_previously_selected_columns()
{
    select_order_last_used = 0;
    int restored = 0;
    ColViewStatList list = wsm->col_view_stat_list();
    for (const QString &name : std::as_const(arr_prev_selected_columns_ordered)) {
        for (ColViewStat &stat : list) {
            if (stat.col_name != name)
                continue;
            _set_column_selected(stat, true);
            ++restored;
        }
    }
    wsm->set_col_view_stat_list(list);
    // The saved names serve one restore; a second call without a new save selects nothing and
    // returns 0.
    arr_prev_selected_columns_ordered.clear();
    return restored;
}

// Turns the column fields set by the header handlers into a selection; -1 in a field means no such
// event is pending. The first matching branch wins: right click, Ctrl click, Shift click, drag,
// plain click. The click branches reset their field once handled, so that the next event does not
// apply the same click again.
void WSTab::_handle_column_selection()
{
    // Clears key flags that are still set although no modifier is held; otherwise a plain click
    // would be handled as a Ctrl or Shift click.
    if (QApplication::keyboardModifiers() == Qt::NoModifier) {
        runtimecontext->ctl_pressed = false;
        runtimecontext->shift_pressed = false;
    }
    ColViewStatList list = wsm->col_view_stat_list();
    const auto select_only = [&](const std::function<bool(int)> &in_range) {
        for (ColViewStat &stat : list)
            _set_column_selected(stat, in_range(stat.view_index));
    };
    if (column_right_clicked > -1) {
        const int target = column_right_clicked;
        const auto it = std::find_if(list.cbegin(), list.cend(),
                                     [target](const ColViewStat &s) { return s.view_index == target; });
        // A right click inside the current selection keeps it whole, so the menu can act on
        // several columns. A right click elsewhere selects that column alone.
        if (it == list.cend() || !it->is_selected)
            select_only([target](int v) { return v == target; });
        column_right_clicked = -1;
    } else if (runtimecontext->ctl_pressed && column_clicked > -1) {
        for (ColViewStat &stat : list)
            if (stat.view_index == column_clicked)
                _set_column_selected(stat, !stat.is_selected);
        // The toggled column becomes the anchor for a later Shift click, even when the toggle
        // deselected it; in that case the Shift click selects nothing.
        previous_column_clicked = column_clicked;
        column_clicked = -1;
    } else if (runtimecontext->shift_pressed && column_clicked > -1) {
        const int anchor = previous_column_clicked;
        const int target = column_clicked;
        const bool anchor_selected = std::any_of(list.cbegin(), list.cend(), [anchor](const ColViewStat &s) {
            return s.view_index == anchor && s.is_selected;
        });
        if (anchor_selected) {
            for (ColViewStat &stat : list) {
                const int v = stat.view_index;
                // The anchor is left out because it is already selected and should keep its
                // number. Anchor 2 and target 5 select 3, 4 and 5; anchor 5 and target 2 select 2,
                // 3 and 4. Columns outside the range keep their state.
                if (anchor < target ? (anchor < v && v <= target) : (anchor > v && v >= target))
                    _set_column_selected(stat, true);
            }
        }
        previous_column_clicked = target;
        column_clicked = -1;
    } else if (column_pressed > -1 && column_entered > -1) {
        // The range is rebuilt on each column entered, so dragging back shrinks it: press on 4 and
        // enter 2 gives 2 to 4, then entering 3 gives 3 to 4. Columns outside are deselected.
        const int low = std::min(column_pressed, column_entered);
        const int high = std::max(column_pressed, column_entered);
        for (ColViewStat &stat : list) {
            const bool in_range = low <= stat.view_index && stat.view_index <= high;
            _set_column_selected(stat, in_range);
            if (in_range)
                drag_selecting = true;
        }
    } else if (column_clicked > -1) {
        // The click that ends a drag must not reduce the dragged range to one column, so it only
        // uses up the flag.
        if (drag_selecting) {
            drag_selecting = false;
        } else {
            const int target = column_clicked;
            select_only([target](int v) { return v == target; });
        }
        previous_column_clicked = column_clicked;
        column_clicked = -1;
    }
    // Must come before the two calls below: the highlighting reads the selection from wsm, not
    // from this local list.
    wsm->set_col_view_stat_list(list);
    _handle_col_stats_change();
    _highlight_selected_columns();
}

void WSTab::_highlight_selected_columns()
{
    const ColViewStatList list = wsm->col_view_stat_list();
    if (std::none_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_selected; }))
        return;
    WSTableView *view = ui->table_view;
    if (!view || !view->model())
        return;
    // Only rows within n of the last scroll position are selected, which bounds the work on a long
    // table; scrolling calls this method again to move the window. With n = 50, position 120 and
    // 1000 rows, rows 70 to 170 are selected.
    const int n = AppDef::ROWS_TO_DISPLAY_UP_AND_DOWN_ON_COLUMN_CLICK;
    const int start = std::max(0, last_displayed_row - n);
    const int end = std::min(last_displayed_row + n, view->model()->rowCount() - 1);
    view->clearSelection();
    // A model without rows gives end = -1 and start = 0, so there is nothing to select.
    if (end < start)
        return;
    // The window is selected by model index, not by a one-pixel rectangle at the column's
    // viewport position: a hidden column next to another hidden one is 0 pixels wide, so such
    // a rectangle would land on its neighbour's cells instead of its own.
    QItemSelection selection;
    for (const ColViewStat &stat : list) {
        if (!stat.is_selected)
            continue;
        selection.select(view->model()->index(start, stat.view_index), view->model()->index(end, stat.view_index));
    }
    view->selectionModel()->select(selection, QItemSelectionModel::Select);
}

// ---- Table view events.

void WSTab::_reset_cell()
{
    // -1 in both fields means that no cell is the current target. Header, row and scroll events
    // call this so that a cell clicked earlier does not stay the target.
    table_cell_click_row_index = -1;
    table_cell_click_column_index = -1;
}

void WSTab::_on_table_section_pressed(int item)
{
    _reset_cell();
    // A press starts a new gesture. With the entered and clicked fields at -1, the call below
    // matches no selecting branch; the drag begins when a section is entered.
    column_entered = -1;
    column_clicked = -1;
    if (item < 0) {
        column_pressed = -1;
        return;
    }
    column_pressed = item;
    _handle_column_selection();
}

void WSTab::_on_table_section_entered(int item)
{
    _reset_cell();
    if (item < 0) {
        column_entered = -1;
        return;
    }
    // Selects something only while column_pressed is set, since the drag branch needs both fields.
    // A completed click clears the press, so later entries change nothing.
    column_entered = item;
    _handle_column_selection();
}

void WSTab::_on_table_section_clicked(int item)
{
    _reset_cell();
    if (item < 0) {
        previous_column_clicked = column_clicked;
        column_clicked = -1;
        return;
    }
    column_clicked = item;
    // The press and entry must be cleared before the handler runs: its drag branch is tested
    // before the plain click and would otherwise take this event.
    column_entered = -1;
    column_pressed = -1;
    _handle_column_selection();
}

void WSTab::_on_table_section_right_clicked(const QPoint &event)
{
    _reset_cell();
    if (!ui->table_view)
        return;
    const int column = ui->table_view->indexAt(event).column();
    if (column < 0)
        return;
    column_right_clicked = column;
    column_pressed = -1;
    column_entered = -1;
    column_clicked = -1;
    // The selection is settled before the menu opens, so the menu's actions find the column that
    // was right-clicked.
    _handle_column_selection();
    for (const auto &action : tab_action_list) {
        if (action->name == QLatin1String("data_prep") && action->popup_menu) {
            action->popup_menu->popup(menu_position());
            break;
        }
    }
}

void WSTab::_on_table_row_pressed(int item)
{
    _reset_cell();
    if (item < 0 || !ui->table_view)
        return;
    clear_selection();
    WSTableView *view = ui->table_view;
    // QTableView ignores selectRow() in single-item mode, so the view is switched to row selection
    // for this one call and then set back.
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->selectRow(item);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
}

void WSTab::_on_table_cell_clicked(const QModelIndex &item)
{
    table_cell_click_row_index = item.row();
    table_cell_click_column_index = item.column();
    const ColViewStatList list = wsm->col_view_stat_list();
    // Read before clear_selection() wipes it. A click while columns are selected only drops that
    // selection; the pop-up appears when there was none to drop.
    const bool any_selected = std::any_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_selected; });
    clear_selection();
    _hide_col_stats();
    if (!any_selected)
        _popup_cell_popup();
}

void WSTab::_on_table_cell_right_clicked(const QPoint &event)
{
    const QModelIndex index = ui->table_view ? ui->table_view->indexAt(event) : QModelIndex();
    table_cell_click_row_index = index.isValid() ? index.row() : -1;
    table_cell_click_column_index = index.isValid() ? index.column() : -1;
    _popup_cell_popup();
}

void WSTab::_popup_cell_popup()
{
    for (const auto &action : tab_action_list)
        if (action->name == QLatin1String("cell_popup") && action->location == QLatin1String("popup")
            && action->popup_menu)
            action->popup_menu->popup(menu_position());
}

void WSTab::_on_table_vertical_scrolled(int value)
{
    _reset_cell();
    // Stored even without a worksheet, because later highlighting centres its row window on this
    // value.
    last_displayed_row = value;
    if (!wsm || !wsm->ws)
        return;
    const ColViewStatList list = wsm->col_view_stat_list();
    if (std::any_of(list.cbegin(), list.cend(), [](const ColViewStat &s) { return s.is_selected; }))
        _highlight_selected_columns();
}

// ---- Table model and widths.

void WSTab::_update_gridmodel()
{
    QPointer<VTLTM> previous = gridmodel;
    gridmodel = new VTLTM({.ws = WorksheetRef::of(wsm->ws)});
    // The model belongs to the page; the previous one goes once the view has let go of it.
    gridmodel->setParent(ui);
    ui->table_view->setModel(gridmodel);
    if (previous)
        previous->deleteLater();
    ui->table_view->selectionModel()->clear();
    // The new model starts without selected columns. A caller that wants to keep the selection
    // must have called save_selected_columns() before this point.
    clear_selection();
    refresh_model_view();
}

void WSTab::refresh_model_view()
{
    auto *model = qobject_cast<VTLTM *>(ui->table_view ? ui->table_view->model() : nullptr);
    if (!model)
        return;
    // An empty reset makes the view read the whole model again. It also clears the view's own
    // selection, while the flags in the column list stay as they are.
    model->beginResetModel();
    model->endResetModel();
}

void WSTab::store_column_widths()
{
    if (!ui->table_view)
        return;
    ColViewStatList list = wsm->col_view_stat_list();
    // A hidden column is 0 or 1 pixels wide on screen, so storing that would lose the width it
    // needs when shown again.
    for (ColViewStat &stat : list)
        if (!stat.is_hidden)
            stat.width = ui->table_view->columnWidth(stat.view_index);
    wsm->set_col_view_stat_list(list);
}

void WSTab::restore_column_widths()
{
    WSTableView *view = ui->table_view;
    if (!view)
        return;
    const ColViewStatList list = wsm->col_view_stat_list();
    for (const ColViewStat &stat : list) {
        if (stat.is_hidden) {
            // In a run of hidden columns only the last keeps one pixel, so the run shows as a
            // single thin line: with 3, 4 and 5 hidden, 3 and 4 get 0 and 5 gets 1.
            const bool hidden_right_neighbour = std::any_of(list.cbegin(), list.cend(), [&stat](const ColViewStat &o) {
                return o.view_index - 1 == stat.view_index && o.is_hidden;
            });
            view->setColumnWidth(stat.view_index, hidden_right_neighbour ? 0 : 1);
            continue;
        }
        if (view->columnWidth(stat.view_index) != stat.width)
            view->setColumnWidth(stat.view_index, stat.width);
        // A visible column of 50 pixels or less is widened to 100; one of 51 stays as it is.
        if (view->columnWidth(stat.view_index) <= 50)
            view->setColumnWidth(stat.view_index, 100);
    }
}

// ---- Undo and redo.

void WSTab::clear_undo_history()
{
    undo_step_list.clear();
    last_steps_edit.reset();
    undone_steps_edit.reset();
}

// Call this while wsm still holds the old steps, since the "before" half is read from there.
// Widths are stored first so that the column view kept for undo includes them. Load steps are left
// out of both halves.
WSTab::StepsEdit WSTab::_steps_edit_to(const QList<vantrelcore::Step> &after)
{
    store_column_widths();
    StepsEdit edit;
    for (const vantrelcore::Step &step : wsm->step_list())
        if (!vantrelcore::is_load_step(step.step_type))
            edit.before << step;
    for (const vantrelcore::Step &step : after)
        if (!vantrelcore::is_load_step(step.step_type))
            edit.after << step;
    edit.col_view_before = wsm->col_view_stat_list();
    edit.col_views_before_rebuild = wsm->col_views_before_rebuild();
    return edit;
}

void WSTab::on_undo()
{
    if (!_ws_ready_check())
        return;
    // Right after the steps dialog changed the list, undo takes that change back: taking off
    // the last step instead would lose the steps the dialog removed.
    if (last_steps_edit) {
        // A copy, because last_steps_edit is reset below before the edit is handed to
        // undone_steps_edit.
        const StepsEdit edit = *last_steps_edit;
        save_selected_columns();
        wsm->add_sys_log_success(QStringLiteral("Undo step requested, applying all steps from start"));
        if (!_run_step_list(edit.before, {.is_undo_redo = true, .reset_steps = true}))
            return;
        // Reached only when the run was accepted. A refused run returns above with last_steps_edit
        // intact, so the same undo can be tried again.
        col_view_after_replay = edit.col_view_before;
        wsm->set_col_views_before_rebuild(edit.col_views_before_rebuild);
        last_steps_edit.reset();
        undone_steps_edit = edit;
        return;
    }
    const QList<vantrelcore::Step> steps = wsm->step_list();
    if (steps.isEmpty()) {
        alertbox->error(QStringLiteral("No Steps found to undo."));
        return;
    }
    if (steps.size() == 1 && vantrelcore::is_load_step(steps.first().step_type)) {
        alertbox->error({.msg = QStringLiteral("Cannot undo first data loading step."), .user_error = true});
        return;
    }
    QList<vantrelcore::Step> new_step_list;
    // Drops the last step and leaves out load steps: load, A, B re-runs A alone, and B goes on the
    // undo list.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        if (!vantrelcore::is_load_step(steps[i].step_type))
            new_step_list << steps[i];
    undo_step_list.append(steps.last());
    save_selected_columns();
    wsm->add_sys_log_success(QStringLiteral("Undo step requested, applying all steps from start"));
    // A refused re-run leaves the worksheet holding the step: kept on the list, a redo would
    // run it a second time on top of itself.
    if (!_run_step_list(new_step_list, {.is_undo_redo = true, .reset_steps = true}))
        undo_step_list.removeLast();
}

void WSTab::on_redo()
{
    if (!_ws_ready_check())
        return;
    if (undo_step_list.isEmpty()) {
        // A steps dialog change that was undone comes back once every later undo is redone.
        if (undone_steps_edit) {
            // Built afresh, so that its "before" half holds the steps and column view of this
            // moment and a following undo returns here. It becomes last_steps_edit only when the
            // run is accepted.
            const StepsEdit edit = _steps_edit_to(undone_steps_edit->after);
            wsm->add_sys_log_success(QStringLiteral("Redo step requested"));
            if (_run_step_list(edit.after, {.is_undo_redo = true, .reset_steps = true})) {
                undone_steps_edit.reset();
                last_steps_edit = edit;
            }
            return;
        }
        alertbox->error({.msg = QStringLiteral("No Steps found to redo."), .user_error = true});
        return;
    }
    // The step undone last is redone first: undoing B and then A leaves B, A on the list, so redo
    // runs A and then B.
    const vantrelcore::Step step_to_redo = undo_step_list.takeLast();
    wsm->add_sys_log_success(QStringLiteral("Redo step requested"));
    // A refused run leaves the step undone: it stays on the list for a later redo.
    if (!_run_step(step_to_redo, true))
        undo_step_list.append(step_to_redo);
}

}  // namespace vantrel
