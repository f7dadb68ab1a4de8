#pragma once
// The entry points of the filter and formula language for steps and dialogs:
//   RUN_FILTER   ExprEngine::filter(df, FILTER_EXPRESSION)            -> the kept rows
//   RUN_FORMULA  ExprEngine::add_formula_column(df, NEW_COLUMN_NAME, FORMULA_EXPRESSION,
//                                               {.udf_codes = UDF_DEF_CODE_LIST}) -> new frame
//   row tests    ExprEngine::instant_eval(text, df, row, udf_codes)  -> one value
//   RUN_CODE     PythonRunner::run_code(df, code, options)            -> {df, console} (python_runner.h)
// Errors are ExprError subclasses (ExprSyntaxError, ExprNameError, ExprTypeError,
// ExprValueError, ExprWarning) whose message names the position, or PythonError and its
// kin from a user-defined function; all derive from VTLError. Stateless; any thread (a call
// that runs user-defined functions blocks while their Python process runs).

#include "vantrelcore/expr/expr_error.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/pyrun/python_runner.h"

#include <QStringList>
#include <QVariant>
#include <functional>

namespace vantrelcore {

struct ExprRunOptions {
    // Code texts of the user-defined functions the text may call (UDF_DEF_CODE_LIST).
    QStringList udf_codes;
    // Asked between steps of the evaluation and while a Python process runs; true stops
    // the call with CancelledError (PythonCancelledError inside a user-defined function).
    std::function<bool()> cancelled;
    // Time limit and interpreter for user-defined functions.
    PyRunOptions python;
    // A warning (division by zero, invalid value) raises ExprWarning instead of leaving a
    // blank value.
    bool warnings_as_errors = false;
};

class ExprEngine {
public:
    // Parses the text only; throws ExprSyntaxError. `column_names` lets names written
    // without escapes be recognised.
    static void check_syntax(const QString &text, const QStringList &column_names = {});

    // One byte per row of `df`: 1 where the filter is True. A missing value counts as False
    // (so a comparison with a blank cell keeps no row; test blanks with == BLANK). The text
    // must give True/False: anything else is an ExprTypeError.
    static std::vector<uint8_t> filter_mask(const DataFrame &df, const QString &text,
                                            const ExprRunOptions &options = {});
    // The positions of the rows the filter keeps, in order.
    static std::vector<int64_t> filter_rows(const DataFrame &df, const QString &text,
                                            const ExprRunOptions &options = {});
    // The frame with only the rows the filter keeps (columns shared when all rows stay).
    static DataFramePtr filter(const DataFrame &df, const QString &text, const ExprRunOptions &options = {});

    // The formula's value for every row, as a new column (a fixed value is repeated).
    static ColumnPtr evaluate(const DataFrame &df, const QString &formula, const ExprRunOptions &options = {});
    // The frame with the formula's column under `new_column_name`: replaced in place when
    // the name exists, appended otherwise.
    static DataFramePtr add_formula_column(const DataFrame &df, const QString &new_column_name,
                                           const QString &formula, const ExprRunOptions &options = {});

    // The text's value on one row (negative rows count from the end; statistics still see
    // the whole column): bool, qint64, double, QString, QDateTime (UTC), or an invalid
    // QVariant for a missing value.
    static QVariant instant_eval(const QString &text, const DataFrame &df, qsizetype row_no,
                                 const QStringList &udf_codes = {}, const ExprRunOptions &options = {});

    // How a column and a text value are written so that whatever they hold they stay one
    // column reference and one literal: col[a\]b] and 'it\'s'.
    static QString column_ref(const QString &name);
    static QString quote_text(const QString &value);
};

}  // namespace vantrelcore
