// The worksheet's row and value commands: the filter dialog, the quick filters of the cell
// menu and of the mini histogram, the formula builder and the missing-value command. GUI thread.
#include "sheetview/ws_tab.h"

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "prepdialogs/filter_dialog.h"
#include "prepdialogs/formula_dialog.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/expr/expr_engine.h"

#include <tuple>

namespace vantrel {

using vantrelcore::ColViewStat;
using vantrelcore::ColViewStatList;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

// The data column shown at a view column, or -1.
int data_column_at_view(const ColViewStatList &list, int view_column)
{
    if (view_column < 0)
        return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].view_index == view_column)
            return i;
    return -1;
}

bool is_missing(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    const int type = value.typeId();
    return (type == QMetaType::Double || type == QMetaType::Float) && std::isnan(value.toDouble());
}

// The default text of a value, as the filter language reads it back (no number formatting).
QString value_text(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        // The shortest text that reads back as the same double: 35.9, not 35.899999999999999.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

}  // namespace

// ---- The clicked cell and the distinct values of a column.

std::pair<std::optional<QString>, QVariant> WSTab::_get_selected_cell_info() const
{
    const int i = data_column_at_view(wsm->col_view_stat_list(), table_cell_click_column_index);
    const vantrelcore::DataFramePtr df = wsm->df();
    if (i == -1 || !df || i >= df->column_count())
        return {std::nullopt, QVariant()};
    // The click stays recorded while steps change the rows: a row that the data no longer has
    // is no cell at all, not an error for every command that asks.
    if (table_cell_click_row_index < 0 || table_cell_click_row_index >= df->row_count())
        return {std::nullopt, QVariant()};
    const QVariant value = df->cell(table_cell_click_row_index, i);
    return {df->column_name(i), is_missing(value) ? QVariant() : value};
}

void WSTab::unique_value_provider(const QString &col_name, int rows_to_return,
                                  const std::function<void(const QVariantList &)> &unique_value_receiver)
{
    unique_value_receiver(wsm->get_unique_values(col_name, rows_to_return));
}

// ---- The filter dialog.

void WSTab::on_filter()
{
    if (!_ws_ready_check())
        return;
    const QStringList selected = get_selected_columns(false);
    QString column;
    QVariant value;
    std::optional<QString> cell_column;
    QVariant cell_value;
    if (!selected.isEmpty() && table_cell_click_column_index > -1)
        std::tie(cell_column, cell_value) = _get_selected_cell_info();
    // A click that names no cell of the data (its row or column is gone) presets like no click:
    // "BLANK" stands for an empty cell of a column, never for a value without one.
    if (cell_column) {
        column = *cell_column;
        value = cell_value.isValid() ? cell_value : QVariant(QStringLiteral("BLANK"));
    } else {
        // The first selected column in the data's column order, hidden or not.
        for (const ColViewStat &stat : wsm->col_view_stat_list())
            if (stat.is_selected) {
                column = stat.col_name;
                break;
            }
    }
    const vantrelcore::DataFramePtr df = wsm->df();
    // The dialog comes from the prepdialogs library, linked in with this one: there is nothing
    // to load when the command first runs.
    FilterDialog dialog(
        mainframe(), runtimecontext,
        [this](const QString &name, int rows, const UniqueValueReceiver &receiver) {
            unique_value_provider(name, rows, receiver);
        },
        column, value, df ? df->column_names() : QStringList(), df ? df->type_names() : QStringList());
    dialog.init();
    if (!dialog.exec())
        return;
    const QString text = dialog.ui.filterTextEdit->toPlainText();
    if (text.isEmpty())
        return;
    _run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, text}}));
}

// ---- Quick filters.

