/*
 * Stores typed column values and hands out slices, selections and single values of them. Factories
 * check and normalise their input, then make() wraps the filled storage and counts the missing
 * values. A column reads either a range of shared storage or, as a view, a list of positions in a
 * source column. Float types mark a missing value by NaN and categories by code -1; the other
 * types use a mask, and an empty mask means nothing is missing. Single values of a view are read
 * through its source, while bulk access copies the selection once, in dense().
 */
#include "vantrelcore/frame/column.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/frame/parallel_each.h"
#include "vantrelcore/frame/value_format.h"

namespace vantrelcore {

namespace {

// Fills the value slot of a missing DATETIME row, both when a column is built from a mask and when
// take_checked() picks position -1. The mask still decides whether the row counts as missing.
constexpr int64_t NAT = std::numeric_limits<int64_t>::min();

void check_valid_size(const std::vector<uint8_t> &valid, size_t n)
{
    // An empty mask is accepted for any number of values, because it stands for "nothing is
    // missing".
    if (!valid.empty() && valid.size() != n)
        throw FrameError(QStringLiteral("Validity mask has %1 entries for %2 values").arg(valid.size()).arg(n));
}

// Normalises a mask to 0/1 bytes and drops it when nothing is missing.
void normalise_valid(std::vector<uint8_t> &valid)
{
    bool any_missing = false;
    for (auto &v : valid) {
        v = v ? 1 : 0;
        any_missing |= !v;
    }
    // Other code takes an empty mask as its quick path, so {1, 1} is cleared here, while {255, 0}
    // stays as {1, 0}. Callers must therefore test valid.empty() before they index the mask.
    if (!any_missing)
        valid.clear();
}

// The physical array that holds a type's values. Several types share one, so code that switches on
// this still has to look at the DType where the meaning differs, as for UINT64 and DATETIME in
// I64.
enum class Store { I64, F64, B8, TEXT, CODES };

Store store_of(DType t)
{
    if (dtype_uses_int64_storage(t))
        return Store::I64;
    if (dtype_is_float(t))
        return Store::F64;
    if (t == DType::BOOL)
        return Store::B8;
    if (t == DType::CATEGORY)
        return Store::CODES;
    // Whatever matched no test above is kept as text, so a new type needs its own test before this
    // line unless it is stored as UTF-8 bytes with offsets.
    return Store::TEXT;
}

QString store_error(DType t, const char *wanted)
{
    return QStringLiteral("Column of type %1 has no %2 data").arg(dtype_name(t), QLatin1String(wanted));
}

// Position -1 is allowed and picks a missing value; other negative positions are refused here, not
// counted from the end as normalize_position() does. Later loops index without a check and rely on
// this one.
void check_rows(std::span<const int64_t> rows, int64_t length)
{
    for (int64_t r : rows)
        if (r < -1 || r >= length)
            throw PositionError(QStringLiteral("Row %1 is outside 0..%2").arg(r).arg(length - 1));
}

// Recognises a selection that changes nothing, so that take_all() can return the column itself.
// For length 3, {0, 1, 2} qualifies, while {0, 1} fails on its size and {0, 2, 1} at its second
// entry.
bool is_every_row_in_order(std::span<const int64_t> rows, int64_t length)
{
    if (int64_t(rows.size()) != length)
        return false;
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k] != int64_t(k))
            return false;
    return true;
}

}  // namespace

// The deleter offers the arrays for reuse before the storage object goes. It runs when the last
// column sharing the storage lets go, so no slice can still be reading the arrays. The categories
// column is simply released by the delete.
std::shared_ptr<ColumnStorage> new_storage()
{
    // The large arrays of a storage that is freed are kept for reuse (see big_array.h).
    return std::shared_ptr<ColumnStorage>(new ColumnStorage, [](ColumnStorage *s) {
        recycle_big(s->i64);
        recycle_big(s->f64);
        recycle_big(s->b8);
        recycle_big(s->text);
        recycle_big(s->offsets);
        recycle_big(s->codes);
        recycle_big(s->valid);
        delete s;
    });
}

// The source column (never itself a view) and the picked positions, shared by every view
// cut from the same selection; `dense` is the copy made on first bulk access.
struct Column::View {
    ColumnPtr source;
    std::shared_ptr<const std::vector<int64_t>> rows;
    // Guards the one-time fill of `dense`; threads that arrive meanwhile wait in call_once until
    // the copy is there.
    std::once_flag once;
    ColumnPtr dense;
    // Lets memory_bytes() learn whether `dense` may be read without entering call_once, which
    // would trigger the copy.
    std::atomic<bool> dense_ready{false};
};

// Gives a column with storage of its own: this one, or for a view the copy of its picked rows. The
// copy lives in the View, so spans taken from it stay valid as long as the view does. Positions
// were checked when the view was made, hence take_checked().
const Column &Column::dense() const
{
    if (!_view)
        return *this;
    std::call_once(_view->once, [this] {
        _view->dense = _view->source->take_checked(std::span<const int64_t>(*_view->rows).subspan(size_t(_offset), size_t(_length)));
        // The release store pairs with the acquire load in memory_bytes(): whoever sees true also
        // sees the finished `dense` pointer.
        _view->dense_ready.store(true, std::memory_order_release);
    });
    return *_view->dense;
}

