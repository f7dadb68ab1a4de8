#pragma once
// The process-wide handler of exceptions that nothing caught. The application object's
// notify(), the signal registry's handler wrapper and the terminate handler hand such an
// exception to qt_exception_hook, which logs "Error occurred." at once on the thread where it
// arose and shows the exception in an error box on the GUI thread. The hook object lives on
// the thread that loads the program (the GUI thread); exception_hook() runs on any thread.

#include "vantrelcore/log_manager.h"

#include <QObject>
#include <QString>

#include <exception>

namespace vantrel {

class UncaughtExcHook : public QObject {
    Q_OBJECT
public:
    // Installs the terminate handler (replacing any other) and connects the signal to the box.
    explicit UncaughtExcHook(QObject *parent = nullptr);

    // Handles one exception: logs it, then emits _exception_caught(message, details).
    // `context` says where it was caught ("while delivering ..."); may be empty. Never throws:
    // a failure here writes "Error occurred while handling previous error. " and its text to
    // standard error.
    void exception_hook(std::exception_ptr error, const QString &context = {}) noexcept;

    // An error box without parent showing err_msg with details; a failure to show it is
    // written to standard error. GUI thread.
    static void show_exception_box(const QString &err_msg, const QString &details);

    // The type's own name (no namespace), ": " and the exception's text.
    static QString exception_message(std::exception_ptr error);
    // The trace text: where the exception was caught, then the chain of nested exceptions
    // from the innermost cause to the exception itself, ending with its type and text.
    static QString exception_details(std::exception_ptr error, const QString &context);

    // The signal registry's hook (SignalRegistry::set_exception_hook): hands the exception of
    // a failed handler of `event` to qt_exception_hook.
    static void registry_exception_hook(std::exception_ptr error, const QString &event);

    vantrelcore::Logger *logger;

Q_SIGNALS:
    void _exception_caught(const QString &message, const QString &details);

private:
    [[noreturn]] static void _terminate_handler();
};

// The one hook, made when the program is loaded; never replaced or removed.
extern UncaughtExcHook qt_exception_hook;

}  // namespace vantrel