void WSTab::_quick_filter(const QString &operator_, const std::optional<QString> &col_name_to_use, const QVariant &value_to_use)
{
    QString col_name;
    QString literal;
    if (!col_name_to_use) {
        const int i = data_column_at_view(wsm->col_view_stat_list(), table_cell_click_column_index);
        const vantrelcore::DataFramePtr df = wsm->df();
        if (i == -1 || !df || i >= df->column_count())
            return;
        col_name = df->column_name(i);
        const QString type = df->type_name(i);
        const QVariant value = df->cell(table_cell_click_row_index, i);
        // A date-time's own text keeps its fraction of a second (to the nanosecond): the
        // variant holds milliseconds at best, and a value cut to whole seconds would match no row.
        // A decimal is written as the worksheet writes it (3.0, 1000000.0), not as the shortest
        // number text (3, 1e+06), so the filter names the value the user clicked on.
        const bool own_text = value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::Double
            || value.typeId() == QMetaType::Float;
        const QString text = is_missing(value) ? QStringLiteral("BLANK")
                             : own_text        ? df->cell_text(table_cell_click_row_index, i)
                                               : value_text(value);
        const bool number_like = value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
        if (text == QLatin1String("BLANK"))
            literal = text;
        else if (type.startsWith(QLatin1String("object")) || type.startsWith(QLatin1String("date"))
                 || type.startsWith(QLatin1String("category")) || !number_like)
            // Text from the data is always one quoted literal, whatever it holds. That goes for
            // a string column too: written bare, a value like Paris or "a or b" would read as
            // part of the expression instead of as the value. A category is quoted even when its
            // values are numbers or booleans: the engine compares a category column as the text
            // of its values, so a bare number there fails the step (text against a number).
            // Only numbers and booleans of their own column types stay plain.
            literal = vantrelcore::ExprEngine::quote_text(text);
        else
            literal = text;
    } else {
        col_name = *col_name_to_use;
        literal = value_text(value_to_use);
        // The offer hands over a bin edge; anything that does not read as a number stays one literal.
        bool is_number = false;
        literal.toDouble(&is_number);
        if (!is_number)
            literal = vantrelcore::ExprEngine::quote_text(literal);
    }
    table_cell_click_row_index = -1;
    table_cell_click_column_index = -1;
    _run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, vantrelcore::ExprEngine::column_ref(col_name)
                                                                              + QLatin1Char(' ') + operator_ + QLatin1Char(' ')
                                                                              + literal}}));
}

// ---- Formula.

void WSTab::on_formula()
{
    if (!_ws_ready_check())
        return;
    // The builder comes from the prepdialogs library, linked in with this one: there is nothing
    // to load when the command first runs.
    FormulaDialog dialog(mainframe(), runtimecontext, wsm->df());
    dialog.init();
    if (!dialog.exec())
        return;
    const QString new_column = dialog.ui->newColumnNameLineEdit->text();
    const QString formula = dialog.get_formula_text();
    const QStringList udfs = dialog.arr_used_udf;
    Step step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, new_column}, {StepParam::FORMULA_EXPRESSION, formula}});
    if (!udfs.isEmpty())
        step.step_params.insert(StepParam::UDF_DEF_CODE_LIST, QVariant(udfs));
    _run_step(step);
}

// ---- Missing values.

void WSTab::on_handle_missing()
{
    if (!_ws_ready_check())
        return;
    const QStringList selected_col_list = get_selected_columns(false);
    QString technique = QStringLiteral("delete");
    QVariant custom_value;
    if (selected_col_list.isEmpty()) {
        if (alertbox->question({.msg = QStringLiteral("No column selected. \n\nWould you like to handle missing values "
                                                      "for all columns?"),
                                .title = QStringLiteral("Handle missing for all columns?"),
                                .buttons = MsgBox::Yes | MsgBox::No,
                                .default_button = MsgBox::Yes})
            != MsgBox::Yes)
            return;
        if (alertbox->question({.msg = QStringLiteral("Would you like to delete all rows that has missing values?"),
                                .title = QStringLiteral("Delete missing?"),
                                .buttons = MsgBox::Yes | MsgBox::No,
                                .default_button = MsgBox::Yes})
            != MsgBox::Yes) {
            alertbox->information({.msg = QStringLiteral("Since no technique is selected missing values will not be "
                                                         "handled.\nPlease select individual columns and try again"),
                                   .title = QStringLiteral("No method selected")});
            return;
        }
    } else {
        const QStringList technique_list{QStringLiteral("Delete rows with missing values"),
                                     QStringLiteral("Replace missing values with column average"),
                                     QStringLiteral("Replace missing values with column minimum"),
                                     QStringLiteral("Replace missing values with column maximum"),
                                     QStringLiteral("Replace missing values with a custom value"),
                                     QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")};
        bool ok = false;
        const QString chosen = Prompt::getItem(mainframe(), QStringLiteral("Handle missing values"),
                                               QStringLiteral("Please select technique:"), technique_list, 0, false, &ok)
                                   .toLower();
        for (const char *keyword : {"delete", "average", "minimum", "maximum", "polynomial", "custom"})
            if (chosen.contains(QLatin1String(keyword))) {
                technique = QString::fromLatin1(keyword);
                break;
            }
        if (ok && technique == QLatin1String("custom"))
            custom_value = Prompt::getText(mainframe(), QStringLiteral("Handle missing values"),
                                           QStringLiteral("Please enter a custom value to replace missing values with:"),
                                           QLineEdit::Normal, QStringLiteral("0"), &ok);
        if (!ok)
            return;
    }
    Step step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, technique},
                                         {StepParam::COLUMN_LIST, QVariant(selected_col_list)},
                                         {StepParam::HANDLE_MISSING_CUSTOM_VALUE, custom_value}});
    if (technique == QLatin1String("polynomial")) {
        // The user gives the command again once the worksheet is on a node.
        if (!verify_cloud_is_active() || !_node_or_offer_upload())
            return;
        step.run_on_node = true;
    }
    _run_step(step);
}

}  // namespace vantrel
