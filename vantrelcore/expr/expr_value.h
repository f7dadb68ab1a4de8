#pragma once
// The values the evaluator works with: one typed array per expression node, a column at a
// time, with a mask of present values. A fixed value (literal, statistic) is a scalar that
// stands for every row. Plain data; any thread.

#include "vantrelcore/frame/column.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace vantrelcore {

enum class VType { NUL, BOOL, INT, FLOAT, TEXT, DATETIME };

// The kind as the catalogue's type texts name it ("Integer", "Decimal", ...).
QString vtype_name(VType t);

struct ExprVec {
    VType type = VType::NUL;
    bool is_scalar = true;
    qsizetype size = 1;               // number of rows; 1 for a scalar
    std::vector<uint8_t> b;           // BOOL
    std::vector<qint64> i;            // INT; DATETIME as nanoseconds since 1970-01-01
    std::vector<double> f;            // FLOAT
    std::vector<QString> s;           // TEXT
    std::vector<uint8_t> valid;       // 1 = present; empty = every value present
    // TEXT read straight from a text column: the values stay in the column's UTF-8 buffer
    // and `s` is empty until materialize_text() fills it. Only comparisons, lists and the
    // text methods read such an array as it is.
    ColumnPtr utf8;

    qsizetype at(qsizetype row) const { return is_scalar ? 0 : row; }
    bool ok(qsizetype row) const
    {
        return type != VType::NUL && (valid.empty() || valid[size_t(at(row))] != 0);
    }
    bool is_lazy_text() const { return type == VType::TEXT && utf8 != nullptr; }
    std::string_view u8(qsizetype row) const { return utf8->text_at(int64_t(at(row))); }
    // The same array with its texts as QStrings (a copy only for lazy text).
    ExprVec materialized() const;
    bool is_numeric() const { return type == VType::INT || type == VType::FLOAT || type == VType::BOOL; }

    static ExprVec null_scalar();
    static ExprVec of_bool(bool v);
    static ExprVec of_int(qint64 v);
    static ExprVec of_float(double v);
    static ExprVec of_text(const QString &v);
    static ExprVec of_datetime(qint64 ns);
    // An empty array of `n` rows of the type; values to be filled by the caller.
    static ExprVec make(VType type, qsizetype n, bool scalar);

    // Value at a row as a double (BOOL, INT, FLOAT only).
    double num(qsizetype row) const
    {
        const size_t k = size_t(at(row));
        switch (type) {
        case VType::FLOAT: return f[k];
        case VType::INT: return double(i[k]);
        case VType::BOOL: return b[k] ? 1.0 : 0.0;
        default: return 0.0;
        }
    }

    // The value at a row for people and callers: bool, qint64, double, QString, QDateTime
    // (UTC, as the naive date-time it stands for); a null QVariant when missing.
    QVariant variant(qsizetype row) const;
    // One row of the array as a scalar.
    ExprVec row_scalar(qsizetype row) const;
    // Marks the row missing (allocating the mask on first use).
    void set_missing(qsizetype row);
    // Drops the mask when every value is present.
    void compact_mask();
};

// Dates and times as nanoseconds since 1970-01-01 00:00:00 (no time zone).
namespace exprtime {
constexpr qint64 NS_PER_SEC = 1000000000LL;
constexpr qint64 NS_PER_DAY = 86400LL * NS_PER_SEC;

qint64 days_from_civil(qint64 y, unsigned m, unsigned d);
void civil_from_days(qint64 z, qint64 &y, unsigned &m, unsigned &d);
// The date-time of a calendar day and a time of day; false when it lies outside the range of
// nanosecond date-times (1677-09-21 to 2262-04-11).
bool civil_to_ns(qint64 y, unsigned m, unsigned d, qint64 ns_of_day, qint64 &ns);
// Floor division of ns into days and the rest of the day; neither overflows anywhere in the
// range of date-times (its first day starts less than a day above the smallest value).
inline qint64 day_of(qint64 ns) { return ns / NS_PER_DAY - (ns % NS_PER_DAY < 0 ? 1 : 0); }
inline qint64 ns_of_day(qint64 ns)
{
    const qint64 rest = ns % NS_PER_DAY;
    return rest < 0 ? rest + NS_PER_DAY : rest;
}

// Reads "2021-03-04", "2021-03-04 10:20", "2021-03-04 10:20:30.5", "2021-03-04T10:20:30",
// "2021/03/04 ...", "3/4/2021 ..." (month first), "3/4/21 10:20 AM"; false when not a date
// or beyond the range of date-times.
bool parse(const QString &text, qint64 &ns);
// "2021-03-04 00:00:00", with the fraction of a second when there is one.
QString format(qint64 ns);
QDateTime to_qdatetime(qint64 ns);
qint64 from_qdatetime(const QDateTime &dt);
// The current local wall-clock time.
qint64 now_local();
}  // namespace exprtime

}  // namespace vantrelcore