const Column *Column::view_source() const
{
    return _view ? _view->source.get() : nullptr;
}

std::span<const int64_t> Column::view_rows() const
{
    if (!_view)
        return {};
    return std::span<const int64_t>(*_view->rows).subspan(size_t(_offset), size_t(_length));
}

// Maps a position in the view to one in the source, or to -1 for a missing pick. The caller must
// have made sure that this is a view and that pos is already within 0.._length-1.
int64_t Column::source_row(int64_t pos) const
{
    return (*_view->rows)[size_t(_offset + pos)];
}

// Counts missing rows without making the dense copy. A row is missing when its position is -1 or
// when the source value it points at is missing, so {2, -1, 2} over a source whose row 2 is
// missing counts 3.
int64_t Column::count_view_nulls(const Column &source, std::span<const int64_t> rows)
{
    int64_t n = 0;
    // With a complete source only the -1 picks count, and the source's values need not be read.
    // This also guards the last case below, where validity() would be empty for such a source and
    // could not be indexed.
    if (source.null_count() == 0) {
        for (int64_t r : rows)
            n += r < 0;
        return n;
    }
    switch (store_of(source._type)) {
    case Store::F64: {
        const auto d = source.double_data();
        for (int64_t r : rows)
            n += r < 0 || std::isnan(d[size_t(r)]);
        return n;
    }
    case Store::CODES: {
        const auto c = source.codes();
        for (int64_t r : rows)
            n += r < 0 || c[size_t(r)] < 0;
        return n;
    }
    default: {
        const auto v = source.validity();
        for (int64_t r : rows)
            n += r < 0 || !v[size_t(r)];
        return n;
    }
    }
}

namespace {

// A list of positions shared by views; its storage goes on the reuse shelf when the last
// view lets go of it.
std::shared_ptr<const std::vector<int64_t>> shared_rows(std::vector<int64_t> &&rows)
{
    // Takes over the caller's buffer without copying it. The vector object itself is created
    // non-const, which is what makes the const_cast in the deleter legal.
    return std::shared_ptr<const std::vector<int64_t>>(new std::vector<int64_t>(std::move(rows)),
                                                       [](const std::vector<int64_t> *p) {
                                                           auto *v = const_cast<std::vector<int64_t> *>(p);
                                                           recycle_big(*v);
                                                           delete v;
                                                       });
}

}  // namespace

std::vector<ColumnPtr> Column::take_all(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows)
{
    return take_all(columns, rows, nullptr);
}

std::vector<ColumnPtr> Column::take_all(const std::vector<ColumnPtr> &columns, std::vector<int64_t> &&rows)
{
    // The span is taken before the move. Moving a vector hands over its heap buffer, so the span
    // goes on pointing at the same positions, now owned by the shared list.
    const std::span<const int64_t> span(rows);
    return take_all(columns, span, shared_rows(std::move(rows)));
}

// Makes one view per column for the same selection, sharing position lists where it can. `owned`
// is the shared form of `rows`, or null when the caller keeps the positions; they are then copied,
// but not before a column needs them. A position outside a column's length throws PositionError.
std::vector<ColumnPtr> Column::take_all(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows,
                                        std::shared_ptr<const std::vector<int64_t>> owned)
{
    std::vector<ColumnPtr> out(columns.size());
    std::vector<std::shared_ptr<Column>> views;
    // The positions are checked, and compared with every row in order, once per length.
    struct Checked {
        int64_t length;
        bool every_row_in_order;
    };
    std::vector<Checked> checked;
    std::shared_ptr<const std::vector<int64_t>> plain = std::move(owned);  // for sources that are not views
    struct Composed {
        const std::vector<int64_t> *rows;
        int64_t offset;
        std::shared_ptr<const std::vector<int64_t>> composed;
    };
    std::vector<Composed> composed;
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = *columns[i];
        auto seen = std::find_if(checked.begin(), checked.end(), [&](const Checked &k) { return k.length == c._length; });
        if (seen == checked.end()) {
            check_rows(rows, c._length);
            checked.push_back({c._length, is_every_row_in_order(rows, c._length)});
            // push_back may have moved the elements, so the iterator is taken anew.
            seen = checked.end() - 1;
        }
        // A selection of every row in order returns the column pointer itself: no view, no
        // position list, no new null count.
        if (seen->every_row_in_order) {
            out[i] = columns[i];
            continue;
        }
        auto v = std::shared_ptr<Column>(new Column());
        v->_type = c._type;
        v->_length = int64_t(rows.size());
        v->_view = std::make_shared<View>();
        if (!c._view) {
            // First column that is not a view: the borrowed positions are copied once, and later
            // columns of this kind share the copy. The view outlives this call, so it cannot keep
            // the caller's span.
            if (!plain) {
                std::vector<int64_t> copy;
                size_for_overwrite(copy, rows.size());
                std::copy(rows.begin(), rows.end(), copy.begin());
                plain = shared_rows(std::move(copy));
            }
            v->_view->source = columns[i];
            v->_view->rows = plain;
        } else {
            // A view of a view picks straight from the first one's source.
            auto it = std::find_if(composed.begin(), composed.end(), [&](const Composed &k) {
                // Columns cut by one earlier selection share its row list, so their composed
                // positions are equal too. The offset has to match as well, since two slices of
                // one view share the list but start at different places.
                return k.rows == c._view->rows.get() && k.offset == c._offset;
            });
            if (it == composed.end()) {
                std::vector<int64_t> picked;
                size_for_overwrite(picked, rows.size());
                const std::vector<int64_t> &inner = *c._view->rows;
                // Example: with inner {5, -1, 9}, offset 1 and rows {1, 0}, the result is {9, -1}.
                // A missing pick of the inner view stays missing, and -1 in rows must not be used
                // as an index.
                for (size_t k = 0; k < rows.size(); ++k)
                    picked[k] = rows[k] >= 0 ? inner[size_t(c._offset + rows[k])] : -1;
                composed.push_back({c._view->rows.get(), c._offset, shared_rows(std::move(picked))});
                it = composed.end() - 1;
            }
            v->_view->source = c._view->source;
            v->_view->rows = it->composed;
        }
        views.push_back(v);
        out[i] = std::move(v);
    }
    // Counting reads the picked source rows, so it is done last and spread over threads, one view
    // per task. Each task writes the count of its own column and nothing else that is shared. A
    // new view covers its whole row list, so no subspan is needed.
    parallel_each(views.size(), views.size() * rows.size(), [&](size_t k) {
        Column &v = *views[k];
        v._null_count = count_view_nulls(*v._view->source, *v._view->rows);
    });
    return out;
}

