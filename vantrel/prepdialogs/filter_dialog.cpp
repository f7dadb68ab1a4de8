/*
 * Builds a filter expression from a column, a condition and a value, and appends it to an editable
 * text box. Choosing a column sets its type, refills the conditions and picks the value editor;
 * the condition then enables or disables that editor, or opens the value picker. _data_value
 * remembers text that came from the data, and _on_add() uses it to decide on quoting while the
 * line edit still holds the same text. OK adds the pending condition by itself when the expression
 * box is empty.
 */
#include "prepdialogs/filter_dialog.h"

#include "commonwidgets/vtl_highlighter.h"
#include "glyphstore/icon_manager.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/expr/expr_engine.h"

#include <QDateTime>
#include <QRegularExpression>
#include <memory>

namespace vantrel {

namespace {

// Written without quotes, it means a missing value; a text cell that happens to read BLANK is
// quoted and stays text.
const QString kBlankWord = QStringLiteral("BLANK");

// The texts shown to the user are also keys: syntax_of() and is_value_free() match on how they
// begin, so rewording an entry in these lists means changing those matches too.
const QStringList &bool_conditions()
{
    static const QStringList list{QStringLiteral("Is True"), QStringLiteral("Is False"), QStringLiteral("Is Blank"),
                                  QStringLiteral("Is Not Blank")};
    return list;
}

const QStringList &numeric_conditions()
{
    static const QStringList list{QStringLiteral("== Equals"),
                                  QStringLiteral("!= Does Not Equal"),
                                  QStringLiteral(">  Greater Than"),
                                  QStringLiteral("<  Less Than"),
                                  QStringLiteral(">= Greater Than and Equal"),
                                  QStringLiteral("<= Less Than and Equal"),
                                  QStringLiteral("Is Blank"),
                                  QStringLiteral("Is Not Blank"),
                                  QStringLiteral("Is in List"),
                                  QStringLiteral("Is not in List")};
    return list;
}

const QStringList &text_conditions()
{
    static const QStringList list{QStringLiteral("== Equals"),    QStringLiteral("!= Does Not Equal"),
                                  QStringLiteral("Starts With"),  QStringLiteral("Ends With"),
                                  QStringLiteral("Contains"),     QStringLiteral("Is Blank"),
                                  QStringLiteral("Is Not Blank"), QStringLiteral("Is in List"),
                                  QStringLiteral("Is not in List")};
    return list;
}

// How a condition is written: the first prefix that the condition's text begins with wins,
// so ">=" and "<=" are found before ">" and "<".
struct ConditionSyntax {
    const char *prefix;
    // Follows the column reference directly, so it carries its own spaces or leading dot.
    const char *op;
    // False when op already completes the condition and no value is to be written.
    bool takes_value;
    // Closes the call that op opened; empty for the plain operators.
    const char *closing;
};

// The list conditions use the same operators as equality, and the bracketed value makes the
// difference: col[A] == [1, 2]. Matching is case-sensitive, which keeps "Is Not Blank" and "Is not
// in List" apart from their fourth character on.
constexpr ConditionSyntax kConditionSyntax[] = {
    {"==", " == ", true, ""},
    {"!=", " != ", true, ""},
    {">=", " >= ", true, ""},
    {"<=", " <= ", true, ""},
    {">", " > ", true, ""},
    {"<", " < ", true, ""},
    {"Is True", " == True", false, ""},
    {"Is False", " == False", false, ""},
    {"Is Blank", " == BLANK", false, ""},
    {"Is Not Blank", " != BLANK", false, ""},
    {"Is in List", " == ", true, ""},
    {"Is not in List", " != ", true, ""},
    {"Starts With", ".startswith(", true, ")"},
    {"Ends With", ".endswith(", true, ")"},
    {"Contains", ".contains(", true, ")"},
};

// Returns null when no prefix matches, so callers must check. The pointer leads into the static
// table and stays valid.
const ConditionSyntax *syntax_of(const QString &condition)
{
    for (const ConditionSyntax &syntax : kConditionSyntax)
        if (condition.startsWith(QLatin1String(syntax.prefix)))
            return &syntax;
    return nullptr;
}

// Must agree with the entries of kConditionSyntax whose takes_value is false: this test decides
// whether a value is demanded, the table whether it is written.
bool is_value_free(const QString &condition)
{
    return condition.startsWith(QLatin1String("Is True")) || condition.startsWith(QLatin1String("Is False"))
        || condition.startsWith(QLatin1String("Is Blank")) || condition.startsWith(QLatin1String("Is Not Blank"));
}

bool is_number_literal(const QString &text)
{
    // Accepts 12, -3.5, .5, 7. and 1e-3, but not an empty text, 1,000 or a number with spaces
    // around it. Unlike $, \z does not let a trailing newline through.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\z"));
    return number.match(text).hasMatch();
}

}  // namespace

FilterDialog::FilterDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                           UniqueValueProvider unique_value_provider, const QString &selected_column,
                           const QVariant &cell_value, const QStringList &column_list,
                           const QStringList &col_type_list)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    setWindowIcon(icons->filter_column_icon());
    this->unique_value_provider = std::move(unique_value_provider);
    arr_column = column_list;
    arr_type = col_type_list;
    connect(ui.tipPushButton, &QPushButton::clicked, this, &FilterDialog::_on_tip_button);
    ui.filterValueDateTimeEdit->hide();
    // The placeholder takes index 0, so column i of arr_column sits at index i + 1.
    ui.columnNameComboBox->addItem(SELECT_COLUMN);
    ui.columnNameComboBox->addItems(arr_column);
    // Connected only now, so that filling the column list runs no handler.
    connect(ui.columnNameComboBox, &QComboBox::currentIndexChanged, this, [this] { _on_column_name_changed(); });
    connect(ui.filterConditionComboBox, &QComboBox::currentIndexChanged, this,
            [this] { _on_filter_condition_changed(); });
    connect(ui.pickValueToolButton, &QToolButton::clicked, this, &FilterDialog::_on_pick_value);
    connect(ui.addPushButton, &QPushButton::clicked, this, [this] { _on_add(); });

    this->selected_column = selected_column;
    selected_column_type.clear();
    // Must be set before the column is selected below, because the column handler reads it to fill
    // the date-time editor.
    selected_cell_value = cell_value;
    if (!this->selected_column.isEmpty())
        ui.columnNameComboBox->setCurrentText(this->selected_column);
    // After the column change above, whose reset empties the line edit.
    if (cell_value.isValid() && !cell_value.isNull()) {
        const QString text = PickUniqueValueDialog::value_text(cell_value);
        if (!text.isEmpty())
            _set_value_from_data(text, false);
    }
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &FilterDialog::_on_ok);
    highlighter = new VTLHighlighter(ui.filterTextEdit->document(), false);
}

