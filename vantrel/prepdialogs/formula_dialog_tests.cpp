// The formula builder's row tests: the function being composed and the whole formula,
// evaluated on one row of the sample.
#include "prepdialogs/formula_dialog.h"

#include "eventhub/signal_registry.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>

#include <limits>

namespace vantrel {

using vantrelcore::DataPrepC;

namespace {

// A row number typed into a row field: a decimal whole number of any length with an optional
// sign, kept as its digits so that the previous and next buttons step every such number exactly,
// also one that 64 bits cannot hold (and the largest one that they can, where adding one would
// overflow).
class RowNumber {
public:
    static std::optional<RowNumber> parse(const QString &text)
    {
        static const QRegularExpression whole(QStringLiteral("^([+-]?)([0-9]+)$"));
        const QRegularExpressionMatch match = whole.match(text.trimmed());
        if (!match.hasMatch())
            return std::nullopt;
        RowNumber number;
        number._digits = match.captured(2);
        while (number._digits.size() > 1 && number._digits.startsWith(QLatin1Char('0')))
            number._digits.remove(0, 1);
        number._negative = match.captured(1) == QLatin1String("-") && !number._is_zero();
        return number;
    }

    // The number for the evaluation, which takes 64-bit rows. One beyond 64 bits becomes the
    // nearest 64-bit number: no table has that many rows either, so the evaluation refuses it as
    // it refuses any row past the end (its message names that 64-bit number), and the refusal is
    // shown like every other error.
    qint64 clamped() const
    {
        bool ok = false;
        const qint64 value = text().toLongLong(&ok);
        if (ok)
            return value;
        return _negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }

    bool positive() const { return !_negative && !_is_zero(); }
    // Exact for every bound above the smallest 64-bit number; a row count is never below 0.
    bool at_least(qint64 bound) const { return clamped() >= bound; }

    RowNumber plus_one() const
    {
        RowNumber next = *this;
        if (_negative) {
            next._digits = _less_one(_digits);
            next._negative = !next._is_zero();
        } else {
            next._digits = _more_one(_digits);
        }
        return next;
    }
    RowNumber minus_one() const
    {
        RowNumber previous = *this;
        if (positive()) {
            previous._digits = _less_one(_digits);
        } else {
            previous._digits = _more_one(_digits);
            previous._negative = true;
        }
        return previous;
    }

    // Plain decimal form: no sign for positive numbers, no leading zeros.
    QString text() const { return _negative ? QLatin1Char('-') + _digits : _digits; }

private:
    bool _is_zero() const { return _digits == QLatin1String("0"); }
    static QString _more_one(QString digits)
    {
        for (qsizetype i = digits.size() - 1; i >= 0; --i) {
            if (digits[i] != QLatin1Char('9')) {
                digits[i] = QChar(digits[i].unicode() + 1);
                return digits;
            }
            digits[i] = QLatin1Char('0');
        }
        return QLatin1Char('1') + digits;
    }
    // `digits` is at least 1.
    static QString _less_one(QString digits)
    {
        for (qsizetype i = digits.size() - 1; i >= 0; --i) {
            if (digits[i] != QLatin1Char('0')) {
                digits[i] = QChar(digits[i].unicode() - 1);
                break;
            }
            digits[i] = QLatin1Char('9');
        }
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        return digits;
    }

    bool _negative = false;
    QString _digits = QStringLiteral("0");  // without leading zeros
};

// A row field whose text is no whole number. Raised where the number is read; the handler that
// started the chain ends there and reports it once, as every error leaving a handler is.
class RowNumberError : public vantrelcore::VTLUserError {
public:
    using VTLUserError::VTLUserError;
};

// A row field on its way to a number: empty, or a lone sign. Every row typed over the old one
// passes through these while the user types, so reporting them would put up an error box at
// such a keystroke; the test just waits for the number, with a log line.
class PartialRowNumber : public RowNumberError {
public:
    using RowNumberError::RowNumberError;
};

RowNumber parse_row(const QLineEdit *field)
{
    std::optional<RowNumber> row = RowNumber::parse(field->text());
    if (!row) {
        const QString typed = field->text().trimmed();
        const QString message = QStringLiteral("Not a row number: '%1'").arg(field->text());
        if (typed.isEmpty() || typed == QLatin1String("-") || typed == QLatin1String("+"))
            throw PartialRowNumber(message);
        throw RowNumberError(message);
    }
    return *row;
}

// Sets the evaluation's warning filter back to "always" when a test ends, however it ends.
struct WarningFilterGuard {
    WarningFilterGuard() { DataPrepC::set_warning_filter(QStringLiteral("error")); }
    ~WarningFilterGuard() { DataPrepC::set_warning_filter(QStringLiteral("always")); }
};

}  // namespace

void FormulaDialog::_run_row_handler(const std::function<void()> &handler)
{
    // Rows are read inside text-changed signals, often nested in another handler's write of a
    // row field: caught here, the error never unwinds through Qt's own code.
    try {
        handler();
    } catch (const PartialRowNumber &partial) {
        logger.warning(QString::fromUtf8(partial.what()));
    } catch (const RowNumberError &) {
        SignalRegistry::report_exception(QStringLiteral("FormulaDialog row test"), std::current_exception());
    }
}

void FormulaDialog::_on_test_function_checkbox_clicked()
{
    _run_row_handler([this] { _switch_test_function(); });
}

void FormulaDialog::_switch_test_function()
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
    _run_row_handler([this] { _switch_test_formula(); });
}

