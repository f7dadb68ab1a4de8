/*
 * Carries out the operators of the expression language on whole vectors: arithmetic, comparison,
 * logic, list membership and text tests. The operators check the operand types, settle whether the
 * result is a scalar, merge the missing marks and then loop over the values. Missing values are
 * tracked in valid, where an empty vector means that nothing is missing, except for the type NUL,
 * which is missing throughout. Lazy text is handled in its UTF-8 form where the other side is
 * fixed text, and is otherwise converted to QString first. Problems are reported through ExprCtx,
 * as errors or as warnings.
 */
#include "vantrelcore/expr/expr_ops.h"

#include "vantrelcore/frame/big_array.h"
#include "vantrelcore/frame/value_format.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vantrelcore {

// The position is part of the text that is compared, so a warning repeated at one place is listed
// once, while the same message from two places is listed twice. With warnings_as_errors the first
// warning ends the evaluation.
void ExprCtx::warn(const QString &msg, int pos)
{
    if (warnings_as_errors)
        throw ExprWarning(msg, text, pos);
    const QString full = msg + ExprError::where(text, pos);
    if (!warnings.contains(full))
        warnings << full;
}

namespace exprops {

// Decides the shape of a result: one column among the operands is enough to make it a column.
bool all_scalar(std::initializer_list<const ExprVec *> v)
{
    for (const ExprVec *x : v)
        if (!x->is_scalar)
            return false;
    return true;
}

// A row counts as present only if it is present in each operand: marks 1,1,0 and 1,0,1 give 1,0,0.
// A missing scalar or an operand of type NUL clears all rows. If no operand has marks, the result
// is empty, which callers read as "nothing missing". With scalar set, a single mark is made and n
// is ignored.
std::vector<uint8_t> joint_valid(std::initializer_list<const ExprVec *> v, qsizetype n, bool scalar)
{
    bool any = false;
    for (const ExprVec *x : v)
        if (!x->valid.empty() || x->type == VType::NUL)
            any = true;
    if (!any)
        return {};
    const qsizetype len = scalar ? 1 : n;
    std::vector<uint8_t> out;
    size_for_fill(out, size_t(len), uint8_t(1));
    for (const ExprVec *x : v) {
        if (x->type == VType::NUL) {
            std::fill(out.begin(), out.end(), 0);
            break;
        }
        if (x->valid.empty())
            continue;
        if (x->is_scalar) {
            if (!x->valid[0])
                std::fill(out.begin(), out.end(), 0);
        } else {
            for (qsizetype k = 0; k < len; ++k)
                out[size_t(k)] &= x->valid[size_t(k)];
        }
    }
    return out;
}

QString float_text(double v)
{
    return QString::fromStdString(ValueFormat::float_repr(v));
}

// Bool and Int are widened to double with their marks kept, and a NUL becomes a Float of the same
// shape with all rows missing. `what` names the user of the value in the error text.
ExprVec to_float(const ExprVec &a, ExprCtx &ctx, int pos, const QString &what)
{
    switch (a.type) {
    case VType::FLOAT: return a;
    case VType::NUL: {
        ExprVec r = ExprVec::make(VType::FLOAT, a.size, a.is_scalar);
        r.valid.assign(size_t(r.size), 0);
        return r;
    }
    case VType::INT:
    case VType::BOOL: {
        ExprVec r = ExprVec::make(VType::FLOAT, a.size, a.is_scalar);
        for (qsizetype k = 0; k < a.size; ++k)
            r.f[size_t(k)] = a.num(k);
        r.valid = a.valid;
        return r;
    }
    default:
        ctx.type_error(QStringLiteral("%1 needs a number, not %2").arg(what, vtype_name(a.type)), pos);
    }
}

// Text comes back as it is, so lazy text stays lazy. Missing rows are left with an empty string,
// which only the mark tells apart from a real empty text.
ExprVec to_text(const ExprVec &a)
{
    if (a.type == VType::TEXT)
        return a;
    ExprVec r = ExprVec::make(VType::TEXT, a.size, a.is_scalar);
    if (a.type == VType::NUL) {
        r.valid.assign(size_t(r.size), 0);
        return r;
    }
    r.valid = a.valid;
    for (qsizetype k = 0; k < a.size; ++k) {
        if (!a.ok(k))
            continue;
        QString &out = r.s[size_t(k)];
        switch (a.type) {
        case VType::BOOL: out = a.b[size_t(k)] ? QStringLiteral("True") : QStringLiteral("False"); break;
        case VType::INT: out = QString::number(a.i[size_t(k)]); break;
        case VType::FLOAT: out = float_text(a.f[size_t(k)]); break;
        case VType::DATETIME: out = exprtime::format(a.i[size_t(k)]); break;
        default: break;
        }
    }
    return r;
}

// What happens to text that is no date depends on the shape. A fixed text raises an error, because
// the whole expression hangs on it; in a column just that row becomes missing, so one bad cell
// does not stop the evaluation. The text is read from `s`, so lazy text must be materialized
// before the call.
ExprVec text_to_datetime(const ExprVec &a, ExprCtx &ctx, int pos)
{
    ExprVec r = ExprVec::make(VType::DATETIME, a.size, a.is_scalar);
    r.valid = a.valid;
    for (qsizetype k = 0; k < a.size; ++k) {
        if (!a.ok(k))
            continue;
        qint64 ns = 0;
        if (exprtime::parse(a.s[size_t(k)], ns)) {
            r.i[size_t(k)] = ns;
        } else {
            if (a.is_scalar)
                ctx.value_error(QStringLiteral("'%1' is not a date").arg(a.s[size_t(k)]), pos);
            r.set_missing(k);
        }
    }
    return r;
}

// Repeats a scalar over n rows; a vector is returned as it is, whatever its length. If the scalar
// is missing, its stored value is still copied and the marks clear all rows.
ExprVec broadcast(const ExprVec &a, qsizetype n)
{
    if (!a.is_scalar)
        return a;
    if (a.type == VType::NUL) {
        ExprVec r = ExprVec::make(VType::NUL, n, false);
        return r;
    }
    ExprVec r = ExprVec::make(a.type, n, false);
    switch (a.type) {
    case VType::BOOL: std::fill(r.b.begin(), r.b.end(), a.b[0]); break;
    case VType::INT:
    case VType::DATETIME: std::fill(r.i.begin(), r.i.end(), a.i[0]); break;
    case VType::FLOAT: std::fill(r.f.begin(), r.f.end(), a.f[0]); break;
    case VType::TEXT: std::fill(r.s.begin(), r.s.end(), a.s[0]); break;
    case VType::NUL: break;
    }
    if (!a.valid.empty() && !a.valid[0])
        r.valid.assign(size_t(n), 0);
    return r;
}

static ExprVec int_to_float_vec(const ExprVec &a)
{
    ExprVec r = ExprVec::make(VType::FLOAT, a.size, a.is_scalar);
    for (qsizetype k = 0; k < a.size; ++k)
        r.f[size_t(k)] = a.num(k);
    r.valid = a.valid;
    return r;
}

static ExprVec bool_to_int_vec(const ExprVec &a)
{
    ExprVec r = ExprVec::make(VType::INT, a.size, a.is_scalar);
    for (qsizetype k = 0; k < a.size; ++k)
        r.i[size_t(k)] = a.b[size_t(k)];
    r.valid = a.valid;
    return r;
}

// `a` itself when it already is of the kind, else `store` holding the converted copy.
static const ExprVec &float_ref(const ExprVec &a, ExprVec &store)
{
    // The returned reference may point into `store`, so `store` must live as long as the reference
    // is used. Callers declare it next to the reference for that reason.
    if (a.type == VType::FLOAT)
        return a;
    store = int_to_float_vec(a);
    return store;
}

// Only Bool is converted, to 0 and 1. Float passes through, so callers still have to tell Int from
// Float.
static const ExprVec &int_ref(const ExprVec &a, ExprVec &store)
{
    if (a.type != VType::BOOL)
        return a;
    store = bool_to_int_vec(a);
    return store;
}

// Other types pass through untouched, so the type check can come after this call.
static const ExprVec &text_ref(const ExprVec &a, ExprVec &store)
{
    if (!a.is_lazy_text())
        return a;
    store = a.materialized();
    return store;
}

// Brings two vectors to one type in place. A NUL takes the other side's type with all rows
// missing, numbers meet at Int or Float, and any other pair becomes text. Bool is raised to Int
// first so that the following Int and Float test also covers Bool with Float. Equal types return
// at once, so two Bools stay Bool. Shapes are not changed: a scalar stays a scalar.
void unify(ExprVec &a, ExprVec &b)
{
    if (a.type == b.type)
        return;
    auto make_null_like = [](const ExprVec &like, const ExprVec &shape) {
        ExprVec r = ExprVec::make(like.type, shape.size, shape.is_scalar);
        r.valid.assign(size_t(r.size), 0);
        return r;
    };
    if (a.type == VType::NUL) {
        a = make_null_like(b, a);
        return;
    }
    if (b.type == VType::NUL) {
        b = make_null_like(a, b);
        return;
    }
    if (a.is_numeric() && b.is_numeric()) {
        if (a.type == VType::BOOL)
            a = bool_to_int_vec(a);
        if (b.type == VType::BOOL)
            b = bool_to_int_vec(b);
        if (a.type == VType::INT && b.type == VType::FLOAT)
            a = int_to_float_vec(a);
        else if (b.type == VType::INT && a.type == VType::FLOAT)
            b = int_to_float_vec(b);
        return;
    }
    a = to_text(a);
    b = to_text(b);
}

// Python's modulo: the result takes the sign of the divisor.
static double py_fmod(double x, double y)
{
    // std::fmod takes the sign of x, so a non-zero result whose sign differs from y is moved by
    // one divisor: -7 and 3 give -1, then 2; 7 and -3 give 1, then -2. The caller rules out y ==
    // 0.
    double m = std::fmod(x, y);
    if (m != 0.0 && ((m < 0) != (y < 0)))
        m += y;
    return m;
}

// Tries the cases in order: a BLANK operand, text plus text, wrong types, integers, and doubles
// last. Two integers stay integers except in a division, which goes to doubles, so 6 / 3 gives
// 2.0. Lazy text must be materialized before the call, because the text branch reads `s`.
ExprVec arith(ExprOp op, const ExprVec &a0, const ExprVec &b0, ExprCtx &ctx, int pos)
{
    const bool scalar = all_scalar({&a0, &b0});
    const qsizetype n = scalar ? 1 : ctx.rows;
    if (a0.type == VType::NUL || b0.type == VType::NUL) {
        // BLANK with a number or a text gives BLANK. A type that arithmetic does not take, such as
        // DateTime, is refused even beside BLANK, so the mistake does not depend on the other
        // value.
        const ExprVec &other = a0.type == VType::NUL ? b0 : a0;
        if (other.type != VType::NUL && !other.is_numeric() && other.type != VType::TEXT)
            ctx.type_error(QStringLiteral("Cannot use %1 with %2")
                               .arg(expr_op_text(op), vtype_name(other.type)), pos);
        ExprVec r = ExprVec::make(VType::NUL, n, scalar);
        return r;
    }
    if (op == ExprOp::ADD && a0.type == VType::TEXT && b0.type == VType::TEXT) {
        ExprVec r = ExprVec::make(VType::TEXT, n, scalar);
        r.valid = joint_valid({&a0, &b0}, n, scalar);
        // The total runs over all rows, and count_text is told the length of each joined text
        // before that text is built.
        qint64 total = 0;
        for (qsizetype k = 0; k < n; ++k)
            if (r.valid.empty() || r.valid[size_t(k)]) {
                const QString &x = a0.s[size_t(a0.at(k))];
                const QString &y = b0.s[size_t(b0.at(k))];
                ctx.count_text(total, qint64(x.size()) + y.size(), pos);
                r.s[size_t(k)] = x + y;
            }
        return r;
    }
    if (!a0.is_numeric() || !b0.is_numeric()) {
        if (op == ExprOp::ADD && (a0.type == VType::TEXT || b0.type == VType::TEXT))
            ctx.type_error(QStringLiteral("Cannot add %1 and %2: make both texts with TEXT() or use CONCAT()")
                               .arg(vtype_name(a0.type), vtype_name(b0.type)), pos);
        ctx.type_error(QStringLiteral("Cannot use %1 with %2 and %3")
                           .arg(expr_op_text(op), vtype_name(a0.type), vtype_name(b0.type)), pos);
    }
    ExprVec a_store;
    ExprVec b_store;
    // Bool takes part as 0 or 1, so True + True is 2.
    const ExprVec &a = int_ref(a0, a_store);
    const ExprVec &b = int_ref(b0, b_store);
    // The step is 0 for a scalar, so k * step keeps reading element 0, and 1 for a column. One
    // loop thus serves each mix of shapes without a test per row.
    const size_t sa = a.is_scalar ? 0 : 1;
    const size_t sb = b.is_scalar ? 0 : 1;
    std::vector<uint8_t> valid = joint_valid({&a, &b}, n, scalar);
    const bool ints = a.type == VType::INT && b.type == VType::INT;
    // ADD, SUB and MUL run over missing rows as well, which keeps the loops free of tests. The
    // number left in such a row has no meaning, so a value may be used only after its mark has
    // been checked.
    if (ints && op != ExprOp::DIV) {
        ExprVec r = ExprVec::make(VType::INT, n, scalar);
        r.valid = std::move(valid);
        const qint64 *x = a.i.data();
        const qint64 *y = b.i.data();
        qint64 *o = r.i.data();
        // Unsigned arithmetic wraps instead of overflowing.
        switch (op) {
        case ExprOp::ADD:
            for (qsizetype k = 0; k < n; ++k)
                o[k] = qint64(quint64(x[size_t(k) * sa]) + quint64(y[size_t(k) * sb]));
            break;
        case ExprOp::SUB:
            for (qsizetype k = 0; k < n; ++k)
                o[k] = qint64(quint64(x[size_t(k) * sa]) - quint64(y[size_t(k) * sb]));
            break;
        case ExprOp::MUL:
            for (qsizetype k = 0; k < n; ++k)
                o[k] = qint64(quint64(x[size_t(k) * sa]) * quint64(y[size_t(k) * sb]));
            break;
        default: {  // MOD
            bool warned = false;
            for (qsizetype k = 0; k < n; ++k) {
                const qint64 d = y[size_t(k) * sb];
                // Missing rows are left out before the divisor is tested; otherwise a 0 that
                // merely fills a missing row would raise a warning.
                if (!r.ok(k))
                    continue;
                if (d == 0) {
                    r.set_missing(k);
                    // One warning covers the whole operation, however many rows have a zero
                    // divisor.
                    if (!warned) {
                        ctx.warn(QStringLiteral("Division by zero in %"), pos);
                        warned = true;
                    }
                    continue;
                }
                const qint64 v = x[size_t(k) * sa];
                // Any integer modulo -1 is 0. The case is taken out because the smallest int64 %
                // -1 overflows in C++ and can stop the program.
                if (d == -1) {
                    o[k] = 0;
                    continue;
                }
                // C++ gives the remainder the sign of v, so it is moved to the divisor's side as
                // in py_fmod: -7 % 3 is first -1, then 2.
                qint64 m = v % d;
                if (m != 0 && ((m < 0) != (d < 0)))
                    m += d;
                o[k] = m;
            }
        }
        }
        return r;
    }
    ExprVec af_store;
    ExprVec bf_store;
    // Reached for a division, or when at least one side is Float; integers are copied to double
    // here.
    const ExprVec &af = float_ref(a, af_store);
    const ExprVec &bf = float_ref(b, bf_store);
    ExprVec r = ExprVec::make(VType::FLOAT, n, scalar);
    r.valid = std::move(valid);
    const double *x = af.f.data();
    const double *y = bf.f.data();
    double *o = r.f.data();
    switch (op) {
    case ExprOp::ADD:
        for (qsizetype k = 0; k < n; ++k)
            o[k] = x[size_t(k) * sa] + y[size_t(k) * sb];
        break;
    case ExprOp::SUB:
        for (qsizetype k = 0; k < n; ++k)
            o[k] = x[size_t(k) * sa] - y[size_t(k) * sb];
        break;
    case ExprOp::MUL:
        for (qsizetype k = 0; k < n; ++k)
            o[k] = x[size_t(k) * sa] * y[size_t(k) * sb];
        break;
    default: {  // DIV, MOD: a zero divisor gives a missing value and a warning
        bool warned = false;
        const bool div = op == ExprOp::DIV;
        for (qsizetype k = 0; k < n; ++k) {
            const double d = y[size_t(k) * sb];
            // A zero divisor is skipped in missing rows too, but the mark and the warning apply
            // only where the row was still present. -0.0 equals 0.0 and is caught as well.
            if (d == 0.0) {
                if (r.ok(k)) {
                    r.set_missing(k);
                    if (!warned) {
                        ctx.warn(QStringLiteral("Division by zero in %1").arg(expr_op_text(op)), pos);
                        warned = true;
                    }
                }
                continue;
            }
            o[k] = div ? x[size_t(k) * sa] / d : py_fmod(x[size_t(k) * sa], d);
        }
    }
    }
    // A NaN that arithmetic produced counts as missing, like the NaN of a column.
    for (qsizetype k = 0; k < n; ++k)
        if (std::isnan(o[k]) && r.ok(k))
            r.set_missing(k);
    return r;
}

// Bool becomes Int first, so -True is -1. Integers are negated in unsigned arithmetic because
// negating the smallest int64 would overflow; here it wraps back to itself. The copy brings the
// missing marks along.
ExprVec negate(const ExprVec &a, ExprCtx &ctx, int pos)
{
    if (a.type == VType::NUL)
        return a;
    if (!a.is_numeric())
        ctx.type_error(QStringLiteral("Cannot negate %1").arg(vtype_name(a.type)), pos);
    if (a.type == VType::FLOAT) {
        ExprVec r = a;
        for (double &v : r.f)
            v = -v;
        return r;
    }
    ExprVec r = a.type == VType::BOOL ? bool_to_int_vec(a) : a;
    for (qint64 &v : r.i)
        v = qint64(0 - quint64(v));
    return r;
}

namespace {

// x and y are callables that return the value for row k, which lets one template serve bytes,
// QStrings, integers and doubles. The switch stands outside the loops so that the operator is
// chosen once and not per row. An operator that is no comparison leaves `o` unchanged.
template <class GX, class GY>
void compare_loop(ExprOp op, qsizetype n, GX x, GY y, uint8_t *o)
{
    switch (op) {
    case ExprOp::EQ: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) == y(k); break;
    case ExprOp::NE: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) != y(k); break;
    case ExprOp::LT: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) < y(k); break;
    case ExprOp::LE: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) <= y(k); break;
    case ExprOp::GT: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) > y(k); break;
    case ExprOp::GE: for (qsizetype k = 0; k < n; ++k) o[k] = x(k) >= y(k); break;
    default: break;
    }
}

