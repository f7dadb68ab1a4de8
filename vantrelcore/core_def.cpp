/*
 * Turns exceptions into readable text and records the outcome of operations. Err takes the
 * exception being handled, demangles its dynamic type, drops the namespace and follows nested
 * exceptions from the outermost inwards. OPResult stores that text in its details when asked to,
 * and keeps its success flag, error flag, status and error code in step through its constructor
 * and setters. The parts that read the current exception find one only while a catch block is
 * running.
 */
#include "vantrelcore/core_def.h"

#include "vantrelcore/type_name.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vantrelcore {

// Cuts after the last "::" outside angle brackets and parentheses, so template arguments keep
// their namespaces: "a::B<c::D>" gives "B<c::D>". Counting parentheses keeps "(anonymous
// namespace)::Foo" working, which gives "Foo".
QString without_namespace(const QString &qualified)
{
    qsizetype cut = -1;
    int depth = 0;
    for (qsizetype i = 0; i < qualified.size(); ++i) {
        const QChar c = qualified.at(i);
        if (c == QLatin1Char('<') || c == QLatin1Char('('))
            ++depth;
        else if ((c == QLatin1Char('>') || c == QLatin1Char(')')) && depth > 0)
            --depth;
        else if (depth == 0 && QStringView(qualified).sliced(i).startsWith(QLatin1String("::"))) {
            cut = i + 2;
            ++i;
        }
    }
    return cut >= 0 ? qualified.mid(cut) : qualified;
}

QString demangled_name(const std::type_info &type)
{
    return demangled_symbol(type.name());
}

QString demangled_symbol(const char *mangled)
{
    if (!mangled || !*mangled)
        return {};
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. When
    // demangling fails, the text is returned as it came in.
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                            std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

const std::type_info *current_exception_type()
{
    return abi::__cxa_current_exception_type();
}

bool CoreDef::read_debug_flag_from_env()
{
    // A variable that is set to anything but the three accepted words, even to nothing, turns the
    // flag off; an absent one leaves it as it was.
    if (qEnvironmentVariableIsSet(DEBUG_ENV_VAR)) {
        const QString value = qEnvironmentVariable(DEBUG_ENV_VAR).trimmed().toLower();
        DEBUG = value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
    }
    return DEBUG;
}

QString CoreDef::model_algo_short_name(const QString &entry)
{
    const qsizetype at = entry.indexOf(QLatin1String(" -"));
    // Trimmed: the build dialog checks each comma-separated name of its limit field trimmed, so
    // a name that kept a blank from its entry would be written by the picker and then refused.
    // For the lists above, whose entries are "<short> - <estimator>", this changes nothing.
    return (at >= 0 ? entry.left(at) : entry).trimmed();
}

QString Err::type_name(const std::exception &error)
{
    QString name = demangled_name(typeid(error));
    // std::throw_with_nested wraps the thrown type: show the type that was thrown.
    static const QString nested = QStringLiteral("_Nested_exception<");
    // For example, "std::_Nested_exception<vantrelcore::VTLError>" is cut to
    // "vantrelcore::VTLError", dropping the closing bracket too, and then shown as "VTLError".
    const qsizetype wrap = name.indexOf(nested);
    if (wrap >= 0 && name.endsWith(QLatin1Char('>')))
        name = name.mid(wrap + nested.size(), name.size() - wrap - nested.size() - 1);
    // Show the class alone, as people know it, without the namespace.
    return without_namespace(name);
}

QString Err::headline(const std::exception &error)
{
    return type_name(error) + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

static void describe_into(const std::exception_ptr &error, QStringList &lines, int depth)
{
    // The depth limit bounds the recursion: the outermost exception is at depth 0, and nothing
    // deeper than 16 is described.
    if (!error || depth > 16)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        lines << Err::headline(e);
        // rethrow_if_nested does nothing when e carries no nested exception, which ends the chain.
        // Otherwise the inner catch makes the cause the current exception, ready for the next
        // level.
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            lines << QStringLiteral("The above was caused by:");
            describe_into(std::current_exception(), lines, depth + 1);
        }
    } catch (...) {
        lines << QStringLiteral("Unknown error: an exception of a type that carries no message");
    }
}

