#pragma once
// Evaluates a parsed expression over a table, a column at a time. One evaluator per
// evaluation, used on one thread; the table is only read.

#include "vantrelcore/expr/expr_ast.h"
#include "vantrelcore/expr/function_catalogue.h"

#include <QHash>
#include <functional>
#include <optional>

namespace vantrelcore {

// What the evaluator reads of a table.
class ExprTable {
public:
    virtual ~ExprTable() = default;
    virtual qsizetype row_count() const = 0;
    virtual QStringList column_names() const = 0;
    // The whole column; nullptr when the table has no column of that name.
    virtual ExprVecPtr column(const QString &name) const = 0;
    // The dataframe column behind column(name) where there is one, for work read straight
    // from its arrays; nullptr otherwise.
    virtual ColumnPtr source_column(const QString &) const { return nullptr; }
};

// A table made of ready arrays (tests, and rows handed over from elsewhere).
class VecTable : public ExprTable {
public:
    explicit VecTable(qsizetype rows) : _rows(rows) {}
    void add(const QString &name, ExprVec values);
    qsizetype row_count() const override { return _rows; }
    QStringList column_names() const override { return _names; }
    ExprVecPtr column(const QString &name) const override { return _columns.value(name); }

private:
    qsizetype _rows;
    QStringList _names;
    QHash<QString, ExprVecPtr> _columns;
};

// Calls a user-defined function once per row. `code` defines the function named
// `function_name`; `args` hold one value per row (or a scalar); the result has `rows` rows.
using UdfInvoker = std::function<ExprVec(const QString &code, const QString &function_name,
                                         const std::vector<ExprVecPtr> &args, qsizetype rows)>;

struct ExprEvalOptions {
    // Evaluate for this one row only (negative counts from the end); statistics still see
    // the whole column.
    std::optional<qsizetype> single_row;
    // A warning (division by zero, invalid value) raises ExprWarning instead of giving blanks.
    bool warnings_as_errors = false;
    // Code texts of the user-defined functions the expression may call.
    QStringList udf_codes;
    UdfInvoker udf_invoker;
    // Asked between steps; true stops the evaluation with CancelledError.
    std::function<bool()> cancelled;
};

class ExprEvaluator {
public:
    ExprEvaluator(const ExprTable &table, const QString &text, ExprEvalOptions options = {});

    // The value of the expression: an array of one value per row of the table (one row in
    // single-row mode), or a scalar when it does not depend on the rows.
    ExprVecPtr evaluate(const ExprNode &root);
    QStringList warnings() const { return _ctx.warnings; }

private:
    ExprVecPtr eval(const ExprNode &node);
    // Lazy text as QStrings, for the operations that need them.
    ExprVecPtr mat(const ExprVecPtr &p);
    ExprVecPtr eval_call(const ExprNode &node);
    ExprVecPtr eval_method(const ExprNode &node);
    ExprVecPtr eval_column(const ExprNode &node);
    // A comparison of a number column with a number written in the expression, read
    // straight from the column; nullptr where that does not apply.
    ExprVecPtr compare_column_with_number(const ExprNode &node);
    ExprVecPtr eval_udf(const ExprNode &node, const QString &code, const QString &fn_name);
    std::vector<ExprVecPtr> eval_args(const ExprNode &node, size_t first, bool full_columns);

    const ExprTable &_table;
    const QString &_text;
    ExprEvalOptions _options;
    ExprCtx _ctx;
    std::optional<qsizetype> _row;      // resolved single row
    QHash<QString, QString> _udf_by_name;  // lower-case name -> code
    QHash<QString, ExprVecPtr> _column_cache;
    QHash<const ExprVec *, ExprVecPtr> _materialized;
    std::vector<ExprVecPtr> _keep;      // keeps the keys of _materialized alive
    int _full_depth = 0;                // >0 while evaluating the argument of a statistic
};

}  // namespace vantrelcore
