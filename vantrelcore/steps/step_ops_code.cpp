// Filter, formula and custom Python code steps: handed to the expression engine and to the
// Python runner (a separate interpreter process).
#include "vantrelcore/steps/step_ops.h"

#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/steps/frame_gather.h"


namespace vantrelcore {

namespace {

// Cancel is passed on twice: once for the expression run itself and once for the Python options
// nested in it. With only one set, the other part would not be told of a cancel.
ExprRunOptions expr_options(const ProgressControl &control, const QStringList &udf_codes = {})
{
    ExprRunOptions o;
    o.udf_codes = udf_codes;
    o.cancelled = control.is_cancelled;
    o.python.cancelled = control.is_cancelled;
    return o;
}

}  // namespace

DataFramePtr StepOps::filter(const DataFrame &df, const QString &expression, const ProgressControl &control)
{
    if (expression.trimmed().isEmpty())
        throw VTLError(QStringLiteral("The filter expression is empty"));
    std::vector<int64_t> rows = ExprEngine::filter_rows(df, expression, expr_options(control));
    // An empty frame also leaves here, as zero rows kept equals zero rows present.
    if (int64_t(rows.size()) == df.row_count())
        return std::make_shared<DataFrame>(df);  // every row stays: the columns are shared
    // Last look at cancel before the copy, since take() is not given the control.
    control.check();
    return FrameGather::take(df, std::move(rows));
}

DataFramePtr StepOps::formula(const DataFrame &df, const QString &new_column_name, const QString &formula,
                              const QStringList &udf_codes, const ProgressControl &control)
{
    // Checked first, so that no expression is run for a column that could not be named.
    if (new_column_name.isEmpty())
        throw VTLError(QStringLiteral("The formula has no name for its new column"));
    return ExprEngine::add_formula_column(df, new_column_name, formula, expr_options(control, udf_codes));
}

DataFramePtr StepOps::run_code(const DataFrame &df, const QString &code, const ProgressControl &control,
                               QString *console)
{
    PyRunOptions options;
    options.cancelled = control.is_cancelled;
    const FrameCodeResult result = PythonRunner::run_code(df, code, options);
    // Handed over before the table check, so the caller gets the printed text even when the call
    // below throws.
    if (console)
        *console = result.console;
    // Code that ran but returned something else has no frame; the message names the type it
    // returned.
    if (!result.df)
        throw VTLError(QStringLiteral("The code returned %1 instead of a table (a DataFrame)").arg(result.result_type));
    return result.df;
}

}  // namespace vantrelcore
