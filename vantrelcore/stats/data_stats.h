#pragma once
// Whole-table statistics: the summary table of the quick statistics, the distinct values of
// a column and their count. Pure functions over immutable frames; any thread.

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"

#include <QVariantList>
#include <array>
#include <vector>

namespace vantrelcore {

class DataStats {
public:
    // The label column of the summary table; its cells are the statistic names.
    static inline const QString STAT_COLUMN = QStringLiteral("statistic");

    // With at least one numeric (integer or float) column: a row per statistic "count",
    // "mean", "std", "min", "25%", "50%", "75%", "max" and a float column per numeric column.
    // Without one: rows "count", "unique", "top", "freq" and a column per column. Missing values
    // are skipped. The first column, STAT_COLUMN, names the statistic of each row.
    static DataFramePtr describe(const DataFrame &df, const ProgressControl &control = {});

    // The distinct values of a column in order of first appearance, at most `rows_to_return`
    // of them (all when negative); a missing value appears once, as an invalid QVariant. A
    // date-time column's values come as Timestamp, to the nanosecond.
    static QVariantList unique_values(const DataFrame &df, const QString &col_name, qsizetype rows_to_return = -1);
    // The number of distinct values, missing values not counted.
    static qint64 unique_values_count(const DataFrame &df, const QString &col_name);

    // The q-quantile (0..1) of sorted values by linear interpolation; NaN when empty.
    static double quantile_sorted(const std::vector<double> &sorted, double q);

    // The present values of a number or bool column as doubles, sorted.
    static std::vector<double> sorted_values(const Column &column);
    // count, mean, std (of a sample), min, 25%, 50%, 75% and max of sorted values, in the
    // order of the summary table's rows; NaN where there are too few values.
    static std::array<double, 8> summary_sorted(const std::vector<double> &sorted);
};

}  // namespace vantrelcore