// Expects a lazy text column on the left and a materialized scalar on the right. Row k is a view
// of the bytes from off[k] up to off[k + 1], so no string is built per row: offsets 0, 3, 5 give
// row 0 the first three bytes and row 1 the next two.
ExprVec compare_utf8(ExprOp op, const ExprVec &col, const ExprVec &value, ExprCtx &ctx)
{
    const qsizetype n = ctx.rows;
    ExprVec r = ExprVec::make(VType::BOOL, n, false);
    r.valid = joint_valid({&col, &value}, n, false);
    // With a missing value joint_valid has already cleared all rows, so there is nothing left to
    // compare.
    if (!value.ok(0))
        return r;
    const QByteArray u = value.s[0].toUtf8();
    const std::string_view v(u.constData(), size_t(u.size()));
    const std::string_view buf = col.utf8->text_buffer();
    const int64_t *off = col.utf8->text_offsets().data();
    const char *base = buf.data();
    auto x = [&](qsizetype k) { return std::string_view(base + off[k], size_t(off[k + 1] - off[k])); };
    auto y = [&](qsizetype) { return v; };
    compare_loop(op, n, x, y, r.b.data());
    return r;
}

}  // namespace

// Gives the operator that keeps the meaning when the two sides change places: a <= b is b >= a. ==
// and != read the same both ways and are returned unchanged.
ExprOp swapped_comparison(ExprOp op)
{
    switch (op) {
    case ExprOp::LT: return ExprOp::GT;
    case ExprOp::LE: return ExprOp::GE;
    case ExprOp::GT: return ExprOp::LT;
    case ExprOp::GE: return ExprOp::LE;
    default: return op;
    }
}

