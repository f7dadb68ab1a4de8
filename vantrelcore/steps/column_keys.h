#pragma once
// Key handling shared by sort, group by, join, pivot and statistics: dense codes for the
// distinct values of a column (hash based), the ascending rank of those codes, and row
// comparison. Pure functions over immutable columns; any thread.

#include "vantrelcore/frame/column.h"

#include <cstdint>
#include <vector>

namespace vantrelcore {

// The distinct values of a column as dense codes in order of first appearance.
struct Factorized {
    // One code per row; -1 for a missing value.
    std::vector<int32_t> codes;
    // For each code, the first row holding that value.
    std::vector<int64_t> first_row;
    int32_t count() const { return static_cast<int32_t>(first_row.size()); }
};

class ColumnKeys {
public:
    // Dense codes of the values of `column` (a category column by its values).
    static Factorized factorize(const Column &column);
    // For each code of `f`, its position among the distinct values in ascending order.
    static std::vector<int32_t> code_ranks(const Column &column, const Factorized &f);
    // Orders two present values of the column: negative, zero or positive.
    static int compare_rows(const Column &column, int64_t a, int64_t b);
    // A stable permutation of the rows ordered by the keys, each ascending or descending,
    // missing values last whatever the direction.
    static std::vector<int64_t> sort_order(const std::vector<const Column *> &keys, const std::vector<bool> &ascending);
    // Group codes over several key columns: one code per distinct combination, -1 for a row
    // with a missing key. `group_rows` receives the first row of each group.
    static std::vector<int32_t> group_codes(const std::vector<const Column *> &keys, std::vector<int64_t> &group_rows);
    // How many integers lie from `low` to `high` (low <= high) when that is at most `limit`,
    // else 0: whether a table indexed by value - low is small enough to use.
    static int64_t small_int_range(int64_t low, int64_t high, int64_t limit);
    // Numbers of a numeric or boolean column as doubles (NaN for a missing value).
    static std::vector<double> to_doubles(const Column &column);
};

}  // namespace vantrelcore
