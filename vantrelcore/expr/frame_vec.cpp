/*
 * Converts dataframe columns into the evaluator's arrays and results back into columns.
 * column_to_vec picks the array type from the column's dtype and carries the missing rows over as
 * a mask; vec_to_column materializes lazy text, repeats a scalar to the wanted length and builds a
 * column from the matching vector. Object text crosses without copying its characters where the
 * lengths allow it. FrameTable looks columns up by name and passes them through column_to_vec, or
 * hands out the column itself.
 */
#include "vantrelcore/expr/frame_vec.h"

#include "vantrelcore/expr/expr_ops.h"
#include "vantrelcore/frame/big_array.h"

#include <cmath>

namespace vantrelcore {

// The column exposes its unsigned values as signed 64-bit patterns, so 2^63 and above show up as
// negative. Missing rows are ignored, since their stored bits are not values.
bool has_values_past_int64(const Column &column)
{
    if (column.dtype() != DType::UINT64)
        return false;
    const auto data = column.int64_data();
    const auto valid = column.validity();
    for (size_t k = 0; k < data.size(); ++k)
        if (data[k] < 0 && (valid.empty() || valid[k]))
            return true;
    return false;
}

ExprVecPtr column_to_vec(const ColumnPtr &column, bool unsigned_bits)
{
    const qsizetype n = qsizetype(column->size());
    const DType t = column->dtype();
    auto copy_valid = [&](ExprVec &v) {
        const auto valid = column->validity();
        if (!valid.empty())
            assign_big(v.valid, valid.begin(), valid.end());
    };
    // Tested before the integer branch, which would take the bits as signed. One such value turns
    // the whole array into FLOAT, so integers beyond 2^53 may be rounded: 2^53 + 1 reads as 2^53.
    if (!unsigned_bits && has_values_past_int64(*column)) {
        ExprVec v;
        v.type = VType::FLOAT;
        v.is_scalar = false;
        v.size = n;
        const auto data = column->int64_data();
        size_for_fill(v.f, size_t(n), 0.0);
        // The mask has to be in place before the loop, because v.ok reads it to decide which rows
        // become NaN.
        copy_valid(v);
        for (qsizetype k = 0; k < n; ++k)
            v.f[size_t(k)] = v.ok(k) ? double(uint64_t(data[size_t(k)])) : NAN;
        return std::make_shared<const ExprVec>(std::move(v));
    }
    if (dtype_is_integer(t) || t == DType::DATETIME) {
        ExprVec v;
        v.type = t == DType::DATETIME ? VType::DATETIME : VType::INT;
        v.is_scalar = false;
        v.size = n;
        const auto data = column->int64_data();
        assign_big(v.i, data.begin(), data.end());
        copy_valid(v);
        return std::make_shared<const ExprVec>(std::move(v));
    }
    if (dtype_is_float(t)) {
        ExprVec v;
        v.type = VType::FLOAT;
        v.is_scalar = false;
        v.size = n;
        const auto data = column->double_data();
        assign_big(v.f, data.begin(), data.end());
        // Missing floats are found by their NaN, not through validity(), so the mask is built
        // here; without nulls it stays empty, which ok takes as all present.
        if (column->has_nulls()) {
            size_for_fill(v.valid, size_t(n), uint8_t(1));
            for (qsizetype k = 0; k < n; ++k)
                if (std::isnan(v.f[size_t(k)]))
                    v.valid[size_t(k)] = 0;
        }
        return std::make_shared<const ExprVec>(std::move(v));
    }
    if (t == DType::BOOL) {
        ExprVec v;
        v.type = VType::BOOL;
        v.is_scalar = false;
        v.size = n;
        const auto data = column->bool_data();
        assign_big(v.b, data.begin(), data.end());
        copy_valid(v);
        return std::make_shared<const ExprVec>(std::move(v));
    }
    if (t == DType::OBJECT) {
        ExprVec v;
        v.type = VType::TEXT;
        v.is_scalar = false;
        v.size = n;
        v.utf8 = column;
        copy_valid(v);
        return std::make_shared<const ExprVec>(std::move(v));
    }
    // CATEGORY: the values of the categories, one QString per distinct value shared by rows.
    const ColumnPtr cats = column->categories();
    ExprVecPtr values = column_to_vec(cats);
    // Categories of any type end up as QStrings in s, because the loop below indexes s directly
    // and lazy text would leave it empty.
    ExprVec cat_values = values->type == VType::TEXT ? values->materialized() : exprops::to_text(*values);
    ExprVec v = ExprVec::make(VType::TEXT, n, false);
    const auto codes = column->codes();
    for (qsizetype k = 0; k < n; ++k) {
        const int32_t code = codes[size_t(k)];
        // A negative code and a code that points at a missing category both give a missing row:
        // categories a, b with codes 1, -1, 1 give b, missing, b.
        if (code < 0 || !cat_values.ok(code))
            v.set_missing(k);
        else
            v.s[size_t(k)] = cat_values.s[size_t(code)];
    }
    return std::make_shared<const ExprVec>(std::move(v));
}

ColumnPtr vec_to_column(const ExprVec &vec0, qsizetype rows)
{
    if (vec0.is_lazy_text() && !vec0.is_scalar && qsizetype(vec0.utf8->size()) == rows)
        return vec0.utf8;
    // Materializing comes before the broadcast so that the TEXT case below finds its values in s.
    const ExprVec vec = exprops::broadcast(vec0.materialized(), rows);
    std::vector<uint8_t> valid = vec.valid;
    switch (vec.type) {
    case VType::NUL: return Column::nulls(DType::OBJECT, rows);
    case VType::BOOL: return Column::from_bool(vec.b, std::move(valid));
    case VType::INT: return Column::from_int64(std::vector<int64_t>(vec.i.begin(), vec.i.end()), std::move(valid));
    case VType::FLOAT: return Column::from_double(vec.f, std::move(valid));
    case VType::DATETIME: return Column::from_datetime_ns(std::vector<int64_t>(vec.i.begin(), vec.i.end()), std::move(valid));
    case VType::TEXT: {
        std::string buffer;
        std::vector<int64_t> offsets;
        offsets.reserve(size_t(rows) + 1);
        offsets.push_back(0);
        for (qsizetype k = 0; k < rows; ++k) {
            if (vec.ok(k))
                buffer += vec.s[size_t(k)].toStdString();
            // Offsets count UTF-8 bytes and number rows + 1. A missing row adds no bytes but still
            // needs its offset: ab, missing, c gives 0, 2, 2, 3, and only the mask tells it from
            // an empty text.
            offsets.push_back(int64_t(buffer.size()));
        }
        return Column::from_text_buffer(std::move(buffer), std::move(offsets), std::move(valid));
    }
    }
    return Column::nulls(DType::OBJECT, rows);
}

// Gives null for an unknown name. The conversion runs on each call, as no result is kept here, and
// the frame is held by reference, so it must outlive this table.
ExprVecPtr FrameTable::column(const QString &name) const
{
    const int index = _df.column_index(name);
    if (index < 0)
        return nullptr;
    return column_to_vec(_df.column(index));
}

ColumnPtr FrameTable::source_column(const QString &name) const
{
    const int index = _df.column_index(name);
    return index < 0 ? nullptr : _df.column(index);
}

}  // namespace vantrelcore
