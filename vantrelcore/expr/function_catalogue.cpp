/*
 * Holds the built-in functions of the expression language and looks them up by name. A table is
 * built once; each entry pairs the metadata and argument limits of a function with the code that
 * runs on a call. Most implementations follow one path: bring the arguments to one kind, make a
 * result with the call's shape and a mask of missing rows, then fill only the rows still present.
 * Statistics reduce a column to a single value instead. Bad values in a row become missing, with a
 * warning in many functions, while arguments of a wrong kind raise an error for the whole call.
 */
#include "vantrelcore/expr/function_catalogue.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vantrelcore {

using namespace exprops;

namespace {

// x rounded to `digits` decimal places (to tens, hundreds, ... when negative), halves away from
// zero, on the decimal form a user reads: the value's 15 significant digits (what a double
// holds reliably). So 9 * 35.9 * 0.95, stored as 306.94499999999994 and shown as 306.945,
// rounds to 306.95.
double round_decimal(double x, double digits)
{
    // Zero has to leave here as well as NaN and infinities: it has no leading digit, so the
    // exponent used below would mean nothing for it.
    if (!std::isfinite(x) || !std::isfinite(digits) || x == 0)
        return x;
    // One digit stands before the point, so a precision of SIGNIFICANT - 1 gives 15 digits in
    // total. This is the step that turns 306.94499999999994 into 3.06945000000000e+02.
    constexpr int SIGNIFICANT = 15;
    char buf[64];
    // "d.dddddddddddddde±x"
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, SIGNIFICANT - 1);
    const std::string text(buf, res.ptr);
    const size_t e_at = text.find('e');
    // stoi takes the sign along, so "+02" gives 2 and "-05" gives -5.
    const int exponent = std::stoi(text.substr(e_at + 1));
    // The digits without their point, so that index i is the digit worth 10^(exponent - i). For
    // 306.945 this is "306945000000000" with exponent 2.
    std::string mantissa = text.substr(0, 1) + text.substr(2, e_at - 2);
    // The number of significant digits that stay: those above the rounding place.
    const double keep_d = double(exponent) + 1 + std::trunc(digits);
    // The rounding place lies at or below the last of the 15 digits, so there is nothing to round.
    // This also keeps the index into mantissa below within its end.
    if (keep_d >= SIGNIFICANT)
        return x;
    // The clamp comes before the cast because a very negative `digits` would not fit an int. Any
    // value below zero means the same: the rounding place is more than one position above the
    // leading digit, so the result is 0, as for 30 rounded to thousands.
    const int keep = int(std::max(-1.0, keep_d));
    if (keep < 0)
        return 0.0;
    // The first dropped digit alone decides, since halves go away from zero. For 306.945 to 2
    // places keep is 5, mantissa[5] is '5', and 30694 becomes 30695, read back as 30695e-2 =
    // 306.95.
    const bool up = mantissa[size_t(keep)] >= '5';
    // With keep 0 no digit stays, but the leading one can still round up: 70 to hundreds gives
    // kept 1 and "1e2" = 100, while 30 gives 0. A carry needs no special care, as 9.99 to 1 place
    // turns 99 into 100 and reads "100e-1" = 10.
    int64_t kept = keep == 0 ? 0 : std::stoll(mantissa.substr(0, size_t(keep)));
    if (up)
        ++kept;
    // kept × 10^(exponent + 1 - keep), read back as the double nearest to that decimal.
    const std::string rounded = std::to_string(kept) + "e" + std::to_string(exponent + 1 - keep);
    double out = 0;
    std::from_chars(rounded.data(), rounded.data() + rounded.size(), out);
    // The work was done on the absolute value, so the sign is put back here. A zero result is
    // returned without it, so that -0.3 rounded to 0 places does not become -0.
    return out == 0 ? 0.0 : std::copysign(out, x);
}

// These type strings are data for the function's metadata. The implementations check the kinds
// themselves and do not read them, so a change here has to be matched in the code of the function.
const QString NUM = QStringLiteral("Integer, Decimal");
const QString INT_T = QStringLiteral("Integer");
const QString TXT = QStringLiteral("Text");
const QString BOOL_T = QStringLiteral("Boolean");
const QString DT = QStringLiteral("DateTime");
const QString DT_OR_TXT = QStringLiteral("DateTime, Text");
const QString ANY = QStringLiteral("Any");

// The form of a call's result: a single value, or one value for each row of the context. `n` is 1
// exactly when `scalar` is set, unless the context itself has one row.
struct Shape {
    bool scalar;
    qsizetype n;
};

// One argument that is a column makes the whole result a column; scalars are then repeated over
// its rows. A call without arguments counts as scalar.
Shape shape_of(const FnCall &c)
{
    bool scalar = true;
    for (const ExprVecPtr &a : c.args)
        if (!a->is_scalar)
            scalar = false;
    return {scalar, scalar ? 1 : c.ctx.rows};
}

// Builds the mask of rows where all the listed arguments are present. An empty mask means that
// nothing is missing, so the vector is allocated only when an argument might have gaps. Optional
// arguments that were not given are passed over, which lets callers list them without a check.
std::vector<uint8_t> valid_of(const FnCall &c, Shape s, std::initializer_list<int> which)
{
    std::vector<uint8_t> out;
    for (int k : which) {
        if (!c.has(k))
            continue;
        const ExprVec &a = c.arg(k);
        // A NUL argument must not take this shortcut: it can have an empty mask and still has no
        // value, so it has to be asked row by row through ok.
        if (a.type != VType::NUL && a.valid.empty())
            continue;
        if (out.empty())
            out.assign(size_t(s.n), 1);
        for (qsizetype r = 0; r < s.n; ++r)
            if (!a.ok(r))
                out[size_t(r)] = 0;
    }
    return out;
}

// A result of `type` over the call's rows, missing wherever one of the arguments `which` is.
ExprVec result_over(const FnCall &c, VType type, std::initializer_list<int> which)
{
    // The shape comes from all the arguments of the call, not only from those in `which`, so an
    // argument that cannot make a row missing still widens the result to a column.
    const Shape s = shape_of(c);
    ExprVec r = ExprVec::make(type, s.n, s.scalar);
    r.valid = valid_of(c, s, which);
    return r;
}

// A result of `type` with the rows of `x`, missing where `x` is.
ExprVec result_like(const ExprVec &x, VType type)
{
    // Takes size and mask straight from `x`, so row k of the result is row k of `x`. Callers can
    // therefore index `x` with k directly, which is not possible after result_over, where an
    // argument may be a scalar.
    ExprVec r = ExprVec::make(type, x.size, x.is_scalar);
    r.valid = x.valid;
    return r;
}

// Fills the result row by row: `row(r, k)` runs for every row k not already missing and
// writes its value there, or marks it missing.
template <typename Row>
ExprVec fill_present(ExprVec r, Row row)
{
    // The mask is tested before `row` runs, so a callback never sees a row whose inputs are
    // missing and may read its arguments without asking. It may call set_missing on its own row,
    // since that row is not tested again.
    for (qsizetype k = 0; k < r.size; ++k)
        if (r.ok(k))
            row(r, k);
    return r;
}

