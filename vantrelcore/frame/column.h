#pragma once
// One immutable, typed column of a dataframe. Columns are shared as ColumnPtr between frames,
// so a frame that changes one column shares all the others without copying; slices share the
// storage too. Rows picked by a sort, a filter or a join can be a view (take_all): the column
// keeps the source column and the list of picked positions, reads single values through the
// list, and copies the rows out only when its typed arrays are first asked for. Immutable
// once built (the copy of a view is made once, under a lock): read from any thread.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantrelcore/frame/dtype.h"
#include "vantrelcore/frame/frame_errors.h"

namespace vantrelcore {

class Column;
using ColumnPtr = std::shared_ptr<const Column>;

struct ColumnStorage;

// Missing values: every type can hold them. is_null(i) is the definitive test. For work a
// column at a time:
//   FLOAT32/FLOAT64  a missing value is NaN in double_data() (and NaN is always missing);
//                    validity() is always empty.
//   CATEGORY         a missing value has code -1; validity() is always empty.
//   other types      validity() holds one byte per row, 1 = present, 0 = missing, or is
//                    empty when no value is missing. The data slot of a missing value holds
//                    0 (integers, bool), INT64_MIN (datetimes, "NaT") or the empty text.
//
// Default texts (text()): integers plain ("12", "-3"), floats as Python prints them
// ("12.5", "3.0", "1e-05"), bool "True"/"False", datetimes "2021-03-04 00:00:00", text as is,
// a category the text of its value; every missing value gives the empty text, which is what
// the grid shows and what the CSV writer writes.
//
// Variants (variant()): integers qlonglong (UINT64 qulonglong), floats double, bool bool,
// text QString, datetime QDateTime in UTC, category the variant of its value, missing an
// invalid QVariant().
class Column {
public:
    // ---- Building. `valid` is optional: empty means every value is present, otherwise one
    // byte per value (nonzero = present). Factories throw FrameError on inconsistent sizes.
    // Integers of a given type; values outside the type's range throw FrameError.
    static ColumnPtr from_int64(std::vector<int64_t> values, std::vector<uint8_t> valid = {},
                                DType type = DType::INT64);
    static ColumnPtr from_uint64(std::vector<uint64_t> values, std::vector<uint8_t> valid = {});
    // Floats; positions marked missing become NaN. FLOAT32 rounds every value to float.
    static ColumnPtr from_double(std::vector<double> values, std::vector<uint8_t> valid = {},
                                 DType type = DType::FLOAT64);
    // Booleans, one byte each (nonzero = true).
    static ColumnPtr from_bool(std::vector<uint8_t> values, std::vector<uint8_t> valid = {});
    // Text (UTF-8).
    static ColumnPtr from_strings(const std::vector<std::string> &values, std::vector<uint8_t> valid = {});
    static ColumnPtr from_qstrings(const QStringList &values, std::vector<uint8_t> valid = {});
    // Text from a ready buffer: value i is buffer[offsets[i], offsets[i+1]); offsets has one
    // entry more than there are values and never decreases.
    static ColumnPtr from_text_buffer(std::string buffer, std::vector<int64_t> offsets,
                                      std::vector<uint8_t> valid = {});
    // Datetimes as nanoseconds since 1970-01-01 00:00:00.
    static ColumnPtr from_datetime_ns(std::vector<int64_t> ns, std::vector<uint8_t> valid = {});
    // Category: codes index `categories` (a column of distinct values without missing ones,
    // not itself a category); code -1 is missing.
    static ColumnPtr from_category(std::vector<int32_t> codes, ColumnPtr categories);
    // A column of `length` missing values of the type.
    static ColumnPtr nulls(DType type, int64_t length);
    // From variants (an invalid or null QVariant is missing). Without a type, the type is
    // inferred: all integers -> int64, numbers -> float64, bools -> bool, QDateTime/QDate ->
    // datetime64[ns], anything else -> object (the variant's text). With a type, every value
    // is converted; a value that does not convert throws FrameError naming its row.
    static ColumnPtr from_variants(const QVariantList &values, std::optional<DType> type = std::nullopt);

    // ---- Shape and type.
    DType dtype() const { return _type; }
    QString type_name() const { return dtype_name(_type); }
    int64_t size() const { return _length; }
    int64_t null_count() const { return _null_count; }
    bool has_nulls() const { return _null_count > 0; }
    bool is_null(int64_t row) const;