// Date columns share the numeric list: they can be compared by order, but offer no text tests such
// as "Contains".
QStringList FilterDialog::conditions_for_type(const QString &column_type)
{
    switch (_kind_of(column_type)) {
    case ColumnKind::BOOL: return bool_conditions();
    case ColumnKind::TEXT: return text_conditions();
    case ColumnKind::DATE:
    case ColumnKind::NUMERIC: return numeric_conditions();
    }
    return {};
}

// Goes by the start of the type name, case-sensitively: "datetime64[ns]" is a date and "boolean" a
// bool. Whatever matches no prefix, an empty type included, counts as numeric.
FilterDialog::ColumnKind FilterDialog::_kind_of(const QString &column_type)
{
    if (column_type.startsWith(QLatin1String("bool")))
        return ColumnKind::BOOL;
    if (column_type.startsWith(QLatin1String("date")))
        return ColumnKind::DATE;
    if (column_type.startsWith(QLatin1String("object")))
        return ColumnKind::TEXT;
    return ColumnKind::NUMERIC;
}

// Turns one data value into expression text. On a numeric column 12.5 and BLANK stay as they are
// while N/A is quoted; on other columns everything is quoted, so a text cell reading 12 remains
// text.
QString FilterDialog::_data_literal(const QString &text) const
{
    const ColumnKind kind = _kind_of(selected_column_type);
    if (kind == ColumnKind::NUMERIC && (is_number_literal(text) || text == kBlankWord))
        return text;
    return vantrelcore::ExprEngine::quote_text(text);
}

// literal means the text is already expression syntax, like BLANK or a bracketed list, and must
// not be quoted again. The same text goes to the line edit and to _data_value, because _on_add()
// compares the two to see whether the user has edited it.
void FilterDialog::_set_value_from_data(const QString &text, bool literal)
{
    ui.filterValueLineEdit->setText(text);
    _data_value = DataValue{text, literal};
}

void FilterDialog::_on_tip_button()
{
    alertbox->information(QStringLiteral(
        "Filter Tips:\nYou can use the top section to add filters\n\nOr, you can manually type in the filter box  \n\n"
        "Complex filters can be created with\n( ) and or not * / - +   such as:\n\n"
        "(col[A] > col[B] or col[C] == 1) and col[D] < 2 \n\n2 * col[A] < col[B] / 3\n\nnot col[A] < 1\n\n"));
}

