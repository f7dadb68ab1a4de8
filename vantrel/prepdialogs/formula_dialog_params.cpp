// The formula builder's parameter grid: one row per parameter of the chosen function, test
// values and type warnings, and the call text built from the rows.
#include "prepdialogs/formula_dialog.h"

#include "shared/app_def.h"
#include "vantrelcore/frame/value_format.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTextCursor>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace vantrel {

using vantrelcore::DType;
using vantrelcore::ValueFormat;

namespace {

// The first `count` characters of `text`, a character written as a surrogate pair counting
// once: cutting by UTF-16 units could split an emoji and leave half of it in a column name.
QString first_characters(const QString &text, int count)
{
    qsizetype end = 0;
    for (int seen = 0; seen < count && end < text.size(); ++seen)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

QString warning_text(const QString &param_name, const QString &expected_type, const QString &provided)
{
    return QStringLiteral("Potential parameter type error: \n Parameter [%1] expects [%2] data type(s) but was "
                          "provided [%3] \n Function might fail")
        .arg(param_name, expected_type, provided);
}

// The dates people type beyond ISO; the first format that reads the whole text wins.
bool reads_as_date(const QString &text)
{
    if (ValueFormat::parse_datetime(text.toStdString()))
        return true;
    static const char *const formats[] = {"dd/MM/yyyy", "MM/dd/yyyy", "yyyy/MM/dd", "d MMM yyyy", "MMM d, yyyy",
                                          "d MMMM yyyy", "MMMM d, yyyy", "dd.MM.yyyy", "yyyy-MM-ddTHH:mm:ssZ"};
    const QString trimmed = text.trimmed();
    for (const char *format : formats) {
        if (QDateTime::fromString(trimmed, QLatin1String(format)).isValid())
            return true;
    }
    return false;
}

// The test row typed in its field: a decimal whole number with an optional sign, blanks around
// it allowed. One of any length is a row; one beyond 64 bits becomes the nearest 64-bit number,
// which no table reaches either, so it counts as outside the table rather than as no number.
std::optional<qint64> read_test_row(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 row = trimmed.toLongLong(&ok);
    if (ok)
        return row;
    return trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                : std::numeric_limits<qint64>::max();
}

// A typed whole number is an integer when the double read from it holds it exactly, whatever
// its size: the typed digits and the double's exact digits are the same (so 2 to the power 53
// plus 1 is a decimal, while 10 to the power 20 written out is an integer).
bool holds_typed_integer(std::string_view text, double number)
{
    if (!std::isfinite(number))
        return false;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos)
        return number == 0;
    const std::string_view digits = text.substr(first);
    if (negative != std::signbit(number))
        return false;
    // The largest double has 309 digits before the point.
    char exact[400];
    const auto written = std::to_chars(exact, exact + sizeof exact, std::fabs(number), std::chars_format::fixed, 0);
    return written.ec == std::errc() && std::string_view(exact, size_t(written.ptr - exact)) == digits;
}

bool is_placeholder(const QString &text)
{
    return text == FormulaDialog::SELECT_OR_TYPE || text == FormulaDialog::SELECT_OR_TYPE_OPTIONAL;
}

}  // namespace

void FormulaDialog::_populate_add_function_grid()
{
    QGridLayout *grid = ui->addFunctionGridLayout;
    for (qsizetype i = 0; i < arr_param_label.size(); ++i) {
        // The old rows stay hidden children of the group box; they only leave the grid. Hiding
        // and removing cannot fail, so there is no failure to log here.
        for (QWidget *widget : {static_cast<QWidget *>(arr_param_label[i]), static_cast<QWidget *>(arr_param_combo[i]),
                                static_cast<QWidget *>(arr_param_test_label[i])}) {
            widget->hide();
            grid->removeWidget(widget);
        }
    }
    arr_param_label.clear();
    arr_param_label_size_policy.clear();
    arr_param_combo.clear();
    arr_param_test_label.clear();
    ui->testFunctionResultLabel->setText(QStringLiteral(" "));
    ui->testFormulaResultLabel->setText(QStringLiteral(" "));
    fn_param_grid_total_dynamic_param_shown = 0;
    ui->addFunctionGroupBox->setTitle(current_vtl_function->name);
    ui->functionDescriptionLabel->setText(_get_function_details(*current_vtl_function));
    grid->addWidget(ui->functionDescriptionLabel, 0, 0, 1, -1);
    for (int i = 0; i < current_vtl_function->arr_param.size(); ++i) {
        fn_param_grid_last_processed_param_id = i;
        _add_param_to_function_grid();
    }
    _add_function_grid_bottom_widgets();
}