// Final step of the typed factories. The storage may be shared with other columns and is not
// changed from here on. Type, storage, offset and length must be set before count_nulls() runs,
// because it reads the values through them.
ColumnPtr Column::make(DType type, std::shared_ptr<const ColumnStorage> storage, int64_t offset, int64_t length)
{
    auto c = std::shared_ptr<Column>(new Column());
    c->_type = type;
    c->_storage = std::move(storage);
    c->_offset = offset;
    c->_length = length;
    c->_null_count = count_nulls(*c);
    return c;
}

int64_t Column::count_nulls(const Column &c)
{
    if (c._view)
        return count_view_nulls(*c._view->source,
                                std::span<const int64_t>(*c._view->rows).subspan(size_t(c._offset), size_t(c._length)));
    int64_t n = 0;
    switch (store_of(c._type)) {
    case Store::F64:
        for (double v : c.double_data())
            n += std::isnan(v);
        return n;
    case Store::CODES:
        for (int32_t v : c.codes())
            n += v < 0;
        return n;
    default:
        // The mask is read straight from the storage: validity() consults _null_count, which is
        // only being worked out here. Just the rows of this slice are counted, so a slice of a
        // column with gaps may well have none.
        if (c._storage->valid.empty())
            return 0;
        for (int64_t i = 0; i < c._length; ++i)
            n += !c._storage->valid[size_t(c._offset + i)];
        return n;
    }
}

// Builds an integer column. Values must fit the type, but the value under a missing row is not
// checked; it is replaced by 0, so whatever the caller left there does not remain in the column.
ColumnPtr Column::from_int64(std::vector<int64_t> values, std::vector<uint8_t> valid, DType type)
{
    if (!dtype_is_integer(type))
        throw FrameError(QStringLiteral("from_int64 needs an integer type, not %1").arg(dtype_name(type)));
    check_valid_size(valid, values.size());
    normalise_valid(valid);
    const long long lo = dtype_int_min(type), hi = dtype_int_max(type);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!valid.empty() && !valid[i]) {
            values[i] = 0;
            continue;
        }
        // The two 64-bit types are exempt. UINT64 values travel as the bits of an int64_t, so
        // large ones look negative here and a signed comparison would misjudge them.
        if (type != DType::INT64 && type != DType::UINT64 && (values[i] < lo || values[i] > hi))
            throw FrameError(QStringLiteral("Value %1 at row %2 does not fit %3")
                                 .arg(values[i]).arg(i).arg(dtype_name(type)));
    }
    auto s = new_storage();
    const auto n = int64_t(values.size());
    s->i64 = std::move(values);
    s->valid = std::move(valid);
    return make(type, std::move(s), 0, n);
}

// Copies the bits unchanged: 2^64-1 is stored as -1. Readers must cast back to uint64_t, as
// text(), variant() and as_double() do.
ColumnPtr Column::from_uint64(std::vector<uint64_t> values, std::vector<uint8_t> valid)
{
    std::vector<int64_t> bits(values.size());
    // An empty vector's data() may be null, which memcpy does not accept even for zero bytes.
    if (!values.empty())
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(uint64_t));
    return from_int64(std::move(bits), std::move(valid), DType::UINT64);
}

ColumnPtr Column::from_double(std::vector<double> values, std::vector<uint8_t> valid, DType type)
{
    if (!dtype_is_float(type))
        throw FrameError(QStringLiteral("from_double needs a float type, not %1").arg(dtype_name(type)));
    check_valid_size(valid, values.size());
    // No mask is stored for float types: a missing row becomes NaN, and a NaN that was already in
    // the input counts as missing too. FLOAT32 values are kept as doubles but rounded to float
    // precision first, so 0.1 becomes about 0.10000000149.
    for (size_t i = 0; i < values.size(); ++i) {
        if (!valid.empty() && !valid[i])
            values[i] = std::numeric_limits<double>::quiet_NaN();
        else if (type == DType::FLOAT32)
            values[i] = double(float(values[i]));
    }
    auto s = new_storage();
    const auto n = int64_t(values.size());
    s->f64 = std::move(values);
    return make(type, std::move(s), 0, n);
}

