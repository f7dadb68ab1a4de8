// Row steps: sort and the handling of missing values.
#include "vantrelcore/steps/step_ops.h"

#include "vantrelcore/frame/column_builder.h"
#include "vantrelcore/steps/column_keys.h"
#include "vantrelcore/steps/frame_gather.h"

#include <cmath>

namespace vantrelcore {

namespace {

// Throws ColumnNotFoundError for an unknown name, so callers can use the result without a check of
// their own. The result is a reference, so the frame must stay alive while it is in use.
const ColumnPtr &require_column(const DataFrame &df, const QString &name)
{
    if (!df.has_column(name))
        throw ColumnNotFoundError(name);
    return df.column(name);
}

// The column with every missing value replaced by row `source_row` of `source`, which has
// the column's type.
ColumnPtr fill_nulls(const Column &col, const Column &source, int64_t source_row)
{
    // A new column is built row by row and `col` is only read, so `source` may be `col` itself, as
    // in the minimum and maximum fills. The source row must hold a value, or the gaps would be
    // filled with another missing one; the callers make sure of that.
    const int64_t n = col.size();
    ColumnBuilder builder(col.dtype(), n);
    for (int64_t i = 0; i < n; ++i) {
        if (col.is_null(i))
            builder.append_from(source, source_row);
        else
            builder.append_from(col, i);
    }
    return builder.finish();
}

// Works on doubles, so only a FLOAT32 column keeps its type and every other type comes back as
// FLOAT64. An INT64 column 1, missing, 2 filled with 1.5 becomes 1.0, 1.5, 2.0.
ColumnPtr fill_with_double(const Column &col, double value)
{
    // The loop below knows a missing value only by its NaN, so it depends on to_doubles giving NaN
    // for nulls.
    std::vector<double> d = ColumnKeys::to_doubles(col);
    for (double &x : d)
        if (std::isnan(x))
            x = value;
    return Column::from_double(std::move(d), {}, col.dtype() == DType::FLOAT32 ? DType::FLOAT32 : DType::FLOAT64);
}


// Fills the missing values inside each gap of a numeric column from the second-order
// polynomial through the gap's two bounding values and the nearer of their next known
// neighbours, over the row positions (the frame must be in its natural order). With only two
// known values around a gap the fill is a straight line. Values before the first and after the
// last known value are never guessed: they stay missing.
ColumnPtr fill_polynomial(const Column &col)
{
    std::vector<double> d = ColumnKeys::to_doubles(col);
    const int64_t n = static_cast<int64_t>(d.size());
    // Row positions in ascending order, so two neighbouring entries are the bounds of one possible
    // gap.
    std::vector<int64_t> known;
    for (int64_t i = 0; i < n; ++i)
        if (!std::isnan(d[static_cast<size_t>(i)]))
            known.push_back(i);
    std::vector<uint8_t> valid(static_cast<size_t>(n), 0);
    for (int64_t i : known)
        valid[static_cast<size_t>(i)] = 1;
    const auto y = [&d](int64_t i) { return d[static_cast<size_t>(i)]; };
    // Written as k + 1 < size() because size() - 1 would wrap around for an empty list. With fewer
    // than two known values the loop does not run and nothing is filled.
    for (size_t k = 0; k + 1 < known.size(); ++k) {
        const int64_t a = known[k];
        const int64_t b = known[k + 1];
        if (b - a < 2)
            continue;
        // The third known point of the parabola: the nearer neighbour of the
        // gap, or -1 when the gap has no known point on either side.
        const int64_t before = k > 0 ? known[k - 1] : -1;
        const int64_t after = k + 2 < known.size() ? known[k + 2] : -1;
        int64_t c = -1;
        // Distances are taken from the ends of the gap, and a tie goes to the earlier point. With
        // known rows 0, 3, 6 and 7, the gap between 3 and 6 has distances 3 and 1, so c is 7.
        if (before >= 0 && after >= 0)
            c = (a - before <= after - b) ? before : after;
        else
            c = before >= 0 ? before : after;
        for (int64_t x = a + 1; x < b; ++x) {
            double value;
            // A straight line: 10 at row 2 and 20 at row 4 give 10 + 10 * 1 / 2 = 15 at row 3.
            if (c < 0) {
                value = y(a) + (y(b) - y(a)) * double(x - a) / double(b - a);
            } else {
                // Lagrange form of the parabola through a, b and c.
                const double xa = double(a), xb = double(b), xc = double(c), xx = double(x);
                // The three positions differ, so no divisor is zero. With 0, 1 and 16 at rows 0, 1
                // and 4, row 2 gets 1 * 4 / 3 + 16 * 2 / 12 + 0 = 4, which lies on x squared.
                value = y(a) * (xx - xb) * (xx - xc) / ((xa - xb) * (xa - xc))
                    + y(b) * (xx - xa) * (xx - xc) / ((xb - xa) * (xb - xc))
                    + y(c) * (xx - xa) * (xx - xb) / ((xc - xa) * (xc - xb));
            }
            // Filled rows are not added to `known`, so a computed value never serves as a bound or
            // third point for another gap.
            d[static_cast<size_t>(x)] = value;
            valid[static_cast<size_t>(x)] = 1;
        }
    }
    // The mask now says what is missing, so the NaN left at the two ends is replaced by a plain 0
    // that the mask hides.
    for (int64_t i = 0; i < n; ++i)
        if (!valid[static_cast<size_t>(i)])
            d[static_cast<size_t>(i)] = 0;
    return Column::from_double(std::move(d), std::move(valid), col.dtype() == DType::FLOAT32 ? DType::FLOAT32 : DType::FLOAT64);
}

}  // namespace

// Gets a row order from the key columns and gathers the rows in that order. Without key columns
// the result is a copy of the frame in its present order.
DataFramePtr StepOps::sort(const DataFrame &df, const QStringList &columns, const QList<bool> &ascending)
{
    if (columns.isEmpty())
        return std::make_shared<DataFrame>(df);
    // These are borrowed pointers; the frame owns the columns and outlives the sort.
    std::vector<const Column *> keys;
    std::vector<bool> asc;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        keys.push_back(require_column(df, columns[i]).get());
        // A list of flags shorter than the list of columns is filled up with ascending, and
        // surplus flags are ignored.
        asc.push_back(i < ascending.size() ? ascending[i] : true);
    }
    return FrameGather::take(df, ColumnKeys::sort_order(keys, asc));
}