void FormulaDialog::_add_param_to_function_grid()
{
    const int p = fn_param_grid_last_processed_param_id;
    const QStringList entry = current_vtl_function->arr_param.value(p);
    const int current_row = 2 + p + fn_param_grid_total_dynamic_param_shown;
    const QString stored_name = entry.value(0);
    const QString description = entry.value(2);
    const QString data_type = entry.value(1);
    const int list_index = p + fn_param_grid_total_dynamic_param_shown;

    QString name = stored_name;
    // Only the last parameter may repeat: the row numbering relies on it.
    const bool repeatable = name.startsWith(QLatin1Char('*')) && p == current_vtl_function->arr_param.size() - 1;
    if (repeatable) {
        name = name.remove(QLatin1Char('*')) + QLatin1Char(' ') + QString::number(fn_param_grid_total_dynamic_param_shown + 1);
        ++fn_param_grid_total_dynamic_param_shown;
    }
    const bool required = name.startsWith(QLatin1Char('!'));
    if (required)
        name.remove(QLatin1Char('!'));
    const QString tool_tip = description + QStringLiteral(" (") + data_type + QLatin1Char(')');
    const QString index = QString::number(list_index);

    auto *label = new QLabel(ui->addFunctionGroupBox);
    label->setObjectName(QStringLiteral("param_label_") + index);
    QSizePolicy label_policy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    label_policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
    arr_param_label_size_policy << label_policy;
    label->setSizePolicy(label_policy);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    label->setText(name + QStringLiteral(" :"));
    label->setToolTip(tool_tip);
    label->setToolTipDuration(5000);
    arr_param_label << label;

    auto *combo = new QComboBox(ui->addFunctionGroupBox);
    combo->setObjectName(QStringLiteral("param_combo_") + index);
    combo->setMaximumSize(700, 16777215);
    fix_dark_mode(combo);
    QSizePolicy combo_policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_policy.setHeightForWidth(combo->sizePolicy().hasHeightForWidth());
    combo->setSizePolicy(combo_policy);
    combo->setEditable(true);
    combo->setToolTip(tool_tip);
    combo->setToolTipDuration(5000);
    const QString first_item = required ? SELECT_OR_TYPE : SELECT_OR_TYPE_OPTIONAL;
    combo->addItem(first_item);
    combo->addItems(arr_column);
    combo->setCurrentText(first_item);
    combo->setProperty("Param_Name", name);
    connect(combo, &QComboBox::currentTextChanged, this,
            [this, combo](const QString &text) { _run_row_handler([&] { _handle_param_combo(combo, text); }); });
    arr_param_combo << combo;

    auto *test_label = new QLabel(ui->addFunctionGroupBox);
    test_label->setObjectName(QStringLiteral("param_test_label_") + index);
    h_pref_v_fixed_size_policy.setHeightForWidth(test_label->sizePolicy().hasHeightForWidth());
    test_label->setSizePolicy(h_pref_v_fixed_size_policy);
    test_label->setVisible(ui->testFunctionCheckBox->isChecked());
    // The test value is a cell of the table: shown as it stands, never taken for rich text.
    test_label->setTextFormat(Qt::PlainText);
    test_label->setProperty("Param_Name", name);

    combo->setProperty("Param_Type", data_type);
    const QString dynamic_name = repeatable ? stored_name : QString();
    combo->setProperty("Dynamic_Param_Name", dynamic_name);
    test_label->setProperty("Dynamic_Param_Name", dynamic_name);
    arr_param_test_label << test_label;

    QGridLayout *grid = ui->addFunctionGridLayout;
    grid->addWidget(label, current_row, 0, 1, 1);
    grid->addWidget(combo, current_row, 1, 1, 1);
    grid->addWidget(test_label, current_row, 2, 1, 1);
}