void FilterDialog::_on_column_name_changed()
{
    // Emptying a filled list and refilling it below both change the current index, so
    // _on_filter_condition_changed() also runs from inside this method, at the refill with the
    // first condition of the new list.
    ui.filterConditionComboBox->clear();
    ui.filterValueLineEdit->clear();
    ui.filterValueDateTimeEdit->clear();
    ui.filterValueLineEdit->setEnabled(true);
    ui.filterValueDateTimeEdit->setEnabled(true);
    ui.filterValueLineEdit->show();
    ui.filterValueDateTimeEdit->hide();
    ui.pickValueToolButton->show();
    ui.pickValueToolButton->setEnabled(true);
    _data_value.reset();

    if (ui.columnNameComboBox->currentText() == SELECT_COLUMN)
        return;
    selected_column = ui.columnNameComboBox->currentText();
    // Undoes the shift made by the placeholder: index 3 reads arr_type[2]. If the type list is
    // shorter than the column list, the type is empty and the column is treated as numeric.
    const int type_index = ui.columnNameComboBox->currentIndex() - 1;
    selected_column_type = type_index >= 0 && type_index < arr_type.size() ? arr_type.at(type_index) : QString();

    const ColumnKind kind = _kind_of(selected_column_type);
    ui.filterConditionComboBox->addItems(conditions_for_type(selected_column_type));
    switch (kind) {
    case ColumnKind::BOOL:
        ui.filterValueLineEdit->hide();
        ui.pickValueToolButton->hide();
        break;
    case ColumnKind::DATE: {
        ui.filterValueLineEdit->hide();
        ui.filterValueDateTimeEdit->show();
        // The cell's wall-clock time is shown as it is, whatever the computer's time zone.
        const QDateTime when = selected_cell_value.typeId() == QMetaType::QDateTime
            ? selected_cell_value.toDateTime()
            : QDateTime::currentDateTime();
        // Without a date-time cell to start from, this is the current local time.
        ui.filterValueDateTimeEdit->setDate(when.date());
        ui.filterValueDateTimeEdit->setTime(when.time());
        break;
    }
    // The resets at the top have already shown the line edit and the pick button.
    case ColumnKind::TEXT:
    case ColumnKind::NUMERIC: break;
    }
}

void FilterDialog::_on_filter_condition_changed()
{
    // Undoes what a value-free condition may have disabled, before the new condition is looked at.
    ui.filterValueLineEdit->setEnabled(true);
    ui.filterValueDateTimeEdit->setEnabled(true);
    ui.pickValueToolButton->setEnabled(true);
    const QString condition = ui.filterConditionComboBox->currentText();
    if (is_value_free(condition)) {
        ui.filterValueLineEdit->setEnabled(false);
        // The value is dropped, not set aside: going back to "== Equals" starts with an empty line
        // edit.
        ui.filterValueLineEdit->clear();
        ui.filterValueDateTimeEdit->setEnabled(false);
        ui.pickValueToolButton->setEnabled(false);
    } else if (condition.startsWith(QLatin1String("Is in List")) || condition.startsWith(QLatin1String("Is not in List"))) {
        // Opens the picker at once. Cancelling it leaves the list condition selected and the value
        // as it was.
        _on_pick_value();
    }
}

// Lets the user tick values of the selected column and turns them into one value text: a single
// value is kept as data, several become a bracketed list.
void FilterDialog::_on_pick_value()
{
    if (selected_column.isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select a column to pick values."), .user_error = true});
        return;
    }
    std::unique_ptr<PickUniqueValueDialog> picker;
    try {
        picker = std::make_unique<PickUniqueValueDialog>(this, runtimecontext, unique_value_provider, selected_column);
    } catch (const std::exception &e) {
        // Reported as the handler of uncaught errors would (logged, "type name: text", the
        // trace in the details), but here, so that the filter dialog stays open and usable: no
        // picker is shown and the value stays as it was.
        logger.error(QStringLiteral("Error occurred."), true);
        alertbox->error({.msg = vantrelcore::Err::headline(e), .exc_info = true});
        return;
    }
    if (picker->exec() != QDialog::Accepted)
        return;

    struct Picked {
        QString text;
        bool blank;
    };
    QList<Picked> picked;
    // Row 0 is "Select All": it counts only through the rows it ticked.
    for (int row = 1; row < picker->ui.listWidget->count(); ++row) {
        const QListWidgetItem *item = picker->ui.listWidget->item(row);
        if (item->checkState() == Qt::Checked)
            picked << Picked{item->text(), picker->is_blank_row(row)};
    }
    // Accepting the picker with nothing ticked keeps the earlier value.
    if (picked.isEmpty())
        return;

    const bool date_column = _kind_of(selected_column_type) == ColumnKind::DATE;
    if (picked.size() == 1) {
        // A missing value is the word BLANK of the filter language, not the text "Blank".
        if (picked.first().blank)
            _set_value_from_data(kBlankWord, true);
        else
            _set_value_from_data(picked.first().text, false);
    } else {
        // Each element is quoted separately, so the joined list is marked literal. On a numeric
        // column 1, 2 and a missing value give [1, 2, BLANK].
        QStringList literals;
        for (const Picked &p : picked)
            literals << (p.blank ? kBlankWord : _data_literal(p.text));
        _set_value_from_data(QLatin1Char('[') + literals.join(QStringLiteral(", ")) + QLatin1Char(']'), true);
    }
    // On a date column the picked value takes the place of the date-time editor, so that Add
    // writes what was picked.
    if (picked.size() > 1 || date_column) {
        // _on_add() chooses its source by whether this editor is hidden, so hiding it switches to
        // the line edit. The editor comes back with the next change to a date column.
        ui.filterValueDateTimeEdit->hide();
        ui.filterValueLineEdit->show();
    }
}

