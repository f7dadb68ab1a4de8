/*
 * Holds the typed arrays that expressions are computed on, and converts between calendar dates,
 * text and nanosecond counts. The of_ constructors go through make, which sizes just the vector
 * that fits the type and leaves the mask empty, meaning all present; set_missing creates the mask
 * later and compact_mask drops it again. Readers must handle lazy UTF-8 text before they index s,
 * which is empty in that form. In exprtime, parse splits the text, checks day and time, and leaves
 * the arithmetic to civil_to_ns, which builds on days_from_civil.
 */
#include "vantrelcore/expr/expr_value.h"

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/value_format.h"

#include <QRegularExpression>


namespace vantrelcore {

QString vtype_name(VType t)
{
    switch (t) {
    case VType::NUL: return QStringLiteral("Blank");
    case VType::BOOL: return QStringLiteral("Boolean");
    case VType::INT: return QStringLiteral("Integer");
    case VType::FLOAT: return QStringLiteral("Decimal");
    case VType::TEXT: return QStringLiteral("Text");
    case VType::DATETIME: return QStringLiteral("DateTime");
    }
    return {};
}

ExprVec ExprVec::null_scalar()
{
    return ExprVec{};
}

ExprVec ExprVec::of_bool(bool v)
{
    ExprVec r = make(VType::BOOL, 1, true);
    r.b[0] = v;
    return r;
}

ExprVec ExprVec::of_int(qint64 v)
{
    ExprVec r = make(VType::INT, 1, true);
    r.i[0] = v;
    return r;
}

ExprVec ExprVec::of_float(double v)
{
    ExprVec r = make(VType::FLOAT, 1, true);
    r.f[0] = v;
    return r;
}

ExprVec ExprVec::of_text(const QString &v)
{
    ExprVec r = make(VType::TEXT, 1, true);
    r.s[0] = v;
    return r;
}

ExprVec ExprVec::of_datetime(qint64 ns)
{
    ExprVec r = make(VType::DATETIME, 1, true);
    r.i[0] = ns;
    return r;
}

// A scalar gets one element whatever n says, so of_int and its siblings can write element 0. NUL
// gets no vector, though its size is still set; DATETIME shares the integer vector.
ExprVec ExprVec::make(VType type, qsizetype n, bool scalar)
{
    ExprVec r;
    r.type = type;
    r.is_scalar = scalar;
    r.size = scalar ? 1 : n;
    const size_t len = size_t(r.size);
    switch (type) {
    case VType::BOOL: size_for_fill(r.b, len); break;
    case VType::INT:
    case VType::DATETIME: size_for_fill(r.i, len); break;
    case VType::FLOAT: size_for_fill(r.f, len); break;
    case VType::TEXT: r.s.assign(len, QString()); break;
    case VType::NUL: break;
    }
    return r;
}

ExprVec ExprVec::materialized() const
{
    if (!is_lazy_text())
        return *this;
    ExprVec r = make(VType::TEXT, size, is_scalar);
    // The mask is copied first because r.ok in the loop reads it; missing rows are skipped and
    // keep the empty QString from make.
    r.valid = valid;
    for (qsizetype k = 0; k < size; ++k)
        if (r.ok(k)) {
            const std::string_view v = u8(k);
            r.s[size_t(k)] = QString::fromUtf8(v.data(), qsizetype(v.size()));
        }
    return r;
}

QVariant ExprVec::variant(qsizetype row) const
{
    if (!ok(row))
        return {};
    // Must come before the switch: s is empty for lazy text, so s[k] would read out of bounds.
    if (is_lazy_text()) {
        const std::string_view v = u8(row);
        return QVariant(QString::fromUtf8(v.data(), qsizetype(v.size())));
    }
    const size_t k = size_t(at(row));
    switch (type) {
    case VType::BOOL: return QVariant(bool(b[k]));
    case VType::INT: return QVariant(i[k]);
    case VType::FLOAT: return QVariant(f[k]);
    case VType::TEXT: return QVariant(s[k]);
    case VType::DATETIME: return QVariant(exprtime::to_qdatetime(i[k]));
    case VType::NUL: break;
    }
    return {};
}

// A missing row keeps the array's type: row 2 of an INT array with mask 1,1,0 becomes an INT
// scalar with mask 0, not a NUL one.
ExprVec ExprVec::row_scalar(qsizetype row) const
{
    if (type == VType::NUL)
        return null_scalar();
    ExprVec r = make(type, 1, true);
    const size_t k = size_t(at(row));
    if (is_lazy_text()) {
        if (ok(row)) {
            const std::string_view v = u8(row);
            r.s[0] = QString::fromUtf8(v.data(), qsizetype(v.size()));
        } else {
            r.valid.assign(1, 0);
        }
        return r;
    }
    switch (type) {
    case VType::BOOL: r.b[0] = b[k]; break;
    case VType::INT:
    case VType::DATETIME: r.i[0] = i[k]; break;
    case VType::FLOAT: r.f[0] = f[k]; break;
    case VType::TEXT: r.s[0] = s[k]; break;
    case VType::NUL: break;
    }
    if (!ok(row))
        r.valid.assign(1, 0);
    return r;
}

// On a scalar, at maps any row to 0, so this marks the one value and with it all the rows it
// stands for. A new mask starts as all 1 to keep the other rows present.
void ExprVec::set_missing(qsizetype row)
{
    if (valid.empty())
        valid.assign(size_t(size), 1);
    valid[size_t(at(row))] = 0;
}

void ExprVec::compact_mask()
{
    if (valid.empty())
        return;
    for (uint8_t v : valid)
        if (!v)
            return;
    valid.clear();
}

namespace exprtime {

// Howard Hinnant's civil calendar algorithms (proleptic Gregorian).
qint64 days_from_civil(qint64 y, unsigned m, unsigned d)
{
    // January and February count towards the previous year, which puts the leap day at the end of
    // the counted year. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// Inverse of days_from_civil: day 0 becomes 719468, then era 4, doe 135080, yoe 369, doy 306, mp
// 10, hence d 1, m 1 and, with the year moved on for January, 1970.
void civil_from_days(qint64 z, qint64 &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = qint64(yoe) + era * 400 + (m <= 2);
}

// Needed before days_from_civil, which checks nothing and would turn February 30 into a day of
// March. The narrower nanosecond range is left to civil_to_ns.
static bool valid_date(qint64 y, int m, int d)
{
    if (m < 1 || m > 12 || d < 1 || y < 1 || y > 9999)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int limit = days[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        limit = 29;
    return d <= limit;
}

static bool read_time(const QString &t, qint64 &ns_of_day)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?\\s*([AaPp][Mm])?$"));
    const QRegularExpressionMatch m = re.match(t.trimmed());
    if (!m.hasMatch())
        return false;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    QString frac = m.captured(4);
    const QString ampm = m.captured(5).toLower();
    if (!ampm.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        // 12 % 12 is 0, so 12 AM becomes hour 0 and 12 PM hour 12.
        hour = hour % 12 + (ampm == QLatin1String("pm") ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    qint64 fraction = 0;
    // Pads on the right to nine digits: "5" becomes 500000000 ns.
    if (!frac.isEmpty())
        fraction = (frac + QString(9 - frac.size(), QLatin1Char('0'))).toLongLong();
    ns_of_day = ((qint64(hour) * 60 + minute) * 60 + second) * NS_PER_SEC + fraction;
    return true;
}

bool civil_to_ns(qint64 y, unsigned m, unsigned d, qint64 ns_of_day, qint64 &ns)
{
    qint64 day_ns = 0;
    // Product and sum are checked separately: a day whose midnight fits can still overflow once
    // the time is added, as 2262-04-11 23:48 does.
    return !__builtin_mul_overflow(days_from_civil(y, m, d), NS_PER_DAY, &day_ns) && !__builtin_add_overflow(day_ns, ns_of_day, &ns);
}

bool parse(const QString &text, qint64 &ns)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // The time is matched lazily so that a trailing Z or offset lands in the last group, not in
    // the time, where read_time would reject it.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[T ](.*?))?(Z|[+-]\\d{2}:?\\d{2})?$"));
    static const QRegularExpression us(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:[ ,]+(.*))?$"));
    qint64 y = 0;
    int mo = 0;
    int d = 0;
    QString time_part;
    QString zone;
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        y = m.captured(1).toLongLong();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        time_part = m.captured(4);
        zone = m.captured(5);
    } else {
        m = us.match(t);
        if (!m.hasMatch())
            return false;
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).toLongLong();
        // Two-digit years pivot at 70: 69 is 2069, 70 is 1970.
        if (m.captured(3).size() == 2)
            y += y < 70 ? 2000 : 1900;
        time_part = m.captured(4);
    }
    if (!valid_date(y, mo, d))
        return false;
    qint64 ns_of_day = 0;
    if (!time_part.trimmed().isEmpty() && !read_time(time_part, ns_of_day))
        return false;
    if (!civil_to_ns(y, unsigned(mo), unsigned(d), ns_of_day, ns))
        return false;
    if (!zone.isEmpty() && zone != QLatin1String("Z")) {
        // A written offset is turned into the naive UTC time the rest of the engine uses.
        QString z = zone;
        z.remove(QLatin1Char(':'));
        const int sign = z.startsWith(QLatin1Char('-')) ? -1 : 1;
        // Without the colon, +05:30 and +0530 both have hours at 1 and minutes at 3, giving 330.
        // The offset is subtracted, so 10:20+02:00 becomes 08:20.
        const qint64 minutes = z.mid(1, 2).toLongLong() * 60 + z.mid(3, 2).toLongLong();
        if (__builtin_sub_overflow(ns, sign * minutes * 60 * NS_PER_SEC, &ns))
            return false;
    }
    return true;
}

QString format(qint64 ns)
{
    return QString::fromStdString(ValueFormat::datetime_text(ns));
}

QDateTime to_qdatetime(qint64 ns)
{
    // Rounds down on both sides of 1970: 1999999 ns gives 1 ms, -1 ns gives -1 ms. Plain division
    // would move negative values to a later time.
    const qint64 ms = ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

qint64 from_qdatetime(const QDateTime &dt)
{
    // The wall-clock reading of the value, whatever its zone.
    const QDate date = dt.date();
    const QTime time = dt.time();
    return days_from_civil(date.year(), unsigned(date.month()), unsigned(date.day())) * NS_PER_DAY
           + qint64(time.msecsSinceStartOfDay()) * 1000000;
}

qint64 now_local()
{
    return from_qdatetime(QDateTime::currentDateTime());
}

}  // namespace exprtime
}  // namespace vantrelcore
