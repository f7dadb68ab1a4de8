// The formula builder's row tests: the function being composed and the whole formula,
// evaluated on one row of the sample.
#include "prepdialogs/formula_dialog.h"

#include <QComboBox>
#include <QLabel>

namespace vantrel {

using vantrelcore::DataPrepC;

namespace {

// A row number typed into a row field; none (and a log line) when the text is no whole number.
// A field on its way to a number ("", "-") is normal while typing: reporting it as an uncaught
// error would put up a box at every such keystroke, so the test just waits for a number.
std::optional<qint64> parse_row(const QLineEdit *field, vantrelcore::Logger &logger)
{
    bool ok = false;
    const qint64 row = field->text().trimmed().toLongLong(&ok);
    if (!ok) {
        logger.warning(QStringLiteral("Not a row number: '%1'").arg(field->text()));
        return std::nullopt;
    }
    return row;
}

// Sets the evaluation's warning filter back to "always" when a test ends, however it ends.
struct WarningFilterGuard {
    WarningFilterGuard() { DataPrepC::set_warning_filter(QStringLiteral("error")); }
    ~WarningFilterGuard() { DataPrepC::set_warning_filter(QStringLiteral("always")); }
};

QString error_text(const std::exception &error)
{
    return vantrelcore::Err::type_name(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

}  // namespace

void FormulaDialog::_on_test_function_checkbox_clicked()
{
    const bool visible = !ui->testFunctionDetailsFrame->isVisible();
    ui->testFunctionDetailsFrame->setVisible(visible);
    ui->testFunctionResultLabel->setVisible(visible);
    for (QLabel *label : arr_param_test_label)
        label->setVisible(visible);
    if (visible) {
        ui->testFunctionCheckBox->setText(QStringLiteral("Test using row #"));
        _test_function();
    } else {
        ui->testFunctionCheckBox->setText(QStringLiteral("Test"));
    }
}

void FormulaDialog::_on_test_formula_checkbox_clicked()
{
    const bool visible = !ui->testFormulaFrame->isVisible();
    ui->testFormulaFrame->setVisible(visible);
    ui->testFormulaResultLabel->setText(QStringLiteral(" "));
    if (visible) {
        ui->testFormulaCheckBox->setText(QStringLiteral("Test using row #"));
        _test_formula();
    } else {
        ui->testFormulaCheckBox->setText(QStringLiteral("Test"));
    }
}

void FormulaDialog::_step_row(QLineEdit *row_edit, int step)
{
    const std::optional<qint64> row = parse_row(row_edit, logger);
    if (!row)
        return;
    const qint64 current_row = *row;
    if (step < 0 ? current_row <= 0 : current_row + 1 >= row_count)
        return;
    // The field's own change handler runs the test.
    row_edit->setText(QString::number(current_row + step));
}

void FormulaDialog::_on_prev_row_for_test_func_clicked() { _step_row(ui->testFunctionUsingRowLineEdit, -1); }

void FormulaDialog::_on_next_row_for_test_func_clicked() { _step_row(ui->testFunctionUsingRowLineEdit, 1); }

void FormulaDialog::_on_prev_row_for_test_formula_clicked() { _step_row(ui->testFormulaUsingRowLineEdit, -1); }

void FormulaDialog::_on_next_row_for_test_formula_clicked() { _step_row(ui->testFormulaUsingRowLineEdit, 1); }

void FormulaDialog::_on_test_formula_row_no_edited() { _test_formula(); }

void FormulaDialog::_on_final_formula_text_changed() { _test_formula(); }

void FormulaDialog::_on_test_function_row_no_edited()
{
    const QList<QComboBox *> combos = arr_param_combo;
    for (QComboBox *combo : combos)
        _handle_param_combo(combo);
    _test_function();
}

void FormulaDialog::_test_function()
{
    if (!ui->testFunctionCheckBox->isChecked())
        return;
    // Stands in the error text should building the call fail; building never raises today.
    QString function_code = QStringLiteral("NO_FUNC");
    const std::optional<qint64> row_no = parse_row(ui->testFunctionUsingRowLineEdit, logger);
    if (!row_no)
        return;
    WarningFilterGuard filter;
    try {
        function_code = std::get<0>(_build_function());
        if (function_code.isEmpty()) {
            ui->testFunctionResultLabel->setText(QString());
            return;
        }
        if (function_code.contains(QLatin1String("UDF_")))
            _add_used_udf_to_list(function_code);
        const QVariant value = dpc->instant_eval(function_code, *df, *row_no, arr_used_udf);
        ui->testFunctionResultLabel->setText(function_code + QStringLiteral(" = ") + _get_val_formatted(value));
    } catch (const std::exception &error) {
        ui->testFunctionResultLabel->setText(function_code + QStringLiteral(" =\n ") + error_text(error));
    }
}

void FormulaDialog::_test_formula()
{
    if (!ui->testFormulaCheckBox->isChecked())
        return;
    const QString formula_code = get_formula_text();
    if (formula_code.isEmpty()) {
        ui->testFormulaResultLabel->setText(QStringLiteral(" "));
        return;
    }
    const std::optional<qint64> row_no = parse_row(ui->testFormulaUsingRowLineEdit, logger);
    if (!row_no)
        return;
    WarningFilterGuard filter;
    try {
        if (formula_code.contains(QLatin1String("UDF_")))
            _add_used_udf_to_list(formula_code);
        const QVariant value = dpc->instant_eval(formula_code, *df, *row_no, arr_used_udf);
        ui->testFormulaResultLabel->setText(QStringLiteral(" = %1").arg(_get_val_formatted(value)));
    } catch (const std::exception &error) {
        ui->testFormulaResultLabel->setText(error_text(error));
    }
}

}  // namespace vantrel
