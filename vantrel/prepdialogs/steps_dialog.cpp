// The steps dialog: construction, the list and its marks, removal, row texts and icons, OK.
#include "prepdialogs/steps_dialog.h"

#include "glyphstore/icon_manager.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/dp/dp_commands.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QPixmap>
#include <algorithm>

namespace vantrel {

using vantrelcore::ConnConfFactory;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using vantrelcore::StepTypes;
using vantrelcore::VTLConn;

// Copies its inputs into members first, then fills the list in one of two ways: from the command
// text when dp_content is non-empty, else from original_step_list through _display_steps(). The
// members must be set before that branch, because neither filling method takes arguments. Both
// ways meet again to connect the edit button and the row handler and to select the last step.
StepsDialog::StepsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                         const QList<Step> &original_step_list, OkCallback on_ok, const QString &tab_name,
                         std::optional<int> tab_id, const QString &dp_content, const QString &dp_error_and_warning)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    setWindowIcon(icons->steps_icon());
    _on_ok = std::move(on_ok);
    // Steps are values: the copy has its own parameter maps.
    updated_step_list = original_step_list;
    removed_step_id_list.clear();
    parent_tab_id = tab_id;
    this->dp_content = dp_content;
    dp_errors = dp_error_and_warning;
    selected_step_id = -1;
    change_made = false;
    load_step_changed = false;
    udf_codes.clear();
    sampling_settings.reset();

    change_font_size(ui.stepsListWidget, {.increment_size = 2});
    connect(ui.removeStep, &QPushButton::clicked, this, &StepsDialog::_on_remove_step);
    ui.showDPErrorsPushButton->hide();
    if (!dp_content.isEmpty()) {
        // Must be true before the command text is turned into steps: _mark_code_step() leaves rows
        // unmarked while this is false.
        _review_mode = true;
        setWindowTitle(QStringLiteral("Detected Data Prep steps for %1").arg(tab_name));
        connect(ui.editDPPushButton, &QPushButton::clicked, this, &StepsDialog::_on_edit_dp);
        ui.removeAllSteps->hide();
        connect(ui.showDPErrorsPushButton, &QPushButton::clicked, this, &StepsDialog::_on_show_dp_errors);
        _update_steps_from_dp();
    } else {
        connect(ui.removeAllSteps, &QPushButton::clicked, this, &StepsDialog::_on_remove_all_steps);
        ui.editDPPushButton->hide();
        _display_steps();
    }
    connect(ui.viewEditStepPushButton, &QPushButton::clicked, this, &StepsDialog::_on_view_edit);
    connect(ui.stepsListWidget, &QListWidget::currentItemChanged, this,
            &StepsDialog::_on_steps_list_current_item_changed);
    ui.stepsListWidget->clearSelection();
    // The last step starts out selected: four steps give position 3. An empty list gives -1, which
    // selects no row and makes _enable_disable_edit_button() return at once.
    selected_step_id = int(updated_step_list.size()) - 1;
    if (selected_step_id >= 0)
        ui.stepsListWidget->setCurrentRow(selected_step_id, QItemSelectionModel::Select);
    _enable_disable_edit_button();
    // After the form's own connection, so that accept() runs first.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &StepsDialog::_on_ok_clicked);
}

// While the dialog is visible or waiting for a data source, a close is still to come, so deletion
// is tied to that close. Otherwise no further close would trigger it, and deleteLater() frees the
// dialog once control is back in the event loop. The caller must not keep using the pointer after
// this call.
void StepsDialog::release()
{
    if (_awaiting_source || isVisible())
        setAttribute(Qt::WA_DeleteOnClose, true);
    else
        deleteLater();
}

bool StepsDialog::is_editable_kind(StepType step_type)
{
    return step_type == StepType::LOAD || step_type == StepType::RUN_FILTER || step_type == StepType::RUN_FORMULA
        || step_type == StepType::RUN_CODE || step_type == StepType::NODE_RUN_SQL;
}

// Drops the steps marked for removal. The marks are positions in the unfiltered list, so the kept
// steps go into a new list; erasing in place would shift the later positions. With five steps and
// marks 1 and 3, the steps at 0, 2 and 4 remain, in their order.
void StepsDialog::_update_new_steps()
{
    QList<Step> kept;
    for (int i = 0; i < updated_step_list.size(); ++i)
        if (!removed_step_id_list.contains(i))
            kept << updated_step_list.at(i);
    updated_step_list = kept;
}