ColumnPtr Column::from_bool(std::vector<uint8_t> values, std::vector<uint8_t> valid)
{
    check_valid_size(valid, values.size());
    normalise_valid(valid);
    // Any non-zero byte becomes 1, so that equals() can compare bytes directly; missing rows are
    // set to 0.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (valid.empty() || valid[i]) && values[i] ? 1 : 0;
    auto s = new_storage();
    const auto n = int64_t(values.size());
    s->b8 = std::move(values);
    s->valid = std::move(valid);
    return make(DType::BOOL, std::move(s), 0, n);
}

// Joins the texts into one buffer with one more offset than there are rows. A missing row adds no
// bytes but still gets its offset: "ab", "x", "c" with "x" missing gives the buffer "abc" and
// offsets 0, 2, 2, 3.
ColumnPtr Column::from_strings(const std::vector<std::string> &values, std::vector<uint8_t> valid)
{
    check_valid_size(valid, values.size());
    std::string buffer;
    size_t total = 0;
    for (const auto &v : values)
        total += v.size();
    buffer.reserve(total);
    std::vector<int64_t> offsets;
    offsets.reserve(values.size() + 1);
    offsets.push_back(0);
    for (size_t i = 0; i < values.size(); ++i) {
        if (valid.empty() || valid[i])
            buffer += values[i];
        offsets.push_back(int64_t(buffer.size()));
    }
    return from_text_buffer(std::move(buffer), std::move(offsets), std::move(valid));
}

ColumnPtr Column::from_qstrings(const QStringList &values, std::vector<uint8_t> valid)
{
    check_valid_size(valid, size_t(values.size()));
    std::string buffer;
    std::vector<int64_t> offsets;
    offsets.reserve(size_t(values.size()) + 1);
    offsets.push_back(0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (valid.empty() || valid[size_t(i)])
            buffer += values[i].toStdString();
        offsets.push_back(int64_t(buffer.size()));
    }
    return from_text_buffer(std::move(buffer), std::move(offsets), std::move(valid));
}

// Takes ownership of ready-made text data. Row i is the bytes from offsets[i] up to offsets[i +
// 1], so n rows need n + 1 offsets; an empty list is read as zero rows.
ColumnPtr Column::from_text_buffer(std::string buffer, std::vector<int64_t> offsets, std::vector<uint8_t> valid)
{
    if (offsets.empty())
        offsets.push_back(0);
    const size_t n = offsets.size() - 1;
    check_valid_size(valid, n);
    for (size_t i = 0; i < n; ++i)
        if (offsets[i + 1] < offsets[i])
            throw FrameError(QStringLiteral("Text offsets decrease at row %1").arg(i));
    // Since the offsets do not decrease, checking the first and the last one bounds all those
    // between. The first may be above 0.
    if (offsets.front() < 0 || offsets.back() > int64_t(buffer.size()))
        throw FrameError(QStringLiteral("Text offsets lie outside the buffer"));
    normalise_valid(valid);
    auto s = new_storage();
    s->text = std::move(buffer);
    s->offsets = std::move(offsets);
    s->valid = std::move(valid);
    return make(DType::OBJECT, std::move(s), 0, int64_t(n));
}

ColumnPtr Column::from_datetime_ns(std::vector<int64_t> ns, std::vector<uint8_t> valid)
{
    check_valid_size(valid, ns.size());
    normalise_valid(valid);
    if (!valid.empty())
        for (size_t i = 0; i < ns.size(); ++i)
            if (!valid[i])
                ns[i] = NAT;
    auto s = new_storage();
    const auto n = int64_t(ns.size());
    s->i64 = std::move(ns);
    s->valid = std::move(valid);
    return make(DType::DATETIME, std::move(s), 0, n);
}

// Builds a column of codes into `categories`, with -1 for a missing value, so no mask is needed.
// Categories may not be categorical themselves nor hold missing values; a valid code thus always
// leads to a real value in one step.
ColumnPtr Column::from_category(std::vector<int32_t> codes, ColumnPtr categories)
{
    if (!categories || categories->dtype() == DType::CATEGORY || categories->has_nulls())
        throw FrameError(QStringLiteral("Categories must be a column without missing values"));
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] < -1 || codes[i] >= categories->size())
            throw FrameError(QStringLiteral("Category code %1 at row %2 is out of range").arg(codes[i]).arg(i));
    }
    auto s = new_storage();
    const auto n = int64_t(codes.size());
    s->codes = std::move(codes);
    s->categories = std::move(categories);
    return make(DType::CATEGORY, std::move(s), 0, n);
}

