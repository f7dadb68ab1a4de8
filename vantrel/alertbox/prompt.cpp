/*
 * Puts Qt's input and file dialogs behind one set of calls that can also run without a user. Each
 * get function looks at a test switch first. With the switch off, the user gets a real Qt dialog;
 * with it on, no dialog opens, and the call is recorded as a Request and answered from a queue.
 * The switch, the queue and the record are one unlocked state shared by the whole process. A test
 * must turn the mode on before it queues answers, because switching clears both lists, and must
 * queue them in the order the prompts will come.
 */
#include "alertbox/prompt.h"

#include <stdexcept>

#include <QInputDialog>
#include <QPointer>
#include <QQueue>
#include <QtGlobal>

namespace vantrel {

namespace {

// Answers leave from the front as prompts use them, while requests only grow until the next
// set_test_mode.
struct TestState {
    bool enabled = false;
    QQueue<Prompt::Answer> answers;
    QList<Prompt::Request> requests;
};

TestState &state()
{
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are initialised.
    static TestState s;
    return s;
}

// Callers may pass a null ok, as with Qt's own dialogs.
void set_ok(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

}  // namespace

void Prompt::set_test_mode(bool enabled)
{
    // Both lists are cleared whichever way the switch goes, even when it does not change: requests
    // must be read before the mode is turned off, and a second set_test_mode(true) drops answers
    // still queued.
    state().enabled = enabled;
    state().answers.clear();
    state().requests.clear();
}

bool Prompt::test_mode()
{
    return state().enabled;
}

void Prompt::queue_answer(const Answer &answer)
{
    state().answers.enqueue(answer);
}

QList<Prompt::Request> Prompt::requests()
{
    // Returned by value, so the caller holds a snapshot that later prompts do not alter.
    return state().requests;
}

Prompt::Answer Prompt::_answer(const Request &request)
{
    // Recorded before an answer is looked up, so a prompt that ends as cancelled or throws still
    // appears in requests().
    state().requests.append(request);
    if (state().answers.isEmpty()) {
        qWarning("Prompt: no answer queued for \"%s\"; answering as cancelled", qUtf8Printable(request.title));
        return Answer{.accepted = false};
    }
    // Taken off the queue before while_open runs, so that a prompt opened from that callback gets
    // the next answer. With A and B queued, the outer prompt takes A and the one inside its
    // callback takes B.
    Answer answer = state().answers.dequeue();
    if (answer.while_open)
        answer.while_open();
    // Thrown only after while_open has run. The calling get function is left before its set_ok, so
    // the caller's ok keeps its old value.
    if (!answer.failure.isEmpty())
        throw std::runtime_error(answer.failure.toStdString());
    return answer;
}

QString Prompt::getText(QWidget *parent, const QString &title, const QString &label, QLineEdit::EchoMode mode,
                        const QString &text, bool *ok, Qt::WindowFlags flags, Qt::InputMethodHints inputMethodHints)
{
    if (!test_mode())
        return QInputDialog::getText(parent, title, label, mode, text, ok, flags, inputMethodHints);
    const Answer a = _answer({.kind = Kind::Text, .parent = parent, .title = title, .label = label, .value = text,
                              .echo_mode = mode});
    set_ok(ok, a.accepted);
    // A cancelled prompt gives a null string, whatever value the answer carries.
    return a.accepted ? a.value.toString() : QString();
}

QString Prompt::getMultiLineText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                 bool *ok, Qt::WindowFlags flags, Qt::InputMethodHints inputMethodHints)
{
    if (!test_mode())
        return QInputDialog::getMultiLineText(parent, title, label, text, ok, flags, inputMethodHints);
    const Answer a = _answer({.kind = Kind::MultiLineText, .parent = parent, .title = title, .label = label,
                              .value = text});
    set_ok(ok, a.accepted);
    return a.accepted ? a.value.toString() : QString();
}

QString Prompt::getMultiLineText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                 bool *ok, const MultiLineLook &look)
{
    if (test_mode()) {
        const Answer a = _answer({.kind = Kind::MultiLineText, .parent = parent, .title = title, .label = label,
                                  .value = text, .size = look.size, .cancel_text = look.cancel_text});
        set_ok(ok, a.accepted);
        return a.accepted ? a.value.toString() : QString();
    }
    // What QInputDialog::getMultiLineText builds, with the caller's size and Cancel caption. The
    // dialog may go with its parent while it runs.
    const QPointer<QInputDialog> dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setTextValue(text);
    // A QSize with a negative width or height is not valid, and then the dialog keeps its own
    // size.
    if (look.size.isValid())
        dialog->resize(look.size);
    if (look.cancel_text)
        dialog->setCancelButtonText(*look.cancel_text);
    // The order matters: exec() returns first, then the pointer is tested. If the parent took the
    // dialog with it meanwhile, the pointer is null, the prompt counts as cancelled and
    // textValue() is not called on a deleted object.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    set_ok(ok, accepted);
    const QString value = accepted ? dialog->textValue() : QString();
    // Does nothing when the dialog is already gone; otherwise it would live on until its parent is
    // destroyed, or leak without one.
    delete dialog.data();
    return value;
}

