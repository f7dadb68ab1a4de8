/*
 * Converts between workbook notation and program values: column letters, date serials, number
 * format codes and _xHHHH_ character escapes. Letters, serials and escapes each have a function
 * for either direction, and a change to one side must be matched in the other. The functions keep
 * no state between calls.
 */
#include "vantrelcore/io/xlsx_common.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace vantrelcore {

// Reads the letters as base 26 with digits 1 to 26 and stops at the first other character: "AB12"
// gives 1 * 26 + 2 = 28, so position 27. No letters, or more than three, give -1.
int XlsxCommon::column_of_ref(const QString &ref)
{
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

QString XlsxCommon::column_letters(int column)
{
    QString out;
    int n = column + 1;
    while (n > 0) {
        // There is no zero digit, hence the n - 1: column 27 starts as n = 28, yields B, then n =
        // 1 yields A, giving "AB". A negative column gives an empty text.
        const int r = (n - 1) % 26;
        out.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return out;
}

std::optional<int64_t> XlsxCommon::serial_to_ns(double serial, bool date1904)
{
    // Far outside any date-time: keeps the conversions below defined.
    if (!std::isfinite(serial) || std::fabs(serial) > 1e7)
        return std::nullopt;
    // The 1900 system counts a 29 February 1900 that never was: serials before it are one
    // day later than the plain count says.
    if (!date1904 && serial < 60)
        serial += 1;
    // Whole days and the time of day apart, so the day count loses no precision; a serial
    // holds about a millisecond of precision, so the time is rounded to the millisecond.
    const double whole = std::floor(serial);
    // The subtracted number is the serial of 1970-01-01 in each date system, so serial 25570.5 in
    // the 1900 system is day 1 plus 43200000 ms.
    const auto days = int64_t(whole) - (date1904 ? 24107 : 25569);
    const auto ms = int64_t(std::llround((serial - whole) * 86400000.0));
    int64_t ns = 0;
    // Rounding may yield a full 86400000 ms, which the sum carries into the next day. Nanoseconds
    // in 64 bits reach only from about 1677 to 2262; dates beyond that give no value.
    if (__builtin_mul_overflow(days * 86400000LL + ms, int64_t(1000000), &ns))
        return std::nullopt;
    return ns;
}

// Applies the same limits and 1900 adjustment as serial_to_ns, but counts with QDate, so it can
// also spell dates that do not fit in nanoseconds.
QString XlsxCommon::serial_to_text(double serial, bool date1904)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 1e7)
        return QString();
    if (!date1904 && serial < 60)
        serial += 1;
    const double whole = std::floor(serial);
    const QDate day = (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).addDays(qint64(whole));
    const auto ms = qint64(std::llround((serial - whole) * 86400000.0));
    // QTime wraps at midnight, so a time rounded up to a full day would show as 00:00:00 of the
    // same day; the cap makes it 23:59:59.
    const QTime time = QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999)));
    if (!day.isValid())
        return QString();
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

double XlsxCommon::ns_to_serial(int64_t ns)
{
    constexpr int64_t ns_per_day = 86400LL * 1000000000LL;
    int64_t days = ns / ns_per_day, rem = ns % ns_per_day;
    // Division truncates towards zero, so times before 1970 need a step down: -1 ns becomes day -1
    // with a remainder just under a full day.
    if (rem < 0) {
        rem += ns_per_day;
        --days;
    }
    const double serial = double(days + 25569) + double(rem) / double(ns_per_day);
    // Undoes the shift for dates before 1 March 1900: 28 February counts as 60 and is returned as
    // 59, while 1 March stays 61.
    return serial < 61 ? serial - 1 : serial;
}

bool XlsxCommon::is_builtin_date_format(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Looks for a date or time letter outside quotes and brackets, so "yyyy-mm" counts, but the d in
// "[Red]0.00" does not.
bool XlsxCommon::is_date_format(const QString &code)
{
    bool in_quote = false, in_bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (in_quote) {
            in_quote = c != u'"';
            continue;
        }
        if (in_bracket) {
            in_bracket = c != u']';
            continue;
        }
        if (c == u'"') {
            in_quote = true;
        } else if (c == u'[') {
            in_bracket = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The character after one of these is literal or a spacing hint, so it is skipped.
            ++i;
        } else {
            const QChar l = c.toLower();
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's')
                return true;
        }
    }
    return false;
}

QString XlsxCommon::decode_escapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Matches are taken once from left to right: "_x005F_x000D_" turns into the literal text
    // "_x000D_" and is not decoded a second time.
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toUInt(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString XlsxCommon::encode_escapes(const QString &text)
{
    static const QRegularExpression looks_escaped(QStringLiteral("_x[0-9A-Fa-f]{4}_"));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // XML 1.0 cannot hold these characters, so they are written as escapes.
        const bool bad = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
        if (bad) {
            // toUpper() raises the hex digits but also the x, which is then put back: 0x1F becomes
            // "_x001F_".
            out += QStringLiteral("_x%1_").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("_X"), QLatin1String("_x"));
        } else if (c == u'_' && looks_escaped.match(text, i, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption).hasMatch()) {
            // Text that already looks like an escape gets its underscore escaped, so
            // decode_escapes() returns the original text.
            out += QLatin1String("_x005F_");
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace vantrelcore
