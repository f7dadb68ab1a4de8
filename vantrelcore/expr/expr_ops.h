#pragma once
// Column-at-a-time operations of the evaluator: arithmetic, comparisons, logic, list
// membership, text methods and conversions between kinds. Internal to the expression
// engine; runs on the thread that evaluates.

#include "vantrelcore/expr/expr_ast.h"
#include "vantrelcore/expr/expr_error.h"
#include "vantrelcore/expr/expr_value.h"
#include "vantrelcore/frame/frame_errors.h"

#include <QStringList>
#include <functional>

namespace vantrelcore {

// What an evaluation carries along: the text (for error positions), the number of rows of
// its results and how warnings are handled.
struct ExprCtx {
    explicit ExprCtx(const QString &t) : text(t) {}
    const QString &text;
    qsizetype rows = 0;
    bool warnings_as_errors = false;
    QStringList warnings;
    std::function<bool()> cancelled;

    [[noreturn]] void type_error(const QString &msg, int pos) const { throw ExprTypeError(msg, text, pos); }
    [[noreturn]] void value_error(const QString &msg, int pos) const { throw ExprValueError(msg, text, pos); }
    // Records a warning, or raises it when warnings are errors.
    void warn(const QString &msg, int pos);
    void check_cancel() const
    {
        if (cancelled && cancelled())
            throw CancelledError();
    }

    // The texts a formula makes are bounded, so that a runaway one (nested REPLACE calls that
    // each multiply a text) stops with a message instead of running for minutes and
    // exhausting memory. `total` sums the texts of one result.
    static constexpr qint64 MAX_TEXT_CHARS = 10'000'000;
    static constexpr qint64 MAX_RESULT_TEXT_CHARS = 200'000'000;
    void count_text(qint64 &total, qint64 size, int pos) const
    {
        total += size;
        if (size > MAX_TEXT_CHARS)
            value_error(QStringLiteral("The formula makes a text longer than %1 characters, the most a value may hold")
                            .arg(MAX_TEXT_CHARS),
                        pos);
        if (total > MAX_RESULT_TEXT_CHARS)
            value_error(QStringLiteral("The formula makes more than %1 characters of text in all, the most a column may hold")
                            .arg(MAX_RESULT_TEXT_CHARS),
                        pos);
    }
};

namespace exprops {

// Shape of a result made from several operands: scalar when all are, else ctx.rows.
bool all_scalar(std::initializer_list<const ExprVec *> v);
// The mask of rows where every operand is present (empty when all are).
std::vector<uint8_t> joint_valid(std::initializer_list<const ExprVec *> v, qsizetype n, bool scalar);

ExprVec to_float(const ExprVec &a, ExprCtx &ctx, int pos, const QString &what);
ExprVec to_text(const ExprVec &a);
// Text of a decimal as Python writes it: 12.5, 3.0, 1e+20, nan, inf.
QString float_text(double v);
// A text array or scalar read as date-times; unreadable texts are missing (an unreadable
// fixed value is a value error).
ExprVec text_to_datetime(const ExprVec &a, ExprCtx &ctx, int pos);
// Two values brought to one kind for IF, COALESCE and the like (numbers to the wider
// number kind, a blank to the other kind, any other mix to text).
void unify(ExprVec &a, ExprVec &b);
// A scalar repeated to n rows (a copy of an array is returned unchanged).
ExprVec broadcast(const ExprVec &a, qsizetype n);

ExprVec arith(ExprOp op, const ExprVec &a, const ExprVec &b, ExprCtx &ctx, int pos);
ExprVec negate(const ExprVec &a, ExprCtx &ctx, int pos);
ExprVec compare(ExprOp op, const ExprVec &a, const ExprVec &b, ExprCtx &ctx, int pos);
// The comparison that gives the same answer with its two sides swapped (< becomes >).
ExprOp swapped_comparison(ExprOp op);
// compare() of a whole integer or float column (ctx.rows rows) with a fixed INT or FLOAT
// number, read straight from the column's arrays: the same result without first copying
// the column into an array of the evaluator.
ExprVec compare_column_number(ExprOp op, const Column &column, const ExprVec &number, ExprCtx &ctx);
ExprVec logic(ExprOp op, const ExprVec &a, const ExprVec &b, ExprCtx &ctx, int pos);
ExprVec logic_not(const ExprVec &a, ExprCtx &ctx, int pos);
// x == [list] (negate false) or x != [list] (negate true).
ExprVec in_list(const ExprVec &x, const std::vector<ExprVec> &items, bool negate, ExprCtx &ctx, int pos);

enum class TextTest { STARTS, ENDS, CONTAINS };
ExprVec text_test(TextTest kind, const ExprVec &s, const ExprVec &arg, ExprCtx &ctx, int pos,
                  const QString &name);

}  // namespace exprops
}  // namespace vantrelcore
