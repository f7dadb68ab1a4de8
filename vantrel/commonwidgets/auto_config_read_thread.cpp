/*
 * Runs one file read as a job and turns its outcome into a message box and, after a Yes, a
 * callback with the text. Control passes from start() to _run() on the job's thread, then to the
 * handler given to the thread manager, which calls tell_user(). Both sides share `file`: _run()
 * writes it and tell_user() reads it only after the job has ended. Every outcome except a
 * configuration ends in an error box and yields no text.
 */
#include "commonwidgets/auto_config_read_thread.h"

#include "alertbox/msg_box.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"

#include <QDir>

namespace vantrel {

using Kind = vantrelcore::AutoConfigFile::Kind;

AutoConfigReadThread::AutoConfigReadThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                           const QString &file_path)
    : VTLThread(parent, runtimecontext, {}, {}, QStringLiteral("Could not read ") + file_path), file_path(file_path)
{
}

void AutoConfigReadThread::_run()
{
    file = vantrelcore::AutoConfigFile::read(file_path);
}

void AutoConfigReadThread::start(QObject *context, runtimecontext::AppState *runtimecontext, const QString &file_path,
                                 std::function<MsgBox &()> alertbox, std::function<void(const QString &text)> on_yes,
                                 std::function<void()> after_answer)
{
    // Thrown before the job is allocated; neither on_yes nor after_answer runs then, so the caller
    // must itself release what it holds back.
    if (!runtimecontext || !runtimecontext->thread_manager)
        throw vantrelcore::VTLError(QStringLiteral("No thread manager to read ") + file_path);
    auto *job = new AutoConfigReadThread(nullptr, runtimecontext, file_path);
    runtimecontext->thread_manager->start_dynamic_thread(
        job,
        [alertbox = std::move(alertbox), on_yes = std::move(on_yes),
         after_answer = std::move(after_answer)](QThread *thread) {
            const auto *finished = static_cast<AutoConfigReadThread *>(thread);
            // alertbox(), tell_user() and on_yes may each throw; after_answer then runs before the
            // exception travels on. The call for the normal path stands outside the try block, so
            // an after_answer that throws is not run twice.
            try {
                if (const std::optional<QString> text = finished->tell_user(alertbox()))
                    on_yes(*text);
            } catch (...) {
                if (after_answer)
                    after_answer();
                throw;
            }
            if (after_answer)
                after_answer();
        },
        context);
}

std::optional<QString> AutoConfigReadThread::tell_user(MsgBox &alertbox) const
{
    const QString shown = QDir::toNativeSeparators(file_path);
    const auto refuse = [&](const QString &title, const QString &msg) {
        alertbox.error({.msg = msg + QStringLiteral("\n\n") + file.reason, .title = title, .user_error = true});
        return std::nullopt;
    };
    // Tested before file.kind, because a read that threw never assigned `file` and its kind would
    // say nothing about the file on disk.
    if (!op_result.success)
        return refuse(QStringLiteral("Cannot open file"), QStringLiteral("Could not read %1.").arg(shown));
    switch (file.kind) {
    case Kind::CONFIGURATION:
        break;
    case Kind::DAMAGED_WORKSHEET:
        return refuse(QStringLiteral("Damaged worksheet file"),
                      QStringLiteral("The worksheet file %1 is damaged and cannot be opened.").arg(shown));
    case Kind::NOT_CONFIGURATION:
        return refuse(QStringLiteral("Cannot open file"),
                      QStringLiteral("%1 is neither a worksheet file nor a configuration file.").arg(shown));
    case Kind::REFUSED_CONFIGURATION:
        return refuse(QStringLiteral("Configuration refused"),
                      QStringLiteral("The configuration in %1 cannot be used.").arg(shown));
    case Kind::UNREADABLE:
        return refuse(QStringLiteral("Cannot open file"), QStringLiteral("Could not read %1.").arg(shown));
    }
    const auto answer = alertbox.question(
        {.msg = QStringLiteral("The file you are about to open contains some configuration, which can help you setup "
                               "quicker.\n\nWould you like to open app settings to view this configuration?"),
         .title = QStringLiteral("Add configuration?"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes});
    // A missing answer counts like No: only an explicit Yes hands the text on.
    if (answer && *answer == MsgBox::Yes)
        return file.text;
    return std::nullopt;
}

}  // namespace vantrel
