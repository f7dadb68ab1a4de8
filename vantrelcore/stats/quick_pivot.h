#pragma once
// The quick pivot table: the values of one column aggregated per combination of group-by
// columns, optionally spread into one column per value of a label column, and the four-line
// summary text the new worksheet gets as its activity log. Pure; any thread.

#include "vantrelcore/frame/data_frame.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vantrelcore {

struct QuickPivotResult {
    DataFramePtr df;
    QString summary;
};

class QuickPivot {
public:
    // The aggregation code for a method text by the beginning of its lower-cased form
    // ("average" -> mean, "sum", "median", "min", "max", "std", "var", "prod"); throws
    // VTLError "Unknown Aggregation function for quick pivot: <method>" otherwise.
    static QString aggregation_code(const QString &summary_method);

    // Rows: one per combination of the group-by values (rows with a missing group-by value
    // left out) in ascending order; columns: the group-by columns, then either the aggregated
    // column named "<method> of <value column>" or one column per value of column_name in
    // ascending order (a column empty in every row is dropped, an empty cell stays missing).
    static QuickPivotResult compute(const DataFrame &df, const QString &value_column,
                                    const QStringList &arr_index_col_name, const std::optional<QString> &column_name,
                                    const QString &summary_method);

    // "Quick pivot summary: \nColumn: <label or None> \nCells: <method> of <value> \nGroup by: ['a', 'b'] "
    static QString summary_text(const QString &value_column, const QStringList &arr_index_col_name,
                                const std::optional<QString> &column_name, const QString &summary_method);
};

}  // namespace vantrelcore
