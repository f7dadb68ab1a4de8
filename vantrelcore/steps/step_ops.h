#pragma once
// The local execution of each step kind, one function per kind, each taking the parameters
// as the commands build them. Used by StepRunner; any thread; inputs are never changed.

#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/steps/step_type.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vantrelcore {

class Step;

// Aggregations of a group by: column name and the aggregation codes for it, in order.
using AggList = QList<QPair<QString, QStringList>>;

class StepOps {
public:
    // ---- Columns.
    static DataFramePtr delete_columns(const DataFrame &df, const QStringList &columns);
    static DataFramePtr rename_column(const DataFrame &df, const QString &from, const QString &to);
    // type_value: "Text", "Integer", "Decimal", "Date Time" or "Boolean".
    static DataFramePtr change_column_type(const DataFrame &df, const QString &column, const QString &type_value,
                                           const ProgressControl &control = {});
    static DataFramePtr split_column(const DataFrame &df, const QString &column, const QString &delimiter,
                                     int number_of_splits);
    static DataFramePtr one_hot(const DataFrame &df, const QString &column, const QString &prefix);
    static DataFramePtr categorical_map(const DataFrame &df, const QString &column, const QString &suffix);
    static DataFramePtr update_values(const DataFrame &df, const QString &column, const QVariant &old_value,
                                      const QVariant &new_value);

    // ---- Rows.
    static DataFramePtr sort(const DataFrame &df, const QStringList &columns, const QList<bool> &ascending);
    // technique: "delete", "average", "minimum", "maximum", "custom" or "polynomial" (numeric
    // columns only; the step runner keeps it off the local sample, as it runs only on a cloud
    // node). An empty column list means every column.
    static DataFramePtr handle_missing(const DataFrame &df, const QString &technique, const QStringList &columns,
                                       const QVariant &custom_value);

    // The rows the filter expression keeps (the expression language of the filter dialog).
    static DataFramePtr filter(const DataFrame &df, const QString &expression, const ProgressControl &control = {});
    // The frame with the formula's column, replaced when the name exists, appended otherwise;
    // udf_codes are the code texts of the user-defined functions the formula calls.
    static DataFramePtr formula(const DataFrame &df, const QString &new_column_name, const QString &formula,
                                const QStringList &udf_codes, const ProgressControl &control = {});
    // The table the user's Python code returns, run in a separate interpreter process; what
    // the code printed goes to `console` when given.
    static DataFramePtr run_code(const DataFrame &df, const QString &code, const ProgressControl &control = {},
                                 QString *console = nullptr);

    // ---- Summaries and joins.
    // Aggregation codes: sum, mean, median, min, max, count, std, var, prod, skew, mad. The result
    // holds the group columns, then one column "<column>_<code>" per aggregation; one row per
    // group in ascending key order; rows with a missing key are left out.
    static DataFramePtr group_by(const DataFrame &df, const QStringList &keys, const AggList &aggs,
                                 const ProgressControl &control = {});
    // technique: left, right, inner, outer or cross. Right columns whose names the left frame
    // already has get the suffix; with the summary column a "_merge" column tells "left_only",
    // "right_only" or "both" for every row.
    static DataFramePtr join(const DataFrame &left, const DataFrame &right, const QString &left_key,
                             const QString &right_key, const QString &technique, const QString &suffix,
                             bool summary_column, const ProgressControl &control = {});

    // ---- SQL: the query over the frame, registered under table_name, in an in-memory
    // SQLite database on the calling thread.
    static DataFramePtr run_sql(const DataFrame &df, const QString &sql, const QString &table_name,
                                const ProgressControl &control = {});

    // ---- Parameter helpers (throw VTLError naming the missing or malformed parameter).
    static QString text_param(const Step &step, StepParam key, bool required = true);
    static QStringList list_param(const Step &step, StepParam key, bool required = true);
    static QList<bool> bool_list_param(const Step &step, StepParam key);
    static AggList agg_param(const Step &step, StepParam key);
};

}  // namespace vantrelcore
