/*
 * Computes column summaries, distinct values and quantiles. Numeric work runs through
 * sorted_values and then summary_sorted, which relies on that order for the minimum, the maximum
 * and the quartiles. Work on distinct values rests on ColumnKeys::factorize, which gives each row
 * a code, negative for a missing value, and each code the first row it appears in.
 */
#include "vantrelcore/stats/data_stats.h"

#include "vantrelcore/frame/timestamp.h"
#include "vantrelcore/steps/column_keys.h"

#include <algorithm>
#include <cmath>

namespace vantrelcore {

double DataStats::quantile_sorted(const std::vector<double> &sorted, double q)
{
    if (sorted.empty())
        return NAN;
    // The quantile may fall between two elements. For 10, 20, 30, 40 and q = 0.25 the position is
    // 0.75, so the result is 10 + (20 - 10) * 0.75 = 17.5. At q = 1 the upper index is capped to
    // the last element.
    const double pos = q * double(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(pos));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    const double frac = pos - double(lo);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * frac;
}

DataFramePtr DataStats::describe(const DataFrame &df, const ProgressControl &control)
{
    if (df.column_count() == 0)
        throw VTLError(QStringLiteral("There is no data to describe"));
    QStringList names{STAT_COLUMN};
    std::vector<ColumnPtr> columns;
    // One numeric column is enough to choose the numeric layout for the whole table; the other
    // columns, boolean ones included, are then left out.
    bool any_numeric = false;
    for (int c = 0; c < df.column_count(); ++c)
        any_numeric = any_numeric || dtype_is_numeric(df.dtype(c));

    if (any_numeric) {
        columns.push_back(Column::from_qstrings({QStringLiteral("count"), QStringLiteral("mean"), QStringLiteral("std"),
                                                 QStringLiteral("min"), QStringLiteral("25%"), QStringLiteral("50%"),
                                                 QStringLiteral("75%"), QStringLiteral("max")}));
        for (int c = 0; c < df.column_count(); ++c) {
            if (!dtype_is_numeric(df.dtype(c)))
                continue;
            // The control is consulted once before each column, because the helpers that do the
            // work do not receive it.
            control.check();
            const std::array<double, 8> summary = summary_sorted(sorted_values(*df.column(c)));
            names << df.column_name(c);
            columns.push_back(Column::from_double(std::vector<double>(summary.begin(), summary.end())));
        }
        return DataFrame::make(names, std::move(columns));
    }

    columns.push_back(Column::from_qstrings({QStringLiteral("count"), QStringLiteral("unique"), QStringLiteral("top"),
                                             QStringLiteral("freq")}));
    for (int c = 0; c < df.column_count(); ++c) {
        control.check();
        const Column &col = *df.column(c);
        const Factorized f = ColumnKeys::factorize(col);
        std::vector<int64_t> freq(static_cast<size_t>(f.count()), 0);
        int64_t present = 0;
        for (int32_t code : f.codes)
            if (code >= 0)
                ++freq[static_cast<size_t>(code)], ++present;
        // The most frequent value; among equals the one seen first.
        int32_t top = -1;
        for (int32_t k = 0; k < f.count(); ++k)
            if (top < 0 || freq[static_cast<size_t>(k)] > freq[static_cast<size_t>(top)])
                top = k;
        QStringList cells{QString::number(present), QString::number(f.count())};
        // One validity flag per cell, in the order count, unique, top, freq. A column with only
        // missing values has no top value, so its last two cells are marked missing rather than
        // shown as empty text.
        std::vector<uint8_t> valid{1, 1, 1, 1};
        if (top >= 0) {
            cells << col.text(f.first_row[static_cast<size_t>(top)]) << QString::number(freq[static_cast<size_t>(top)]);
        } else {
            cells << QString() << QString();
            valid[2] = valid[3] = 0;
        }
        names << df.column_name(c);
        columns.push_back(Column::from_qstrings(cells, valid));
    }
    return DataFrame::make(names, std::move(columns));
}

QVariantList DataStats::unique_values(const DataFrame &df, const QString &col_name, qsizetype rows_to_return)
{
    if (!df.has_column(col_name))
        throw ColumnNotFoundError(col_name);
    const Column &col = *df.column(col_name);
    const Factorized f = ColumnKeys::factorize(col);
    // Distinct values in order of first appearance, the missing value at its first place.
    int64_t first_null = -1;
    // Only the first missing row matters, since it decides where the single invalid entry goes in
    // the output.
    for (int64_t i = 0; i < col.size(); ++i)
        if (f.codes[static_cast<size_t>(i)] < 0) {
            first_null = i;
            break;
        }
    // Column::variant gives a date-time as QDateTime, which drops everything below a
    // millisecond: values that differ only there would read the same, and a picked one would
    // match no row. Date-times go out to the nanosecond instead.
    const bool is_datetime = col.dtype() == DType::DATETIME;
    const std::span<const int64_t> datetime_ns = is_datetime ? col.int64_data() : std::span<const int64_t>();
    QVariantList out;
    size_t k = 0;
    const auto limit_reached = [&] { return rows_to_return >= 0 && out.size() >= rows_to_return; };
    bool null_done = first_null < 0;
    // Merges two ordered sources, the first rows of the distinct values and the first missing row.
    // For b, missing, a, b the first rows are 0 and 2 and the missing one is 1, which gives b,
    // invalid, a. The limit is tested before each append, so a limit of 0 returns an empty list.
    while (!limit_reached() && (k < f.first_row.size() || !null_done)) {
        if (!null_done && (k >= f.first_row.size() || first_null < f.first_row[k])) {
            out << QVariant();
            null_done = true;
        } else if (is_datetime) {
            out << QVariant::fromValue(Timestamp{datetime_ns[size_t(f.first_row[k++])]});
        } else {
            out << col.variant(f.first_row[k++]);
        }
    }
    return out;
}

qint64 DataStats::unique_values_count(const DataFrame &df, const QString &col_name)
{
    if (!df.has_column(col_name))
        throw ColumnNotFoundError(col_name);
    return ColumnKeys::factorize(*df.column(col_name)).count();
}

std::vector<double> DataStats::sorted_values(const Column &column)
{
    std::vector<double> v = ColumnKeys::to_doubles(column);
    // NaN has to go before sorting: it compares false with everything, which breaks the ordering
    // std::sort requires. It would also turn the sum and the mean into NaN.
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    std::sort(v.begin(), v.end());
    return v;
}

std::array<double, 8> DataStats::summary_sorted(const std::vector<double> &v)
{
    const size_t n = v.size();
    double sum = 0;
    for (double x : v)
        sum += x;
    const double mean = n ? sum / double(n) : NAN;
    double sq = 0;
    for (double x : v)
        sq += (x - mean) * (x - mean);
    // The order is a contract: describe writes the array under its row labels and
    // ColStats::compute picks figures by index. For 1, 2, 3, 4 the mean is 2.5, the squared
    // deviations add up to 5 and std is sqrt(5 / 3), about 1.29. Empty input gives a count of 0
    // and NaN elsewhere.
    return {double(n),
            mean,
            n >= 2 ? std::sqrt(sq / double(n - 1)) : NAN,
            n ? v.front() : NAN,
            quantile_sorted(v, 0.25),
            quantile_sorted(v, 0.5),
            quantile_sorted(v, 0.75),
            n ? v.back() : NAN};
}

}  // namespace vantrelcore