// Settles the special pairs first, BLANK and then lazy text with fixed text, and brings the rest
// to plain vectors for the typed loops. Text goes with text, DateTime with DateTime or with text
// that reads as a date, and numbers with numbers; other pairs are type errors. Two Int sides are
// compared as int64, which keeps large values exact where double would round them; other number
// pairs are compared as doubles.
ExprVec compare(ExprOp op, const ExprVec &a0, const ExprVec &b0, ExprCtx &ctx, int pos)
{
    const bool scalar = all_scalar({&a0, &b0});
    const qsizetype n = scalar ? 1 : ctx.rows;
    // Against BLANK: == tests for a missing value, != for a present one; never missing itself.
    if (a0.type == VType::NUL || b0.type == VType::NUL) {
        if (op != ExprOp::EQ && op != ExprOp::NE)
            ctx.type_error(QStringLiteral("BLANK can only be compared with == or !="), pos);
        const ExprVec &x = a0.type == VType::NUL ? b0 : a0;
        const bool x_scalar = x.is_scalar;
        ExprVec r = ExprVec::make(VType::BOOL, n, scalar && x_scalar);
        for (qsizetype k = 0; k < r.size; ++k) {
            const bool missing = !x.ok(k);
            r.b[size_t(k)] = op == ExprOp::EQ ? missing : !missing;
        }
        return r;
    }
    // A text column against a fixed text: compared in the column's own UTF-8 bytes.
    if (a0.is_lazy_text() && b0.type == VType::TEXT && b0.is_scalar && !b0.is_lazy_text())
        return compare_utf8(op, a0, b0, ctx);
    // compare_utf8 wants the column on the left, so the operator is turned round together with the
    // operands.
    if (b0.is_lazy_text() && a0.type == VType::TEXT && a0.is_scalar && !a0.is_lazy_text())
        return compare_utf8(swapped_comparison(op), b0, a0, ctx);
    ExprVec a_store;
    ExprVec b_store;
    const ExprVec *ap = &text_ref(a0, a_store);
    const ExprVec *bp = &text_ref(b0, b_store);
    ExprVec a_date;
    ExprVec b_date;
    // Text beside a DateTime is read as a date, so the comparison goes by time and not by
    // spelling. The marks are merged afterwards from the converted vectors; taken from the
    // originals, they would miss the rows whose text was no date.
    if (ap->type == VType::DATETIME && bp->type == VType::TEXT) {
        b_date = text_to_datetime(*bp, ctx, pos);
        bp = &b_date;
    } else if (bp->type == VType::DATETIME && ap->type == VType::TEXT) {
        a_date = text_to_datetime(*ap, ctx, pos);
        ap = &a_date;
    }
    const ExprVec &a = *ap;
    const ExprVec &b = *bp;
    ExprVec r = ExprVec::make(VType::BOOL, n, scalar);
    r.valid = joint_valid({&a, &b}, n, scalar);
    const size_t sa = a.is_scalar ? 0 : 1;
    const size_t sb = b.is_scalar ? 0 : 1;
    uint8_t *o = r.b.data();
    if (a.type == VType::TEXT && b.type == VType::TEXT) {
        const QString *x = a.s.data();
        const QString *y = b.s.data();
        compare_loop(op, n, [&](qsizetype k) -> const QString & { return x[size_t(k) * sa]; },
                     [&](qsizetype k) -> const QString & { return y[size_t(k) * sb]; }, o);
    } else if ((a.type == VType::INT || a.type == VType::DATETIME) && a.type == b.type) {
        const qint64 *x = a.i.data();
        const qint64 *y = b.i.data();
        auto gx = [&](qsizetype k) { return x[size_t(k) * sa]; };
        auto gy = [&](qsizetype k) { return y[size_t(k) * sb]; };
        compare_loop(op, n, gx, gy, o);
    } else if (a.is_numeric() && b.is_numeric()) {
        ExprVec af_store;
        ExprVec bf_store;
        const ExprVec &af = float_ref(a, af_store);
        const ExprVec &bf = float_ref(b, bf_store);
        const double *x = af.f.data();
        const double *y = bf.f.data();
        auto gx = [&](qsizetype k) { return x[size_t(k) * sa]; };
        auto gy = [&](qsizetype k) { return y[size_t(k) * sb]; };
        compare_loop(op, n, gx, gy, o);
    } else {
        ctx.type_error(QStringLiteral("Cannot compare %1 with %2")
                           .arg(vtype_name(a.type), vtype_name(b.type)), pos);
    }
    return r;
}