    // ---- Typed bulk access. Each throws FrameError when the column's storage is another.
    // Integers (UINT64 as its bit pattern) and datetimes (ns).
    std::span<const int64_t> int64_data() const;
    std::span<const double> double_data() const;
    std::span<const uint8_t> bool_data() const;
    // Presence bytes (see above); empty when nothing is missing or the type marks missing
    // values in its data.
    std::span<const uint8_t> validity() const;
    // Text: value i is text_buffer().substr(text_offsets()[i], text_offsets()[i+1] -
    // text_offsets()[i]); offsets hold size()+1 entries and need not start at 0.
    std::string_view text_buffer() const;
    std::span<const int64_t> text_offsets() const;
    std::string_view text_at(int64_t row) const;
    // Category codes and the categories they index.
    std::span<const int32_t> codes() const;
    ColumnPtr categories() const;

    // ---- Single values. Positions count from the end when negative; outside the column
    // they throw PositionError.
    QString text(int64_t pos) const;
    QVariant variant(int64_t pos) const;
    // The value as a number: integers, floats, bool (0/1), datetimes (ns); NaN when missing.
    // Throws FrameError for text and category.
    double as_double(int64_t pos) const;

    // ---- New columns from this one (sharing storage where possible).
    // Rows [offset, offset+length), clipped to the column.
    ColumnPtr slice(int64_t offset, int64_t length) const;
    // The rows at the given positions, in that order; position -1 gives a missing value.
    // Throws PositionError for any other position outside the column.
    ColumnPtr take(std::span<const int64_t> rows) const;
    // The rows at the given positions of every column, as views (see above): nothing is
    // copied, the picked positions are held once for all the columns that share a source.
    // A column that is already a view is re-pointed at its own source, so views never
    // stack; a selection of every row in order gives the column itself back. Throws
    // PositionError as take() does.
    static std::vector<ColumnPtr> take_all(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows);
    // The same, keeping `rows` itself as the views' list of positions instead of a copy.
    static std::vector<ColumnPtr> take_all(const std::vector<ColumnPtr> &columns, std::vector<int64_t> &&rows);
    // True for a view that has not copied its rows out (yet).
    bool is_view() const { return _view != nullptr; }
    // For a view: the column it picks rows from (never itself a view) and the picked
    // positions, -1 for a missing row; null and empty for any other column. A reader that
    // follows the positions itself never makes the view copy its rows out.
    const Column *view_source() const;
    std::span<const int64_t> view_rows() const;
    // A category column as a column of its values' type; other columns are copied as is.
    ColumnPtr decode_category() const;

    // Same type, same length, same values and the same missing positions (NaN equals NaN).
    bool equals(const Column &other) const;

    // Bytes held by the storage this column uses (shared storage counted in full).
    int64_t memory_bytes() const;

    // The position counted from the end when negative; PositionError when out of range.
    static int64_t normalize_position(int64_t pos, int64_t size);

private:
    struct View;

    Column() = default;
    // The column with its rows copied out, for a view (made on first use); *this otherwise.
    const Column &dense() const;
    // take() of positions known to lie in the column (or -1).
    ColumnPtr take_checked(std::span<const int64_t> rows) const;
    // The position in the view's source for a position of this view; -1 for a missing row.
    int64_t source_row(int64_t pos) const;
    static int64_t count_view_nulls(const Column &source, std::span<const int64_t> rows);
    // take_all over `rows`; `owned` holds the same positions when the caller hands them over.
    static std::vector<ColumnPtr> take_all(const std::vector<ColumnPtr> &columns, std::span<const int64_t> rows,
                                           std::shared_ptr<const std::vector<int64_t>> owned);
    static ColumnPtr make(DType type, std::shared_ptr<const ColumnStorage> storage, int64_t offset,
                          int64_t length);
    static int64_t count_nulls(const Column &c);

    DType _type = DType::OBJECT;
    std::shared_ptr<const ColumnStorage> _storage;
    int64_t _offset = 0;
    int64_t _length = 0;
    int64_t _null_count = 0;
    // Set for a view: then _storage is empty and _offset/_length select from View::rows.
    std::shared_ptr<View> _view;

    friend class ColumnBuilder;
};

// The storage behind one or more columns. Only one of the arrays is used, by type.
struct ColumnStorage {
    std::vector<int64_t> i64;
    std::vector<double> f64;
    std::vector<uint8_t> b8;
    std::string text;
    std::vector<int64_t> offsets;
    std::vector<int32_t> codes;
    std::vector<uint8_t> valid;
    ColumnPtr categories;
};

}  // namespace vantrelcore
