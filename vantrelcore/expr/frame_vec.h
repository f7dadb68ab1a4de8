#pragma once
// Between the dataframe's columns and the evaluator's typed arrays. Pure functions; any
// thread (frames and columns are immutable).

#include "vantrelcore/expr/expr_evaluator.h"
#include "vantrelcore/frame/data_frame.h"

namespace vantrelcore {

// A column as an array: integers (all widths) as INT, floats as FLOAT (NaN missing), bool,
// datetime, text as lazy TEXT over the column's buffer, and a category column as the TEXT of
// its values. A uint64 column holding a value past the signed 64-bit range is read as FLOAT
// (read as INT that value would turn negative), unless `unsigned_bits` asks for its bit
// pattern as INT, for a reader that knows the column's type.
ExprVecPtr column_to_vec(const ColumnPtr &column, bool unsigned_bits = false);
// True when a uint64 column holds a value the signed 64-bit range cannot.
bool has_values_past_int64(const Column &column);
// An array (a scalar is repeated to `rows`) as a column: INT -> int64, FLOAT -> float64,
// BOOL -> bool, TEXT -> object (a lazy text array gives its column back), DATETIME ->
// datetime64[ns], an array of nothing but blanks -> object of missing values.
ColumnPtr vec_to_column(const ExprVec &vec, qsizetype rows);

// A dataframe read by the evaluator. Columns are converted on first use.
class FrameTable : public ExprTable {
public:
    explicit FrameTable(const DataFrame &df) : _df(df) {}
    qsizetype row_count() const override { return qsizetype(_df.row_count()); }
    QStringList column_names() const override { return _df.column_names(); }
    ExprVecPtr column(const QString &name) const override;
    ColumnPtr source_column(const QString &name) const override;

private:
    const DataFrame &_df;
};

}  // namespace vantrelcore