// A column of `length` missing values; a negative length gives an empty column. The mask is all
// zeros, except that a category column uses code -1 over an empty set of categories instead.
ColumnPtr Column::nulls(DType type, int64_t length)
{
    const auto n = size_t(std::max<int64_t>(0, length));
    std::vector<uint8_t> none(n, 0);
    switch (store_of(type)) {
    case Store::I64:
        if (type == DType::DATETIME)
            return from_datetime_ns(std::vector<int64_t>(n), std::move(none));
        return from_int64(std::vector<int64_t>(n), std::move(none), type);
    case Store::F64: return from_double(std::vector<double>(n), std::move(none), type);
    case Store::B8: return from_bool(std::vector<uint8_t>(n), std::move(none));
    case Store::CODES: return from_category(std::vector<int32_t>(n, -1), from_strings({}));
    case Store::TEXT: break;
    }
    return from_text_buffer({}, std::vector<int64_t>(n + 1, 0), std::move(none));
}

// Without a given type, one is inferred from the values that are not null. Integers mixed with
// floating values, such as 1, null, 2.5, give FLOAT64; true with 1 gives OBJECT, because a bool
// does not count as a number here. If nothing but nulls is found, the type is OBJECT.
ColumnPtr Column::from_variants(const QVariantList &values, std::optional<DType> type)
{
    if (!type) {
        bool all_int = true, all_num = true, all_bool = true, all_dt = true, any = false;
        for (const QVariant &v : values) {
            if (!v.isValid() || v.isNull())
                continue;
            any = true;
            const int id = v.metaType().id();
            const bool is_int = id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt
                                || id == QMetaType::ULongLong || id == QMetaType::Long || id == QMetaType::Short;
            const bool is_num = is_int || id == QMetaType::Double || id == QMetaType::Float;
            all_int &= is_int;
            all_num &= is_num;
            all_bool &= id == QMetaType::Bool;
            all_dt &= id == QMetaType::QDateTime || id == QMetaType::QDate;
        }
        // The order matters: all integers also satisfy all_num, so the integer test comes first.
        // The flags start as true, so without the test of `any` an empty list would pass as
        // integers.
        if (!any)
            type = DType::OBJECT;
        else if (all_int)
            type = DType::INT64;
        else if (all_num)
            type = DType::FLOAT64;
        else if (all_bool)
            type = DType::BOOL;
        else if (all_dt)
            type = DType::DATETIME;
        else
            type = DType::OBJECT;
    }
    ColumnBuilder b(*type, values.size());
    for (const QVariant &v : values)
        b.append_variant(v);
    return b.finish();
}

// Accepts negative positions counted from the end. For a view, a pick of -1 is missing by itself;
// otherwise the source decides.
bool Column::is_null(int64_t row) const
{
    row = normalize_position(row, _length);
    if (_view) {
        const int64_t r = source_row(row);
        return r < 0 || _view->source->is_null(r);
    }
    switch (store_of(_type)) {
    case Store::F64: return std::isnan(_storage->f64[size_t(_offset + row)]);
    case Store::CODES: return _storage->codes[size_t(_offset + row)] < 0;
    default: return !_storage->valid.empty() && !_storage->valid[size_t(_offset + row)];
    }
}

// Bulk access to the raw integers; the span lives as long as the storage behind this column. A
// view makes its dense copy on the first such call. Values of missing rows are placeholders, so
// consult validity() as well.
std::span<const int64_t> Column::int64_data() const
{
    if (store_of(_type) != Store::I64)
        throw FrameError(store_error(_type, "integer"));
    if (_view)
        return dense().int64_data();
    return std::span<const int64_t>(_storage->i64).subspan(size_t(_offset), size_t(_length));
}

std::span<const double> Column::double_data() const
{
    if (store_of(_type) != Store::F64)
        throw FrameError(store_error(_type, "float"));
    if (_view)
        return dense().double_data();
    return std::span<const double>(_storage->f64).subspan(size_t(_offset), size_t(_length));
}

std::span<const uint8_t> Column::bool_data() const
{
    if (store_of(_type) != Store::B8)
        throw FrameError(store_error(_type, "bool"));
    if (_view)
        return dense().bool_data();
    return std::span<const uint8_t>(_storage->b8).subspan(size_t(_offset), size_t(_length));
}

// An empty span means that there is no mask to consult, not that nothing is missing: float and
// category columns mark gaps in their values. Use null_count() or is_null() to tell.
std::span<const uint8_t> Column::validity() const
{
    if (_view) {
        // Answering here avoids making the dense copy, which would have no mask for these two
        // stores anyway.
        const Store st = store_of(_type);
        if (_null_count == 0 || st == Store::F64 || st == Store::CODES)
            return {};
        return dense().validity();
    }
    if (_storage->valid.empty() || _null_count == 0)
        return {};
    return std::span<const uint8_t>(_storage->valid).subspan(size_t(_offset), size_t(_length));
}

// The whole shared buffer, also for a slice, so it may hold more text than the column's rows.
// Index it with text_offsets() only.
std::string_view Column::text_buffer() const
{
    if (store_of(_type) != Store::TEXT)
        throw FrameError(store_error(_type, "text"));
    if (_view)
        return dense().text_buffer();
    return _storage->text;
}

