/*
 * Builds the summary figures and the histogram of one column from a single sorted array of its
 * values. DataStats supplies the sorted values and the eight summary figures; the binning is done
 * here, with the range read from the two ends of the array.
 */
#include "vantrelcore/stats/col_stats.h"

#include "vantrelcore/stats/data_stats.h"
#include "vantrelcore/steps/column_keys.h"

#include <algorithm>
#include <cmath>

namespace vantrelcore {

ColStats ColStats::compute(const DataFrame &df, const QString &col_name, int bins)
{
    if (!df.has_column(col_name))
        throw ColumnNotFoundError(col_name);
    const Column &column = *df.column(col_name);
    const DType type = column.dtype();
    if (!dtype_is_numeric(type) && type != DType::BOOL)
        throw VTLError(QStringLiteral("Column '%1' of type %2 has no numeric statistics").arg(col_name, column.type_name()));
    bins = std::max(bins, 1);

    const std::vector<double> values = DataStats::sorted_values(column);
    const size_t n = values.size();

    ColStats s;
    s.col_name = col_name;
    s.is_boolean_field = type == DType::BOOL;
    // The indexes below follow the fixed order of summary_sorted: mean at 1, std at 2, then min,
    // the quartiles and max.
    const std::array<double, 8> summary = DataStats::summary_sorted(values);
    s.stats.insert(QStringLiteral("count"), qint64(n));
    s.stats.insert(QStringLiteral("mean"), summary[1]);
    s.stats.insert(QStringLiteral("std"), summary[2]);
    s.stats.insert(QStringLiteral("min"), summary[3]);
    s.stats.insert(QStringLiteral("25%"), summary[4]);
    s.stats.insert(QStringLiteral("50%"), summary[5]);
    s.stats.insert(QStringLiteral("75%"), summary[6]);
    s.stats.insert(QStringLiteral("max"), summary[7]);

    // Equal-width bins over [min, max], as the usual histogram functions make them; a single
    // value gets the range [v - 0.5, v + 0.5] so that it falls in the middle bin.
    double first = n ? values.front() : 0.0;
    // A column without values gets the range 0 to 1, so the edges are still valid and each bin
    // counts zero.
    double last = n ? values.back() : 1.0;
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    for (int i = 0; i <= bins; ++i)
        s.bin_edges << (i == bins ? last : first + (last - first) * double(i) / double(bins));
    std::vector<qint64> counts(static_cast<size_t>(bins), 0);
    const double norm = double(bins) / (last - first);
    for (double v : values) {
        // Scaling finds the bin directly, and the maximum, which scales to about bins, is clamped
        // into the last one. Rounding can put a value one bin away from the stored edges, so it is
        // compared with them and moved by one where needed.
        int idx = static_cast<int>((v - first) * norm);
        idx = std::clamp(idx, 0, bins - 1);
        if (v < s.bin_edges[idx])
            --idx;
        else if (idx != bins - 1 && v >= s.bin_edges[idx + 1])
            ++idx;
        counts[static_cast<size_t>(std::clamp(idx, 0, bins - 1))]++;
    }
    for (qint64 c : counts)
        s.hist_values << c;
    return s;
}

}  // namespace vantrelcore