// Warns about the first bad row of a call only, so that a long column gives one message.
class FirstWarning {
public:
    // Keeps a reference to the call, so the object must not outlive it. It is captured by
    // reference in the row callbacks: a copy made for each row would lose `_done` and warn every
    // time.
    explicit FirstWarning(const FnCall &c) : _c(c) {}
    void operator()(const QString &msg)
    {
        if (_done)
            return;
        _c.ctx.warn(msg, _c.pos);
        _done = true;
    }

private:
    const FnCall &_c;
    bool _done = false;
};

// The argument itself when it already is of the kind, else `store` holding a converted copy.
const ExprVec &floats(const FnCall &c, int k, ExprVec &store)
{
    // The result refers either into the call or to `store`, so the caller has to keep `store`
    // alive as long as it uses the reference. Each argument needs a store of its own, or the
    // second conversion would overwrite the first.
    if (c.arg(k).type == VType::FLOAT)
        return c.arg(k);
    store = to_float(c.arg(k), c.ctx, c.pos, c.name);
    return store;
}

// The text counterpart of floats, with the same rule about the lifetime of `store`. Lazy text also
// goes through the conversion even though its type is already TEXT, because the callers read the
// strings directly from `s`.
const ExprVec &texts(const FnCall &c, int k, ExprVec &store)
{
    if (c.arg(k).type == VType::TEXT && !c.arg(k).is_lazy_text())
        return c.arg(k);
    store = to_text(c.arg(k).materialized());
    return store;
}

// Gives an argument as date-times, reading texts on the way. It returns a value and not a
// reference, so no store is needed.
ExprVec dates(const FnCall &c, int k)
{
    const ExprVec &a = c.arg(k);
    if (a.type == VType::DATETIME)
        return a;
    if (a.type == VType::TEXT)
        return text_to_datetime(a, c.ctx, c.pos);
    // An untyped blank becomes a DATETIME with every row missing. Callers can then treat it like
    // any other date column, and the blank passes through to their result.
    if (a.type == VType::NUL) {
        ExprVec r = ExprVec::make(VType::DATETIME, a.size, a.is_scalar);
        r.valid.assign(size_t(r.size), 0);
        return r;
    }
    // The code counts on type_error not returning, as there is no value to give back after it.
    c.ctx.type_error(QStringLiteral("%1 needs a DateTime, not %2").arg(c.name, vtype_name(a.type)), c.pos);
}

// A number function of one or two numeric arguments; NaN and infinities become missing
// values with a warning.
ExprVec float_map(FnCall &c, const std::function<double(double, double)> &f, double second_default,
                  const QString &warning)
{
    ExprVec x_store;
    const ExprVec &x = floats(c, 0, x_store);
    ExprVec y_store;
    // Both branches are lvalues, the second because an assignment yields y_store itself, so `y`
    // refers to the argument or to the store and no temporary is made. The default is a scalar and
    // serves every row.
    const ExprVec &y = c.has(1) ? floats(c, 1, y_store) : (y_store = ExprVec::of_float(second_default));
    FirstWarning warn(c);
    return fill_present(result_over(c, VType::FLOAT, {0, 1}), [&](ExprVec &r, qsizetype k) {
        // `at` maps a row of the result to a row of the argument. In POWER(column, 2) the result
        // has many rows and the exponent just one, so indexing `y.f` with k would run past its
        // end.
        const double v = f(x.f[size_t(x.at(k))], y.f[size_t(y.at(k))]);
        if (std::isfinite(v)) {
            r.f[size_t(k)] = v;
        } else {
            r.set_missing(k);
            warn(warning);
        }
    });
}

// Whole-number results of a decimal computation (CEIL, FLOOR).
ExprVec to_int_map(FnCall &c, double (*f)(double))
{
    const ExprVec &a = c.arg(0);
    // Whole numbers are returned as they are. Passing them through a double would change large
    // ones, since a double holds every integer only up to 2^53.
    if (a.type == VType::INT)
        return a;
    ExprVec x_store;
    const ExprVec &x = floats(c, 0, x_store);
    return fill_present(result_like(x, VType::INT), [&](ExprVec &r, qsizetype k) {
        const double v = f(x.f[size_t(k)]);
        // Casting a double outside the range of qint64 is undefined, so such values become missing
        // first. The limit 9.2e18 lies a little below 2^63, which is about 9.223e18. No warning is
        // given here, unlike in float_map.
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
            r.set_missing(k);
        else
            r.i[size_t(k)] = qint64(v);
    });
}

// Applies `f` to every text that is present. The result takes its rows and gaps from the converted
// text, so k indexes both sides.
ExprVec text_map(FnCall &c, const std::function<QString(const QString &)> &f)
{
    ExprVec x_store;
    const ExprVec &x = texts(c, 0, x_store);
    return fill_present(result_like(x, VType::TEXT),
                        [&](ExprVec &r, qsizetype k) { r.s[size_t(k)] = f(x.s[size_t(k)]); });
}

qint64 as_count(const ExprVec &v, qsizetype k)
{
    const double d = v.num(k);
    return std::isfinite(d) ? qint64(std::clamp(d, -1e15, 1e15)) : 0;
}

// Shared by LEFT, RIGHT and MID: a text followed by one or two numbers, each of which may be a
// column. `f` always gets two numbers; with int_args 1 the second is 0 and meant to be ignored. A
// missing number makes the row missing, but one that was not given takes its default.
ExprVec text_int_map(FnCall &c, qint64 default_count,
                     const std::function<QString(const QString &, qint64, qint64)> &f, int int_args)
{
    ExprVec x_store;
    const ExprVec &x = texts(c, 0, x_store);
    ExprVec n1_store;
    const ExprVec &n1 = c.has(1) ? floats(c, 1, n1_store) : (n1_store = ExprVec::of_float(double(default_count)));
    ExprVec n2_store;
    const ExprVec &n2 = int_args > 1 && c.has(2) ? floats(c, 2, n2_store) : (n2_store = ExprVec::of_float(0));
    return fill_present(result_over(c, VType::TEXT, {0, 1, 2}), [&](ExprVec &r, qsizetype k) {
        r.s[size_t(k)] = f(x.s[size_t(x.at(k))], as_count(n1, k), as_count(n2, k));
    });
}

// Only converts both arguments; rows, gaps and the comparison itself are left to text_test.
ExprVec text2_bool(FnCall &c, TextTest kind)
{
    ExprVec a_store;
    const ExprVec &a = texts(c, 0, a_store);
    ExprVec b_store;
    const ExprVec &b = texts(c, 1, b_store);
    return text_test(kind, a, b, c.ctx, c.pos, c.name);
}