std::span<const int64_t> Column::text_offsets() const
{
    if (store_of(_type) != Store::TEXT)
        throw FrameError(store_error(_type, "text"));
    if (_view)
        return dense().text_offsets();
    // One offset more than rows, for the end of the last text. A slice's offsets are not rebased:
    // slicing rows 1..2 of offsets 0, 2, 2, 3 gives 2, 2, 3.
    return std::span<const int64_t>(_storage->offsets).subspan(size_t(_offset), size_t(_length) + 1);
}

// A missing row yields an empty view, just like an empty text; is_null() tells them apart. No
// bytes are copied, so the result must not outlive the storage it points into.
std::string_view Column::text_at(int64_t row) const
{
    if (store_of(_type) != Store::TEXT)
        throw FrameError(store_error(_type, "text"));
    row = normalize_position(row, _length);
    if (_view) {
        const int64_t r = source_row(row);
        return r < 0 ? std::string_view() : _view->source->text_at(r);
    }
    const auto b = _storage->offsets[size_t(_offset + row)];
    const auto e = _storage->offsets[size_t(_offset + row + 1)];
    return std::string_view(_storage->text).substr(size_t(b), size_t(e - b));
}

std::span<const int32_t> Column::codes() const
{
    if (_type != DType::CATEGORY)
        throw FrameError(store_error(_type, "category"));
    if (_view)
        return dense().codes();
    return std::span<const int32_t>(_storage->codes).subspan(size_t(_offset), size_t(_length));
}

ColumnPtr Column::categories() const
{
    if (_type != DType::CATEGORY)
        throw FrameError(store_error(_type, "category"));
    // The source's categories serve the view as they are, since its codes are picked unchanged; no
    // dense copy is needed.
    if (_view)
        return _view->source->categories();
    return _storage->categories;
}

// Negative positions count from the end: with size 5, -1 becomes 4, while -6 becomes -1 and
// throws. With size 0 every position throws. The result can be passed in again unchanged, so
// nested calls such as text() to is_null() are harmless.
int64_t Column::normalize_position(int64_t pos, int64_t size)
{
    const int64_t p = pos < 0 ? pos + size : pos;
    if (p < 0 || p >= size)
        throw PositionError(QStringLiteral("Position %1 is outside 0..%2").arg(pos).arg(size - 1));
    return p;
}

// A missing value gives a null QString. Views ask their source, which formats the one value
// without copying the selection.
QString Column::text(int64_t pos) const
{
    pos = normalize_position(pos, _length);
    if (_view) {
        const int64_t r = source_row(pos);
        return r < 0 ? QString() : _view->source->text(r);
    }
    if (is_null(pos))
        return {};
    const size_t i = size_t(_offset + pos);
    switch (_type) {
    case DType::UINT64: return QString::number(uint64_t(_storage->i64[i]));
    case DType::DATETIME: return QString::fromStdString(ValueFormat::datetime_text(_storage->i64[i]));
    case DType::FLOAT32: return QString::fromStdString(ValueFormat::float32_repr(float(_storage->f64[i])));
    case DType::FLOAT64: return QString::fromStdString(ValueFormat::float_repr(_storage->f64[i]));
    case DType::BOOL: return QLatin1String(ValueFormat::bool_text(_storage->b8[i]));
    case DType::OBJECT: {
        const auto sv = text_at(pos);
        return QString::fromUtf8(sv.data(), qsizetype(sv.size()));
    }
    // The code cannot be -1 here, because is_null() has already returned for missing rows.
    case DType::CATEGORY: return _storage->categories->text(_storage->codes[i]);
    default: return QString::number(_storage->i64[i]);
    }
}

