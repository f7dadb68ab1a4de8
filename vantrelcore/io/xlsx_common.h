#pragma once
// Pieces of the workbook format shared by the XLSX reader and writer: cell references,
// date serial numbers, date number formats and the "_xHHHH_" escapes of characters that XML
// cannot hold.

#include <QString>
#include <cstdint>
#include <optional>

namespace vantrelcore {

class XlsxCommon {
public:
    // "A" -> 0, "AB12" -> 27; -1 when the reference has no column letters.
    static int column_of_ref(const QString &ref);
    // 0 -> "A", 27 -> "AB".
    static QString column_letters(int column);
    // Day serial number (fractional) to nanoseconds since 1970-01-01, in the 1900 or 1904
    // date system; rounded to the millisecond (the precision a serial holds).
    // No value for a serial outside the range of nanosecond date-times (1677 to 2262).
    static std::optional<int64_t> serial_to_ns(double serial, bool date1904);
    // The date-time of a serial as "YYYY-MM-DD HH:MM:SS", for any serial of the calendar
    // (also those beyond the range of date-times); empty for a serial of no date.
    static QString serial_to_text(double serial, bool date1904);
    static double ns_to_serial(int64_t ns);
    // A custom number format that shows a date or time (d, m, y, h or s outside quoted text,
    // brackets and escapes).
    static bool is_date_format(const QString &format_code);
    static bool is_builtin_date_format(int id);
    // Replaces "_xHHHH_" by its character ("_x005F_" is the escaped underscore).
    static QString decode_escapes(const QString &text);
    // Escapes characters XML 1.0 cannot hold, and underscores that would read as an escape.
    static QString encode_escapes(const QString &text);
};

}  // namespace vantrelcore
