#pragma once
// The text forms of single values, as the application shows them, and the parsing of the
// same forms back: floats as Python prints them (shortest text that reads back to the same
// value: 0.1, 12.5, 1e-05, 1e+16, 3.0), date-times as "2021-03-04 00:00:00", booleans as
// "True"/"False". Pure functions; any thread.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrelcore {

class ValueFormat {
public:
    // Shortest round-trip text, Python style: exponent form when the decimal exponent is
    // below -4 or at least 16 ("1e-05", "1.5e+16"), otherwise fixed with at least one
    // decimal ("3.0", "0.0001"); "inf", "-inf", "nan"; "-0.0".
    static std::string float_repr(double value);
    // The same for a single-precision value (shortest text that reads back as that float).
    static std::string float32_repr(float value);
    // "2021-03-04 00:00:00"; a fraction of a second adds ".ffffff" (microseconds) or
    // ".fffffffff" when nanoseconds are set.
    static std::string datetime_text(int64_t ns_since_epoch);
    // "True" or "False".
    static const char *bool_text(bool value) { return value ? "True" : "False"; }
    // A text as Python writes it inside a list: single quotes unless the text holds a single
    // quote and no double quote; backslashes, the chosen quote and line breaks escaped.
    static QString text_repr(const QString &text);
    // A list of texts as Python writes it: "['a', 'b']", "[]" when empty.
    static QString text_list_repr(const QStringList &texts);

    // Parsing of the forms the readers infer. Each takes the exact field text (no blanks
    // around it) and returns nullopt when the text is not of that form.
    // An optional sign and decimal digits that fit in int64_t.
    static std::optional<int64_t> parse_int(std::string_view text);
    // An integer of 0 .. 2^64-1 written as digits, optionally with a plus sign.
    static std::optional<uint64_t> parse_uint64(std::string_view text);
    // A decimal number with optional fraction and exponent, or inf/-inf/infinity (any case).
    // Texts that are integers also parse. "nan" does not (a missing value is an empty cell).
    static std::optional<double> parse_float(std::string_view text);
    // "True", "False", "true", "false", "TRUE", "FALSE".
    static std::optional<bool> parse_bool(std::string_view text);
    // ISO date-time: "YYYY-MM-DD", optionally followed by "T" or a blank and "HH:MM",
    // optionally ":SS" and a fraction of up to nine digits. Valid calendar dates only.
    static std::optional<int64_t> parse_datetime(std::string_view text);

    // Days since 1970-01-01 of a proleptic Gregorian date, and back.
    static int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
    static void civil_from_days(int64_t days, int64_t &year, unsigned &month, unsigned &day);
};

}  // namespace vantrelcore