// The filtering comes before the callback, so that the callback reads updated_step_list without
// the removed steps. From then on the positions in removed_step_id_list refer to the list as it
// was before filtering and no longer index updated_step_list.
void StepsDialog::_on_ok_clicked()
{
    _update_new_steps();
    accept();
    if (_on_ok)
        _on_ok(*this);
}

void StepsDialog::_enable_disable_edit_button()
{
    // A position left over from a list that a parse replaced is never used.
    if (selected_step_id < 0 || selected_step_id >= updated_step_list.size())
        return;
    ui.viewEditStepPushButton->setEnabled(is_editable_kind(updated_step_list.at(selected_step_id).step_type));
}

void StepsDialog::_on_steps_list_current_item_changed(QListWidgetItem *current, QListWidgetItem *)
{
    // There is no current row after the list is cleared or when the last row has been removed;
    // selected_step_id then keeps its value.
    if (!current)
        return;
    const QString text = current->text();
    bool ok = false;
    // Reads the position back from the row text: "3) " and a name yields 3, stored as position 2.
    // The format must stay in step with _get_step_text().
    const int number = text.left(text.indexOf(QLatin1Char(')'))).toInt(&ok);
    // Every row text starts with its number (see _get_step_text); a row without one, which
    // only code outside the dialog could add, keeps the last position rather than throwing
    // out of a signal handler.
    if (ok)
        selected_step_id = number - 1;
    _enable_disable_edit_button();
}

// Builds one row for each step, so that row i stands for position i in updated_step_list. The
// removal and selection code relies on this match. The new rows carry no strike-out, as
// removed_step_id_list is not consulted here.
void StepsDialog::_display_steps()
{
    ui.stepsListWidget->clear();
    for (int i = 0; i < updated_step_list.size(); ++i) {
        auto *item = new QListWidgetItem(_get_icon(updated_step_list.at(i)), _get_step_text(updated_step_list, i));
        ui.stepsListWidget->addItem(item);
        _mark_code_step(item, updated_step_list.at(i));
    }
}

void StepsDialog::_mark_code_step(QListWidgetItem *item, const Step &step)
{
    // Steps that arrive in a command text and carry code or SQL must be seen before they run.
    if (!_review_mode || !vantrelcore::DPCommands::carries_code(step))
        return;
    item->setBackground(QColor(255, 224, 130));
    item->setToolTip(QStringLiteral("This step runs custom code or SQL. Review it with Edit Step before you apply it."));
}

// The row is struck out but stays in the list, so the rows below it keep their numbers and
// positions. It is also deselected, because the next row is then selected without clearing the
// existing selection.
void StepsDialog::_mark_for_removal(QListWidgetItem *item)
{
    QFont font = item->font();
    font.setStrikeOut(true);
    item->setFont(font);
    item->setForeground(QColor(QStringLiteral("red")));
    item->setSelected(false);
}

void StepsDialog::_on_remove_step()
{
    const QList<QListWidgetItem *> selected = ui.stepsListWidget->selectedItems();
    if (selected.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select a step to remove."), .user_error = true});
        return;
    }
    const int current_row = ui.stepsListWidget->currentRow();
    // The emptiness test must come before first(), which requires a non-empty list. Only a loading
    // step in the first row is protected; a list that starts with another kind can lose its first
    // step.
    if (current_row == 0 && !updated_step_list.isEmpty() && StepTypes::is_load_step(updated_step_list.first().step_type)) {
        alertbox->error({.msg = QStringLiteral("Cannot remove data loading step."), .user_error = true});
        return;
    }
    if (current_row < 0)
        return;
    _mark_for_removal(selected.first());
    // A step can be marked again, so its position is added only once. Sorting keeps the list
    // ascending whatever the order of clicks: removing row 3 and then row 1 gives 1, 3.
    if (!removed_step_id_list.contains(current_row)) {
        removed_step_id_list << current_row;
        std::sort(removed_step_id_list.begin(), removed_step_id_list.end());
    }
    // Moves on to the next row, so that repeated clicks walk down the list. With five rows,
    // removing row 2 makes row 3 current, and the change handler updates selected_step_id to 3.
    // After row 4 there is no next row, so none is made current.
    if (selected_step_id + 1 < ui.stepsListWidget->count())
        ui.stepsListWidget->setCurrentRow(selected_step_id + 1, QItemSelectionModel::Select);
    else
        ui.stepsListWidget->setCurrentItem(nullptr);
    change_made = true;
}

