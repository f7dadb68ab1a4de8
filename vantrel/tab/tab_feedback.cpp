// How a tab reports to the user: message boxes, status-bar messages and result notifications,
// plus font changes, widget highlighting and opening local files.
#include <QFileInfo>
#include <QWidget>

#include "alertbox/msg_box.h"
#include "commonwidgets/vtl_status_bar.h"
#include "commonwidgets/vtl_thread.h"
#include "commonwidgets/widget_animator.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "tab/tab.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/util.h"

namespace vantrel {

using vantrelcore::OPResult;

namespace {

// A missing text reads "None" in warnings and log entries.
QString or_none(const QString &text)
{
    return text.isNull() ? QStringLiteral("None") : text;
}

}  // namespace

void Tab::popup_result(bool success, const QString &msg, const PopupOptions &options)
{
    QString text;
    if (!options.intro_msg.isEmpty())
        text = options.intro_msg;
    if (!msg.isEmpty() && msg != options.intro_msg) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += msg;
    }
    if (success)
        alertbox->success({.msg = text, .details = options.details, .title = options.title});
    else
        alertbox->error({.msg = text,
                         .details = options.details,
                         .title = options.title,
                         .user_error = options.user_error});
}

void Tab::popup_success(const QString &msg, const PopupOptions &options)
{
    popup_result(true, msg, {.details = options.details, .title = options.title, .intro_msg = options.intro_msg});
}

void Tab::popup_error(const QString &msg, const PopupOptions &options)
{
    popup_result(false, msg, options);
}

void Tab::popup_op_result(const std::optional<OPResult> &op_result, const QString &intro_msg)
{
    if (!op_result)
        return;
    if (intro_msg.isEmpty() && op_result->msg.isEmpty() && op_result->details.isEmpty())
        return;
    // Unlike the plain rule (every result box a system error), a failure whose error code marks
    // it as the user's own (a file they chose cannot be read, a step the engine refuses) says
    // "An error occurred": calling it a system error would send the user looking for a fault
    // of the program instead of at their input, whose reason the message itself gives.
    popup_result(!op_result->error, op_result->msg,
                 {.details = op_result->details,
                  .intro_msg = intro_msg,
                  .user_error = op_result->error_code == vantrelcore::OPResultErrorCode::USER_ERROR});
}

int Tab::_status_timeout(const QString &msg, std::optional<int> timeout_msec)
{
    if (timeout_msec && *timeout_msec > 0)
        return *timeout_msec;
    return static_cast<int>(msg.toUcs4().size()) * AppDef::STATUS_DISPLAY_LETTER_PER_MSEC;
}

void Tab::show_status_bar(const QString &msg, std::optional<int> timeout_msec)
{
    statusbar()->showMessage(msg, _status_timeout(msg, timeout_msec));
}

void Tab::show_status_bar2(const QString &msg, std::optional<int> timeout_msec)
{
    statusbar()->showMessage2(msg, _status_timeout(msg, timeout_msec));
}

void Tab::show_status_bar_op_result(const std::optional<OPResult> &op_result,
                                    std::optional<int> timeout_msec, const QString &intro_msg)
{
    if (!op_result)
        return;
    QString text;
    if (!intro_msg.isEmpty())
        text = op_result->msg.isEmpty() ? intro_msg : intro_msg + QStringLiteral(" - ") + op_result->msg;
    else
        text = op_result->msg;
    if (!text.isEmpty())
        show_status_bar(text, timeout_msec);
}

void Tab::show_status_bar_warning(const QString &msg, const QString &details, bool log)
{
    show_status_bar(QStringLiteral("Warning: ") + or_none(msg));
    if (log)
        logger.warning(or_none(msg) + QLatin1Char(' ') + or_none(details));
}

void Tab::notify_op_result(const std::optional<OPResult> &op_result, const NotifyOptions &options)
{
    if (!op_result)
        return;
    if (op_result->error)
        logger.error(or_none(op_result->msg) + QLatin1Char('\n') + or_none(op_result->details));

    if (options.force_popup)
        popup_op_result(op_result, options.intro_msg);
    else if (options.force_status_bar || op_result->success)
        show_status_bar_op_result(op_result, std::nullopt, options.intro_msg);
    else
        popup_op_result(op_result, options.intro_msg);
}