// Reads the column's own array, without an ExprVec copy of it. The caller must have made sure that
// the column is of a float or integer type, holds ctx.rows values and fits int64, since nothing is
// checked again here. `number` is a scalar that is present.
ExprVec compare_column_number(ExprOp op, const Column &column, const ExprVec &number, ExprCtx &ctx)
{
    const qsizetype n = ctx.rows;
    ExprVec r = ExprVec::make(VType::BOOL, n, false);
    uint8_t *o = r.b.data();
    if (dtype_is_float(column.dtype())) {
        const double *x = column.double_data().data();
        const double y = number.num(0);
        compare_loop(op, n, [x](qsizetype k) { return x[k]; }, [y](qsizetype) { return y; }, o);
        // A missing value in a float column is a NaN, so the marks come from the values
        // themselves. Without nulls `valid` stays empty and later operations can take their
        // shorter paths.
        if (column.has_nulls()) {
            size_for_fill(r.valid, size_t(n));
            for (qsizetype k = 0; k < n; ++k)
                r.valid[size_t(k)] = !std::isnan(x[k]);
        }
        return r;
    }
    const int64_t *x = column.int64_data().data();
    // An integer literal is compared as int64 to stay exact. A literal such as 2.5 needs doubles:
    // cut to 2, it would make 2 < 2.5 come out False.
    if (number.type == VType::INT) {
        const qint64 y = number.i[0];
        compare_loop(op, n, [x](qsizetype k) { return qint64(x[k]); }, [y](qsizetype) { return y; }, o);
    } else {
        const double y = number.num(0);
        compare_loop(op, n, [x](qsizetype k) { return double(x[k]); }, [y](qsizetype) { return y; }, o);
    }
    const auto valid = column.validity();
    if (!valid.empty())
        assign_big(r.valid, valid.begin(), valid.end());
    return r;
}

