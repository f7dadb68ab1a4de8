/*
 * Builds a Column one value at a time, for callers that do not hold a finished array. Each append
 * call checks the value against the column type, converts it where the type allows, pushes it into
 * the one array that type uses and advances the row count, which also serves as the row number in
 * error messages. Checks throw before anything is stored, so a rejected value leaves the rows
 * gathered so far intact. Variants and values from other columns are routed to the typed append
 * calls wherever a conversion is needed. finish() hands the storage to an immutable Column and
 * leaves the builder empty, ready for another column of the same type.
 */
#include "vantrelcore/frame/column_builder.h"

#include "vantrelcore/frame/big_array.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "vantrelcore/frame/value_format.h"

namespace vantrelcore {

namespace {
constexpr int64_t NAT = std::numeric_limits<int64_t>::min();

QString type_error(DType t, const QString &what, int64_t row)
{
    return QStringLiteral("Value %1 at row %2 cannot be converted to %3").arg(what).arg(row).arg(dtype_name(t));
}
}  // namespace

ColumnBuilder::ColumnBuilder(DType type, int64_t reserve) : _type(type), _storage(new_storage())
{
    const auto n = size_t(std::max<int64_t>(0, reserve));
    if (dtype_uses_int64_storage(type))
        _storage->i64.reserve(n);
    else if (dtype_is_float(type))
        _storage->f64.reserve(n);
    else if (type == DType::BOOL)
        _storage->b8.reserve(n);
    else if (type == DType::CATEGORY)
        _storage->codes.reserve(n);
    else {
        // Text needs one offset more than there are rows: the leading 0 is where row 0 starts, and
        // each append adds only the end of its own row.
        _storage->offsets.reserve(n + 1);
        _storage->offsets.push_back(0);
    }
}

// Counts the row and records its presence; call it once per row, for types that keep validity
// bytes. The bytes are created only at the first missing value, so a column without any keeps the
// array empty. After three present values, a missing one first writes 1,1,1 for the earlier rows
// and then 0. The back-fill relies on _length not yet counting the current row.
void ColumnBuilder::mark(bool present)
{
    if (!present && !_any_null) {
        _any_null = true;
        _storage->valid.assign(size_t(_length), 1);
    }
    if (_any_null)
        _storage->valid.push_back(present ? 1 : 0);
    ++_length;
}

// A missing row still fills a slot in the data array, so that row i stays at index i. Floats and
// categories mark it in the data itself (NaN, -1) and therefore bypass mark().
void ColumnBuilder::append_null()
{
    if (dtype_uses_int64_storage(_type)) {
        _storage->i64.push_back(_type == DType::DATETIME ? NAT : 0);
        mark(false);
    } else if (dtype_is_float(_type)) {
        _storage->f64.push_back(std::numeric_limits<double>::quiet_NaN());
        ++_length;
    } else if (_type == DType::BOOL) {
        _storage->b8.push_back(0);
        mark(false);
    } else if (_type == DType::CATEGORY) {
        _storage->codes.push_back(-1);
        ++_length;
    } else {
        // Repeating the current end gives the row zero length: "ab", missing, "c" yields offsets
        // 0, 2, 2, 3.
        _storage->offsets.push_back(int64_t(_storage->text.size()));
        mark(false);
    }
}

void ColumnBuilder::append_int(int64_t v)
{
    if (dtype_is_float(_type))
        return append_double(double(v));
    // UINT64 is handled before the range check because its upper half does not fit the signed
    // comparison below; negative values are refused here.
    if (_type == DType::UINT64) {
        if (v < 0)
            throw FrameError(type_error(_type, QString::number(v), _length));
        return append_uint64(uint64_t(v));
    }
    if (!dtype_is_integer(_type))
        throw FrameError(type_error(_type, QString::number(v), _length));
    if (v < dtype_int_min(_type) || v > dtype_int_max(_type))
        throw FrameError(type_error(_type, QString::number(v), _length));
    _storage->i64.push_back(v);
    mark(true);
}

void ColumnBuilder::append_uint64(uint64_t v)
{
    if (_type != DType::UINT64) {
        if (v > uint64_t(std::numeric_limits<int64_t>::max()))
            throw FrameError(type_error(_type, QString::number(v), _length));
        return append_int(int64_t(v));
    }
    // Stored as the bit pattern, so values above the int64_t maximum appear negative in the array.
    _storage->i64.push_back(int64_t(v));
    mark(true);
}

void ColumnBuilder::append_double(double v)
{
    if (!dtype_is_float(_type))
        throw FrameError(type_error(_type, QString::number(v), _length));
    // The round trip through float keeps only the precision FLOAT32 has, although storage is
    // double. NaN is stored as it came and counts as missing, without a validity byte.
    _storage->f64.push_back(_type == DType::FLOAT32 && !std::isnan(v) ? double(float(v)) : v);
    ++_length;
}

void ColumnBuilder::append_bool(bool v)
{
    if (_type != DType::BOOL)
        throw FrameError(type_error(_type, QLatin1String(ValueFormat::bool_text(v)), _length));
    _storage->b8.push_back(v ? 1 : 0);
    mark(true);
}

// For a category, equal texts share one code, numbered by first appearance: "b", "a", "b" gives
// codes 0, 1, 0 and categories "b", "a". For OBJECT the bytes are added to one shared buffer.
void ColumnBuilder::append_text(std::string_view v)
{
    if (_type == DType::CATEGORY) {
        auto it = _category_index.find(std::string(v));
        int32_t code;
        if (it == _category_index.end()) {
            code = int32_t(_category_values.size());
            _category_values.emplace_back(v);
            _category_index.emplace(std::string(v), code);
        } else {
            code = it->second;
        }
        _storage->codes.push_back(code);
        ++_length;
        return;
    }
    if (_type != DType::OBJECT)
        throw FrameError(type_error(_type, QString::fromUtf8(v.data(), qsizetype(v.size())), _length));
    _storage->text.append(v);
    _storage->offsets.push_back(int64_t(_storage->text.size()));
    mark(true);
}

void ColumnBuilder::append_text(const QString &v)
{
    const QByteArray u = v.toUtf8();
    append_text(std::string_view(u.constData(), size_t(u.size())));
}

void ColumnBuilder::append_datetime_ns(int64_t ns)
{
    if (_type != DType::DATETIME)
        throw FrameError(type_error(_type, QString::fromStdString(ValueFormat::datetime_text(ns)), _length));
    _storage->i64.push_back(ns);
    mark(true);
}

void ColumnBuilder::append_variant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return append_null();
    const int id = v.metaType().id();
    const bool is_text = id == QMetaType::QString || id == QMetaType::QByteArray;
    // Bools and floats are formatted explicitly because Qt's own conversion would give "true" and
    // "3" where columns show "True" and "3.0".
    if (_type == DType::OBJECT || _type == DType::CATEGORY) {
        if (id == QMetaType::Bool)
            return append_text(std::string_view(ValueFormat::bool_text(v.toBool())));
        if (id == QMetaType::Double || id == QMetaType::Float)
            return append_text(ValueFormat::float_repr(v.toDouble()));
        if (id == QMetaType::QDateTime) {
            const int64_t ns = v.toDateTime().toMSecsSinceEpoch() * 1000000;
            return append_text(ValueFormat::datetime_text(ns));
        }
        return append_text(v.toString());
    }
    const QString as_text = v.toString();
    const QByteArray utf8 = as_text.toUtf8();
    const std::string_view sv(utf8.constData(), size_t(utf8.size()));
    if (dtype_is_integer(_type)) {
        if (id == QMetaType::ULongLong || id == QMetaType::UInt)
            return append_uint64(v.toULongLong());
        if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = v.toDouble();
            if (std::isnan(d))
                return append_null();
            // Only whole numbers pass: 12.0 becomes 12, 12.5 throws. The limit lies just under
            // 2^63 (about 9.22e18), which keeps the cast below defined, and it also rejects
            // infinities, which trunc() leaves unchanged.
            if (d != std::trunc(d) || std::fabs(d) > 9.2e18)
                throw FrameError(type_error(_type, as_text, _length));
            return append_int(int64_t(d));
        }
        if (id == QMetaType::Bool)
            return append_int(v.toBool() ? 1 : 0);
        if (auto p = ValueFormat::parse_int(sv))
            return append_int(*p);
        throw FrameError(type_error(_type, as_text, _length));
    }
    if (dtype_is_float(_type)) {
        // Text skips Qt's conversion, so that parse_float alone decides which spellings count as
        // numbers.
        if (!is_text && v.canConvert<double>()) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok)
                return append_double(d);
        }
        if (auto p = ValueFormat::parse_float(sv))
            return append_double(*p);
        throw FrameError(type_error(_type, as_text, _length));
    }
    if (_type == DType::BOOL) {
        if (id == QMetaType::Bool)
            return append_bool(v.toBool());
        if (auto p = ValueFormat::parse_bool(sv))
            return append_bool(*p);
        throw FrameError(type_error(_type, as_text, _length));
    }
    // DATETIME
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // Wall-clock time as shown, whatever the variant's time zone.
        const QDateTime wall(dt.date(), dt.time(), QTimeZone::utc());
        return append_datetime_ns(wall.toMSecsSinceEpoch() * 1000000);
    }
    if (id == QMetaType::QDate) {
        const QDate d = v.toDate();
        // A date becomes its midnight: 1970-01-02 is day 1, stored as 86400000000000 ns.
        return append_datetime_ns(ValueFormat::days_from_civil(d.year(), unsigned(d.month()), unsigned(d.day()))
                                  * 86400LL * 1000000000LL);
    }
    if (auto p = ValueFormat::parse_datetime(sv))
        return append_datetime_ns(*p);
    throw FrameError(type_error(_type, as_text, _length));
}

