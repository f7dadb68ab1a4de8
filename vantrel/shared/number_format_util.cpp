/*
 * Turns numbers into short display texts in two ways: fixed-point with decimals picked by the
 * value's size, or the shortest digits that read back as the same value. Construction fills seven
 * band formats and the integer format, which the const formatting methods then only read. A double
 * given to format_number picks its band, is written out and loses its trailing zeros; if that
 * throws, the default text takes over unless the debug flag is set. The two reader hooks are
 * process-wide: the decimal-point one is consulted only by the two-argument constructor, so it
 * must be installed before that runs, while the debug one is asked at each failure.
 */
#include "shared/number_format_util.h"

#include "shared/utf8_codec.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace vantrel {

namespace {

std::atomic<NumberFormatUtil::DebugFlagReader> debug_flag_reader{nullptr};
std::atomic<NumberFormatUtil::LocaleDecimalPointReader> locale_decimal_point_reader{nullptr};

std::string c_library_decimal_point()
{
    // localeconv returns storage that a later localeconv or setlocale call may overwrite, so the
    // text is copied into the returned string at once.
    if (const std::lconv *conv = std::localeconv(); conv && conv->decimal_point)
        return conv->decimal_point;
    return ".";
}

// Shortest round-trip digits laid out the way the interpreter-style default text does it:
// positional between the two limits, otherwise d.ddde+XX.
template <typename F>
std::string shortest_text(F value, bool scientific_by_value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The longest shortest-form double has 24 characters, so the buffer cannot run out and res.ec
    // needs no check.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string out;
    if (!sci.empty() && sci[0] == '-') {
        out = "-";
        sci.erase(0, 1);
    }
    // The scientific form is taken apart into bare digits and an exponent: 1234.5 arrives as
    // "1.2345e+03" and leaves digits "12345" and exp 3.
    const size_t epos = sci.find('e');
    const int exp = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (size_t i = 0; i < epos; ++i) {
        if (sci[i] != '.')
            digits += sci[i];
    }
    bool scientific;
    // The two tests differ at the limits. The float nearest 0.0001 lies just below it, so by value
    // it becomes "1e-04", although its printed exponent is -4; the double 0.0001 is tested by
    // exponent and stays "0.0001". Zero is excluded because it would otherwise pass as smaller
    // than 1e-4.
    if (scientific_by_value) {
        const double magnitude = std::fabs(static_cast<double>(value));
        scientific = magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16);
    } else {
        scientific = exp < -4 || exp >= 16;
    }
    if (scientific) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exp < 0 ? "e-" : "e+";
        std::string e = std::to_string(exp < 0 ? -exp : exp);
        if (e.size() < 2)
            e.insert(0, "0");
        out += e;
    } else if (exp >= 0) {
        // 1500 has digits "15" and int_len 4, so it is padded to "1500.0"; 2.5 has int_len 1 and
        // is split into "2.5".
        const auto int_len = static_cast<size_t>(exp) + 1;
        if (digits.size() <= int_len)
            out += digits + std::string(int_len - digits.size(), '0') + ".0";
        else
            out += digits.substr(0, int_len) + "." + digits.substr(int_len);
    } else {
        // 0.00123 has exp -3, so two zeros go between the point and "123".
        out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    return out;
}

// What `format()` gives, or the value's default text when it fails; with the debug flag set
// the failure goes on to the caller instead.
template <typename T, typename Format>
std::string or_default_text(T value, Format format)
{
    try {
        return format();
    } catch (...) {
        // Asked only after a failure. The bare throw passes on the original exception with its
        // type intact.
        if (NumberFormatUtil::debug_flag())
            throw;
        return NumberFormatUtil::default_text(value);
    }
}

}  // namespace

NumberFormatUtil::NumberFormatUtil(bool use_less_space, bool use_thousand_separator)
{
    (void)use_thousand_separator;
    std::string locale_point = ".";
    try {
        // Loaded once into a local, so a reader reset to nullptr by another thread cannot slip in
        // between the test and the call.
        const LocaleDecimalPointReader reader = locale_decimal_point_reader.load();
        locale_point = reader ? reader() : c_library_decimal_point();
    } catch (...) {
        // A query that fails leaves the plain point.
        locale_point = ".";
    }
    _prepare(use_less_space, locale_point);
}

NumberFormatUtil::NumberFormatUtil(bool use_less_space, bool use_thousand_separator,
                                   std::string_view locale_decimal_point)
{
    (void)use_thousand_separator;
    _prepare(use_less_space, locale_decimal_point);
}

void NumberFormatUtil::_prepare(bool use_less_space, std::string_view locale_decimal_point)
{
    _use_less_space = use_less_space;
    _thousands_sep.clear();
    // Must be settled before the loop below, since each band keeps its own copy of the separator.
    _decimal_point = ".";
    // A separator of several characters (or undecodable bytes) cannot stand for one.
    bool valid = false;
    // The && makes decode run before valid is read. Size alone is not enough: one malformed byte
    // also decodes to one character, U+FFFD. An empty text has size 0 and leaves the point.
    if (utf8::decode(locale_decimal_point, &valid).size() == 1 && valid)
        _decimal_point = std::string(locale_decimal_point);
    static constexpr int normal[7] = {5, 4, 3, 4, 3, 2, 1};
    static constexpr int less_space[7] = {4, 3, 2, 1, 1, 1, 1};
    // The order must match the two tables above, as the index alone ties a band to its decimals:
    // 1234.5 falls in the fourth band and gets 4 decimals, or 1 with less space.
    FloatFormat *bands[7] = {&_float_formatter_up_to_001, &_float_formatter_up_to_1, &_float_formatter_up_to_1k,
                             &_float_formatter_up_to_10k, &_float_formatter_up_to_100k, &_float_formatter_up_to_10m,
                             &_float_formatter_above_10m};
    for (int i = 0; i < 7; ++i)
        *bands[i] = FloatFormat{use_less_space ? less_space[i] : normal[i], _decimal_point};
    _int_formatter = IntFormat{_thousands_sep};
}