// Only Bool and BLANK are accepted; numbers are not read as True or False. A BLANK operand counts
// as missing in each row.
ExprVec logic(ExprOp op, const ExprVec &a, const ExprVec &b, ExprCtx &ctx, int pos)
{
    for (const ExprVec *x : {&a, &b})
        if (x->type != VType::BOOL && x->type != VType::NUL)
            ctx.type_error(QStringLiteral("%1 needs True or False on both sides, not %2")
                               .arg(expr_op_text(op), vtype_name(x->type)), pos);
    const bool scalar = all_scalar({&a, &b});
    const qsizetype n = scalar ? 1 : ctx.rows;
    ExprVec r = ExprVec::make(VType::BOOL, n, scalar);
    const bool is_and = op == ExprOp::AND;
    // This path indexes both arrays by k directly, so it is limited to two full columns; a scalar
    // has just one element and needs at(k), as in the loop below.
    if (!scalar && !a.is_scalar && !b.is_scalar && a.type == VType::BOOL && b.type == VType::BOOL && a.valid.empty()
        && b.valid.empty()) {
        // Nothing missing on either side: plain bytes.
        const uint8_t *x = a.b.data();
        const uint8_t *y = b.b.data();
        uint8_t *o = r.b.data();
        if (is_and)
            for (qsizetype k = 0; k < n; ++k)
                o[k] = uint8_t((x[k] != 0) & (y[k] != 0));
        else
            for (qsizetype k = 0; k < n; ++k)
                o[k] = uint8_t((x[k] != 0) | (y[k] != 0));
        return r;
    }
    // Three-valued logic: False and missing is False, True or missing is True.
    for (qsizetype k = 0; k < n; ++k) {
        const bool va = a.ok(k);
        const bool vb = b.ok(k);
        // xa and xb are False for a missing value too, so a known False has to be tested as va &&
        // !xa. A True in xa or xb is always a known one, which is why the OR branch needs no such
        // test.
        const bool xa = va && a.b[size_t(a.at(k))];
        const bool xb = vb && b.b[size_t(b.at(k))];
        if (va && vb) {
            r.b[size_t(k)] = is_and ? (xa && xb) : (xa || xb);
        } else if (is_and && ((va && !xa) || (vb && !xb))) {
            r.b[size_t(k)] = 0;
        } else if (!is_and && (xa || xb)) {
            r.b[size_t(k)] = 1;
        } else {
            r.set_missing(k);
        }
    }
    return r;
}

