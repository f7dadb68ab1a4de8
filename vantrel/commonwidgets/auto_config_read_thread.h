#pragma once
// Reads a file named like a worksheet that is no zip archive, off the GUI thread, and then
// tells the user what it is: a configuration brings the question "Add configuration?"; a
// damaged worksheet, a file that is no configuration, or one whose values grow beyond bounds
// is reported as the user's error with its cause. Built and finished on the GUI thread;
// _run() runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/conf/auto_config_file.h"

#include <functional>
#include <optional>

namespace vantrel {

class MsgBox;

class AutoConfigReadThread : public VTLThread {
public:
    AutoConfigReadThread(QObject *parent, runtimecontext::AppState *runtimecontext, const QString &file_path);

    // Starts the job with the thread manager. Once it has ended, while `context` lives, the
    // user is told or asked through `alertbox()`, `on_yes` gets the configuration text when
    // the user answered Yes, and then `after_answer` runs (also when that failed), so that a
    // caller can hold back what must follow the answer.
    static void start(QObject *context, runtimecontext::AppState *runtimecontext, const QString &file_path,
                      std::function<MsgBox &()> alertbox, std::function<void(const QString &text)> on_yes,
                      std::function<void()> after_answer = {});

    // After the job: the box for the file; the text to add when the user answered Yes.
    std::optional<QString> tell_user(MsgBox &alertbox) const;

    const QString file_path;
    // Written by the job's thread; read after `finished`.
    vantrelcore::AutoConfigFile file;

protected:
    void _run() override;
};

}  // namespace vantrel
