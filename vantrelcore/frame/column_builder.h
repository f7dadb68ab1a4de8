#pragma once
// Builds one column value by value (readers, steps that compute new values). Not shared:
// one builder per thread; finish() hands out the immutable column.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vantrelcore/frame/column.h"

namespace vantrelcore {

class ColumnBuilder {
public:
    // A builder for a column of `type`. For CATEGORY, values are appended as text
    // (append_text / append_variant) and the categories are the distinct texts in order of
    // first appearance.
    explicit ColumnBuilder(DType type, int64_t reserve = 0);

    DType dtype() const { return _type; }
    int64_t size() const { return _length; }

    void append_null();
    // Integer types (range checked: FrameError) and, for float types, converted.
    void append_int(int64_t value);
    void append_uint64(uint64_t value);
    // Float types; NaN appends a missing value.
    void append_double(double value);
    void append_bool(bool value);
    // OBJECT and CATEGORY.
    void append_text(std::string_view utf8);
    void append_text(const QString &value);
    // DATETIME: nanoseconds since 1970-01-01.
    void append_datetime_ns(int64_t ns);
    // Converts the variant to the builder's type (an invalid or null variant is missing;
    // texts are parsed for numbers, booleans and date-times; anything becomes text for
    // OBJECT); throws FrameError when it does not convert.
    void append_variant(const QVariant &value);
    // The value at `row` of `column` (which must have the builder's type, or be any type for
    // an OBJECT builder, which then receives the value's text).
    void append_from(const Column &column, int64_t row);

    // The finished column; the builder is empty afterwards.
    ColumnPtr finish();

private:
    void mark(bool present);

    DType _type;
    int64_t _length = 0;
    std::shared_ptr<ColumnStorage> _storage;
    bool _any_null = false;
    std::unordered_map<std::string, int32_t> _category_index;
    std::vector<std::string> _category_values;
};

}  // namespace vantrelcore
