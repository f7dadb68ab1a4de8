// The code tab's commands: Test and its result, Apply, Cancel, and column names taken from the
// result table.
#include <QDateTime>
#include <QScopeGuard>
#include <QTextCursor>

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "gridmodel/vtltm.h"
#include "runtimecontext/app_state.h"
#include "scriptpane/code_tab.h"
#include "scriptpane/test_code_thread.h"
#include "sheetview/ws_tab.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/steps/step.h"

namespace vantrel {

using namespace vantrelcore;

namespace {

// "2026-12-17 11:30:05.123000"; the fraction is left out when it is zero. Qt's clock counts
// milliseconds, so the six digits of the fraction always end in three zeros.
QString start_time_text(const QDateTime &now)
{
    QString text = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int msec = now.time().msec();
    if (msec != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(msec * 1000, 6, 10, QLatin1Char('0'));
    return text;
}

CodeTab::Clock &clock_slot()
{
    static CodeTab::Clock clock;
    return clock;
}

QDateTime now()
{
    return clock_slot() ? clock_slot()() : QDateTime::currentDateTime();
}

}  // namespace

void CodeTab::set_clock(Clock clock)
{
    clock_slot() = std::move(clock);
}

void CodeTab::_set_testing(bool testing)
{
    _testing = testing;
    test_button->setEnabled(!testing);
    set_action_enabled(QStringLiteral("test"), !testing);
}

void CodeTab::_stop_test()
{
    if (test_code_thread && test_code_thread->isRunning() && runtimecontext && runtimecontext->thread_manager)
        runtimecontext->thread_manager->kill_thread(test_code_thread);
}

void CodeTab::delete_()
{
    // The stopped test's finish handler never runs: free the worksheet here.
    if (_testing && parent_sheetview)
        parent_sheetview->set_ready(true);
    _testing = false;
    Tab::delete_();
}

void CodeTab::_on_test()
{
    // One test at a time: the finish handler reads the job of the latest test.
    if (_testing)
        return;
    // A worksheet whose object has gone cannot be asked about the cloud: the check below tells
    // the user it was removed, rather than nothing happening at all.
    if (parent_sheetview && run_on_node() && !_node_active_check())
        return;
    if (!parent_sheetview || parent_sheetview->is_hidden_tab) {
        alertbox->error({.msg = QStringLiteral("Cannot test code since the parent worksheet tab is removed. Please "
                                               "load data into a new worksheet and try again"),
                         .user_error = true});
        return;
    }
    // The job reads the worksheet's frame, which a running worksheet job may replace. Told as
    // the worksheet's own commands tell it.
    if (!parent_sheetview->ready()) {
        alertbox->error({.msg = QStringLiteral("Worksheet is busy.."), .title = QStringLiteral("Busy"), .user_error = true});
        return;
    }
    const QString code = current_code();
    if (!is_sql && !Step::is_valid_method_name(Step::get_method_name_in_code(code))) {
        _show_no_method_found_err();
        return;
    }
    const QString sampling_method = sampling_combo->currentText().toUpper();
    std::optional<qint64> sample_size;
    if (sampling_method != QLatin1String("ALL")) {
        bool ok = false;
        // The size travels as a 64-bit number to the job and the node; a number of more digits
        // than that holds is refused like any other text that is not an integer.
        const qint64 size = sample_size_edit->text().trimmed().toLongLong(&ok);
        if (!ok) {
            popup_error(QStringLiteral("Please enter an integer for sample size"));
            return;
        }
        sample_size = size;
    }
    const bool on_node = run_on_node();
    add_to_console_text(QStringLiteral("Started testing ") + (is_sql ? QStringLiteral("SQL") : QStringLiteral("code")) +
                            QLatin1Char(' ') +
                            (on_node ? QStringLiteral("in cloud node") : QStringLiteral("locally")) +
                            QStringLiteral(" at ") + start_time_text(now()) +
                            QStringLiteral("\n\n"),
                        true);
    auto *job = new TestCodeThread({.parent = tab_widget,
                              .runtimecontext = runtimecontext,
                              .wsm = parent_sheetview->wsm,
                              .sampling_method = sampling_method,
                              .sample_size = sample_size,
                              .code_block = code,
                              .run_on_node = on_node,
                              .is_sql = is_sql,
                              .sql_table_name = sql_table_name,
                              .on_finished = [this] { _on_test_code_finished(); },
                              .error_msg = QStringLiteral("Could not test ") +
                                           (is_sql ? QStringLiteral("SQL") : QStringLiteral("code"))});
    test_code_thread = job;
    code_result_table_view->setEnabled(false);
    parent_sheetview->set_ready(false);
    _set_testing(true);
    job->start();
}

void CodeTab::_on_test_code_finished()
{
    // One test runs at a time (see _on_test), so the job held is the one that has finished.
    TestCodeThread *job = test_code_thread;
    // Whatever the outcome, the worksheet and the table are free again.
    if (parent_sheetview)
        parent_sheetview->set_ready(true);
    code_result_table_view->setEnabled(true);
    _set_testing(false);
    if (!job)
        return;
    const OPResult &result = job->op_result;
    // Headed by where the test ran, not by the engine box: the box stays usable while a test
    // runs, and its choice now would label a local result as the node's answer, or the reverse.
    QString console_text = job->run_on_node ? QStringLiteral("Response from cloud node:\n") : QString();
    if (!result.msg.isEmpty())
        console_text += result.msg;
    if (!result.details.isEmpty())
        console_text += QLatin1Char('\n') + result.details;
    add_to_console_text(console_text, true);
    if (!result.success) {
        alertbox->warning({.msg = result.msg,
                           .details = result.details,
                           .title = (is_sql ? QStringLiteral("SQL") : QStringLiteral("Code")) + QStringLiteral(" error"),
                           .custom_pixmap_resource = code_err_icon_resource});
        return;
    }
    try {
        if (job->test_df)
            update_gridmodel(job->test_df);
        else
            alertbox->warning({.msg = QStringLiteral("Cannot refresh table, dataframe has no columns. \nYou can try "
                                                     "print(df.head()) to see what is wrong."),
                               .custom_pixmap_resource = code_err_icon_resource});
    } catch (const std::exception &e) {
        // Not reached by any test: the table model fails only without a frame, which is ruled
        // out just above; this stays as the guard for a model that cannot be built.
        alertbox->error({.msg = QStringLiteral("Error occurred while updating table data. ") +
                                QString::fromUtf8(e.what()),
                         .exc_info = true});
    }
}

void CodeTab::_on_apply()
{
    // A worksheet whose object has gone cannot be asked about the cloud; the tab manager
    // refuses the code for it below.
    if (parent_sheetview && run_on_node() && !_node_active_check())
        return;
    // Sent also when the worksheet tab was closed and its object has gone: the tab manager finds
    // its placeholder by the kept id, tells the user the worksheet was removed and keeps this
    // tab. The tab manager deletes this tab while handling the event: nothing may follow it.
    signals()->on_apply_code(_parent_sheetview_id, tab_id, current_code(), is_sql, sql_table_name,
                             run_on_node());
}

void CodeTab::_on_cancel()
{
    // Also while a test runs: closing the tab stops its job through delete_(), which frees the
    // worksheet.
    signals()->on_close_current_tab();
}

void CodeTab::_on_table_double_clicked(int item)
{
    try {
        if (!gridmodel || !gridmodel->df() || item < 0 || item >= gridmodel->df()->column_names().size())
            throw VTLError(QStringLiteral("No column at this position"));
        const QString name = gridmodel->df()->column_names().at(item);
        // The name is written as the language quotes it: an SQL identifier or a Python text. A
        // quote character inside the name is escaped (doubled in SQL, a backslash in Python):
        // left bare it would end the quoted name early and leave code that no longer parses.
        bool plain_sql = is_sql && !name.isEmpty();
        // Whole code points, not UTF-16 units: a letter outside the basic plane is two
        // surrogates, neither of which counts as a letter on its own.
        if (plain_sql)
            for (const char32_t c : name.toUcs4())
                if (!QChar::isLetterOrNumber(c)) {
                    plain_sql = false;
                    break;
                }
        // In a Python text the editor's own line separators need their escape as well: it would
        // hand them on as line breaks inside the literal.
        const QString quoted = is_sql ? (plain_sql ? name : sql_quoted_name(name)) : one_line(python_quoted_name(name));
        const QChar q = quoted.front() == QLatin1Char('"') || quoted.front() == QLatin1Char('\'') ? quoted.front()
                                                                                              : QChar();
        const QString inner = q.isNull() ? quoted : quoted.mid(1, quoted.size() - 2);

        const QString text = current_code();
        QTextCursor cursor = code_text_edit->textCursor();
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        if (start == end) {
            code_text_edit->moveCursor(QTextCursor::End);
            cursor = code_text_edit->textCursor();
            // A text without a line break is its own last line: a one-line text that already
            // carries a comment gathers the names on it, like any other last line.
            const qsizetype last_break = text.lastIndexOf(QLatin1Char('\n'));
            const QString last_line = last_break < 0 ? text : text.mid(last_break);
            // A line break inside the name would end the comment early and leave the rest of the
            // name on a code line of its own.
            const QString listed = one_line(quoted);
            if (last_line.contains(comment_text))
                cursor.insertText(QStringLiteral(", ") + listed);
            else
                cursor.insertText(QLatin1Char('\n') + comment_text + QLatin1Char(' ') + listed);
            return;
        }
        auto is_quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
        const bool quoted_before = start > 0 && is_quote(text.at(start - 1));
        const bool quoted_after = end < text.size() && is_quote(text.at(end));
        QString replacement = inner;
        if (start > 0 && !quoted_before && !q.isNull())
            replacement.prepend(q);
        if (end < text.size() && !quoted_after && !q.isNull())
            replacement.append(q);
        cursor.insertText(replacement);
    } catch (const std::exception &) {
        logger.warning(QStringLiteral("Could not handle double click on col ") + QString::number(item), true);
    }
}

}  // namespace vantrel
