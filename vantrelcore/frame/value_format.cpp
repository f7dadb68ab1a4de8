/*
 * Turns single values into the application's text forms and reads those texts back. Floats go from
 * the library's shortest scientific digits through python_repr, which picks the notation and
 * places the decimal point; date-times are split into days and time of day around the two calendar
 * conversions. The parsers return nullopt for text they refuse, and they have to agree with each
 * other: the CSV reader marks whatever parse_int accepts as readable by parse_float too, and by
 * parse_uint64 when it has no minus sign, then dereferences the result in its last pass without a
 * test.
 */
#include "vantrelcore/frame/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrelcore {

namespace {

// Python's repr: digits and decimal point position from the shortest scientific text.
std::string python_repr(const char *sci, const char *end)
{
    std::string out;
    const char *p = sci;
    if (*p == '-') {
        out.push_back('-');
        ++p;
    }
    // Digits and exponent are taken apart: "1.25e-05" gives digits "125", exp10 -5 and so decpt
    // -4, which is printed as "1.25e-05".
    std::string digits;
    int exp10 = 0;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits.push_back(*p);
        ++p;
    }
    if (p < end && *p == 'e') {
        ++p;
        // from_chars takes a minus sign but no plus, so the plus is stepped over; otherwise
        // "1e+16" would keep exponent 0.
        std::from_chars(*p == '+' ? p + 1 : p, end, exp10);
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int n = int(digits.size());
    const int decpt = exp10 + 1;  // value = 0.d1d2... * 10^decpt
    // A decpt of -3 is still fixed: 0.0001 is "0.", three zeros and the digit "1". At the other
    // end 16 is the last fixed one; 1e16 has decpt 17 and takes the exponent form.
    if (decpt <= -4 || decpt > 16) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        const int e = decpt - 1;
        char buf[16];
        std::snprintf(buf, sizeof buf, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
        out.append(buf);
    } else if (decpt <= 0) {
        out.append("0.");
        out.append(size_t(-decpt), '0');
        out.append(digits);
    } else if (decpt < n) {
        out.append(digits, 0, size_t(decpt));
        out.push_back('.');
        out.append(digits, size_t(decpt), std::string::npos);
    } else {
        out.append(digits);
        out.append(size_t(decpt - n), '0');
        out.append(".0");
    }
    return out;
}

// Generic so that a float is not widened: to_chars then finds the shortest digits that identify
// the float, "0.1" for 0.1f, where the same value as a double needs "0.10000000149011612". Nan,
// infinities and both zeros are answered first, so python_repr sees only finite nonzero values.
template <typename F>
std::string repr_of(F value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return python_repr(buf, res.ptr);
}

bool all_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

unsigned two_digits(const char *p) { return unsigned(p[0] - '0') * 10 + unsigned(p[1] - '0'); }

// Digits with at most one decimal point and no exponent, of at most 15 digits in all: the
// digits and the power of ten are both exact doubles, so one division rounds correctly and
// gives what the library's reading gives. Anything else is left to the library.
std::optional<double> plain_decimal(const char *b, const char *e)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (e - b > 16)
        return std::nullopt;
    uint64_t m = 0;
    int digits = 0;
    int frac = -1;  // digits after the point, once one is seen
    for (const char *p = b; p < e; ++p) {
        const unsigned d = unsigned(*p - '0');
        if (d < 10) {
            m = m * 10 + d;
            ++digits;
            // Adds 1 for each digit after the point and nothing before it: "12.50" ends with m
            // 1250 and frac 2, so 1250 / 100 = 12.5.
            frac += frac >= 0;
        } else if (*p == '.' && frac < 0) {
            frac = 0;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a lone "." and 16 digits without a point. What passes has m below 10^15, under 2^53,
    // so its conversion to double is exact.
    if (digits == 0 || digits > 15)
        return std::nullopt;
    return frac > 0 ? double(m) / kPow10[frac] : double(m);
}

// The power of ten of the first significant digit of a number written in decimal, with its
// exponent: what tells a value too large for a double from one too small, whichever of the
// digits and the exponent carries the size ("0.000...1", "1000...0e-10").
int64_t decimal_magnitude(const char *b, const char *e)
{
    // Integer digits from the first significant one, or zeros after the point before it.
    int64_t integer_digits = 0, leading_zeros = 0;
    bool significant = false, after_point = false;
    const char *p = b;
    for (; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            after_point = true;
        } else if (!significant && *p == '0') {
            leading_zeros += after_point;
        } else {
            significant = true;
            integer_digits += !after_point;
        }
    }
    if (!significant)
        return 0;
    // "1000e-10" has 4 integer digits, so 3 - 10 = -7; "0.001" has 2 zeros after the point, so -3.
    const int64_t magnitude = integer_digits > 0 ? integer_digits - 1 : -(leading_zeros + 1);
    int64_t exponent = 0;
    if (p < e) {
        ++p;
        const bool negative = p < e && *p == '-';
        if (p < e && (*p == '-' || *p == '+'))
            ++p;
        // Saturates: an exponent past this is far beyond both ends of the double range.
        for (; p < e && unsigned(*p - '0') < 10; ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent;
}

}  // namespace

std::string ValueFormat::float_repr(double value) { return repr_of(value); }

std::string ValueFormat::float32_repr(float value) { return repr_of(value); }

int64_t ValueFormat::days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March here, so a leap day falls at the end and does not shift the
    // months before it.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and the last term moves day 0 to 1970-01-01. For that date y
    // is 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void ValueFormat::civil_from_days(int64_t z, int64_t &year, unsigned &month, unsigned &day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, the
    // terms give (146096 - 100 + 4 - 1) / 365 = 399; without the last one it would be 400, a year
    // too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March: 0 to 9 are March to December, 10 and 11 January and February,
    // which belong to the next calendar year.
    month = mp < 10 ? mp + 3 : mp - 9;
    year = y + (month <= 2);
}

std::string ValueFormat::datetime_text(int64_t ns)
{
    constexpr int64_t ns_per_day = 86400LL * 1000000000LL;
    int64_t days = ns / ns_per_day;
    int64_t rem = ns % ns_per_day;
    // Division rounds toward zero, so a time before 1970 needs a day borrowed: -1 ns becomes day
    // -1 with 86399999999999 ns, shown as "1969-12-31 23:59:59.999999999".
    if (rem < 0) {
        rem += ns_per_day;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    const int64_t secs = rem / 1000000000LL;
    const int64_t frac = rem % 1000000000LL;
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", (long long)y, m, d,
                            (long long)(secs / 3600), (long long)(secs / 60 % 60), (long long)(secs % 60));
    if (frac != 0) {
        // Half a second prints ".500000", one nanosecond ".000000001".
        if (frac % 1000 == 0)
            len += std::snprintf(buf + len, sizeof buf - size_t(len), ".%06lld", (long long)(frac / 1000));
        else
            len += std::snprintf(buf + len, sizeof buf - size_t(len), ".%09lld", (long long)frac);
    }
    return std::string(buf, size_t(len));
}

std::optional<uint64_t> ValueFormat::parse_uint64(std::string_view s)
{
    const char *b = s.data();
    const char *e = b + s.size();
    if (b != e && *b == '+')
        ++b;
    if (b == e || *b < '0' || *b > '9')
        return std::nullopt;
    uint64_t v = 0;
    const auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e)
        return std::nullopt;
    return v;
}