const NumberFormatUtil::FloatFormat &NumberFormatUtil::_formatter_for(double value) const
{
    // The band follows the signed value, so every negative value takes the first band;
    // not-a-number fails every test and takes the last.
    if (value < 0.01)
        return _float_formatter_up_to_001;
    // Upper limits are exclusive and tested in rising order, so exactly 1.0 moves on to the next
    // band.
    if (value < 1.0)
        return _float_formatter_up_to_1;
    if (value < 1000.0)
        return _float_formatter_up_to_1k;
    if (value < 10000.0)
        return _float_formatter_up_to_10k;
    if (value < 100000.0)
        return _float_formatter_up_to_100k;
    // The limit is 9999999, not ten million, so 9999999.0 itself already takes the last band.
    if (value < 9999999.0)
        return _float_formatter_up_to_10m;
    return _float_formatter_above_10m;
}

std::string NumberFormatUtil::FloatFormat::format(double value) const
{
    if (std::isnan(value))
        return "nan";
    // Room for the largest double written out in full with its decimals.
    char buf[400];
    // to_chars ignores the locale and writes '.', which is why the separator is swapped in
    // afterwards. An error here means that decimals asks for more characters than the buffer
    // holds.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        throw std::runtime_error("Could not format the number");
    std::string text(buf, res.ptr);
    const size_t point = text.find('.');
    if (point != std::string::npos)
        text.replace(point, 1, decimal_point);
    return text;
}

std::string NumberFormatUtil::IntFormat::format(std::int64_t value) const
{
    return std::to_string(value);
}

std::string NumberFormatUtil::IntFormat::format(std::uint64_t value) const
{
    return std::to_string(value);
}

std::string NumberFormatUtil::format_float(double value) const
{
    const FloatFormat &formatter = _formatter_for(value);
    std::string text = formatter.format(value);
    // Every band has decimals, so the separator stands before the zeros removed; inf and nan
    // have none and stay as they are.
    const size_t point = text.rfind(formatter.decimal_point);
    if (point == std::string::npos)
        return text;
    // Stopping at the separator protects the zeros of the whole part: "1500.0000" shrinks to
    // "1500." and then to "1500", while "1234.5000" ends as "1234.5".
    while (text.size() > point + formatter.decimal_point.size() && text.back() == '0')
        text.pop_back();
    if (text.size() == point + formatter.decimal_point.size())
        text.erase(point);
    return text;
}

std::string NumberFormatUtil::format_int(std::int64_t value) const
{
    return _int_formatter.format(value);
}

std::string NumberFormatUtil::format_int(std::uint64_t value) const
{
    return _int_formatter.format(value);
}

std::string NumberFormatUtil::format_number(double value) const
{
    // format_float is virtual, so a subclass's override is used here and its exceptions take the
    // same fallback.
    return or_default_text(value, [&] { return format_float(value); });
}

std::string NumberFormatUtil::format_number(float value) const
{
    // A 32-bit float keeps its own shortest digits; band rounding would invent precision.
    return default_text(value);
}

std::string NumberFormatUtil::format_number(bool value) const
{
    // The fallback receives the bool itself, so a failure gives "True" or "False" where success
    // gives "1" or "0".
    return or_default_text(value, [&] { return format_int(static_cast<std::int64_t>(value ? 1 : 0)); });
}

std::string NumberFormatUtil::format_number(std::string_view text) const
{
    return std::string(text);
}

std::string NumberFormatUtil::_format_integer_number(std::int64_t value) const
{
    return or_default_text(value, [&] { return format_int(value); });
}

std::string NumberFormatUtil::_format_integer_number(std::uint64_t value) const
{
    return or_default_text(value, [&] { return format_int(value); });
}

std::string NumberFormatUtil::default_text(double value)
{
    return shortest_text(value, false);
}

std::string NumberFormatUtil::default_text(float value)
{
    return shortest_text(value, true);
}

std::string NumberFormatUtil::default_text(std::int64_t value)
{
    return std::to_string(value);
}

std::string NumberFormatUtil::default_text(std::uint64_t value)
{
    return std::to_string(value);
}

std::string NumberFormatUtil::default_text(bool value)
{
    return value ? "True" : "False";
}

void NumberFormatUtil::set_debug_flag_reader(DebugFlagReader reader)
{
    debug_flag_reader.store(reader);
}

void NumberFormatUtil::set_locale_decimal_point_reader(LocaleDecimalPointReader reader)
{
    locale_decimal_point_reader.store(reader);
}

bool NumberFormatUtil::debug_flag()
{
    const DebugFlagReader reader = debug_flag_reader.load();
    // With no reader installed, failures in format_number end as default text.
    return reader ? reader() : false;
}

}  // namespace vantrel
