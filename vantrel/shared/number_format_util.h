#pragma once
// Short number texts for tables, labels, tool tips and the status bar: decimals chosen by
// value band, the locale's decimal point, no digit grouping. Immutable once built, so one
// instance may be shared between threads.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class NumberFormatUtil {
public:
    // One fixed-point format of a value band: its number of decimals and the separator
    // written before them.
    struct FloatFormat {
        int decimals = 0;
        std::string decimal_point = ".";
        // The value in fixed-point notation with `decimals` decimals after `decimal_point`,
        // correctly rounded; "inf", "-inf" and "nan" for the values that have no digits.
        std::string format(double value) const;
    };
    // Plain decimal digits, a leading "-" when negative. thousands_sep is always empty, so no
    // text carries grouping.
    struct IntFormat {
        std::string thousands_sep;
        std::string format(std::int64_t value) const;
        std::string format(std::uint64_t value) const;
    };

    // Reads the decimal point of the process's current numeric conventions (localeconv) once.
    // use_thousand_separator is accepted for callers; no text ever carries digit grouping.
    explicit NumberFormatUtil(bool use_less_space = false, bool use_thousand_separator = true);
    // As above with a given locale decimal point instead of the process's one; it is used
    // when it is exactly one character, otherwise "." is.
    NumberFormatUtil(bool use_less_space, bool use_thousand_separator, std::string_view locale_decimal_point);
    virtual ~NumberFormatUtil() = default;

    // Fixed-point text with the band's decimals, trailing zeros and a bare decimal point removed.
    virtual std::string format_float(double value) const;
    // Plain digits with a leading "-" when negative.
    std::string format_int(std::int64_t value) const;
    std::string format_int(std::uint64_t value) const;
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    std::string format_int(T value) const
    {
        if constexpr (std::is_signed_v<T>)
            return format_int(static_cast<std::int64_t>(value));
        else
            return format_int(static_cast<std::uint64_t>(value));
    }

    // format_number accepts any kind of value: a double goes through format_float; integers
    // and booleans (1 and 0) through format_int; a 32-bit float gives its default text
    // without band rounding; text comes back unchanged. When formatting fails the failure
    // is raised again if the debug flag is set, otherwise the value's default text is given.
    std::string format_number(double value) const;
    std::string format_number(float value) const;
    std::string format_number(bool value) const;
    std::string format_number(std::string_view text) const;
    std::string format_number(const char *text) const { return format_number(std::string_view(text)); }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    std::string format_number(T value) const
    {
        if constexpr (std::is_signed_v<T>)
            return _format_integer_number(static_cast<std::int64_t>(value));
        else
            return _format_integer_number(static_cast<std::uint64_t>(value));
    }

    // The default text of a value, as the formatting-failure path gives it: shortest
    // round-trip digits for floating point ("2.5", "1e-05", "inf", "nan"), plain digits for
    // integers, "True"/"False" for booleans.
    static std::string default_text(double value);
    static std::string default_text(float value);
    static std::string default_text(std::int64_t value);
    static std::string default_text(std::uint64_t value);
    static std::string default_text(bool value);

    // Where format_number reads the engine's debug flag. The core engine lives in another
    // library, so whoever links both installs a reader (the main window does); unset means off.
    using DebugFlagReader = bool (*)();
    static void set_debug_flag_reader(DebugFlagReader reader);
    static bool debug_flag();

    // Where the default constructor asks for the decimal point of the process's current
    // numeric conventions: the C library's localeconv unless a test installs its own query,
    // since which locales a machine has installed is no test's to rely on. A query that
    // throws leaves "."; nullptr restores the C library's.
    using LocaleDecimalPointReader = std::string (*)();
    static void set_locale_decimal_point_reader(LocaleDecimalPointReader reader);

    const std::string &decimal_point() const { return _decimal_point; }
    const std::string &thousands_sep() const { return _thousands_sep; }
    bool use_less_space() const { return _use_less_space; }
    const IntFormat &int_formatter() const { return _int_formatter; }
    const FloatFormat &float_formatter_up_to_001() const { return _float_formatter_up_to_001; }
    const FloatFormat &float_formatter_up_to_1() const { return _float_formatter_up_to_1; }
    const FloatFormat &float_formatter_up_to_1k() const { return _float_formatter_up_to_1k; }
    const FloatFormat &float_formatter_up_to_10k() const { return _float_formatter_up_to_10k; }
    const FloatFormat &float_formatter_up_to_100k() const { return _float_formatter_up_to_100k; }
    const FloatFormat &float_formatter_up_to_10m() const { return _float_formatter_up_to_10m; }
    const FloatFormat &float_formatter_above_10m() const { return _float_formatter_above_10m; }
private:
    // The format of the band that value falls in.
    const FloatFormat &_formatter_for(double value) const;
    std::string _format_integer_number(std::int64_t value) const;
    std::string _format_integer_number(std::uint64_t value) const;
    void _prepare(bool use_less_space, std::string_view locale_decimal_point);

    std::string _decimal_point = ".";
    std::string _thousands_sep;
    bool _use_less_space = false;
    IntFormat _int_formatter;
    // The bands: below 0.01, 1, 1000, 10000, 100000, 9999999, and the rest.
    FloatFormat _float_formatter_up_to_001;
    FloatFormat _float_formatter_up_to_1;
    FloatFormat _float_formatter_up_to_1k;
    FloatFormat _float_formatter_up_to_10k;
    FloatFormat _float_formatter_up_to_100k;
    FloatFormat _float_formatter_up_to_10m;
    FloatFormat _float_formatter_above_10m;
};

}  // namespace vantrel