std::optional<int64_t> ValueFormat::parse_int(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    const char *b = s.data();
    const char *e = b + s.size();
    if (*b == '+')
        ++b;
    // from_chars would read the minus of "+-5", so a minus after a plus is refused first.
    if (b == e || (b != s.data() && *b == '-'))
        return std::nullopt;
    // Up to 18 digits cannot overflow: read them here, the library call for the rest.
    {
        const bool neg = *b == '-';
        const char *p = b + (neg ? 1 : 0);
        if (p < e && e - p <= 18) {
            int64_t v = 0;
            for (; p < e && unsigned(*p - '0') < 10; ++p)
                v = v * 10 + (*p - '0');
            if (p == e)
                return neg ? -v : v;
        }
    }
    int64_t v = 0;
    auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e)
        return std::nullopt;
    return v;
}

std::optional<double> ValueFormat::parse_float(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    const char *b = s.data();
    const char *e = b + s.size();
    bool neg = false;
    // The sign is taken off here because from_chars accepts no plus, and put back at the end, so
    // "-0" gives -0.0 and "-inf" negative infinity.
    if (*b == '+' || *b == '-') {
        neg = *b == '-';
        ++b;
    }
    if (b == e || *b == '+' || *b == '-')
        return std::nullopt;
    if (const std::optional<double> plain = plain_decimal(b, e))
        return neg ? -*plain : *plain;
    // from_chars also reads "nan" and hexadecimal-free forms only; reject nan explicitly.
    double v = 0;
    auto res = std::from_chars(b, e, v, std::chars_format::general);
    // On a range error from_chars leaves v unchanged, so the size of the number decides: "1e999"
    // has magnitude 999 and gives infinity, "1e-999" has -999 and gives 0.
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero, overflow as infinity, as Python's float() does.
        v = decimal_magnitude(b, e) >= 0 ? HUGE_VAL : 0.0;
    } else if (res.ec != std::errc() || res.ptr != e) {
        return std::nullopt;
    }
    if (std::isnan(v))
        return std::nullopt;
    return neg ? -v : v;
}