// Starts the marks afresh, so steps removed one by one earlier are not listed twice. A loading
// step in front is shown unmarked and kept: for a load, a filter and a sort the marked positions
// are 1 and 2.
void StepsDialog::_on_remove_all_steps()
{
    ui.stepsListWidget->clear();
    removed_step_id_list.clear();
    for (int i = 0; i < updated_step_list.size(); ++i) {
        auto *item = new QListWidgetItem(_get_step_text(updated_step_list, i));
        ui.stepsListWidget->addItem(item);
        if (i == 0 && StepTypes::is_load_step(updated_step_list.first().step_type))
            continue;
        _mark_for_removal(item);
        removed_step_id_list << i;
    }
    change_made = true;
}

QString StepsDialog::_get_step_text(const QList<Step> &step_list, int step_id)
{
    if (step_id < 0 || step_id >= step_list.size())
        throw vantrelcore::VTLError(QStringLiteral("No step at position %1").arg(step_id));
    return QString::number(step_id + 1) + QStringLiteral(") ") + step_list.at(step_id).get_friendly_name();
}

// Each known kind returns from inside the switch. A kind without a case falls out of it and is
// logged as an error, while an exception is logged as a warning; both end at the generic icon
// after the try block.
QIcon StepsDialog::_get_icon(const Step &step)
{
    try {
        switch (step.step_type) {
        case StepType::LOAD: {
            // This throw is caught below in the same method, so a loading step without a source
            // takes the same fallback as one whose configuration cannot be created.
            if (!step.has(StepParam::CONN_CONF))
                throw vantrelcore::VTLError(QStringLiteral("The loading step has no data source"));
            const vantrelcore::ConnConfPtr conf = ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF));
            if (conf->conn_type == VTLConn::LOCAL_FILE) {
                // A missing path becomes an empty text, which matches no extension. Such a file,
                // like one with an unlisted extension, gets the icon of its connection type. The
                // comparison is case-sensitive.
                const QString path = conf->has_field(QStringLiteral("file_path")) ? conf->text(QStringLiteral("file_path"))
                                                                                   : QString();
                if (path.endsWith(QLatin1String(".csv")) || path.endsWith(QLatin1String(".part"))
                    || path.endsWith(QLatin1String(".parquet")))
                    return icons->table_mini_icon();
                if (path.endsWith(QLatin1String(".xlsx")))
                    return icons->xl_mini_icon();
            }
            QIcon icon;
            icon.addPixmap(QPixmap(vantrelcore::VTLConnIcons::get_icon_path(conf->conn_type)));
            return icon;
        }
        case StepType::SAVE: return icons->save_icon;
        case StepType::JOIN: return icons->join_icon();
        case StepType::DELETE_COLUMNS: return icons->delete_columns_icon();
        case StepType::RENAME_COLUMN: return icons->rename_columns_icon();
        case StepType::CHANGE_COLUMN_TYPE: return icons->convert_column_type_icon();
        case StepType::RUN_FILTER: return icons->filter_column_icon();
        case StepType::RUN_FORMULA: return icons->formula_icon();
        case StepType::ONE_HOT: return icons->one_hot_icon();
        case StepType::CATEGORICAL_MAP: return icons->categorical_map_icon();
        case StepType::SPLIT_COLUMN: return icons->split_column_icon();
        case StepType::HANDLE_MISSING:
        case StepType::NODE_HANDLE_MISSING_INFER: return icons->missing_icon();
        case StepType::UPDATE_VALUES: return icons->change_value_icon();
        case StepType::RUN_CODE: return icons->code_icon();
        case StepType::SORT: return icons->sort_column_icon();
        case StepType::GROUP_BY: return icons->groupby_columns_icon();
        case StepType::NODE_PREDICT: return icons->predict_icon();
        case StepType::NODE_MODEL_BUILD: return icons->model_icon();
        case StepType::NODE_RUN_SQL: return icons->sql_icon();
        }
        logger.error(QStringLiteral("Icon for step ") + StepTypes::name(step.step_type) + QStringLiteral(" is not defined"));
    } catch (...) {
        logger.warning(QStringLiteral("Could not set icon for step"), true);
    }
    return icons->steps_icon();
}

}  // namespace vantrel