// Checks the pending condition and appends it to the expression. Returns false after showing an
// error, with the expression unchanged.
bool FilterDialog::_on_add()
{
    const QString column = ui.columnNameComboBox->currentText();
    if (column == SELECT_COLUMN) {
        alertbox->error({.msg = QStringLiteral("Please select a column to filter."), .user_error = true});
        return false;
    }
    const QString condition = ui.filterConditionComboBox->currentText();
    const ConditionSyntax *syntax = syntax_of(condition);
    QString value;
    bool took_value = false;
    bool took_line_edit = false;
    if (!is_value_free(condition)) {
        took_value = true;
        // isHidden() reports the editor's own hide(); isVisible() would also be false whenever the
        // dialog itself is not on screen.
        if (!ui.filterValueDateTimeEdit->isHidden()) {
            value = ui.filterValueDateTimeEdit->text();
        } else {
            value = ui.filterValueLineEdit->text();
            took_line_edit = true;
        }
        if (value.isEmpty()) {
            alertbox->error(
                {.msg = QStringLiteral("Please enter values to filter on,\nor select them using the ... button."),
                 .user_error = true});
            return false;
        }
    }

    // Stays as typed unless a case below applies: 5 on a numeric column, or a text starting with
    // '[' on any column.
    QString written = value;
    if (took_value) {
        // Unedited data is written by its origin: a literal as it stands, other text through
        // _data_literal(), which quotes even a text cell that starts with '['. Once edited, the
        // value counts as typed, and on a numeric column it goes in unquoted.
        if (took_line_edit && _data_value && _data_value->text == value) {
            written = _data_value->literal ? value : _data_literal(value);
        } else if ((selected_column_type.startsWith(QLatin1String("object"))
                    || selected_column_type.startsWith(QLatin1String("date")))
                   && !value.startsWith(QLatin1Char('['))) {
            // Quotes inside the value are escaped: written as they stand, one would end the text
            // early and the rest of the value would be read as expression.
            written = vantrelcore::ExprEngine::quote_text(value);
        }
    }
    // The value is already held in written. A date-time editor keeps its value for the next Add.
    if (took_line_edit) {
        ui.filterValueLineEdit->clear();
        _data_value.reset();
    }

    QString text = ui.filterTextEdit->toPlainText();
    // The column name is escaped in its reference, so that a ']' in it cannot end the reference.
    const QString reference = vantrelcore::ExprEngine::column_ref(column);
    if (text.isEmpty()) {
        text = reference;
    } else {
        // The trimmed copy serves the test alone. "col[A] > 1 or" is continued on the same line,
        // while "col[A] > 1" first gets " and" and a line break. The space before each word keeps
        // an ending such as "band" from matching.
        const QString trimmed = text.trimmed();
        if (trimmed.endsWith(QLatin1String(" and")) || trimmed.endsWith(QLatin1String(" or")))
            text += QLatin1Char(' ') + reference;
        else
            text += QStringLiteral(" and\n") + reference;
    }
    if (syntax) {
        // Order matters: reference, operator, value, closing. Column A with "<= Less Than and
        // Equal" and 5 gives col[A] <= 5; with "Is Blank" it gives col[A] == BLANK.
        text += QLatin1String(syntax->op);
        if (syntax->takes_value)
            text += written;
        text += QLatin1String(syntax->closing);
    }
    // Replaces the whole document, which also resets the text box's undo history.
    ui.filterTextEdit->setPlainText(text);
    return true;
}

// An expression already in the box is accepted as it stands, and a condition selected but not yet
// added is left out of it.
void FilterDialog::_on_ok()
{
    // A pending condition that fails its check has shown why; the dialog is accepted all the
    // same, with an empty expression, and the caller adds no step.
    if (ui.filterTextEdit->toPlainText().isEmpty())
        _on_add();
    accept();
}

}  // namespace vantrel
