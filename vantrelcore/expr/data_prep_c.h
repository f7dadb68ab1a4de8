#pragma once
// The formula services the formula builder uses: the function catalogue (arr_f), the
// stored user-defined functions (arr_udf and the store calls) and the evaluation of a
// formula on one row; and the code test's runner: a sample of a frame and one step on it.
// Lives on the thread that made it (the GUI thread in the dialog, a job's worker thread in
// the code test).

#include "vantrelcore/expr/vtl_function.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/steps/step.h"

#include <QList>
#include <QVariant>

namespace vantrelcore {

class DataPrepC {
public:
    // A user-defined function call in a formula: its match with every "(" removed, in lower
    // case, is a stored name. The language takes blanks before a call's parenthesis, so the
    // parenthesis is looked ahead for rather than matched: a match of "UDF_X (" would not be
    // a name once its "(" is removed.
    static inline const QString UDF_FORMULA_REGEX = QStringLiteral("\\bUDF_[A-Za-z0-9_]+(?=\\s*\\()");

    DataPrepC();

    // The built-in functions (categories MATH, TEXT, STATISTICS, DATETIME, LOGIC).
    QList<VTLFunction> arr_f;
    // The stored user-defined functions, category "UDF", as last loaded. None is ever
    // "DELETED": deleting a function removes it from the store, so the next load leaves it
    // out; the formula builder still passes over such an entry should one appear.
    QList<VTLFunction> arr_udf;

    // Reloads arr_udf from the store; true when it could be read.
    bool populate_arr_udf_related();

    // The value of `code` on the row `row_no` of `df` (negative rows count from the end),
    // with the code texts of `arr_used_udf` callable as user-defined functions. Throws an
    // error whose class name and message the row tests show (see ExprEngine::instant_eval).
    // Warnings are errors while the warning filter is "error".
    QVariant instant_eval(const QString &code, const DataFrame &df, qsizetype row_no,
                          const QStringList &arr_used_udf) const;

    // The evaluation's warning filter: "error" (a warning is an error) or "always".
    static void set_warning_filter(const QString &action);
    static QString warning_filter();

    // The stored code of a user-defined function (any letter case), "" when none.
    static QString get_udf_code(const QString &name);
    // "" when the code is acceptable as a user-defined function, otherwise the reason.
    static QString validate_udf(const QString &code);
    // Stores the code under the name (any letter case), replacing what was stored.
    static bool save_udf(const QString &name, const QString &code);
    // True when the stored function was deleted.
    static bool delete_udf(const QString &name);

    // The UDF editor's test run, in a Python process of its own: runs `code` after the
    // stored functions (so they can be called too), then evaluates `test_expression` when
    // it is not empty. Failures come back as traceback texts whose "line N)" names the line
    // of `code`; PythonStartError / PythonTimeoutError when the interpreter cannot run it.
    static UdfTestResult run_udf_test(const QString &code, const QString &test_expression,
                                      const PyRunOptions &options = {});

    // The rows of `df` that `sampling_method` keeps ("ALL", "TOP", "BOTTOM" or "RANDOM", any
    // letter case): all of them, the first or last `sample_size`, or `sample_size` drawn at
    // random with a fixed seed and kept in their order. A frame no longer than the sample
    // comes back as it is. An unknown method, or no or a negative size for a method other
    // than "ALL", throws VTLError.
    static DataFramePtr sample(const DataFramePtr &df, const QString &sampling_method,
                               std::optional<int64_t> sample_size);

    // Runs one step on `df` in this process, as the local step runner does. A RUN_CODE step
    // gives the table its code returned, or nullptr when the code returned something else;
    // what the code printed is left in `console` (when given). Failing code throws
    // PythonError (its text names the error and the line); other kinds throw as
    // StepRunner::run_step does. The input frame is never changed.
    DataFramePtr run_step(const DataFramePtr &df, const Step &step, QString *console = nullptr,
                          const ProgressControl &control = {}) const;

    // The catalogue entry of a stored user-defined function's code.
    static VTLFunction udf_function(const QString &name, const QString &code);
};

}  // namespace vantrelcore