QString Err::describe(const std::exception_ptr &error)
{
    QStringList lines;
    describe_into(error, lines, 0);
    return lines.join(QLatin1Char('\n'));
}

QString Err::get_err_traceback()
{
    return describe(std::current_exception());
}

QString Err::get_err_msg()
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return {};
    // Rethrowing is the way to reach the object behind an exception_ptr; both handlers return, so
    // nothing escapes to the caller.
    try {
        std::rethrow_exception(current);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

OPResult::OPResult(const OPResultArgs &args)
    : msg(args.msg), details(args.details), error_code(args.error_code)
{
    // The trace goes after details the caller gave, on a new line, whatever outcome is chosen
    // below.
    if (args.exc_info) {
        const QString trace = Err::get_err_traceback();
        if (!trace.isEmpty())
            details = details.isEmpty() ? trace : details + QLatin1Char('\n') + trace;
    }
    // The first source that is given decides: success, then error, then the status text. With
    // success=true and status "error" the result is a success. A non-empty status other than
    // "success" counts as a failure, as does exc_info without a stated outcome. Details alone
    // leave the status unknown.
    if (args.success.has_value()) {
        success = *args.success;
        error = !success;
        status = success ? STATUS_SUCCESS : STATUS_ERROR;
    } else if (args.error.has_value()) {
        error = *args.error;
        success = !error;
        status = error ? STATUS_ERROR : STATUS_SUCCESS;
    } else if (args.status == STATUS_SUCCESS) {
        success = true;
        status = STATUS_SUCCESS;
    } else if (args.status == STATUS_ERROR || args.exc_info || !args.status.isEmpty()) {
        error = true;
        status = STATUS_ERROR;
    } else if (!args.msg.isEmpty()) {
        // A message with no outcome is a failure report.
        error = true;
        status = STATUS_ERROR;
    }
    // A failure never keeps the code NONE, so callers can test the code alone for it.
    if (error && error_code == OPResultErrorCode::NONE)
        error_code = OPResultErrorCode::UNKNOWN;
}

OPResult OPResult::ok(const QString &message, const QString &details_text)
{
    return OPResult({.success = true, .msg = message, .details = details_text});
}

OPResult OPResult::fail(const QString &message, const QString &details_text, OPResultErrorCode code)
{
    return OPResult({.success = false, .msg = message, .details = details_text, .error_code = code});
}

OPResult OPResult::from_current_exception(const QString &message)
{
    // No outcome is passed: exc_info alone makes this a failure, even if no exception is being
    // handled and the details stay empty.
    return OPResult({.msg = message, .exc_info = true});
}

void OPResult::set_success(const QString &message)
{
    success = true;
    error = false;
    status = STATUS_SUCCESS;
    error_code = OPResultErrorCode::NONE;
    // Null and empty differ here: the default argument is null and keeps the earlier message,
    // while an empty, non-null string clears it. The details are left as they are.
    if (!message.isNull())
        msg = message;
}

void OPResult::set_error(const QString &message, const QString &details_text)
{
    success = false;
    error = true;
    status = STATUS_ERROR;
    // A more specific code set earlier survives; only NONE is replaced.
    if (error_code == OPResultErrorCode::NONE)
        error_code = OPResultErrorCode::UNKNOWN;
    msg = message;
    if (!details_text.isNull())
        details = details_text;
}

QString OPResult::full_text() const
{
    if (details.isEmpty())
        return msg;
    if (msg.isEmpty())
        return details;
    return msg + QStringLiteral("\n\n") + details;
}

}  // namespace vantrelcore