DataFramePtr StepOps::handle_missing(const DataFrame &df, const QString &technique, const QStringList &columns,
                                     const QVariant &custom_value)
{
    const QString how = technique.toLower();
    QStringList names = columns.isEmpty() ? df.column_names() : columns;
    // All names are checked before any work, so a wrong name fails even when no value is missing.
    for (const QString &c : names)
        require_column(df, c);

    if (how == QLatin1String("polynomial")) {
        DataFramePtr out = std::make_shared<DataFrame>(df);
        for (const QString &name : names) {
            const ColumnPtr &col = df.column(name);
            if (!col->has_nulls())
                continue;
            // Reached only for a column with missing values, so complete text columns do no harm
            // when no columns are named and the whole frame is taken.
            if (!dtype_is_numeric(col->dtype()))
                throw VTLUserError(QStringLiteral("Polynomial interpolation fills only numeric columns: column '%1' is of type %2")
                                       .arg(name, col->type_name()));
            out = out->with_column(name, fill_polynomial(*col));
        }
        return out;
    }

    if (how == QLatin1String("delete")) {
        const int64_t n = df.row_count();
        // A row goes as soon as one of the named columns is missing there. With four rows, a gap
        // in one column at row 1 and in another at row 3, rows 0 and 2 are kept.
        std::vector<uint8_t> keep(static_cast<size_t>(n), 1);
        bool any = false;
        for (const QString &c : names) {
            const Column &col = *df.column(c);
            if (!col.has_nulls())
                continue;
            any = true;
            for (int64_t i = 0; i < n; ++i)
                if (col.is_null(i))
                    keep[static_cast<size_t>(i)] = 0;
        }
        if (!any)
            return std::make_shared<DataFrame>(df);
        std::vector<int64_t> rows;
        rows.reserve(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            if (keep[static_cast<size_t>(i)])
                rows.push_back(i);
        return FrameGather::take(df, std::move(rows));
    }

    const bool average = how == QLatin1String("average");
    const bool minimum = how == QLatin1String("minimum");
    const bool maximum = how == QLatin1String("maximum");
    const bool custom = how == QLatin1String("custom");
    // Tested before the loop, so an unknown technique fails even on a frame with nothing to fill.
    if (!average && !minimum && !maximum && !custom)
        throw VTLError(QStringLiteral("Unknown technique '%1' for missing values").arg(technique));

    DataFramePtr out = std::make_shared<DataFrame>(df);
    for (const QString &name : names) {
        // Read from the input frame and not from `out`, so a name listed twice is filled twice
        // from the same data with the same result.
        ColumnPtr col = df.column(name);
        if (!col->has_nulls())
            continue;
        // The type checks below then see the type of the decoded values, and the filled column is
        // built with that type.
        if (col->dtype() == DType::CATEGORY)
            col = col->decode_category();
        ColumnPtr filled;
        if (average) {
            if (!dtype_is_numeric(col->dtype()))
                throw VTLError(QStringLiteral("Cannot replace missing values with the average of column '%1' of type %2")
                                   .arg(name, col->type_name()));
            const std::vector<double> d = ColumnKeys::to_doubles(*col);
            double sum = 0;
            int64_t count = 0;
            for (double x : d)
                if (!std::isnan(x))
                    sum += x, ++count;
            if (count == 0)
                continue;  // nothing to average: the column stays as it is
            filled = fill_with_double(*col, sum / double(count));
        } else if (minimum || maximum) {
            // Remembers the row of the best value instead of the value, so one scan serves every
            // type that compare_rows can order. Equal values keep the first row, and -1 means that
            // no value was found.
            int64_t best = -1;
            for (int64_t i = 0; i < col->size(); ++i) {
                if (col->is_null(i))
                    continue;
                if (best < 0) {
                    best = i;
                    continue;
                }
                const int c = ColumnKeys::compare_rows(*col, i, best);
                if ((minimum && c < 0) || (maximum && c > 0))
                    best = i;
            }
            if (best < 0)
                continue;
            filled = fill_nulls(*col, *col, best);
        } else {
            const QString text = custom_value.toString();
            // Blank text is accepted only for an OBJECT column, where blanks are a value like any
            // other.
            if (col->dtype() != DType::OBJECT && text.trimmed().isEmpty())
                throw VTLError(QStringLiteral("The custom value for the missing values of column '%1' is empty").arg(name));
            ColumnPtr value;
            DType type = col->dtype();
            // A value that does not fit leaves `value` empty for the check further down. For an
            // INT64 column, "2.5" fails here, is read as FLOAT64 instead, and turns the column
            // into decimals.
            try {
                value = Column::from_variants({text.trimmed()}, type);
            } catch (const FrameError &) {
                // An integer column takes a fractional value by becoming a decimal column.
                if (dtype_is_integer(type)) {
                    try {
                        value = Column::from_variants({text.trimmed()}, DType::FLOAT64);
                        type = DType::FLOAT64;
                    } catch (const FrameError &) {
                    }
                }
            }
            // Text columns take the custom value as typed, so blanks around it survive, unlike the
            // trimmed text used for other types.
            if (col->dtype() == DType::OBJECT)
                value = Column::from_qstrings({text});
            if (!value || value->is_null(0))
                throw VTLError(QStringLiteral("The custom value '%1' does not fit column '%2' of type %3")
                                   .arg(text, name, col->type_name()));
            // `type` differs from the column's type only after the switch to FLOAT64, and then the
            // whole column has to be converted along with the gaps.
            filled = type == col->dtype() ? fill_nulls(*col, *value, 0) : fill_with_double(*col, value->double_data()[0]);
        }
        out = out->with_column(name, filled);
    }
    return out;
}

}  // namespace vantrelcore