// Values of an argument that are present, as doubles, for the statistics.
std::vector<double> present_numbers(const FnCall &c, const ExprVec &x)
{
    // Leaving out the gaps means that size() of the result is the number of values. The means and
    // the median divide or index by it, so blanks do not count as zeros.
    std::vector<double> out;
    out.reserve(size_t(x.size));
    for (qsizetype k = 0; k < x.size; ++k)
        if (x.ok(k))
            out.push_back(x.num(k));
    (void)c;
    return out;
}

// Computes one number from a column, chosen by `what`; any name other than SUM, MEAN and MEDIAN
// ends up at the standard deviation. Blanks are skipped. When no value is present, a numeric
// column has the sum 0 while the other statistics are missing, which is why SUM is handled before
// the test for an empty list.
ExprVec stat_numeric(FnCall &c, const QString &what)
{
    const ExprVec &x = c.arg(0);
    if (x.type == VType::NUL)
        return ExprVec::null_scalar();
    if (!x.is_numeric())
        c.ctx.type_error(QStringLiteral("%1 needs numbers, not %2").arg(c.name, vtype_name(x.type)), c.pos);
    std::vector<double> v = present_numbers(c, x);
    if (what == QLatin1String("SUM")) {
        // Whole numbers are summed from the column itself and not from `v`, because doubles lose
        // units above 2^53. The addition is unsigned so that an overflow wraps around instead of
        // being undefined. For Booleans the sum is the number of True values.
        if (x.type == VType::INT || x.type == VType::BOOL) {
            qint64 total = 0;
            for (qsizetype k = 0; k < x.size; ++k)
                if (x.ok(k))
                    total = qint64(quint64(total) + quint64(x.type == VType::INT ? x.i[size_t(k)] : x.b[size_t(k)]));
            return ExprVec::of_int(total);
        }
        double total = 0;
        for (double d : v)
            total += d;
        return ExprVec::of_float(total);
    }
    if (v.empty())
        return ExprVec::null_scalar();
    if (what == QLatin1String("MEAN")) {
        double total = 0;
        for (double d : v)
            total += d;
        return ExprVec::of_float(total / double(v.size()));
    }
    if (what == QLatin1String("MEDIAN")) {
        const size_t mid = v.size() / 2;
        // nth_element is enough, since a full sort is not needed: it puts the right value at `mid`
        // and nothing larger before it. With an even count the lower middle value is therefore the
        // largest of the front part. For 4, 1, 3, 2 mid is 2, v[2] is 3, the lower value is 2, and
        // the median is 2.5.
        std::nth_element(v.begin(), v.begin() + qsizetype(mid), v.end());
        double m = v[mid];
        if (v.size() % 2 == 0) {
            const double lower = *std::max_element(v.begin(), v.begin() + qsizetype(mid));
            m = (m + lower) / 2.0;
        }
        return ExprVec::of_float(m);
    }
    // STD: the sample standard deviation (n - 1), missing for fewer than two values.
    if (v.size() < 2)
        return ExprVec::null_scalar();
    // Two passes, because the squared distances need the finished mean. For 1 and 3 the mean is 2,
    // the squares add up to 2, and 2 / (2 - 1) gives a deviation of about 1.414. The size test
    // above keeps the divisor from being zero.
    double mean = 0;
    for (double d : v)
        mean += d;
    mean /= double(v.size());
    double sq = 0;
    for (double d : v)
        sq += (d - mean) * (d - mean);
    return ExprVec::of_float(std::sqrt(sq / double(v.size() - 1)));
}

// Finds the smallest or largest value by remembering its row rather than the value, so one loop
// serves every kind and row_scalar can return the result in the kind of the column. The
// comparisons are strict, so among equal values the first row stays. A column without any value
// gives a blank.
ExprVec stat_extreme(FnCall &c, bool want_max)
{
    const ExprVec &x = c.arg(0);
    if (x.type == VType::NUL)
        return ExprVec::null_scalar();
    qsizetype best = -1;
    for (qsizetype k = 0; k < x.size; ++k) {
        if (!x.ok(k))
            continue;
        if (best < 0) {
            best = k;
            continue;
        }
        bool better = false;
        switch (x.type) {
        case VType::TEXT: better = want_max ? x.s[size_t(k)] > x.s[size_t(best)] : x.s[size_t(k)] < x.s[size_t(best)]; break;
        case VType::INT:
        // Whole numbers and date-times are compared as integers. As doubles, two date-times a few
        // nanoseconds apart could look equal and the wrong row would win.
        case VType::DATETIME: better = want_max ? x.i[size_t(k)] > x.i[size_t(best)] : x.i[size_t(k)] < x.i[size_t(best)]; break;
        default: better = want_max ? x.num(k) > x.num(best) : x.num(k) < x.num(best); break;
        }
        if (better)
            best = k;
    }
    if (best < 0)
        return ExprVec::null_scalar();
    return x.row_scalar(best);
}

// One datetime part as an integer.
ExprVec date_part(FnCall &c, const std::function<qint64(qint64)> &part)
{
    // The mask is taken from the converted dates and not from the argument, so a row that the
    // conversion leaves missing stays missing in the result.
    const ExprVec d = dates(c, 0);
    return fill_present(result_like(d, VType::INT), [&](ExprVec &r, qsizetype k) { r.i[size_t(k)] = part(d.i[size_t(k)]); });
}

// `which` selects the part: 0 for the year, 1 for the month, anything else for the day.
qint64 ymd_part(qint64 ns, int which)
{
    qint64 y = 0;
    unsigned m = 0;
    unsigned d = 0;
    exprtime::civil_from_days(exprtime::day_of(ns), y, m, d);
    return which == 0 ? y : which == 1 ? qint64(m) : qint64(d);
}

qint64 time_of_day(qint64 ns)
{
    return exprtime::ns_of_day(ns);
}

// Brings several arguments to one kind (IF, COALESCE).
void unify_all(std::vector<ExprVec> &v)
{
    // unify changes both of its operands in place, so every pair is visited to let a kind that
    // appears late in the list reach the earlier entries. The callers depend on the outcome: they
    // take the kind of the result from v[0] and then copy from any entry.
    for (size_t a = 0; a < v.size(); ++a)
        for (size_t b = a + 1; b < v.size(); ++b)
            unify(v[a], v[b]);
    // A second pass settles kinds that changed late (for example INT after FLOAT).
    for (size_t a = 0; a < v.size(); ++a)
        for (size_t b = a + 1; b < v.size(); ++b)
            unify(v[a], v[b]);
}

// Copies row k of src into row k of dst (same kind).
void copy_row(ExprVec &dst, qsizetype k, const ExprVec &src)
{
    if (!src.ok(k)) {
        dst.set_missing(k);
        return;
    }
    // The source may be a scalar while the target is a column, so its row goes through `at`. The
    // target row is always k itself.
    const size_t j = size_t(src.at(k));
    switch (dst.type) {
    case VType::BOOL: dst.b[size_t(k)] = src.b[j]; break;
    case VType::INT:
    case VType::DATETIME: dst.i[size_t(k)] = src.i[j]; break;
    case VType::FLOAT: dst.f[size_t(k)] = src.f[j]; break;
    case VType::TEXT: dst.s[size_t(k)] = src.s[j]; break;
    case VType::NUL: break;
    }
}

