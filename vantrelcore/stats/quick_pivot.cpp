/*
 * Groups the rows by the key columns, aggregates one value column per group and lays the results
 * out as a table. Group codes come in order of discovery and are renumbered to sorted key order,
 * so that a code is also the output row. With a label column, row group and label are folded into
 * one cell code, all cells are aggregated in one pass, and the flat result is then cut into one
 * column per label. Names and columns are appended in pairs, because the final frame matches them
 * by position.
 */
#include "vantrelcore/stats/quick_pivot.h"

#include "vantrelcore/frame/value_format.h"

#include "vantrelcore/steps/column_keys.h"
#include "vantrelcore/steps/group_aggregator.h"

#include <cmath>

namespace vantrelcore {

namespace {

const ColumnPtr &require_column(const DataFrame &df, const QString &name)
{
    if (!df.has_column(name))
        throw ColumnNotFoundError(name);
    return df.column(name);
}

// Orders group codes by the key values of their first rows; returns code -> position.
std::vector<int32_t> ordered_positions(const std::vector<const Column *> &keys, const std::vector<int64_t> &first_rows,
                                       std::vector<ColumnPtr> &taken_keys)
{
    // These raw pointers refer to the columns held by taken_keys, so the sort must finish before
    // the last loop replaces those columns with their sorted versions.
    std::vector<const Column *> ptrs;
    taken_keys.clear();
    for (const Column *c : keys) {
        taken_keys.push_back(c->take(first_rows));
        ptrs.push_back(taken_keys.back().get());
    }
    const std::vector<int64_t> order = ColumnKeys::sort_order(ptrs, std::vector<bool>(keys.size(), true));
    std::vector<int32_t> position(first_rows.size());
    // Inverts the sort order. For keys first seen as c, a, b the order is 1, 2, 0, so the
    // positions become 2, 0, 1: code 0, the c group, moves to row 2.
    for (size_t p = 0; p < order.size(); ++p)
        position[static_cast<size_t>(order[p])] = static_cast<int32_t>(p);
    for (ColumnPtr &c : taken_keys)
        c = c->take(order);
    return position;
}

}  // namespace

QString QuickPivot::aggregation_code(const QString &summary_method)
{
    static const QList<QPair<QString, QString>> prefixes{
        {QStringLiteral("average"), QStringLiteral("mean")}, {QStringLiteral("sum"), QStringLiteral("sum")},
        {QStringLiteral("median"), QStringLiteral("median")}, {QStringLiteral("min"), QStringLiteral("min")},
        {QStringLiteral("max"), QStringLiteral("max")},       {QStringLiteral("std"), QStringLiteral("std")},
        {QStringLiteral("var"), QStringLiteral("var")},       {QStringLiteral("prod"), QStringLiteral("prod")}};
    const QString lower = summary_method.toLower();
    // No prefix in the list begins another, so their order does not affect the match. "Minimum"
    // gives "min" this way.
    for (const auto &p : prefixes)
        if (lower.startsWith(p.first))
            return p.second;
    throw VTLError(QStringLiteral("Unknown Aggregation function for quick pivot: ") + summary_method);
}

QString QuickPivot::summary_text(const QString &value_column, const QStringList &arr_index_col_name,
                                 const std::optional<QString> &column_name, const QString &summary_method)
{
    return QStringLiteral("Quick pivot summary: \nColumn: ") + (column_name ? *column_name : QStringLiteral("None"))
        + QStringLiteral(" \nCells: ") + summary_method + QStringLiteral(" of ") + value_column
        + QStringLiteral(" \nGroup by: ") + ValueFormat::text_list_repr(arr_index_col_name) + QStringLiteral(" ");
}

QuickPivotResult QuickPivot::compute(const DataFrame &df, const QString &value_column,
                                     const QStringList &arr_index_col_name, const std::optional<QString> &column_name,
                                     const QString &summary_method)
{
    // Resolved first, so an unknown method throws before any column is looked up or grouped.
    const QString code = aggregation_code(summary_method);
    if (arr_index_col_name.isEmpty())
        throw VTLError(QStringLiteral("Please select at least one column to group by"));
    const Column &values = *require_column(df, value_column);
    std::vector<const Column *> index_cols;
    for (qsizetype i = 0; i < arr_index_col_name.size(); ++i) {
        // indexOf finds the first occurrence, so a repeated name is caught at its second position.
        if (arr_index_col_name.indexOf(arr_index_col_name[i]) != i)
            throw VTLError(QStringLiteral("Column '%1' is chosen twice to group by").arg(arr_index_col_name[i]));
        index_cols.push_back(require_column(df, arr_index_col_name[i]).get());
    }

    // Row groups over the group-by columns, in ascending key order.
    std::vector<int64_t> row_first;
    std::vector<int32_t> row_codes = ColumnKeys::group_codes(index_cols, row_first);
    std::vector<ColumnPtr> row_keys;
    const std::vector<int32_t> row_pos = ordered_positions(index_cols, row_first, row_keys);
    // Rewrites the codes in place to sorted positions, matching the order of row_keys. Negative
    // codes mark rows with a missing key and stay as they are, which keeps those rows out of the
    // aggregation.
    for (int32_t &c : row_codes)
        if (c >= 0)
            c = row_pos[static_cast<size_t>(c)];
    const int32_t rows = static_cast<int32_t>(row_first.size());

    QStringList names = arr_index_col_name;
    std::vector<ColumnPtr> columns = row_keys;
    if (!column_name) {
        const ColumnPtr cells = GroupAggregator::aggregate(values, row_codes, rows, code, value_column);
        // A column without a value in any row is dropped, as a spread column is; a sum over
        // missing values only counts as empty here, as it does in a spread cell.
        bool any = false;
        for (int64_t i = 0, n = df.row_count(); i < n && !any; ++i) {
            const int32_t r = row_codes[static_cast<size_t>(i)];
            // One row with a present value and a filled cell is enough to keep the column.
            // Otherwise the result holds just the group-by columns.
            any = r >= 0 && !values.is_null(i) && !cells->is_null(r);
        }
        if (any) {
            names << summary_method + QStringLiteral(" of ") + value_column;
            columns.push_back(cells);
        }
    } else {
        const Column &label = *require_column(df, *column_name);
        std::vector<int64_t> label_first;
        std::vector<int32_t> label_codes = ColumnKeys::group_codes({&label}, label_first);
        std::vector<ColumnPtr> label_keys;
        // Label codes keep their order of discovery here; label_pos is applied when the cell code
        // is built.
        const std::vector<int32_t> label_pos = ordered_positions({&label}, label_first, label_keys);
        const int32_t spread = static_cast<int32_t>(label_first.size());
        // One cell per (row group, label value): a group code of row * spread + label.
        const int64_t n = df.row_count();
        std::vector<int32_t> cell_codes(static_cast<size_t>(n), -1);
        // Cell codes are 32-bit, so the product is tested in 64 bits before rows * spread is
        // computed in 32. For example, 50,000 groups by 50,000 labels make 2,500,000,000 cells,
        // above the limit of 2,147,483,647, and throw.
        if (int64_t(rows) * int64_t(std::max(spread, 1)) > (int64_t(1) << 31) - 1)
            throw VTLError(QStringLiteral("The pivot table would be too big"));
        for (int64_t i = 0; i < n; ++i) {
            const int32_t r = row_codes[static_cast<size_t>(i)];
            const int32_t l = label_codes[static_cast<size_t>(i)];
            // With a spread of 3, row 2 and label 1 give cell 2 * 3 + 1 = 7; the loop that builds
            // the columns uses the same formula to read it back. A row missing either key keeps
            // -1.
            if (r >= 0 && l >= 0)
                cell_codes[static_cast<size_t>(i)] = r * spread + label_pos[static_cast<size_t>(l)];
        }
        // Cells without rows stay missing: count them to tell an empty cell from a value.
        const ColumnPtr cells = GroupAggregator::aggregate(values, cell_codes, rows * spread, code, value_column);
        // Holds a flag per cell, not a count: 1 once a row with a present value falls into it.
        std::vector<int64_t> present(static_cast<size_t>(rows) * static_cast<size_t>(spread), 0);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t c = cell_codes[static_cast<size_t>(i)];
            if (c >= 0 && !values.is_null(i))
                present[static_cast<size_t>(c)] = 1;
        }
        const bool integral = dtype_is_integer(cells->dtype());
        const ColumnPtr &label_values = label_keys.front();
        for (int32_t l = 0; l < spread; ++l) {
            // Both forms are filled side by side, because whether the column has gaps is known
            // only after its last row.
            std::vector<double> d(static_cast<size_t>(rows), NAN);
            std::vector<int64_t> ints(static_cast<size_t>(rows), 0);
            std::vector<uint8_t> valid(static_cast<size_t>(rows), 0);
            bool any = false, all = true;
            for (int32_t r = 0; r < rows; ++r) {
                const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(spread) + static_cast<size_t>(l);
                // A cell whose values are all missing is empty (sums too).
                if (!present[cell] || cells->is_null(int64_t(cell))) {
                    all = false;
                    continue;
                }
                any = true;
                valid[static_cast<size_t>(r)] = 1;
                d[static_cast<size_t>(r)] = cells->as_double(int64_t(cell));
                if (integral)
                    ints[static_cast<size_t>(r)] = cells->int64_data()[cell];
            }
            if (!any)
                continue;  // a column empty in every row is dropped
            const QString name = label_values->text(l);
            // The list already holds the group-by names, so a label whose text equals one of them
            // is refused too, as are two labels that read the same. Labels dropped as empty never
            // reach this check.
            if (names.contains(name))
                throw VTLError(QStringLiteral("The pivot table would have two columns named '%1'").arg(name));
            names << name;
            // Integers are kept only when every row has a value. Integer sums of 4, nothing and 6
            // become the doubles 4.0, NaN and 6.0, as NaN is what marks the gap.
            if (integral && all)
                columns.push_back(Column::from_int64(std::move(ints)));
            else
                columns.push_back(Column::from_double(std::move(d)));
        }
    }
    QuickPivotResult result;
    result.df = DataFrame::make(names, std::move(columns));
    result.summary = summary_text(value_column, arr_index_col_name, column_name, summary_method);
    return result;
}

}  // namespace vantrelcore
