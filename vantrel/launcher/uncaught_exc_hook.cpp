#include "launcher/uncaught_exc_hook.h"

#include "alertbox/msg_box.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/type_name.h"

#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace vantrel {

UncaughtExcHook qt_exception_hook;

namespace {

void write_stderr_line(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The name of the exception being handled, for types that do not derive from std::exception.
QString current_foreign_type_name()
{
    const std::type_info *type = vantrelcore::current_exception_type();
    if (!type)
        return QStringLiteral("UnknownException");
    return vantrelcore::without_namespace(vantrelcore::demangled_name(*type));
}

// "Type: text" of one exception and of the ones nested in it, innermost last.
void describe_chain(std::exception_ptr error, QStringList &chain, int depth)
{
    if (!error || depth > 16)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        chain << vantrelcore::Err::headline(e);
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            describe_chain(std::current_exception(), chain, depth + 1);
        }
    } catch (...) {
        chain << current_foreign_type_name() + QStringLiteral(": ");
    }
}

}  // namespace

UncaughtExcHook::UncaughtExcHook(QObject *parent)
    : QObject(parent), logger(&vantrelcore::log_manager_glbl.get_logger())
{
    std::set_terminate(&UncaughtExcHook::_terminate_handler);
    connect(this, &UncaughtExcHook::_exception_caught, this,
            [](const QString &message, const QString &details) { show_exception_box(message, details); });
}

QString UncaughtExcHook::exception_message(std::exception_ptr error)
{
    QStringList chain;
    describe_chain(error, chain, 0);
    return chain.isEmpty() ? QString() : chain.first();
}

QString UncaughtExcHook::exception_details(std::exception_ptr error, const QString &context)
{
    QStringList chain;
    describe_chain(error, chain, 0);
    QString details = QStringLiteral("Traceback:\n");
    if (!context.isEmpty())
        details += QStringLiteral("  ") + context + QLatin1Char('\n');
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        details += chain.at(i) + QLatin1Char('\n');
        if (i > 0)
            details += QStringLiteral("\nThe above exception was the direct cause of the following exception:\n\n");
    }
    return details;
}

void UncaughtExcHook::exception_hook(std::exception_ptr error, const QString &context) noexcept
{
    // C++ has no keyboard-interrupt exception: Ctrl+C ends the process through its signal
    // and never arrives here.
    try {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            // Inside the handler the logger can attach the exception as its trace.
            logger->error(QStringLiteral("Error occurred."), true);
        }
        const QString message = exception_message(error);
        const QString details = exception_details(error, context);
        Q_EMIT _exception_caught(message, details);
    } catch (const std::exception &e) {
        write_stderr_line(QStringLiteral("Error occurred while handling previous error. ") + QString::fromUtf8(e.what()));
    } catch (...) {
        write_stderr_line(QStringLiteral("Error occurred while handling previous error. ") + current_foreign_type_name());
    }
}

void UncaughtExcHook::show_exception_box(const QString &err_msg, const QString &details)
{
    // MsgBox reports a box it cannot show on standard error itself and raises nothing; this
    // guard only catches what escapes it (running out of memory while building it), which no
    // test can provoke.
    try {
        MsgBox box(nullptr);
        box.error(MsgBox::ErrorArgs{.msg = err_msg, .details = details});
    } catch (const std::exception &e) {
        write_stderr_line(QStringLiteral("Error occurred while displaying previous error. ") + QString::fromUtf8(e.what()));
    } catch (...) {
        write_stderr_line(QStringLiteral("Error occurred while displaying previous error. ") + current_foreign_type_name());
    }
}

void UncaughtExcHook::registry_exception_hook(std::exception_ptr error, const QString &event)
{
    qt_exception_hook.exception_hook(error, QStringLiteral("in a handler of the application event ") + event);
}

void UncaughtExcHook::_terminate_handler()
{
    // An exception left a thread's outermost function: the process cannot go on, but the
    // failure is logged (and on the GUI thread shown) before it ends.
    static std::atomic<bool> entered{false};
    if (!entered.exchange(true)) {
        if (std::exception_ptr error = std::current_exception())
            qt_exception_hook.exception_hook(error, QStringLiteral("an exception left its thread; the program ends"));
        else
            write_stderr_line(QStringLiteral("The program ends: terminate was called without an exception."));
    }
    std::abort();
}

}  // namespace vantrel