// An untyped blank is let through with the Booleans, so a missing condition is not an error; what
// it leads to is decided by the function that uses it. Because of this the result need not be of
// type BOOL.
ExprVec require_bool(const FnCall &c, int k)
{
    const ExprVec &a = c.arg(k);
    if (a.type != VType::BOOL && a.type != VType::NUL)
        c.ctx.type_error(QStringLiteral("%1 needs True or False, not %2").arg(c.name, vtype_name(a.type)), c.pos);
    return a;
}

// One parameter as name, type and description, in this fixed order. The name can carry marks that
// `add` in build reads: '!' for a required parameter and '*' for one that may be repeated. The '*'
// has to come first, as in "*!text".
QStringList param(const QString &name, const QString &type, const QString &desc)
{
    return {name, type, desc};
}

// Registers every function in order. The implementations read their required arguments without
// asking `has`, so a call must have been checked against min_args and max_args before `impl` runs.
std::vector<BuiltinFunction> build()
{
    std::vector<BuiltinFunction> fs;
    auto add = [&fs](const QString &name, const QString &category, const QString &description,
                     const QString &return_type, QList<QStringList> params,
                     std::function<ExprVec(FnCall &)> impl, bool aggregate = false) {
        BuiltinFunction f;
        f.meta.name = name;
        f.meta.category = category;
        f.meta.description = description;
        f.meta.return_type = return_type;
        f.meta.arr_param = params;
        // The limits are derived from the marks in the names. ROUND has "!number" and "digits",
        // which gives 1 to 2 arguments; CONCAT has "*!text", which gives at least 1 and, with
        // max_args -1, no upper limit; NOW has none and gives 0 to 0. The metadata keeps the names
        // with their marks.
        int required = 0;
        bool repeat = false;
        for (const QStringList &p : params) {
            QString n = p.value(0);
            if (n.startsWith(QLatin1Char('*'))) {
                repeat = true;
                n.remove(QLatin1Char('*'));
            }
            if (n.startsWith(QLatin1Char('!')))
                ++required;
        }
        f.min_args = required;
        f.max_args = repeat ? -1 : int(params.size());
        f.aggregate = aggregate;
        f.impl = std::move(impl);
        fs.push_back(std::move(f));
    };
    const QString MATH = QStringLiteral("MATH");
    const QString TEXT = QStringLiteral("TEXT");
    const QString STAT = QStringLiteral("STATISTICS");
    const QString DATE = QStringLiteral("DATETIME");
    const QString LOGIC = QStringLiteral("LOGIC");

    // ---- MATH
    add(QStringLiteral("ABS"), MATH, QStringLiteral("Absolute value of a number"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The number"))}, [](FnCall &c) {
            const ExprVec &a = c.arg(0);
            // Whole numbers stay whole numbers and keep all their digits, which the way through
            // float_map would not ensure. Gaps are kept because the argument is copied with its
            // mask.
            if (a.type == VType::INT) {
                ExprVec r = a;
                // The negation is done on the unsigned value, because negating the smallest qint64
                // as a signed number is undefined. That one value wraps around to itself.
                for (qint64 &v : r.i)
                    v = v < 0 ? qint64(0 - quint64(v)) : v;
                return r;
            }
            return float_map(c, [](double x, double) { return std::fabs(x); }, 0, QStringLiteral("Invalid value in ABS"));
        });
    add(QStringLiteral("ROUND"), MATH, QStringLiteral("Rounds a number to a number of decimal places\n(halves away from zero)"),
        NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The number to round")),
         param(QStringLiteral("digits"), INT_T, QStringLiteral("Decimal places, 0 when not given"))},
        [](FnCall &c) {
            // A whole number has no decimals to round, so it is returned in its own type. The
            // shortcut needs `digits` to be one present value of zero or more: with -2 the number
            // does change (1234 becomes 1200), a missing value must make the result missing, and a
            // column can hold both.
            if (c.arg(0).type == VType::INT && (!c.has(1) || (c.arg(1).is_scalar && c.arg(1).ok(0) && c.arg(1).num(0) >= 0)))
                return c.arg(0);
            return float_map(c, [](double x, double d) {
                const double v = round_decimal(x, d);
                return std::isfinite(v) ? v : x;
            }, 0, QStringLiteral("Invalid value in ROUND"));
        });
    add(QStringLiteral("SQRT"), MATH, QStringLiteral("Square root of a number"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("A number of zero or more"))}, [](FnCall &c) {
            // The NaN is deliberate: float_map turns it into a missing value and gives the
            // warning. SQRT, LOG and LN all report bad input this way instead of setting the row
            // themselves.
            return float_map(c, [](double x, double) { return x < 0 ? std::nan("") : std::sqrt(x); }, 0,
                             QStringLiteral("Invalid value in SQRT: square root of a negative number"));
        });
    add(QStringLiteral("POWER"), MATH, QStringLiteral("A number raised to a power"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The base")),
         param(QStringLiteral("!exponent"), NUM, QStringLiteral("The power to raise it to"))},
        [](FnCall &c) {
            // The default of 1 for the second argument is not used, since the exponent is
            // required. Results without a finite value, such as a fractional power of a negative
            // number, become missing.
            return float_map(c, [](double x, double y) { return std::pow(x, y); }, 1,
                             QStringLiteral("Invalid value in POWER"));
        });
    add(QStringLiteral("LOG"), MATH, QStringLiteral("Logarithm of a number to a base (10 when not given)"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("A number above zero")),
         param(QStringLiteral("base"), NUM, QStringLiteral("The base, 10 when not given"))},
        [](FnCall &c) {
            return float_map(c, [](double x, double b) {
                // Base 1 is refused together with the bases that have no logarithm, because log(1)
                // is 0 and would be the divisor below.
                if (x <= 0 || b <= 0 || b == 1)
                    return std::nan("");
                return std::log(x) / std::log(b);
            }, 10, QStringLiteral("Invalid value in LOG: logarithm of a number that is not above zero"));
        });
    add(QStringLiteral("LN"), MATH, QStringLiteral("Natural logarithm of a number"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("A number above zero"))}, [](FnCall &c) {
            return float_map(c, [](double x, double) { return x <= 0 ? std::nan("") : std::log(x); }, 0,
                             QStringLiteral("Invalid value in LN: logarithm of a number that is not above zero"));
        });
    add(QStringLiteral("EXP"), MATH, QStringLiteral("e raised to the power of a number"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The power"))}, [](FnCall &c) {
            // An infinite result becomes missing here: a double ends at about 1.8e308, so EXP(710)
            // is already too large while EXP(709) still fits.
            return float_map(c, [](double x, double) { return std::exp(x); }, 0,
                             QStringLiteral("Overflow in EXP"));
        });
    add(QStringLiteral("MOD"), MATH, QStringLiteral("Remainder of a division; it takes the sign of the divisor"), NUM,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The number to divide")),
         param(QStringLiteral("!divisor"), NUM, QStringLiteral("The number to divide by"))},
        [](FnCall &c) { return arith(ExprOp::MOD, c.arg(0), c.arg(1), c.ctx, c.pos); });
    // The lambdas of CEIL and FLOOR must stay without captures, because to_int_map takes a plain
    // function pointer.
    add(QStringLiteral("CEIL"), MATH, QStringLiteral("Rounds a number up to the next whole number"), INT_T,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The number"))},
        [](FnCall &c) { return to_int_map(c, [](double x) { return std::ceil(x); }); });
    add(QStringLiteral("FLOOR"), MATH, QStringLiteral("Rounds a number down to the previous whole number"), INT_T,
        {param(QStringLiteral("!number"), NUM, QStringLiteral("The number"))},
        [](FnCall &c) { return to_int_map(c, [](double x) { return std::floor(x); }); });

    // ---- TEXT
    add(QStringLiteral("UPPER"), TEXT, QStringLiteral("Text in upper case"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text"))},
        [](FnCall &c) { return text_map(c, [](const QString &s) { return s.toUpper(); }); });
    add(QStringLiteral("LOWER"), TEXT, QStringLiteral("Text in lower case"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text"))},
        [](FnCall &c) { return text_map(c, [](const QString &s) { return s.toLower(); }); });
    add(QStringLiteral("TRIM"), TEXT, QStringLiteral("Text without blanks at its start and end"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text"))},
        [](FnCall &c) { return text_map(c, [](const QString &s) { return s.trimmed(); }); });
    // The size of a QString is counted in UTF-16 code units, so a character outside the basic
    // plane, such as an emoji, counts as 2. LEFT, RIGHT, MID and FIND count in the same units, so
    // their numbers can be combined with LEN.
    add(QStringLiteral("LEN"), TEXT, QStringLiteral("Number of characters of a text"), INT_T,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text"))}, [](FnCall &c) {
            ExprVec x_store;
            const ExprVec &x = texts(c, 0, x_store);
            return fill_present(result_like(x, VType::INT),
                                [&](ExprVec &r, qsizetype k) { r.i[size_t(k)] = x.s[size_t(k)].size(); });
        });
    add(QStringLiteral("LEFT"), TEXT, QStringLiteral("The first characters of a text"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text")),
         param(QStringLiteral("count"), INT_T, QStringLiteral("Number of characters, 1 when not given"))},
        [](FnCall &c) {
            // A count of zero or less is caught first, because QString::left does not treat a
            // negative number as an empty request. A count above the length gives the whole text.
            return text_int_map(c, 1, [](const QString &s, qint64 n, qint64) { return n <= 0 ? QString() : s.left(qsizetype(n)); }, 1);
        });
    add(QStringLiteral("RIGHT"), TEXT, QStringLiteral("The last characters of a text"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text")),
         param(QStringLiteral("count"), INT_T, QStringLiteral("Number of characters, 1 when not given"))},
        [](FnCall &c) {
            return text_int_map(c, 1, [](const QString &s, qint64 n, qint64) { return n <= 0 ? QString() : s.right(qsizetype(n)); }, 1);
        });
    add(QStringLiteral("MID"), TEXT, QStringLiteral("Part of a text from a position (the first character is 1)"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text")),
         param(QStringLiteral("!start"), INT_T, QStringLiteral("Position of the first character to take, from 1")),
         param(QStringLiteral("!count"), INT_T, QStringLiteral("Number of characters"))},
        [](FnCall &c) {
            return text_int_map(c, 1, [](const QString &s, qint64 start, qint64 n) {
                // Positions start at 1 for the user and at 0 in QString. MID("abcde", 2, 3) takes
                // from 1 and returns "bcd". A start below 1 is moved to the first character
                // without shortening the count, so MID("abcde", -3, 2) gives "ab". Limiting the
                // count to the text's length does not change the result and keeps it small.
                if (n <= 0 || start > s.size())
                    return QString();
                const qint64 from = std::max<qint64>(start, 1) - 1;
                return s.mid(qsizetype(from), qsizetype(std::min<qint64>(n, s.size())));
            }, 2);
        });
    add(QStringLiteral("CONCAT"), TEXT, QStringLiteral("Joins values into one text"), TXT,
        {param(QStringLiteral("*!text"), ANY, QStringLiteral("A value to join"))}, [](FnCall &c) {
            const Shape s = shape_of(c);
            // The result gets no mask, so it is present on every row even when all the parts are
            // missing; such a row holds an empty text. That is why result_over is not used here.
            ExprVec r = ExprVec::make(VType::TEXT, s.n, s.scalar);
            std::vector<ExprVec> parts;
            for (qsizetype k = 0; k < c.count(); ++k)
                parts.push_back(to_text(c.arg(k)));
            // A missing value adds nothing, as in a spreadsheet.
            qint64 total = 0;
            // Each row is gone through twice: the first pass only adds up the length, so that
            // count_text is told about the row before any memory is taken for it. `total` is
            // declared outside the loop and belongs to the whole call, so it must not be reset for
            // each row.
            for (qsizetype row = 0; row < s.n; ++row) {
                qint64 size = 0;
                for (const ExprVec &p : parts)
                    if (p.ok(row))
                        size += p.s[size_t(p.at(row))].size();
                c.ctx.count_text(total, size, c.pos);
                for (const ExprVec &p : parts)
                    if (p.ok(row))
                        r.s[size_t(row)] += p.s[size_t(p.at(row))];
            }
            return r;
        });
    add(QStringLiteral("REPLACE"), TEXT, QStringLiteral("Replaces every occurrence of a text by another"), TXT,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text to change")),
         param(QStringLiteral("!old_text"), TXT, QStringLiteral("The text to replace")),
         param(QStringLiteral("!new_text"), TXT, QStringLiteral("The replacement"))},
        [](FnCall &c) {
            ExprVec a_store;
            const ExprVec &a = texts(c, 0, a_store);
            ExprVec b_store;
            const ExprVec &b = texts(c, 1, b_store);
            ExprVec d_store;
            const ExprVec &d = texts(c, 2, d_store);
            qint64 total = 0;
            return fill_present(result_over(c, VType::TEXT, {0, 1, 2}), [&](ExprVec &r, qsizetype k) {
                QString v = a.s[size_t(a.at(k))];
                const QString &old = b.s[size_t(b.at(k))];
                const QString &with = d.s[size_t(d.at(k))];
                // The size is known before the text is made.
                qint64 size = v.size();
                // Only a longer replacement can make the text grow; otherwise its present size is
                // already an upper bound. For "a,b,c" with "," replaced by "; " the size is 5 + 2
                // * (2 - 1) = 7. count includes overlapping matches, which replace does not, so
                // the figure may be too high but not too low.
                if (!old.isEmpty() && with.size() > old.size())
                    size += qint64(v.count(old)) * (with.size() - old.size());
                c.ctx.count_text(total, size, c.pos);
                // An empty search text leaves the value as it is. QString::replace would otherwise
                // match between all the characters and insert the replacement there.
                if (!old.isEmpty())
                    v.replace(old, with);
                r.s[size_t(k)] = v;
            });
        });
    add(QStringLiteral("FIND"), TEXT, QStringLiteral("Position of a text inside another (from 1), 0 when not found"), INT_T,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text to search in")),
         param(QStringLiteral("!search_text"), TXT, QStringLiteral("The text to find"))},
        [](FnCall &c) {
            ExprVec a_store;
            const ExprVec &a = texts(c, 0, a_store);
            ExprVec b_store;
            const ExprVec &b = texts(c, 1, b_store);
            return fill_present(result_over(c, VType::INT, {0, 1}), [&](ExprVec &r, qsizetype k) {
                // indexOf gives -1 when there is no match, so adding 1 yields both the position
                // from 1 and the 0 for "not found". The search distinguishes upper and lower case,
                // and an empty search text is found at position 1.
                r.i[size_t(k)] = a.s[size_t(a.at(k))].indexOf(b.s[size_t(b.at(k))]) + 1;
            });
        });
    add(QStringLiteral("CONTAINS"), TEXT, QStringLiteral("True when a text holds another"), BOOL_T,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text to search in")),
         param(QStringLiteral("!search_text"), TXT, QStringLiteral("The text to find"))},
        [](FnCall &c) { return text2_bool(c, TextTest::CONTAINS); });
    add(QStringLiteral("STARTSWITH"), TEXT, QStringLiteral("True when a text begins with another"), BOOL_T,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text")),
         param(QStringLiteral("!prefix"), TXT, QStringLiteral("The beginning to test for"))},
        [](FnCall &c) { return text2_bool(c, TextTest::STARTS); });
    add(QStringLiteral("ENDSWITH"), TEXT, QStringLiteral("True when a text ends with another"), BOOL_T,
        {param(QStringLiteral("!text"), TXT, QStringLiteral("The text")),
         param(QStringLiteral("!suffix"), TXT, QStringLiteral("The ending to test for"))},
        [](FnCall &c) { return text2_bool(c, TextTest::ENDS); });
    add(QStringLiteral("TEXT"), TEXT, QStringLiteral("A value written as text"), TXT,
        {param(QStringLiteral("!value"), ANY, QStringLiteral("The value"))},
        [](FnCall &c) { return to_text(c.arg(0)); });
    add(QStringLiteral("VALUE"), TEXT, QStringLiteral("A text read as a number; blank when it is no number"), QStringLiteral("Decimal"),
        {param(QStringLiteral("!text"), ANY, QStringLiteral("The text to read"))}, [](FnCall &c) {
            const ExprVec &a = c.arg(0);
            // A number is accepted too and only changes to Decimal, without being written as text
            // and read again.
            if (a.is_numeric())
                return to_float(a, c.ctx, c.pos, c.name);
            ExprVec x_store;
            const ExprVec &x = texts(c, 0, x_store);
            FirstWarning warn(c);
            return fill_present(result_like(x, VType::FLOAT), [&](ExprVec &r, qsizetype k) {
                bool ok = false;
                const double v = x.s[size_t(k)].trimmed().toDouble(&ok);
                if (ok && std::isfinite(v)) {
                    r.f[size_t(k)] = v;
                } else {
                    r.set_missing(k);
                    warn(QStringLiteral("VALUE could not read '%1' as a number").arg(x.s[size_t(k)]));
                }
            });
        });

    // ---- STATISTICS: over a whole column, the same value on every row
    const QList<QStringList> column_param = {param(QStringLiteral("!column"), NUM, QStringLiteral("The column, or an expression over columns"))};
    // The final `true` in this group marks the function as an aggregate. MIN, MAX and COUNT take
    // any type, since they need only an order or the presence of a value; the others share
    // column_param and accept numbers.
    add(QStringLiteral("MIN"), STAT, QStringLiteral("Smallest value of a column"), ANY,
        {param(QStringLiteral("!column"), ANY, QStringLiteral("The column, or an expression over columns"))},
        [](FnCall &c) { return stat_extreme(c, false); }, true);
    add(QStringLiteral("MAX"), STAT, QStringLiteral("Largest value of a column"), ANY,
        {param(QStringLiteral("!column"), ANY, QStringLiteral("The column, or an expression over columns"))},
        [](FnCall &c) { return stat_extreme(c, true); }, true);
    add(QStringLiteral("MEAN"), STAT, QStringLiteral("Average of the values of a column (blanks left out)"), QStringLiteral("Decimal"),
        column_param, [](FnCall &c) { return stat_numeric(c, QStringLiteral("MEAN")); }, true);
    add(QStringLiteral("MEDIAN"), STAT, QStringLiteral("Middle value of a column (blanks left out)"), QStringLiteral("Decimal"),
        column_param, [](FnCall &c) { return stat_numeric(c, QStringLiteral("MEDIAN")); }, true);
    add(QStringLiteral("SUM"), STAT, QStringLiteral("Total of the values of a column"), NUM,
        column_param, [](FnCall &c) { return stat_numeric(c, QStringLiteral("SUM")); }, true);
    add(QStringLiteral("STD"), STAT, QStringLiteral("Sample standard deviation of a column (blanks left out)"), QStringLiteral("Decimal"),
        column_param, [](FnCall &c) { return stat_numeric(c, QStringLiteral("STD")); }, true);
    add(QStringLiteral("COUNT"), STAT, QStringLiteral("Number of values of a column that are not blank"), INT_T,
        {param(QStringLiteral("!column"), ANY, QStringLiteral("The column, or an expression over columns"))},
        [](FnCall &c) {
            const ExprVec &x = c.arg(0);
            qint64 count = 0;
            for (qsizetype k = 0; k < x.size; ++k)
                count += x.ok(k) ? 1 : 0;
            // A scalar stands for the same value on every row, so a present one counts once for
            // each row of the context and not once in total. A blank scalar keeps the count 0.
            if (x.is_scalar && x.ok(0))
                count = c.ctx.rows;
            return ExprVec::of_int(count);
        }, true);

    // ---- DATETIME
    add(QStringLiteral("YEAR"), DATE, QStringLiteral("Year of a date"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date"))},
        [](FnCall &c) { return date_part(c, [](qint64 ns) { return ymd_part(ns, 0); }); });
    add(QStringLiteral("MONTH"), DATE, QStringLiteral("Month of a date, 1 to 12"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date"))},
        [](FnCall &c) { return date_part(c, [](qint64 ns) { return ymd_part(ns, 1); }); });
    add(QStringLiteral("DAY"), DATE, QStringLiteral("Day of the month of a date, 1 to 31"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date"))},
        [](FnCall &c) { return date_part(c, [](qint64 ns) { return ymd_part(ns, 2); }); });
    add(QStringLiteral("HOUR"), DATE, QStringLiteral("Hour of a date-time, 0 to 23"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date-time"))},
        [](FnCall &c) { return date_part(c, [](qint64 ns) { return time_of_day(ns) / (3600 * exprtime::NS_PER_SEC); }); });
    // Whole minutes since midnight, then the part within the hour: 10:30:59 is 37859 seconds,
    // which gives 630 minutes and 630 % 60 = 30.
    add(QStringLiteral("MINUTE"), DATE, QStringLiteral("Minute of a date-time, 0 to 59"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date-time"))},
        [](FnCall &c) { return date_part(c, [](qint64 ns) { return time_of_day(ns) / (60 * exprtime::NS_PER_SEC) % 60; }); });
    add(QStringLiteral("WEEKDAY"), DATE, QStringLiteral("Day of the week of a date:\n0 = Monday ... 6 = Sunday"), INT_T,
        {param(QStringLiteral("!date"), DT_OR_TXT, QStringLiteral("The date"))},
        [](FnCall &c) {
            return date_part(c, [](qint64 ns) {
                // Days before 1970 are negative and % keeps their sign, so 7 is added before the
                // final remainder. Day 0 gives 3 for Thursday; day -6, 1969-12-26, gives (-6 + 7 +
                // 3) % 7 = 4 for Friday.
                const qint64 d = exprtime::day_of(ns);
                // 1970-01-01 was a Thursday (3).
                return ((d % 7) + 7 + 3) % 7;
            });
        });
    add(QStringLiteral("DATE"), DATE, QStringLiteral("The date of a year, month and day"), DT,
        {param(QStringLiteral("!year"), INT_T, QStringLiteral("The year")),
         param(QStringLiteral("!month"), INT_T, QStringLiteral("The month, 1 to 12")),
         param(QStringLiteral("!day"), INT_T, QStringLiteral("The day, 1 to 31"))},
        [](FnCall &c) {
            ExprVec y_store;
            const ExprVec &y = floats(c, 0, y_store);
            ExprVec m_store;
            const ExprVec &m = floats(c, 1, m_store);
            ExprVec d_store;
            const ExprVec &d = floats(c, 2, d_store);
            FirstWarning warn(c);
            return fill_present(result_over(c, VType::DATETIME, {0, 1, 2}), [&](ExprVec &r, qsizetype k) {
                const double yy = y.f[size_t(y.at(k))];
                const double mm = m.f[size_t(m.at(k))];
                const double dd = d.f[size_t(d.at(k))];
                // The fractions of the three numbers are cut off. QDate does the calendar check,
                // so 29 February passes only in a leap year, and a day that does not exist is
                // refused instead of moving into the next month.
                const QDate date{int(yy), int(mm), int(dd)};
                if (!date.isValid() || yy < 1 || yy > 9999) {
                    r.set_missing(k);
                    warn(QStringLiteral("DATE got a day that does not exist"));
                    return;
                }
                qint64 ns = 0;
                // A valid calendar day can still be out of reach, because date-times are stored as
                // nanoseconds in a qint64 and that covers only about 292 years on either side of
                // 1970.
                if (!exprtime::civil_to_ns(date.year(), unsigned(date.month()), unsigned(date.day()), 0, ns)) {
                    r.set_missing(k);
                    warn(QStringLiteral("DATE got a day outside the range of date-times (1677-09-22 to 2262-04-11)"));
                    return;
                }
                r.i[size_t(k)] = ns;
            });
        });
    add(QStringLiteral("NOW"), DATE, QStringLiteral("The current date and time"), DT, {},
        [](FnCall &) { return ExprVec::of_datetime(exprtime::now_local()); });
    // Going to whole days and back drops the time of day. The clock is read once in local time, so
    // the day is the user's own and not that of UTC.
    add(QStringLiteral("TODAY"), DATE, QStringLiteral("The current date, at midnight"), DT, {}, [](FnCall &) {
        const qint64 now = exprtime::now_local();
        return ExprVec::of_datetime(exprtime::day_of(now) * exprtime::NS_PER_DAY);
    });
    add(QStringLiteral("DATEDIFF"), DATE,
        QStringLiteral("Time from the second date to the first one, in days\n(or 'weeks', 'hours', 'minutes', 'seconds')"),
        QStringLiteral("Decimal"),
        {param(QStringLiteral("!end_date"), DT_OR_TXT, QStringLiteral("The later date")),
         param(QStringLiteral("!start_date"), DT_OR_TXT, QStringLiteral("The earlier date")),
         param(QStringLiteral("unit"), TXT, QStringLiteral("'days' when not given, or 'weeks', 'hours', 'minutes', 'seconds'"))},
        [](FnCall &c) {
            double unit = double(exprtime::NS_PER_DAY);
            if (c.has(2)) {
                const ExprVec &u = c.arg(2);
                // One unit applies to the entire column, so a column of units is refused. The unit
                // is settled before the dates are converted, and a wrong one stops the call even
                // when there are no rows to compute.
                if (u.type != VType::TEXT || !u.is_scalar)
                    c.ctx.type_error(QStringLiteral("DATEDIFF needs a fixed unit such as 'days'"), c.pos);
                const QString name = u.s[0].trimmed().toLower();
                // Each unit is its length in nanoseconds, by which the difference is divided at
                // the end. The keys are in lower case because the name has been lowered and
                // trimmed before the lookup.
                static const QHash<QString, double> units = {
                    {QStringLiteral("days"), double(exprtime::NS_PER_DAY)},
                    {QStringLiteral("weeks"), 7.0 * double(exprtime::NS_PER_DAY)},
                    {QStringLiteral("hours"), 3600.0 * double(exprtime::NS_PER_SEC)},
                    {QStringLiteral("minutes"), 60.0 * double(exprtime::NS_PER_SEC)},
                    {QStringLiteral("seconds"), double(exprtime::NS_PER_SEC)}};
                if (!units.contains(name))
                    c.ctx.value_error(QStringLiteral("DATEDIFF does not know the unit '%1'").arg(u.s[0]), c.pos);
                unit = units.value(name);
            }
            const Shape s = shape_of(c);
            const ExprVec a = dates(c, 0);
            const ExprVec b = dates(c, 1);
            ExprVec r = ExprVec::make(VType::FLOAT, s.n, s.scalar);
            // The mask is made from the converted dates `a` and `b` rather than by result_over,
            // which looks at the original arguments: a text that is present but gives no date has
            // to be missing here too.
            r.valid = joint_valid({&a, &b}, s.n, s.scalar);
            return fill_present(std::move(r), [&](ExprVec &out, qsizetype k) {
                // In whole days and the rest: the difference of two date-times can exceed the
                // range of nanoseconds that each of them fits.
                const qint64 x = a.i[size_t(a.at(k))];
                const qint64 y = b.i[size_t(b.at(k))];
                // The two parts may have different signs. From 23:00 to 01:00 on the next day,
                // days is 1 and rest is -22 hours, which adds up to 2 hours. The sum is made in
                // doubles, since the span from 1677 to 2262 would overflow a qint64.
                const qint64 days = exprtime::day_of(x) - exprtime::day_of(y);
                const qint64 rest = exprtime::ns_of_day(x) - exprtime::ns_of_day(y);
                out.f[size_t(k)] = (double(days) * double(exprtime::NS_PER_DAY) + double(rest)) / unit;
            });
        });
    // The conversion in `dates` is all that is needed, so an argument that already is a date-time
    // is returned unchanged.
    add(QStringLiteral("DATEVALUE"), DATE, QStringLiteral("A text read as a date, such as '2021-03-04 10:30'"), DT,
        {param(QStringLiteral("!text"), DT_OR_TXT, QStringLiteral("The text to read"))},
        [](FnCall &c) { return dates(c, 0); });

    // ---- LOGIC
    add(QStringLiteral("IF"), LOGIC, QStringLiteral("One value when a condition is True, another otherwise"), ANY,
        {param(QStringLiteral("!condition"), BOOL_T, QStringLiteral("The condition")),
         param(QStringLiteral("!value_if_true"), ANY, QStringLiteral("The value when the condition is True")),
         param(QStringLiteral("value_if_false"), ANY, QStringLiteral("The value otherwise; blank when not given"))},
        [](FnCall &c) {
            const ExprVec cond = require_bool(c, 0);
            // The values are copied because unify_all changes them in place. A missing third
            // argument becomes an untyped blank, so rows where the condition fails are blank in
            // the kind of the second argument.
            std::vector<ExprVec> v{c.arg(1), c.has(2) ? c.arg(2) : ExprVec::null_scalar()};
            unify_all(v);
            const Shape s = shape_of(c);
            // After unify_all both values have one kind, so v[0] speaks for both: NUL here means
            // that neither has a value, and there is nothing to copy.
            if (v[0].type == VType::NUL)
                return ExprVec::make(VType::NUL, s.n, s.scalar);
            ExprVec r = ExprVec::make(v[0].type, s.n, s.scalar);
            for (qsizetype k = 0; k < s.n; ++k) {
                // A missing condition counts as not True and takes the second value, so the result
                // is blank there only if that value is. Both values were computed beforehand, so
                // an error in the one not taken is not avoided.
                const bool take_first = cond.ok(k) && cond.b[size_t(cond.at(k))];
                copy_row(r, k, take_first ? v[0] : v[1]);
            }
            return r;
        });
    add(QStringLiteral("AND"), LOGIC, QStringLiteral("True when every condition is True"), BOOL_T,
        {param(QStringLiteral("*!condition"), BOOL_T, QStringLiteral("A condition"))}, [](FnCall &c) {
            // The conditions are combined from left to right, two at a time, and a single one is
            // returned as it is. There is no early stop: every argument is checked by
            // require_bool, so a number in last place is an error even when the first condition is
            // False throughout. OR works the same way.
            ExprVec r = require_bool(c, 0);
            for (qsizetype k = 1; k < c.count(); ++k)
                r = logic(ExprOp::AND, r, require_bool(c, int(k)), c.ctx, c.pos);
            return r;
        });
    add(QStringLiteral("OR"), LOGIC, QStringLiteral("True when at least one condition is True"), BOOL_T,
        {param(QStringLiteral("*!condition"), BOOL_T, QStringLiteral("A condition"))}, [](FnCall &c) {
            ExprVec r = require_bool(c, 0);
            for (qsizetype k = 1; k < c.count(); ++k)
                r = logic(ExprOp::OR, r, require_bool(c, int(k)), c.ctx, c.pos);
            return r;
        });
    add(QStringLiteral("NOT"), LOGIC, QStringLiteral("True when a condition is False, and the other way round"), BOOL_T,
        {param(QStringLiteral("!condition"), BOOL_T, QStringLiteral("The condition"))},
        [](FnCall &c) { return logic_not(require_bool(c, 0), c.ctx, c.pos); });
    add(QStringLiteral("ISBLANK"), LOGIC, QStringLiteral("True when a value is blank (missing)"), BOOL_T,
        {param(QStringLiteral("!value"), ANY, QStringLiteral("The value to test"))}, [](FnCall &c) {
            const ExprVec &x = c.arg(0);
            // The answer itself is present on every row, so the mask of the argument is
            // deliberately not carried over as result_like would do.
            ExprVec r = ExprVec::make(VType::BOOL, x.size, x.is_scalar);
            for (qsizetype k = 0; k < x.size; ++k)
                r.b[size_t(k)] = !x.ok(k);
            return r;
        });
    // Goes through the values of each row in argument order and takes the first one present: a row
    // with blank, 5 and 7 gives 5. IFBLANK is the same with exactly two values, so both names
    // share it. At least one argument is needed, because v[0] decides the kind.
    auto first_present = [](FnCall &c) {
        std::vector<ExprVec> v;
        for (qsizetype k = 0; k < c.count(); ++k)
            v.push_back(c.arg(k));
        unify_all(v);
        const Shape s = shape_of(c);
        if (v[0].type == VType::NUL)
            return ExprVec::make(VType::NUL, s.n, s.scalar);
        ExprVec r = ExprVec::make(v[0].type, s.n, s.scalar);
        for (qsizetype k = 0; k < s.n; ++k) {
            bool done = false;
            for (const ExprVec &x : v)
                if (x.ok(k)) {
                    copy_row(r, k, x);
                    done = true;
                    break;
                }
            if (!done)
                r.set_missing(k);
        }
        return r;
    };
    add(QStringLiteral("IFBLANK"), LOGIC, QStringLiteral("A value, or a replacement when the value is blank"), ANY,
        {param(QStringLiteral("!value"), ANY, QStringLiteral("The value")),
         param(QStringLiteral("!value_if_blank"), ANY, QStringLiteral("The replacement for a blank value"))},
        first_present);
    add(QStringLiteral("COALESCE"), LOGIC, QStringLiteral("The first of the values that is not blank"), ANY,
        {param(QStringLiteral("*!value"), ANY, QStringLiteral("A value"))}, first_present);
    return fs;
}

}  // namespace

const std::vector<BuiltinFunction> &FunctionCatalogue::all()
{
    // Built on the first call, and only once even with several threads, as C++ guarantees for
    // local statics. The list must not change afterwards, because find keeps pointers to its
    // elements.
    static const std::vector<BuiltinFunction> functions = build();
    return functions;
}

const BuiltinFunction *FunctionCatalogue::find(const QString &name)
{
    // The index points into the list returned by all and owns nothing. Names are inserted as they
    // were registered while the lookup converts to upper case, so users may write "sum" or "Sum",
    // but a function registered with a lower-case letter would not be found. An unknown name gives
    // a null pointer; for a name registered twice the later entry wins.
    static const QHash<QString, const BuiltinFunction *> index = [] {
        QHash<QString, const BuiltinFunction *> h;
        for (const BuiltinFunction &f : all())
            h.insert(f.meta.name, &f);
        return h;
    }();
    return index.value(name.toUpper(), nullptr);
}

}  // namespace vantrelcore