QString Prompt::getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                        int current, bool editable, bool *ok, Qt::WindowFlags flags,
                        Qt::InputMethodHints inputMethodHints)
{
    if (!test_mode())
        return QInputDialog::getItem(parent, title, label, items, current, editable, ok, flags, inputMethodHints);
    // The request's value is the proposed index, whereas the answer's value is the chosen text
    // itself.
    const Answer a = _answer({.kind = Kind::Item, .parent = parent, .title = title, .label = label,
                              .value = current, .items = items, .editable = editable});
    set_ok(ok, a.accepted);
    // Like the real dialog, a cancelled choice gives the proposed item.
    if (!a.accepted)
        return current >= 0 && current < items.size() ? items.at(current) : QString();
    return a.value.toString();
}

int Prompt::getInt(QWidget *parent, const QString &title, const QString &label, int value, int minValue,
                   int maxValue, int step, bool *ok, Qt::WindowFlags flags)
{
    if (!test_mode())
        return QInputDialog::getInt(parent, title, label, value, minValue, maxValue, step, ok, flags);
    const Answer a = _answer({.kind = Kind::Int, .parent = parent, .title = title, .label = label, .value = value,
                              .minimum = minValue, .maximum = maxValue, .step = step});
    set_ok(ok, a.accepted);
    // An accepted number is clamped to the range: with limits 1 and 10, an answer of 25 gives 10.
    // On cancel the starting value comes back unclamped.
    return a.accepted ? qBound(minValue, a.value.toInt(), maxValue) : value;
}

double Prompt::getDouble(QWidget *parent, const QString &title, const QString &label, double value,
                         double minValue, double maxValue, int decimals, bool *ok, Qt::WindowFlags flags,
                         double step)
{
    if (!test_mode())
        return QInputDialog::getDouble(parent, title, label, value, minValue, maxValue, decimals, ok, flags, step);
    const Answer a = _answer({.kind = Kind::Double, .parent = parent, .title = title, .label = label,
                              .value = value, .minimum = minValue, .maximum = maxValue, .decimals = decimals,
                              .step = step});
    set_ok(ok, a.accepted);
    // Clamped like getInt; decimals is recorded but does not round the answer.
    return a.accepted ? qBound(minValue, a.value.toDouble(), maxValue) : value;
}

QString Prompt::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                QString *selectedFilter, QFileDialog::Options options)
{
    if (!test_mode())
        return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
    const Answer a = _answer({.kind = Kind::OpenFileName, .parent = parent, .title = caption, .dir = dir,
                              .filter = filter, .selected_filter = selectedFilter ? *selectedFilter : QString()});
    // The caller's filter changes only when the answer is accepted and names one; otherwise it
    // keeps the value it came in with.
    if (a.accepted && selectedFilter && !a.selected_filter.isEmpty())
        *selectedFilter = a.selected_filter;
    return a.accepted ? a.value.toString() : QString();
}

QStringList Prompt::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, QString *selectedFilter, QFileDialog::Options options)
{
    if (!test_mode())
        return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter, options);
    const Answer a = _answer({.kind = Kind::OpenFileNames, .parent = parent, .title = caption, .dir = dir,
                              .filter = filter, .selected_filter = selectedFilter ? *selectedFilter : QString()});
    if (a.accepted && selectedFilter && !a.selected_filter.isEmpty())
        *selectedFilter = a.selected_filter;
    // Cancelling gives an empty list, so callers can loop over the result without checking it
    // first.
    return a.accepted ? a.value.toStringList() : QStringList();
}

QString Prompt::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                QString *selectedFilter, QFileDialog::Options options)
{
    if (!test_mode())
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
    const Answer a = _answer({.kind = Kind::SaveFileName, .parent = parent, .title = caption, .dir = dir,
                              .filter = filter, .selected_filter = selectedFilter ? *selectedFilter : QString()});
    if (a.accepted && selectedFilter && !a.selected_filter.isEmpty())
        *selectedFilter = a.selected_filter;
    // The queued path is returned as it is: in test mode nothing here looks at the disk or asks
    // about replacing a file.
    return a.accepted ? a.value.toString() : QString();
}

QString Prompt::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                     QFileDialog::Options options)
{
    if (!test_mode())
        return QFileDialog::getExistingDirectory(parent, caption, dir, options);
    const Answer a = _answer({.kind = Kind::ExistingDirectory, .parent = parent, .title = caption, .dir = dir});
    return a.accepted ? a.value.toString() : QString();
}

}  // namespace vantrel
