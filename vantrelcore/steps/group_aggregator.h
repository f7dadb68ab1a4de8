#pragma once
// Aggregates the values of a column per group (sum, mean, median, min, max, count, std, var,
// prod, skew, mad), the engine behind group by and the quick pivot. Pure; any thread.

#include "vantrelcore/frame/column.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vantrelcore {

class GroupAggregator {
public:
    // The aggregation codes, as the group-by dialog hands them over.
    static const QStringList &codes();
    static bool is_known(const QString &code);
    // One value per group (groups 0..group_count-1); rows whose group is -1 are left out.
    // Missing values are skipped. Throws VTLError naming the column for an unknown code or a
    // type the aggregation does not take (text for sum, mean, ...).
    static ColumnPtr aggregate(const Column &values, const std::vector<int32_t> &groups, int32_t group_count,
                               const QString &code, const QString &column_name);
};

}  // namespace vantrelcore
