// The formula builder's editor of user-defined functions: write, test-run (in the engine's
// Python process, never in this program), save, edit and delete.
#include "prepdialogs/formula_dialog.h"

#include "commonwidgets/vtl_code_text_edit.h"
#include "vantrelcore/steps/step.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

namespace vantrel {

using vantrelcore::DataPrepC;

namespace {

// The test run blocks the dialog; a function that never returns is stopped after this.
constexpr int UDF_TEST_TIMEOUT_SECONDS = 60;

// The code Add UDF starts from.
const QString UDF_TEMPLATE = QStringLiteral(
    "def udf_my_sine(some_number: float) -> float:\n"
    "    \"\"\"\n"
    "    (Optional) Describe what the UDF does here\n"
    "    :param some_number: The number to calculate Sine of\n"
    "    :return: Sine of given number\n"
    "    \"\"\"\n"
    "    import math\n"
    "\n"
    "    return math.sin(some_number)");

}  // namespace

void FormulaDialog::_toggle_udf_editing_mode(bool udf_components_visible)
{
    ui->udfGroupBox->setVisible(udf_components_visible);
    ui->searchFrame->setVisible(!udf_components_visible);
    ui->functionsTreeWidget->setVisible(!udf_components_visible);
    if (udf_components_visible)
        ui->addFunctionGroupBox->hide();
    ui->finalFormulaGroupBox->setVisible(!udf_components_visible);
    ui->addUDFPushButton->setVisible(!udf_components_visible);
    if (udf_components_visible) {
        ui->editUDFPushButton->hide();
        ui->deleteUDFPushButton->hide();
    }
    ui->okPushButton->setVisible(!udf_components_visible);
}

void FormulaDialog::_on_add_udf()
{
    udf_code_text_edit->setPlainText(UDF_TEMPLATE);
    edit_udf_mode = false;
    _edited_udf_name.clear();
    _toggle_udf_editing_mode(true);
}

void FormulaDialog::_on_edit_udf()
{
    edit_udf_mode = true;
    if (!current_vtl_function)
        return;
    QString code;
    for (const vantrelcore::VTLFunction &f : dpc->arr_udf) {
        if (f.category == current_vtl_function->category && f.name == current_vtl_function->name) {
            code = DataPrepC::get_udf_code(f.name);
            break;
        }
    }
    if (code.isEmpty())
        return;
    _edited_udf_name = current_vtl_function->name.toLower();
    udf_code_text_edit->setPlainText(code);
    _toggle_udf_editing_mode(true);
}

void FormulaDialog::_on_delete_udf()
{
    if (!current_vtl_function)
        return;
    const QString name = current_vtl_function->name;
    const auto answer = alertbox->question({
        .msg = QStringLiteral("Are you sure that you want to delete the below User Defined Function?\n") + name +
               QLatin1Char('.'),
        .title = QStringLiteral("Confirm deleting UDF"),
        .buttons = MsgBox::Yes | MsgBox::No,
        .default_button = MsgBox::No,
    });
    if (answer != MsgBox::Yes)
        return;
    if (DataPrepC::delete_udf(name))
        alertbox->information(QStringLiteral("UDF ") + name + QStringLiteral("() has been deleted"));
    else
        alertbox->information(QStringLiteral("Could not delete UDF ") + name +
                              QStringLiteral("(). \n\nPlease try to close and re-open formula dialog."));
}

bool FormulaDialog::_check_udf_code(const QString &code, const QString &test_expression,
                                    vantrelcore::UdfTestResult &result)
{
    std::optional<QString> failure;
    // Each run starts from the stored functions and this code alone, in a process of its own
    // that a time limit can stop: the user's code never runs inside this program. So a function
    // that was only test-run before is not callable here, unlike in one long-lived interpreter.
    try {
        result = DataPrepC::run_udf_test(code, test_expression, {.timeout_seconds = UDF_TEST_TIMEOUT_SECONDS});
        failure = result.code_error;
    } catch (const std::exception &error) {
        // The interpreter could not run it at all (missing, stopped after the time limit).
        failure = vantrelcore::Err::headline(error);
    }
    if (failure) {
        _highlight_error(code, *failure);
        return false;
    }
    const QString message = DataPrepC::validate_udf(code);
    if (!message.isEmpty()) {
        ui->udfTestResultLabel->setText(QStringLiteral("Error: ") + message);
        return false;
    }
    return true;
}

void FormulaDialog::_on_run_udf()
{
    const QString code = udf_code_text_edit->toPlainText();
    const QString test = ui->testUDFLineEdit->text();
    vantrelcore::UdfTestResult run;
    if (!_check_udf_code(code, test, run))
        return;
    QString result;
    if (test.isEmpty())
        result = QStringLiteral(
            "Error: Please enter the name of your udf and the parameters to test with. \nSuch as: udf_abc(123)");
    else if (run.test_error)
        result = QStringLiteral("Error in your test code: \n") + *run.test_error;
    else
        result = run.result;
    ui->udfTestResultLabel->setText(result);
}

void FormulaDialog::_on_register_or_update_udf()
{
    const QString code = udf_code_text_edit->toPlainText();
    vantrelcore::UdfTestResult run;
    if (!_check_udf_code(code, QString(), run))
        return;
    const QString name = vantrelcore::Step::get_method_name_in_code(code);
    // Without a function name the save ends silently and editing goes on. validate_udf above
    // reads the name the same way and already refuses such code with a message, so this guard
    // cannot be reached from the editor (nor from a test); it stays for safety.
    if (name.isEmpty())
        return;
    if (name != name.toLower()) {
        ui->udfTestResultLabel->setText(QStringLiteral("UDF name must bu all small letters. E.g. ") + name.toLower());
        return;
    }
    // A new function, or an edited one renamed to another stored function's name, never
    // replaces that other function without asking.
    const bool replaces_another = !edit_udf_mode || name != _edited_udf_name;
    if (replaces_another && !DataPrepC::get_udf_code(name).isEmpty()) {
        const auto answer = alertbox->question({
            .msg = name.toUpper() + QStringLiteral(" already exists.\nWould you like to overwrite?"),
            .title = QStringLiteral("Overwrite UDF?"),
            .buttons = MsgBox::Yes | MsgBox::No,
            .default_button = MsgBox::No,
        });
        if (answer != MsgBox::Yes)
            return;
    }
    // A store that cannot be written would otherwise be reported as "has been saved" while the
    // function is lost: the failure is shown instead and the editor stays open with the code.
    if (!DataPrepC::save_udf(name, code)) {
        alertbox->error({.msg = QStringLiteral("Could not save UDF ") + name.toUpper() +
                                QStringLiteral("().\n\nPlease check that the folder of user defined functions can be "
                                               "written to.")});
        return;
    }
    alertbox->information({.msg = name.toUpper() + QStringLiteral("() has been saved."),
                           .title = QStringLiteral("UDF Saved")});
    _populate_function_tree();
    ui->editUDFPushButton->hide();
    ui->deleteUDFPushButton->hide();
    _toggle_udf_editing_mode(false);
}

void FormulaDialog::_on_ignore_udf()
{
    _toggle_udf_editing_mode(false);
}

// The line comes from the engine's failure summary, "<Error> (line N): ...". A failure that names
// no line (the interpreter cannot be started) only shows its text. The other odd forms (no ")"
// after "line ", no number, a line outside the code) are never written by that summary, but any
// text is read the same way: the first "line " up to the next ")", a line outside the code
// selecting all of it.
void FormulaDialog::_highlight_error(const QString &udf_code, const QString &err_details)
{
    ui->udfTestResultLabel->setText(err_details);
    const qsizetype start = err_details.indexOf(QLatin1String("line "));
    if (start < 0)
        return;
    const qsizetype stop = err_details.indexOf(QLatin1Char(')'), start);
    if (stop < 0)
        return;
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString number = err_details.mid(start + 5, stop - start - 5).trimmed();
    if (!whole.match(number).hasMatch())
        return;
    // A number too long for an int still names a line, one past either end of any code: like
    // every line outside the code (0 stands for them), it selects all of it.
    bool ok = false;
    int line = number.toInt(&ok);
    if (!ok)
        line = 0;
    QTextDocument *document = udf_code_text_edit->document();
    const QTextBlock block = line >= 1 ? document->findBlockByNumber(line - 1) : QTextBlock();
    const int anchor = block.isValid() ? block.position() : 0;
    const QTextBlock next = line >= 1 ? document->findBlockByNumber(line) : QTextBlock();
    const int end = next.isValid() && next.position() > 0 ? next.position() - 1 : int(udf_code.size());
    QTextCursor cursor(document);
    cursor.setPosition(anchor);
    cursor.setPosition(std::min(end, document->characterCount() - 1), QTextCursor::KeepAnchor);
    udf_code_text_edit->setTextCursor(cursor);
}

}  // namespace vantrel