void FormulaDialog::_add_function_grid_bottom_widgets()
{
    const int bottom = 3 + fn_param_grid_last_processed_param_id + fn_param_grid_total_dynamic_param_shown;
    QGridLayout *grid = ui->addFunctionGridLayout;
    grid->addWidget(ui->addFunctionButtonFrame, bottom, 1, 1, 1);
    grid->addWidget(ui->testFunctionButtonsFrame, bottom, 2, 1, 1);
    grid->addWidget(ui->testFunctionResultLabel, bottom + 1, 2, 1, 1);
}

void FormulaDialog::_handle_param_combo(QComboBox *param_combo_box, const QString &text_given)
{
    const QString param_name = param_combo_box->property("Param_Name").toString();
    const QString param_type = param_combo_box->property("Param_Type").toString();
    const QString dynamic_name = param_combo_box->property("Dynamic_Param_Name").toString();
    const QString text = text_given.isEmpty() ? param_combo_box->currentText() : text_given;

    QString test_value;
    if (!text.isEmpty() && !is_placeholder(text)) {
        QString warning;
        if (arr_column.contains(text)) {
            const std::optional<qint64> typed_row = read_test_row(ui->testFunctionUsingRowLineEdit->text());
            const qint64 row = typed_row.value_or(0);
            if (!typed_row)
                ui->testFunctionUsingRowLineEdit->setText(QStringLiteral("0"));
            // A typed row outside the table (past its end, or before its start when counted
            // from the end) shows nothing and tests nothing: reading that cell would throw out
            // of a text-changed signal while the user is typing a row number. The previous and
            // next buttons never lead there; the entry in the log says why nothing changed.
            if (row < -row_count || row >= row_count) {
                logger.warning(QStringLiteral("Row %1 is outside the table").arg(row));
                return;
            }
            test_value = _get_val_formatted(df->cell(row, text));
            warning = _check_df_param_type(param_name, df->dtype(text), param_type);
        } else {
            test_value = text;
            warning = _check_typed_param_type(param_name, text, param_type);
        }
        if (!warning.isEmpty()) {
            ui->paramErrorLabel->setText(warning);
            ui->paramErrorLabel->show();
        } else {
            ui->paramErrorLabel->hide();
        }
    }
    for (QLabel *label : arr_param_test_label) {
        if (label->property("Param_Name").toString() == param_name) {
            label->setText(test_value);
            break;
        }
    }
    if (!dynamic_name.isEmpty()) {
        const qsizetype newest = fn_param_grid_last_processed_param_id + fn_param_grid_total_dynamic_param_shown - 1;
        if (newest >= 0 && newest < arr_param_combo.size()) {
            const QString newest_text = arr_param_combo[newest]->currentText();
            if (!newest_text.isEmpty() && !is_placeholder(newest_text)) {
                _add_param_to_function_grid();
                _add_function_grid_bottom_widgets();
            }
        }
    }
    _test_function();
}