// The marks come with the copy, so the opposite of a missing value is missing. The bytes under
// missing rows are flipped as well, which has no effect.
ExprVec logic_not(const ExprVec &a, ExprCtx &ctx, int pos)
{
    if (a.type == VType::NUL)
        return a;
    if (a.type != VType::BOOL)
        ctx.type_error(QStringLiteral("not needs True or False, not %1").arg(vtype_name(a.type)), pos);
    ExprVec r = a;
    for (uint8_t &v : r.b)
        v = !v;
    return r;
}

// Puts the items into a hash set and looks each row up once, so a long list costs little per row.
// Each item must be a scalar. `negate` turns the answer round for !=: with x = 3 and [1, 3] the
// value is found, so == gives True and != gives False. A missing row is matched by a BLANK in the
// list; without one, its result is missing.
ExprVec in_list(const ExprVec &x0, const std::vector<ExprVec> &items, bool negate, ExprCtx &ctx, int pos)
{
    bool has_blank = false;
    const ExprVec &x = x0;
    const qsizetype n = x.is_scalar ? 1 : ctx.rows;
    ExprVec r = ExprVec::make(VType::BOOL, n, x.is_scalar);
    if (x.type == VType::NUL) {
        // BLANK on the left has one answer for all rows: == [1, BLANK] gives True and == [1, 2]
        // gives False, and != gives the reverse. Unlike a missing row of a column, it does not
        // give a missing result.
        for (const ExprVec &it : items)
            if (it.type == VType::NUL)
                has_blank = true;
        for (qsizetype k = 0; k < n; ++k)
            r.b[size_t(k)] = has_blank != negate;
        return r;
    }
    if (x.is_lazy_text()) {
        std::vector<std::string> storage;
        storage.reserve(items.size());
        for (const ExprVec &it : items) {
            if (it.type == VType::NUL || !it.ok(0)) {
                has_blank = true;
                continue;
            }
            if (it.type != VType::TEXT)
                ctx.type_error(QStringLiteral("Cannot compare Text with %1 in the list").arg(vtype_name(it.type)), pos);
            storage.push_back(it.s[0].toStdString());
        }
        // The set holds views into the strings of `storage`, so it is built only once `storage` is
        // complete and must not outlive it. A string added later could move the others and leave
        // the views dangling.
        std::unordered_set<std::string_view> set(storage.begin(), storage.end());
        for (qsizetype k = 0; k < n; ++k) {
            if (!x.ok(k)) {
                if (has_blank)
                    r.b[size_t(k)] = !negate;
                else
                    r.set_missing(k);
                continue;
            }
            // Views are hashed and compared by content, so the row's bytes are looked up without
            // making a string.
            r.b[size_t(k)] = (set.count(x.u8(k)) > 0) != negate;
        }
        return r;
    }
    // The type of x decides which one of the three sets is filled: texts for Text, ints for
    // DateTime, nums for the number types.
    std::unordered_set<double> nums;
    std::unordered_set<qint64> ints;
    QSet<QString> texts;
    for (const ExprVec &it : items) {
        if (it.type == VType::NUL || !it.ok(0)) {
            has_blank = true;
            continue;
        }
        if (x.type == VType::TEXT) {
            if (it.type != VType::TEXT)
                ctx.type_error(QStringLiteral("Cannot compare Text with %1 in the list").arg(vtype_name(it.type)), pos);
            texts.insert(it.s[0]);
        } else if (x.type == VType::DATETIME) {
            // A text in the list is a fixed value, so one that is no date raises an error even
            // when x is a column.
            qint64 ns = 0;
            if (it.type == VType::DATETIME)
                ns = it.i[0];
            else if (it.type == VType::TEXT) {
                if (!exprtime::parse(it.s[0], ns))
                    ctx.value_error(QStringLiteral("'%1' is not a date").arg(it.s[0]), pos);
            } else
                ctx.type_error(QStringLiteral("Cannot compare DateTime with %1 in the list").arg(vtype_name(it.type)), pos);
            ints.insert(ns);
        } else {
            if (!it.is_numeric())
                ctx.type_error(QStringLiteral("Cannot compare %1 with %2 in the list")
                                   .arg(vtype_name(x.type), vtype_name(it.type)), pos);
            // Bool, Int and Float items all become doubles, so True, 1 and 1.0 count as the same
            // item.
            nums.insert(it.num(0));
        }
    }
    for (qsizetype k = 0; k < n; ++k) {
        if (!x.ok(k)) {
            if (has_blank)
                r.b[size_t(k)] = !negate;
            else
                r.set_missing(k);
            continue;
        }
        bool found = false;
        switch (x.type) {
        case VType::TEXT: found = texts.contains(x.s[size_t(k)]); break;
        case VType::DATETIME: found = ints.count(x.i[size_t(k)]) > 0; break;
        default: found = nums.count(x.num(k)) > 0; break;
        }
        r.b[size_t(k)] = found != negate;
    }
    return r;
}

