/*
 * Turns a filter or formula text into a mask, row positions, a frame, a column or a single value.
 * Evaluation always takes the same path: the run options are translated for the evaluator, the
 * text is parsed against the frame's column names, and the tree is evaluated to one vector. The
 * filter calls build on each other, from mask to positions to frame, and add_formula_column builds
 * on evaluate. No state is kept between calls.
 */
#include "vantrelcore/expr/expr_engine.h"

#include "vantrelcore/expr/expr_evaluator.h"
#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/expr/expr_parser.h"
#include "vantrelcore/expr/frame_vec.h"

namespace vantrelcore {

namespace {

// The Python invoker is set up only when there are function codes, so udf_codes must be filled in
// before this is called.
ExprEvalOptions eval_options(const ExprRunOptions &options)
{
    ExprEvalOptions o;
    o.warnings_as_errors = options.warnings_as_errors;
    o.udf_codes = options.udf_codes;
    o.cancelled = options.cancelled;
    if (!options.udf_codes.isEmpty()) {
        // A cancel check set in the Python options takes precedence; otherwise the evaluation's
        // own is used. The lambda holds its own copy of these options and so does not depend on
        // the caller's object staying alive.
        PyRunOptions py = options.python;
        if (!py.cancelled)
            py.cancelled = options.cancelled;
        o.udf_invoker = [py](const QString &code, const QString &name, const std::vector<ExprVecPtr> &args,
                             qsizetype rows) { return PythonRunner::call_udf(code, name, args, rows, py); };
    }
    return o;
}

ExprVecPtr run(const DataFrame &df, const QString &text, ExprEvalOptions options)
{
    const ExprNodePtr root = ExprParser::parse(text, df.column_names());
    FrameTable table(df);
    ExprEvaluator evaluator(table, text, std::move(options));
    return evaluator.evaluate(*root);
}

}  // namespace

// The tree is thrown away, as only the exception matters. Nothing is evaluated, so faults that
// depend on the data do not show up here.
void ExprEngine::check_syntax(const QString &text, const QStringList &column_names)
{
    ExprParser::parse(text, column_names);
}

std::vector<uint8_t> ExprEngine::filter_mask(const DataFrame &df, const QString &text, const ExprRunOptions &options)
{
    const ExprVecPtr vp = run(df, text, eval_options(options));
    const ExprVec &v = *vp;
    if (v.type != VType::BOOL && v.type != VType::NUL)
        throw ExprTypeError(QStringLiteral("The filter must give True or False for each row, not %1")
                                .arg(vtype_name(v.type)), text, -1);
    const qsizetype n = qsizetype(df.row_count());
    std::vector<uint8_t> mask;
    size_for_fill(mask, size_t(n));
    if (v.type == VType::NUL)
        return mask;
    // A text that gives one value for the whole frame, such as a plain True, is spread over all
    // rows; a missing value gives 0 everywhere.
    if (v.is_scalar) {
        std::fill(mask.begin(), mask.end(), uint8_t(v.ok(0) && v.b[0]));
        return mask;
    }
    const uint8_t *b = v.b.data();
    // An empty `valid` means that no value is missing, so the bytes can be copied as they are.
    // Otherwise a row needs both bytes set: value 1 with validity 0 gives 0.
    if (v.valid.empty()) {
        std::copy(b, b + n, mask.begin());
    } else {
        const uint8_t *ok = v.valid.data();
        for (qsizetype k = 0; k < n; ++k)
            mask[size_t(k)] = b[k] & ok[k];
    }
    return mask;
}

std::vector<int64_t> ExprEngine::filter_rows(const DataFrame &df, const QString &text, const ExprRunOptions &options)
{
    const std::vector<uint8_t> mask = filter_mask(df, text, options);
    std::vector<int64_t> rows;
    size_t kept = 0;
    for (uint8_t m : mask)
        kept += m != 0;
    // Written without a branch: every position goes to the next slot, which only moves on
    // when the row is kept (one spare slot for the last one written).
    size_for_fill(rows, kept + 1);
    // The mask 0,1,1,0,1 keeps 3 rows, so 4 slots are made. Position 0 is overwritten by 1, 2 goes
    // to the second slot, and 3 is overwritten by 4, giving 1,2,4. With the mask 1,0 the dropped
    // last row lands in the spare slot, which the resize removes.
    size_t at = 0;
    for (size_t k = 0; k < mask.size(); ++k) {
        rows[at] = int64_t(k);
        at += mask[k] != 0;
    }
    rows.resize(kept);
    return rows;
}

DataFramePtr ExprEngine::filter(const DataFrame &df, const QString &text, const ExprRunOptions &options)
{
    const std::vector<int64_t> rows = filter_rows(df, text, options);
    // Positions are distinct, so an equal count can only mean that no row was dropped, and taking
    // rows one by one is unnecessary.
    if (int64_t(rows.size()) == df.row_count())
        return std::make_shared<const DataFrame>(df);
    return df.take(rows);
}

ColumnPtr ExprEngine::evaluate(const DataFrame &df, const QString &formula, const ExprRunOptions &options)
{
    const ExprVecPtr v = run(df, formula, eval_options(options));
    return vec_to_column(*v, qsizetype(df.row_count()));
}

// The name is checked first, so an empty one fails before the formula, and any Python process it
// needs, is run.
DataFramePtr ExprEngine::add_formula_column(const DataFrame &df, const QString &new_column_name,
                                            const QString &formula, const ExprRunOptions &options)
{
    if (new_column_name.isEmpty())
        throw ExprValueError(QStringLiteral("The new column needs a name"), formula, -1);
    return df.with_column(new_column_name, evaluate(df, formula, options));
}

// The `udf_codes` argument replaces whatever list `options` carries. `row_no` goes to the
// evaluator as the single row to work on, and the answer is then read at index 0, not at `row_no`.
QVariant ExprEngine::instant_eval(const QString &text, const DataFrame &df, qsizetype row_no,
                                  const QStringList &udf_codes, const ExprRunOptions &options)
{
    ExprRunOptions o = options;
    o.udf_codes = udf_codes;
    ExprEvalOptions eo = eval_options(o);
    eo.single_row = row_no;
    const ExprVecPtr v = run(df, text, std::move(eo));
    return v->variant(0);
}

QString ExprEngine::column_ref(const QString &name)
{
    return ExprParser::column_ref(name);
}

QString ExprEngine::quote_text(const QString &value)
{
    return ExprParser::quote_text(value);
}

}  // namespace vantrelcore