QString FormulaDialog::_check_df_param_type(const QString &param_name, DType dtype, const QString &expected_type)
{
    try {
        if (expected_type.contains(QLatin1String("Any")))
            return {};
        const QString type_name = vantrelcore::dtype_name(dtype);
        QString provided;
        switch (dtype) {
        case DType::INT8:
        case DType::INT16:
        case DType::INT32:
        case DType::INT64:
            if (expected_type.contains(QLatin1String("Integer")) || expected_type.contains(QLatin1String("Decimal")))
                return {};
            provided = QStringLiteral("Integer (%1)").arg(type_name);
            break;
        case DType::FLOAT32:
        case DType::FLOAT64:
            if (expected_type.contains(QLatin1String("Decimal")))
                return {};
            provided = QStringLiteral("Decimal (%1)").arg(type_name);
            break;
        case DType::OBJECT:
            if (expected_type.contains(QLatin1String("Text")))
                return {};
            provided = QStringLiteral("Text");
            break;
        case DType::BOOL:
            if (expected_type.contains(QLatin1String("Boolean")))
                return {};
            provided = QStringLiteral("Boolean");
            break;
        case DType::DATETIME:
            if (expected_type.contains(QLatin1String("DateTime")))
                return {};
            provided = QStringLiteral("Date Time (%1)").arg(type_name);
            break;
        default:
            // Unsigned integers, 16-bit floats and categories are exempt.
            return {};
        }
        return warning_text(param_name, expected_type, provided);
    } catch (...) {
        // Classifying a known column type cannot fail; the guard keeps a check from ever
        // stopping the edit, so no test reaches it.
        logger.error(QStringLiteral("Can't verify dataframe type"), true);
        return {};
    }
}

QString FormulaDialog::_check_typed_param_type(const QString &param_name, const QString &typed_text,
                                               const QString &expected_type)
{
    try {
        if (typed_text.isEmpty() || expected_type.contains(QLatin1String("Any")))
            return {};
        const auto accepts = [&expected_type](const char *kind) { return expected_type.contains(QLatin1String(kind)); };
        // Blanks around a typed number do not make it text.
        const std::string text = typed_text.trimmed().toStdString();
        std::optional<double> number = ValueFormat::parse_float(text);
        // The reading leaves not-a-number out; typed, with or without a sign, it is a number.
        QStringView unsigned_text = QStringView(typed_text).trimmed();
        if (unsigned_text.startsWith(QLatin1Char('+')) || unsigned_text.startsWith(QLatin1Char('-')))
            unsigned_text = unsigned_text.mid(1);
        if (!number && unsigned_text.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0)
            number = std::nan("");
        QString provided;
        if (number) {
            if (holds_typed_integer(text, *number)) {
                if (accepts("Integer") || accepts("Decimal"))
                    return {};
                provided = QStringLiteral("Integer");
            } else {
                if (accepts("Decimal"))
                    return {};
                provided = QStringLiteral("Decimal");
            }
        } else if (typed_text.toLower() == QLatin1String("true") || typed_text.toLower() == QLatin1String("false")) {
            // Unlike a number, a truth value counts only as typed: with blanks around it, it is
            // classified further on (as a date or as text).
            if (accepts("Boolean") || accepts("Text"))
                return {};
            provided = QStringLiteral("Boolean");
        } else if (reads_as_date(typed_text)) {
            if (accepts("DateTime") || accepts("Text"))
                return {};
            provided = QStringLiteral("Date Time");
        } else {
            if (accepts("Text"))
                return {};
            provided = QStringLiteral("Text");
        }
        return warning_text(param_name, expected_type, provided);
    } catch (...) {
        // The readings return "not a number" / "not a date" rather than fail; the guard keeps a
        // check from ever stopping the edit, so no test reaches it.
        logger.error(QStringLiteral("Can't verify entered value type"), true);
        return {};
    }
}

QString FormulaDialog::_get_val_formatted(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return {};
        return QString::fromStdString(vtl_number_format_util.format_float(number));
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::fromStdString(vtl_number_format_util.format_int(std::int64_t(value.toLongLong())));
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::fromStdString(vtl_number_format_util.format_int(std::uint64_t(value.toULongLong())));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return value.toString();
    }
}