QVariant Column::variant(int64_t pos) const
{
    pos = normalize_position(pos, _length);
    if (_view) {
        const int64_t r = source_row(pos);
        return r < 0 ? QVariant() : _view->source->variant(r);
    }
    if (is_null(pos))
        return {};
    const size_t i = size_t(_offset + pos);
    switch (_type) {
    case DType::UINT64: return QVariant::fromValue<qulonglong>(uint64_t(_storage->i64[i]));
    case DType::DATETIME: {
        const int64_t ns = _storage->i64[i];
        // Division truncates towards zero, so times before 1970 need the correction below to round
        // down: -1500000 ns gives -1 with remainder -500000, and becomes -2 ms. Digits finer than
        // a millisecond are lost.
        int64_t ms = ns / 1000000;
        if (ns % 1000000 < 0)
            --ms;
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    case DType::FLOAT32:
    case DType::FLOAT64: return _storage->f64[i];
    case DType::BOOL: return bool(_storage->b8[i]);
    case DType::OBJECT: return text(pos);
    case DType::CATEGORY: return _storage->categories->variant(_storage->codes[i]);
    default: return QVariant::fromValue<qlonglong>(_storage->i64[i]);
    }
}

double Column::as_double(int64_t pos) const
{
    pos = normalize_position(pos, _length);
    if (_view) {
        if (store_of(_type) == Store::TEXT || store_of(_type) == Store::CODES)
            throw FrameError(QStringLiteral("A %1 value is not a number").arg(dtype_name(_type)));
        const int64_t r = source_row(pos);
        return r < 0 ? std::numeric_limits<double>::quiet_NaN() : _view->source->as_double(r);
    }
    if (is_null(pos))
        return std::numeric_limits<double>::quiet_NaN();
    const size_t i = size_t(_offset + pos);
    switch (store_of(_type)) {
    // UINT64 has to be cast back before the conversion, or values from 2^63 up would come out
    // negative. Integers beyond 2^53 may be rounded.
    case Store::I64: return _type == DType::UINT64 ? double(uint64_t(_storage->i64[i])) : double(_storage->i64[i]);
    case Store::F64: return _storage->f64[i];
    case Store::B8: return _storage->b8[i] ? 1.0 : 0.0;
    default: throw FrameError(QStringLiteral("A %1 value is not a number").arg(dtype_name(_type)));
    }
}

// Out-of-range arguments are clamped rather than refused: on 10 rows, offset 8 with length 5 gives
// the last 2 rows. No values are copied, but the missing ones are counted again for the new range.
ColumnPtr Column::slice(int64_t offset, int64_t length) const
{
    offset = std::clamp<int64_t>(offset, 0, _length);
    length = std::clamp<int64_t>(length, 0, _length - offset);
    if (_view) {
        auto v = std::shared_ptr<Column>(new Column());
        v->_type = _type;
        v->_offset = _offset + offset;
        v->_length = length;
        // The slice shares source and positions but needs a View of its own, because `dense` holds
        // the rows of one particular range.
        v->_view = std::make_shared<View>();
        v->_view->source = _view->source;
        v->_view->rows = _view->rows;
        v->_null_count = count_nulls(*v);
        return v;
    }
    return make(_type, _storage, _offset + offset, length);
}

ColumnPtr Column::take(std::span<const int64_t> rows) const
{
    check_rows(rows, _length);
    return take_checked(rows);
}

// Copies the picked rows into new storage. Positions must already be checked: within this column,
// or -1 for missing. They are relative to this column's offset, which is why the source pointers
// below are advanced by _offset.
ColumnPtr Column::take_checked(std::span<const int64_t> rows) const
{
    if (_view) {
        // Picks straight from the source.
        std::vector<int64_t> picked;
        size_for_overwrite(picked, rows.size());
        for (size_t k = 0; k < rows.size(); ++k)
            picked[k] = rows[k] >= 0 ? source_row(rows[k]) : -1;
        // The source is never a view, so this goes down one level at most.
        return _view->source->take_checked(picked);
    }
    const size_t n = rows.size();
    const bool has_valid = !_storage->valid.empty();
    auto s = new_storage();
    // Large selections are copied in row ranges on several threads.
    constexpr size_t kChunk = 65536;
    // Rounds up: 150000 rows make 3 ranges, the last one covering rows 131072 to 149999.
    const size_t chunks = (n + kChunk - 1) / kChunk;
    auto each_range = [&](auto &&fn) {
        parallel_each(chunks, n, [&](size_t c) { fn(c * kChunk, std::min(n, (c + 1) * kChunk)); });
    };
    // Whether a range picked position -1, noted by the pass over the values.
    std::vector<uint8_t> range_missing(chunks, 0);
    // Builds the mask, and must run after the values are copied, because that pass fills
    // range_missing. If the source has no mask and no range picked -1, the mask simply stays
    // empty.
    auto want_valid = [&]() {
        if (!has_valid && std::find(range_missing.begin(), range_missing.end(), uint8_t(1)) == range_missing.end())
            return;
        size_for_overwrite(s->valid, n);
        std::vector<uint8_t> all(chunks, 1);
        const uint8_t *valid = has_valid ? _storage->valid.data() + _offset : nullptr;
        each_range([&](size_t b, size_t e) {
            uint8_t every = 1;
            for (size_t k = b; k < e; ++k) {
                const uint8_t v = rows[k] >= 0 && (!valid || valid[rows[k]]);
                s->valid[k] = v;
                every &= v;
            }
            all[(b / kChunk)] = every;
        });
        // The source had gaps but none was picked: the mask is dropped again, to keep the rule
        // that a complete column has none.
        if (std::find(all.begin(), all.end(), uint8_t(0)) == all.end())
            recycle_big(s->valid);
    };
    // out[k] = src[rows[k]], or `missing` for position -1.
    auto gather = [&](auto *out, const auto *src, auto missing) {
        each_range([&](size_t b, size_t e) {
            uint8_t seen = 0;
            for (size_t k = b; k < e; ++k) {
                const int64_t r = rows[k];
                seen |= r < 0;
                out[k] = r >= 0 ? src[r] : missing;
            }
            // One byte per range, written by the one task that handles it, so the threads need no
            // lock.
            range_missing[b / kChunk] = seen;
        });
    };
    switch (store_of(_type)) {
    case Store::I64:
        size_for_overwrite(s->i64, n);
        gather(s->i64.data(), _storage->i64.data() + _offset, _type == DType::DATETIME ? NAT : int64_t(0));
        want_valid();
        break;
    // Neither floats nor codes call want_valid(): the NaN or -1 written by gather() already marks
    // the missing rows.
    case Store::F64:
        size_for_overwrite(s->f64, n);
        gather(s->f64.data(), _storage->f64.data() + _offset, std::numeric_limits<double>::quiet_NaN());
        break;
    case Store::B8:
        size_for_overwrite(s->b8, n);
        gather(s->b8.data(), _storage->b8.data() + _offset, uint8_t(0));
        want_valid();
        break;
    case Store::CODES:
        size_for_overwrite(s->codes, n);
        gather(s->codes.data(), _storage->codes.data() + _offset, int32_t(-1));
        s->categories = _storage->categories;
        break;
    case Store::TEXT: {
        // Offsets point into the whole shared buffer, also for a slice. Each range measures
        // its bytes first, so every range knows where its texts start.
        const int64_t *offsets = _storage->offsets.data() + _offset;
        std::vector<int64_t> start(chunks + 1, 0);
        each_range([&](size_t b, size_t e) {
            int64_t bytes = 0;
            uint8_t seen = 0;
            for (size_t k = b; k < e; ++k) {
                if (rows[k] >= 0)
                    bytes += offsets[rows[k] + 1] - offsets[rows[k]];
                else
                    seen = 1;
            }
            start[b / kChunk + 1] = bytes;
            range_missing[b / kChunk] = seen;
        });
        // A running sum turns sizes into starts: ranges of 10, 20 and 5 bytes give 0, 10, 30, 35.
        // The last entry is the total size of the new buffer, and the tasks then write to ranges
        // that do not overlap.
        for (size_t c = 0; c < chunks; ++c)
            start[c + 1] += start[c];
        size_for_overwrite(s->text, size_t(start[chunks]));
        size_for_overwrite(s->offsets, n + 1);
        s->offsets[0] = 0;
        const char *from = _storage->text.data();
        char *to = s->text.data();
        each_range([&](size_t b, size_t e) {
            int64_t at = start[b / kChunk];
            for (size_t k = b; k < e; ++k) {
                if (rows[k] >= 0) {
                    const int64_t len = offsets[rows[k] + 1] - offsets[rows[k]];
                    if (len > 0)
                        std::memcpy(to + at, from + offsets[rows[k]], size_t(len));
                    at += len;
                }
                // A missing row repeats the previous end and so has length 0. Writing k + 1 leaves
                // offsets[0] to the line before the loop, and no two ranges write the same entry.
                s->offsets[k + 1] = at;
            }
        });
        want_valid();
        break;
    }
    }
    return make(_type, std::move(s), 0, int64_t(n));
}

// Replaces codes by the values they stand for: each code is used as a row of the categories, and
// -1 becomes a missing value. Codes {1, -1, 0} over "A", "B" give "B", missing, "A". Other types
// just get a copy of their rows.
ColumnPtr Column::decode_category() const
{
    if (_view && _type == DType::CATEGORY)
        return dense().decode_category();
    if (_type != DType::CATEGORY) {
        std::vector<int64_t> all(static_cast<size_t>(_length));
        for (int64_t i = 0; i < _length; ++i)
            all[size_t(i)] = i;
        return take(all);
    }
    const auto c = codes();
    std::vector<int64_t> rows(c.begin(), c.end());
    return _storage->categories->take(rows);
}

// Compares type, length, missing rows and values. Two missing values in the same row are equal, so
// NaN needs no comparison of its own. A view is compared through its dense copy, which is made if
// it does not exist yet.
bool Column::equals(const Column &o) const
{
    if (_view || o._view)
        return dense().equals(o.dense());
    if (_type != o._type || _length != o._length || _null_count != o._null_count)
        return false;
    for (int64_t i = 0; i < _length; ++i) {
        const bool n1 = is_null(i), n2 = o.is_null(i);
        if (n1 != n2)
            return false;
        if (n1)
            continue;
        const size_t a = size_t(_offset + i), b = size_t(o._offset + i);
        switch (store_of(_type)) {
        case Store::I64:
            if (_storage->i64[a] != o._storage->i64[b])
                return false;
            break;
        case Store::F64:
            if (_storage->f64[a] != o._storage->f64[b])
                return false;
            break;
        case Store::B8:
            if (_storage->b8[a] != o._storage->b8[b])
                return false;
            break;
        case Store::TEXT:
            if (text_at(i) != o.text_at(i))
                return false;
            break;
        case Store::CODES:
            // Codes are compared by the text of their categories, since the two columns may list
            // them in different orders: code 0 over {a, b} equals code 1 over {b, a}.
            if (text(i) != o.text(i))
                return false;
            break;
        }
    }
    return true;
}

// Counts allocated capacity, not used size, and includes shared parts in full: slices of one
// storage or views of one source each report all of it. Adding up several columns can therefore
// exceed what is really held.
int64_t Column::memory_bytes() const
{
    if (_view) {
        int64_t n = int64_t(_view->rows->capacity() * sizeof(int64_t)) + _view->source->memory_bytes();
        if (_view->dense_ready.load(std::memory_order_acquire))
            n += _view->dense->memory_bytes();
        return n;
    }
    const auto &s = *_storage;
    int64_t n = int64_t(s.i64.capacity() * 8 + s.f64.capacity() * 8 + s.b8.capacity() + s.text.capacity()
                        + s.offsets.capacity() * 8 + s.codes.capacity() * 4 + s.valid.capacity());
    if (s.categories)
        n += s.categories->memory_bytes();
    return n;
}

}  // namespace vantrelcore