// Looks for one text at the start, at the end or anywhere inside another; upper and lower case are
// told apart. A lazy column with a fixed argument is searched in its UTF-8 bytes, and other
// combinations go through QString. `name` serves the error texts only.
ExprVec text_test(TextTest kind, const ExprVec &s0, const ExprVec &arg0, ExprCtx &ctx, int pos, const QString &name)
{
    if (s0.is_lazy_text() && arg0.type == VType::TEXT && arg0.is_scalar && !arg0.is_lazy_text()) {
        const qsizetype n = ctx.rows;
        ExprVec r = ExprVec::make(VType::BOOL, n, false);
        r.valid = joint_valid({&s0, &arg0}, n, false);
        if (!arg0.ok(0))
            return r;
        const std::string a = arg0.s[0].toStdString();
        for (qsizetype k = 0; k < n; ++k) {
            // Searching bytes gives the same answer as searching characters, because in UTF-8 the
            // bytes of one character never occur inside the bytes of another.
            const std::string_view v = s0.u8(k);
            switch (kind) {
            case TextTest::STARTS: r.b[size_t(k)] = v.starts_with(a); break;
            case TextTest::ENDS: r.b[size_t(k)] = v.ends_with(a); break;
            case TextTest::CONTAINS: r.b[size_t(k)] = v.find(a) != std::string_view::npos; break;
            }
        }
        return r;
    }
    ExprVec s_store;
    ExprVec arg_store;
    const ExprVec &s = text_ref(s0, s_store);
    const ExprVec &arg = text_ref(arg0, arg_store);
    if (s.type != VType::TEXT && s.type != VType::NUL)
        ctx.type_error(QStringLiteral(".%1() needs a Text value, not %2").arg(name, vtype_name(s.type)), pos);
    if (arg.type != VType::TEXT && arg.type != VType::NUL)
        ctx.type_error(QStringLiteral(".%1() needs a Text argument, not %2").arg(name, vtype_name(arg.type)), pos);
    const bool scalar = all_scalar({&s, &arg});
    const qsizetype n = scalar ? 1 : ctx.rows;
    ExprVec r = ExprVec::make(VType::BOOL, n, scalar);
    r.valid = joint_valid({&s, &arg}, n, scalar);
    // All rows are already marked missing, and a NUL operand has no texts that the loop could
    // read.
    if (s.type == VType::NUL || arg.type == VType::NUL)
        return r;
    for (qsizetype k = 0; k < n; ++k) {
        if (!r.valid.empty() && !r.valid[size_t(k)])
            continue;
        // at(k) finds the element for row k in a column or a scalar, so a fixed text can also be
        // tested against a column of arguments.
        const QString &v = s.s[size_t(s.at(k))];
        const QString &a = arg.s[size_t(arg.at(k))];
        switch (kind) {
        case TextTest::STARTS: r.b[size_t(k)] = v.startsWith(a); break;
        case TextTest::ENDS: r.b[size_t(k)] = v.endsWith(a); break;
        case TextTest::CONTAINS: r.b[size_t(k)] = v.contains(a); break;
        }
    }
    return r;
}

}  // namespace exprops
}  // namespace vantrelcore