// Lists of one or two results are reported one by one. Longer lists become one result: the
// messages of the first three make its message, the later messages and every result's details
// its details. Every result counts, so a failure anywhere in the list makes it a failure, and a
// failure is reported even when the first three results carry no message.
void Tab::notify_op_result_list(const QList<OPResult> &op_result_list, const NotifyOptions &options)
{
    if (op_result_list.isEmpty())
        return;
    if (op_result_list.size() <= 2) {
        for (const OPResult &op_result : op_result_list)
            notify_op_result(op_result, options);
        return;
    }

    // Every result is looked at, not only the first 21, and a failure is reported even when
    // the first three results carry no message: otherwise a failed operation late in a long
    // list would be shown as a success, or not shown at all.
    bool failed = false;
    QString message;
    QString overflow;
    QString details;
    for (qsizetype counter = 0; counter < op_result_list.size(); ++counter) {
        const OPResult &op_result = op_result_list.at(counter);
        if (!op_result.success)
            failed = true;
        if (!op_result.msg.isEmpty()) {
            const QString line = QStringLiteral("- ") + op_result.msg + QLatin1Char('\n');
            if (counter < 3)
                message += line;
            else
                overflow += line;
        }
        if (!op_result.details.isEmpty())
            details += op_result.details + QLatin1Char('\n');
    }
    if (message.isEmpty() && !failed)
        return;

    const OPResult combined({.msg = message,
                             .details = overflow + details,
                             .status = failed ? OPResult::STATUS_ERROR : OPResult::STATUS_SUCCESS});
    notify_op_result(combined, options);
}

void Tab::notify_thread_result(VTLThread *thread, const NotifyOptions &options)
{
    QString intro = options.intro_msg;
    if (intro.isEmpty()) {
        try {
            const OPResult &op_result = thread->op_result;
            // A job without its own text for the outcome cannot give an intro.
            const auto lacks_prefix = [](const QString &msg, const QString &prefix) {
                if (prefix.isNull())
                    throw std::invalid_argument("the job has no text for this outcome");
                return !msg.startsWith(prefix);
            };
            if (op_result.success && !op_result.msg.isEmpty()
                && lacks_prefix(op_result.msg, thread->success_msg))
                intro = thread->success_msg;
            else if (op_result.error && !op_result.msg.isEmpty()
                     && lacks_prefix(op_result.msg, thread->error_msg))
                intro = thread->error_msg;
        } catch (const std::exception &) {
            logger.error(QStringLiteral("Could not generate intro_msg"), true);
            intro.clear();
        }
    }
    notify_op_result(thread->op_result, {.force_popup = options.force_popup,
                                         .force_status_bar = options.force_status_bar,
                                         .intro_msg = intro});
}

void Tab::change_font_size(QWidget *widget, const FontChange &change)
{
    QFont font = widget->font();
    if (change.is_bold)
        font.setBold(*change.is_bold);
    if (change.increment_size)
        font.setPointSize(font.pointSize() + *change.increment_size);
    if (change.decrement_size)
        font.setPointSize(font.pointSize() - *change.decrement_size);
    widget->setFont(font);
}

void Tab::highlight_widget(QWidget *widget, int highlight_for_msec)
{
    widget_animator->highlight_widget(widget, highlight_for_msec);
}

void Tab::open_local_file(const QString &file_path, bool ask_to_open, bool suggest_open)
{
    const QFileInfo info(file_path);
    if (!info.exists() || !info.isFile())
        return;
    if (ask_to_open) {
        const auto answer = alertbox->question(
            {.msg = QStringLiteral("Would you like to open the below file?\n\n") + file_path,
             .title = QStringLiteral("Open File?"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = suggest_open ? MsgBox::Yes : MsgBox::No});
        if (answer != MsgBox::Yes)
            return;
    }
    if (vantrelcore::LocalFile::can_app_open(file_path)) {
        signals()->on_open_sheetview(file_path);
        return;
    }
    try {
        vantrelcore::OSHelper::open_file(file_path);
    } catch (const std::exception &) {
        logger.warning(QStringLiteral("Issue opening ") + file_path + QStringLiteral(" with OS"), true);
    }
}

}  // namespace vantrel