// Copies one row of another column. The row indexes the typed arrays directly, so it must lie in
// 0..size-1 and not count from the end. Missing values are handled before the type check, so they
// can be appended whatever the source type.
void ColumnBuilder::append_from(const Column &c, int64_t row)
{
    if (c.is_null(row))
        return append_null();
    if (_type == DType::OBJECT && c.dtype() != DType::OBJECT)
        return append_text(c.text(row));
    // A category accepts any source type since the value enters through its text; otherwise the
    // types must match exactly.
    if (c.dtype() != _type && !(_type == DType::CATEGORY))
        throw FrameError(QStringLiteral("Cannot append a %1 value to a %2 column").arg(c.type_name(), dtype_name(_type)));
    switch (_type) {
    case DType::FLOAT32:
    case DType::FLOAT64: return append_double(c.double_data()[size_t(row)]);
    case DType::BOOL: return append_bool(c.bool_data()[size_t(row)]);
    case DType::OBJECT: return append_text(c.text_at(row));
    case DType::CATEGORY: return append_text(c.text(row));
    default:
        // Integers and datetimes of the same type are copied raw: the range was already settled by
        // the source, and UINT64 bit patterns pass unchanged.
        _storage->i64.push_back(c.int64_data()[size_t(row)]);
        mark(true);
    }
}

ColumnPtr ColumnBuilder::finish()
{
    auto s = std::move(_storage);
    const int64_t n = _length;
    _storage = new_storage();
    _length = 0;
    _any_null = false;
    // The fresh storage needs its leading 0 again, as in the constructor, or the next column's
    // offsets would be one short.
    if (_type == DType::OBJECT)
        _storage->offsets.push_back(0);
    if (_type == DType::CATEGORY) {
        // The categories are built before the value list is cleared, since they are made from it;
        // clearing both the list and the index makes the next column's codes start at 0.
        auto cats = Column::from_strings(_category_values);
        _category_index.clear();
        _category_values.clear();
        s->categories = std::move(cats);
    }
    return Column::make(_type, std::move(s), 0, n);
}

}  // namespace vantrelcore