std::optional<bool> ValueFormat::parse_bool(std::string_view s)
{
    if (s == "True" || s == "true" || s == "TRUE")
        return true;
    if (s == "False" || s == "false" || s == "FALSE")
        return false;
    return std::nullopt;
}

std::optional<int64_t> ValueFormat::parse_datetime(std::string_view s)
{
    // YYYY-MM-DD
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    if (!all_digits(s.substr(0, 4)) || !all_digits(s.substr(5, 2)) || !all_digits(s.substr(8, 2)))
        return std::nullopt;
    const int64_t year = int64_t(two_digits(s.data())) * 100 + two_digits(s.data() + 2);
    const unsigned month = two_digits(s.data() + 5);
    const unsigned day = two_digits(s.data() + 8);
    static const unsigned mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 1900 is no leap year and 2000 is, so "1900-02-29" is refused and "2000-02-29" read.
    if (day > mdays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    // Nanosecond date-times reach from 1677 to 2262; a date beyond is no date-time (it stays text).
    int64_t ns = 0;
    if (__builtin_mul_overflow(days_from_civil(year, month, day), 86400LL * 1000000000LL, &ns))
        return std::nullopt;
    if (s.size() == 10)
        return ns;
    // [T ]HH:MM[:SS[.f{1,9}]]
    if ((s[10] != 'T' && s[10] != ' ') || s.size() < 16 || s[13] != ':')
        return std::nullopt;
    if (!all_digits(s.substr(11, 2)) || !all_digits(s.substr(14, 2)))
        return std::nullopt;
    const unsigned hh = two_digits(s.data() + 11);
    const unsigned mm = two_digits(s.data() + 14);
    unsigned ss = 0;
    int64_t frac = 0;
    size_t pos = 16;
    if (pos < s.size()) {
        if (s[pos] != ':' || s.size() < pos + 3 || !all_digits(s.substr(pos + 1, 2)))
            return std::nullopt;
        ss = two_digits(s.data() + pos + 1);
        pos += 3;
        if (pos < s.size()) {
            // Nothing but a fraction may follow the seconds, so a zone such as "Z" is refused.
            if (s[pos] != '.')
                return std::nullopt;
            const std::string_view f = s.substr(pos + 1);
            if (f.empty() || f.size() > 9 || !all_digits(f))
                return std::nullopt;
            // Pads to nine digits: ".5" becomes 500000000 ns.
            for (size_t i = 0; i < 9; ++i)
                frac = frac * 10 + (i < f.size() ? f[i] - '0' : 0);
        }
    }
    if (hh > 23 || mm > 59 || ss > 59)
        return std::nullopt;
    // Midnight of 2262-04-11 still fits, but the range ends that day at 23:47:16.854775807, so the
    // sum is checked as well.
    if (__builtin_add_overflow(ns, (int64_t(hh) * 3600 + mm * 60 + ss) * 1000000000LL + frac, &ns))
        return std::nullopt;
    return ns;
}

QString ValueFormat::text_repr(const QString &text)
{
    // "it's" goes in double quotes; a text holding both kinds goes in single quotes with its
    // single quotes escaped.
    const QChar quote =
        (text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'))) ? QLatin1Char('"') : QLatin1Char('\'');
    QString out = quote;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == quote)
            out += QLatin1Char('\\');
        if (ch == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (ch == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (ch == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += ch;
    }
    return out + quote;
}

QString ValueFormat::text_list_repr(const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString &text : texts)
        quoted << text_repr(text);
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace vantrelcore