std::tuple<QString, bool, QString> FormulaDialog::_build_function() const
{
    if (!current_vtl_function)
        return {QString(), false, QString()};
    const QString placeholder = QString::fromLatin1(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER);
    bool all_required_params_entered = true;
    QString potential_formula_name = QString(current_vtl_function->name).remove(QLatin1String("UDF_"));
    QString arguments;
    for (const QComboBox *combo : arr_param_combo) {
        const QString value = combo->currentText();
        const bool missing = value == SELECT_OR_TYPE;
        if (!missing && (value.isEmpty() || value == SELECT_OR_TYPE_OPTIONAL))
            continue;
        if (!arguments.isEmpty())
            arguments += QStringLiteral(", ");
        if (missing) {
            all_required_params_entered = false;
            arguments += placeholder + combo->property("Param_Name").toString() + placeholder;
            continue;
        }
        static const QRegularExpression name_noise(QStringLiteral("[ .\"':]"));
        potential_formula_name += QLatin1Char('_') + QString(value).remove(name_noise);
        QString n = value;
        while (n.startsWith(QLatin1Char('-')))
            n.remove(0, 1);
        const qsizetype dot = n.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            n.remove(dot, 1);
        static const QRegularExpression digits(QStringLiteral("^[0-9]+\\z"));
        if (arr_column.contains(value))
            arguments += QStringLiteral("col[%1]").arg(value);
        else if (digits.match(n).hasMatch())
            arguments += value;
        else if (n.toLower() == QLatin1String("true"))
            arguments += QStringLiteral("True");
        else if (n.toLower() == QLatin1String("false"))
            arguments += QStringLiteral("False");
        else if (n.startsWith(QLatin1Char('\'')) || n.startsWith(QLatin1Char('"')))
            arguments += value;
        else
            arguments += QStringLiteral("'%1'").arg(value);
    }
    return {current_vtl_function->name + QLatin1Char('(') + arguments + QLatin1Char(')'), all_required_params_entered,
            potential_formula_name};
}

void FormulaDialog::_on_add_function()
{
    const auto [function_code, all_required, potential_name] = _build_function();
    if (function_code.isEmpty())
        return;
    QString potential_formula_name = potential_name;
    const QString current = ui->formulaTextEdit->toPlainText();
    // Written as plain text: setText would take a formula holding a tag or an entity, such as
    // '<br>' or '&lt;', for rich text and drop them from the formula.
    if (current.isEmpty()) {
        ui->formulaTextEdit->setPlainText(function_code);
    } else {
        potential_formula_name = ui->newColumnNameLineEdit->text() + QLatin1Char('_') + potential_formula_name;
        const QTextCursor cursor = ui->formulaTextEdit->textCursor();
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        const QString append = current + QStringLiteral(" + \n") + function_code;
        QString updated;
        if (start == current.size()) {
            updated = append;
        } else if (start != end) {
            updated = current.left(start) + function_code + current.mid(end);
        } else {
            const QString placeholder = QString::fromLatin1(AppDef::FORMULA_MISSING_PARAM_PLACEHOLDER);
            // The placeholder must lie wholly before the cursor.
            const qsizetype before = start >= placeholder.size() ? current.lastIndexOf(placeholder, start - placeholder.size()) : -1;
            const qsizetype after = current.indexOf(placeholder, start);
            if (before >= 0 && after >= 0)
                updated = current.left(before) + function_code + current.mid(after + placeholder.size());
            else
                updated = append;
        }
        ui->formulaTextEdit->setPlainText(updated);
    }
    if (!new_column_name_edited_by_user)
        ui->newColumnNameLineEdit->setText(
            first_characters(potential_formula_name, AppDef::MAX_CHAR_LEN_FOR_GENERATED_FORMULA_NAME));
    ui->addFunctionGroupBox->hide();
    ui->searchLineEdit->setFocus();
}

void FormulaDialog::_on_new_column_name_edited()
{
    new_column_name_edited_by_user = true;
}

}  // namespace vantrel