void FormulaDialog::_switch_test_formula()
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
    const RowNumber current_row = parse_row(row_edit);
    // The field's own change handler runs the test.
    if (step < 0) {
        if (current_row.positive())
            row_edit->setText(current_row.minus_one().text());
        return;
    }
    const RowNumber next_row = current_row.plus_one();
    if (!next_row.at_least(row_count))
        row_edit->setText(next_row.text());
}

void FormulaDialog::_on_prev_row_for_test_func_clicked()
{
    _run_row_handler([this] { _step_row(ui->testFunctionUsingRowLineEdit, -1); });
}

void FormulaDialog::_on_next_row_for_test_func_clicked()
{
    _run_row_handler([this] { _step_row(ui->testFunctionUsingRowLineEdit, 1); });
}

void FormulaDialog::_on_prev_row_for_test_formula_clicked()
{
    _run_row_handler([this] { _step_row(ui->testFormulaUsingRowLineEdit, -1); });
}

void FormulaDialog::_on_next_row_for_test_formula_clicked()
{
    _run_row_handler([this] { _step_row(ui->testFormulaUsingRowLineEdit, 1); });
}

void FormulaDialog::_on_test_formula_row_no_edited()
{
    _run_row_handler([this] { _test_formula(); });
}

void FormulaDialog::_on_final_formula_text_changed()
{
    _run_row_handler([this] { _test_formula(); });
}

void FormulaDialog::_on_test_function_row_no_edited()
{
    _run_row_handler([this] {
        const QList<QComboBox *> combos = arr_param_combo;
        for (QComboBox *combo : combos)
            _handle_param_combo(combo);
        _test_function();
    });
}

void FormulaDialog::_test_function()
{
    if (!ui->testFunctionCheckBox->isChecked())
        return;
    // Stands in the error text should building the call fail; building never raises today.
    QString function_code = QStringLiteral("NO_FUNC");
    const RowNumber row_no = parse_row(ui->testFunctionUsingRowLineEdit);
    WarningFilterGuard filter;
    try {
        function_code = std::get<0>(_build_function());
        if (function_code.isEmpty()) {
            ui->testFunctionResultLabel->setText(QString());
            return;
        }
        if (function_code.contains(QLatin1String("UDF_")))
            _add_used_udf_to_list(function_code);
        const QVariant value = dpc->instant_eval(function_code, *df, row_no.clamped(), arr_used_udf);
        ui->testFunctionResultLabel->setText(function_code + QStringLiteral(" = ") + _get_val_formatted(value));
    } catch (const std::exception &error) {
        ui->testFunctionResultLabel->setText(function_code + QStringLiteral(" =\n ") + vantrelcore::Err::headline(error));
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
    const RowNumber row_no = parse_row(ui->testFormulaUsingRowLineEdit);
    WarningFilterGuard filter;
    try {
        if (formula_code.contains(QLatin1String("UDF_")))
            _add_used_udf_to_list(formula_code);
        const QVariant value = dpc->instant_eval(formula_code, *df, row_no.clamped(), arr_used_udf);
        ui->testFormulaResultLabel->setText(QStringLiteral(" = %1").arg(_get_val_formatted(value)));
    } catch (const std::exception &error) {
        ui->testFormulaResultLabel->setText(vantrelcore::Err::headline(error));
    }
}

}  // namespace vantrel
