/*
 * Reduces a column to one value per group, given a group number for each row. The work is ordered
 * from general to special: counts and extremes accept types that are not numeric, integer sums and
 * products stay in integers, and the rest is computed in doubles. Those share one pass for sum and
 * count, and the mean, median and moments build on its results, so the early returns must keep
 * their order. Rows with a negative group or a missing value are skipped.
 */
#include "vantrelcore/steps/group_aggregator.h"

#include "vantrelcore/steps/column_keys.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace vantrelcore {

// Built on the first call, which is thread-safe for a local static. `aggregate` accepts only these
// names, and a new one also needs its own branch there.
const QStringList &GroupAggregator::codes()
{
    static const QStringList list{QStringLiteral("sum"),   QStringLiteral("mean"), QStringLiteral("median"),
                                  QStringLiteral("min"),   QStringLiteral("max"),  QStringLiteral("count"),
                                  QStringLiteral("std"),   QStringLiteral("var"),  QStringLiteral("prod"),
                                  QStringLiteral("skew"),  QStringLiteral("mad")};
    return list;
}

bool GroupAggregator::is_known(const QString &code)
{
    return codes().contains(code);
}

// `groups` needs an entry for each row of `values`, and each entry must be below `group_count`, as
// it is used as an index unchecked. An unknown code or an unsuitable column type throws.
ColumnPtr GroupAggregator::aggregate(const Column &values, const std::vector<int32_t> &groups, int32_t group_count,
                                     const QString &code, const QString &column_name)
{
    const int64_t n = values.size();
    const size_t g_count = static_cast<size_t>(std::max(group_count, 0));
    if (!is_known(code))
        throw VTLError(QStringLiteral("Unknown aggregation '%1' for column '%2'").arg(code, column_name));

    if (code == QLatin1String("count")) {
        std::vector<int64_t> count(g_count, 0);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t g = groups[static_cast<size_t>(i)];
            if (g >= 0 && !values.is_null(i))
                ++count[static_cast<size_t>(g)];
        }
        return Column::from_int64(std::move(count));
    }
    if (code == QLatin1String("min") || code == QLatin1String("max")) {
        const bool want_min = code == QLatin1String("min");
        // Keeps the row of the best value rather than the value, so one final `take` builds the
        // result in the column's own type. A group without present values keeps -1.
        std::vector<int64_t> best(g_count, -1);
        ColumnPtr decoded;
        const Column *col = &values;
        // Categories are compared, and returned, as their decoded values. `decoded` owns that
        // column while `col` points at it.
        if (values.dtype() == DType::CATEGORY) {
            decoded = values.decode_category();
            col = decoded.get();
        }
        if (col->dtype() == DType::FLOAT32 || col->dtype() == DType::FLOAT64) {
            const auto d = col->double_data();
            for (int64_t i = 0; i < n; ++i) {
                const int32_t g = groups[static_cast<size_t>(i)];
                const double x = d[static_cast<size_t>(i)];
                if (g < 0 || std::isnan(x))
                    continue;
                int64_t &b = best[static_cast<size_t>(g)];
                // The comparison is strict, so the earliest row wins among equal values.
                if (b < 0 || (want_min ? x < d[static_cast<size_t>(b)] : x > d[static_cast<size_t>(b)]))
                    b = i;
            }
        } else {
            for (int64_t i = 0; i < n; ++i) {
                const int32_t g = groups[static_cast<size_t>(i)];
                if (g < 0 || col->is_null(i))
                    continue;
                int64_t &b = best[static_cast<size_t>(g)];
                if (b < 0) {
                    b = i;
                    continue;
                }
                // Row `b` was stored only after its null check, so both rows hold a value, as
                // compare_rows requires.
                const int c = ColumnKeys::compare_rows(*col, i, b);
                if (want_min ? c < 0 : c > 0)
                    b = i;
            }
        }
        return col->take(best);
    }

    const DType type = values.dtype();
    if (!dtype_is_numeric(type) && type != DType::BOOL)
        throw VTLError(QStringLiteral("Cannot compute the %1 of column '%2' of type %3").arg(code, column_name, values.type_name()));
    const bool integral = dtype_is_integer(type) || type == DType::BOOL;

    // Integers are not sent through doubles, which would round large results. A boolean sum counts
    // the true values; a group without values gives 0 for a sum and 1 for a product.
    if (integral && (code == QLatin1String("sum") || code == QLatin1String("prod"))) {
        const bool is_sum = code == QLatin1String("sum");
        // Wrapping arithmetic in unsigned form, as 64-bit integers overflow.
        std::vector<uint64_t> acc(g_count, is_sum ? 0 : 1);
        const auto valid = values.validity();
        const bool is_bool = type == DType::BOOL;
        // Only the span that fits the type is filled; the loop picks it by the same flag.
        const std::span<const uint8_t> bools = is_bool ? values.bool_data() : std::span<const uint8_t>();
        const std::span<const int64_t> ints = is_bool ? std::span<const int64_t>() : values.int64_data();
        for (int64_t i = 0; i < n; ++i) {
            const int32_t g = groups[static_cast<size_t>(i)];
            if (g < 0 || (!valid.empty() && !valid[static_cast<size_t>(i)]))
                continue;
            const uint64_t x = is_bool ? uint64_t(bools[static_cast<size_t>(i)] != 0)
                                       : static_cast<uint64_t>(ints[static_cast<size_t>(i)]);
            if (is_sum)
                acc[static_cast<size_t>(g)] += x;
            else
                acc[static_cast<size_t>(g)] *= x;
        }
        std::vector<int64_t> out(g_count);
        for (size_t g = 0; g < g_count; ++g)
            out[g] = static_cast<int64_t>(acc[g]);
        return Column::from_int64(std::move(out));
    }

    // Float columns are read in place; others as doubles (missing as NaN).
    std::vector<double> converted;
    std::span<const double> x;
    if (dtype_is_float(type)) {
        x = values.double_data();
    } else {
        // `x` only views this vector, so `converted` is declared outside the branch to outlive it.
        converted = ColumnKeys::to_doubles(values);
        x = converted;
    }
    std::vector<double> sum(g_count, 0.0);
    std::vector<int64_t> count(g_count, 0);
    // Integer and boolean products have returned above. A group without values gives 1.0.
    if (code == QLatin1String("prod")) {
        std::vector<double> prod(g_count, 1.0);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t g = groups[static_cast<size_t>(i)];
            if (g >= 0 && !std::isnan(x[static_cast<size_t>(i)]))
                prod[static_cast<size_t>(g)] *= x[static_cast<size_t>(i)];
        }
        return Column::from_double(std::move(prod));
    }
    // Both results are needed further down: `count` sizes the median's buckets and is the divisor
    // of the moments.
    for (int64_t i = 0; i < n; ++i) {
        const int32_t g = groups[static_cast<size_t>(i)];
        const double v = x[static_cast<size_t>(i)];
        if (g < 0 || std::isnan(v))
            continue;
        sum[static_cast<size_t>(g)] += v;
        ++count[static_cast<size_t>(g)];
    }
    if (code == QLatin1String("sum"))
        return Column::from_double(std::move(sum));
    std::vector<double> mean(g_count);
    // A group without values has no mean and gives NaN, while its sum above is 0.0.
    for (size_t g = 0; g < g_count; ++g)
        mean[g] = count[g] ? sum[g] / double(count[g]) : NAN;
    if (code == QLatin1String("mean"))
        return Column::from_double(std::move(mean));

    if (code == QLatin1String("median")) {
        // Rows bucketed by group (counting sort), then a selection per group.
        std::vector<int64_t> start(g_count + 1, 0);
        // Group g owns the range from start[g] to start[g + 1]: counts 2, 0, 3 give starts 0, 2,
        // 2, 5. `fill` is a copy that advances as values arrive, so `start` still marks the ranges
        // afterwards.
        for (size_t g = 0; g < g_count; ++g)
            start[g + 1] = start[g] + count[g];
        std::vector<double> bucket(static_cast<size_t>(start[g_count]));
        std::vector<int64_t> fill(start.begin(), start.end() - 1);
        for (int64_t i = 0; i < n; ++i) {
            const int32_t g = groups[static_cast<size_t>(i)];
            const double v = x[static_cast<size_t>(i)];
            if (g >= 0 && !std::isnan(v))
                bucket[static_cast<size_t>(fill[static_cast<size_t>(g)]++)] = v;
        }
        std::vector<double> med(g_count, NAN);
        for (size_t g = 0; g < g_count; ++g) {
            const int64_t c = count[g];
            // An empty range has no middle element to read; the result stays NaN.
            if (c == 0)
                continue;
            auto first = bucket.begin() + start[g];
            auto mid = first + c / 2;
            // Puts the upper middle value at `mid` with nothing larger before it, without a full
            // sort. For an even count the lower middle is then the largest value in front: 7, 1,
            // 5, 3 has 5 at `mid` and 3 before it, so the median is 4.
            std::nth_element(first, mid, first + c);
            double m = *mid;
            if (c % 2 == 0)
                m = (m + *std::max_element(first, mid)) / 2.0;
            med[g] = m;
        }
        return Column::from_double(std::move(med));
    }

    // Second pass: central moments around each group's mean.
    std::vector<double> m1(g_count, 0.0), m2(g_count, 0.0), m3(g_count, 0.0);
    // Needs the finished means, hence a pass of its own. The sums are not yet divided by the
    // count.
    for (int64_t i = 0; i < n; ++i) {
        const int32_t g = groups[static_cast<size_t>(i)];
        const double v = x[static_cast<size_t>(i)];
        if (g < 0 || std::isnan(v))
            continue;
        const double d = v - mean[static_cast<size_t>(g)];
        m1[static_cast<size_t>(g)] += std::abs(d);
        m2[static_cast<size_t>(g)] += d * d;
        m3[static_cast<size_t>(g)] += d * d * d;
    }
    std::vector<double> out(g_count, NAN);
    for (size_t g = 0; g < g_count; ++g) {
        const double c = double(count[g]);
        if (code == QLatin1String("var") || code == QLatin1String("std")) {
            // The divisor is one less than the count, so a single value gives NaN. The values 1,
            // 2, 6 have squared deviations 4, 1, 9 and a variance of 14 / 2 = 7.
            if (count[g] >= 2) {
                const double var = m2[g] / (c - 1.0);
                out[g] = code == QLatin1String("var") ? var : std::sqrt(var);
            }
        } else if (code == QLatin1String("skew")) {
            // The factor divides by c - 2, so three values are needed. Equal values have m2 = 0
            // and give 0 instead of 0 / 0. For 0, 0, 3 both m2 and m3 are 6, and the result is
            // about 1.732.
            if (count[g] >= 3)
                out[g] = m2[g] == 0.0 ? 0.0 : (c * std::sqrt(c - 1.0) / (c - 2.0)) * (m3[g] / std::pow(m2[g], 1.5));
        } else if (code == QLatin1String("mad")) {
            // The mean absolute deviation from the mean, not from the median: 1, 2, 6 deviate by
            // 2, 1, 3, which gives 2.
            if (count[g] >= 1)
                out[g] = m1[g] / c;
        }
    }
    return Column::from_double(std::move(out));
}

}  // namespace vantrelcore
