// Seeded random texts for the expression parser and evaluator: whatever the text, the
// result is a value or an error of the engine's own kind (VTLError), never a crash or a
// foreign exception.
#include <QRandomGenerator>
#include <QtTest>

#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/expr_parser.h"
#include "vantrelcore/expr_test_frame.h"

using namespace vantrelcore;
using namespace exprtest;

namespace {

// Whole tokens mixed with unfinished ones such as col[, a lone quote or ABS(, so that joining them
// leaves things open in odd places. The numbers sit at limits: 1e-400 is too small for a double,
// 9223372036854775807 is the largest signed 64-bit value and the one after it exceeds 64 bits.
const QStringList FRAGMENTS = {
    "col[city]", "col[age]", "col[score]", "col[flag]", "col[day]", "col[First Name]", "col[a]b]", "col[color]",
    "col[nope]", "col[", "]", "[", "(", ")", ",", ".", "==", "!=", "<", "<=", ">", ">=", "=", "+", "-", "*", "/", "%",
    "and", "or", "not", "True", "False", "BLANK", "0", "1", "-1", "2.5", "1e308", "1e-400", "9223372036854775807",
    "99999999999999999999", "'Paris'", "'2021-03-04'", "\"x\"", "'", "\"", "\\", "'a\\'b'", ".startswith(", ".endswith(",
    ".contains(", "ABS(", "ROUND(", "IF(", "CONCAT(", "MEAN(", "MAX(", "DATE(", "DATEDIFF(", "LEFT(", "MID(", "COALESCE(",
    "UDF_X(", "___p___", "\n", " ", "é", "#", "&&", "NOW()", "[1, 2]", "['a', BLANK]", "SQRT(", "VALUE(", "YEAR(",
};

// Joins 1 to 12 parts. About one in ten is a single character from 0x20 to 0x7e, as the upper
// bound is exclusive. A fragment gets a blank after it half the time; without one, neighbours
// fuse, so 1 and 2.5 become 12.5.
QString random_text(QRandomGenerator &rng)
{
    QString text;
    const int parts = 1 + int(rng.bounded(12));
    for (int k = 0; k < parts; ++k) {
        if (rng.bounded(10) == 0) {
            // A raw character, printable or not.
            text += QChar(char16_t(rng.bounded(0x20, 0x7f)));
        } else {
            text += FRAGMENTS.at(rng.bounded(int(FRAGMENTS.size())));
            if (rng.bounded(2))
                text += QLatin1Char(' ');
        }
    }
    return text;
}

// A well-formed expression of random shape, so that the evaluator is reached often.
QString random_expression(QRandomGenerator &rng, int depth)
{
    static const QStringList leaves = {"col[age]", "col[score]", "col[city]", "col[flag]", "col[day]", "col[color]",
                                       "3", "0", "-2.5", "'a'", "'2021-03-04'", "True", "BLANK"};
    static const QStringList binary = {" + ", " - ", " * ", " / ", " % ", " == ", " != ", " < ", " >= ", " and ", " or "};
    static const QStringList unary_calls = {"ABS", "SQRT", "UPPER", "LEN", "YEAR", "ISBLANK", "NOT", "MEAN", "MAX",
                                            "TEXT", "VALUE", "CEIL", "COUNT", "DATEVALUE"};
    // Depth falls by one with each call, which ends the recursion; one call in three stops early
    // with a leaf.
    if (depth <= 0 || rng.bounded(3) == 0)
        return leaves.at(rng.bounded(int(leaves.size())));
    switch (rng.bounded(5)) {
    case 0: return QStringLiteral("(") + random_expression(rng, depth - 1) + QStringLiteral(")");
    case 1: return QStringLiteral("not ") + random_expression(rng, depth - 1);
    case 2:
        return unary_calls.at(rng.bounded(int(unary_calls.size()))) + QStringLiteral("(") + random_expression(rng, depth - 1)
               + QStringLiteral(")");
    case 3: return random_expression(rng, depth - 1) + QStringLiteral(".contains('a')");
    default:
        // Operands get no brackets of their own, so precedence decides how the text is read. Two
        // comparisons in a row can come out chained, which the parser refuses.
        return random_expression(rng, depth - 1) + binary.at(rng.bounded(int(binary.size()))) + random_expression(rng, depth - 1);
    }
}

}  // namespace

// Each test passes generated text through error_of() and looks at how the result begins. In the
// random tests a value and an engine error are both fine; only the mark for a foreign exception
// fails. The nesting test demands a syntax error, since running out of stack would end the whole
// process.
class TestExprFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void random_texts()
    {
        // The fixed seed repeats the same number sequence on each run, so a failure can be
        // reproduced.
        QRandomGenerator rng(20261216);
        const DataFramePtr df = frame();
        int parsed = 0;
        for (int k = 0; k < 4000; ++k) {
            const QString text = k % 2 ? random_text(rng) : random_expression(rng, 5);
            const QString err = error_of([&] {
                ExprParser::parse(text, df->column_names());
                // Reached only when parse() did not throw, and counted before evaluate(), so texts
                // that fail later on their types still count.
                ++parsed;
                ExprEngine::evaluate(*df, text);
            });
            QVERIFY2(!err.startsWith(QStringLiteral("NOT A VTLError")), qPrintable(text + QStringLiteral(" -> ") + err));
            const QString ferr = error_of([&] { ExprEngine::filter_mask(*df, text); });
            QVERIFY2(!ferr.startsWith(QStringLiteral("NOT A VTLError")), qPrintable(text + QStringLiteral(" -> ") + ferr));
            // The row runs from -1 to 5, so a row before the first is tried too. As 7 is odd, each
            // row number meets both generators.
            const QString rerr = error_of([&] { ExprEngine::instant_eval(text, *df, qsizetype(k % 7) - 1); });
            QVERIFY2(!rerr.startsWith(QStringLiteral("NOT A VTLError")), qPrintable(text + QStringLiteral(" -> ") + rerr));
        }
        // The generator of well-formed texts does reach the evaluator.
        QVERIFY(parsed > 1500);
    }

    void random_bytes()
    {
        QRandomGenerator rng(7);
        for (int k = 0; k < 3000; ++k) {
            QString text;
            const int n = int(rng.bounded(40));
            // Up to 39 characters from 1 to 0x1fff, mostly outside ASCII; n can be 0, which tests
            // the empty text.
            for (int c = 0; c < n; ++c)
                text += QChar(char16_t(rng.bounded(1, 0x2000)));
            const QString err = error_of([&] { ExprParser::parse(text); });
            QVERIFY2(!err.startsWith(QStringLiteral("NOT A VTLError")), qPrintable(err));
        }
    }

    void deep_nesting()
    {
        for (const QString &open : {QStringLiteral("("), QStringLiteral("-"), QStringLiteral("not "), QStringLiteral("ABS("),
                                    QStringLiteral("["), QStringLiteral("col[age] + (")}) {
            QString text;
            // 100,000 levels are far beyond the nesting limit, so the parser has to stop by its
            // own count before its recursion uses up the stack.
            for (int k = 0; k < 100000; ++k)
                text += open;
            const QString err = error_of([&] { ExprParser::parse(text + QStringLiteral("1")); });
            QVERIFY2(err.startsWith(QStringLiteral("ExprSyntaxError")), qPrintable(err.left(200)));
        }
        // Long chains are no nesting for the parser, but would be for the evaluator.
        for (const QString &join : {QStringLiteral(" + 1"), QStringLiteral(" and True"), QStringLiteral(".contains('a')")}) {
            QString text = QStringLiteral("col[city]");
            for (int k = 0; k < 100000; ++k)
                text += join;
            // These chains group to the left, so each link puts the tree one level deeper. Adding
            // 1 to a city would be a type error; getting "too long" instead shows that the length
            // is checked first.
            const QString err = error_of([&] { ExprEngine::evaluate(*frame(), text); });
            QVERIFY2(err.startsWith(QStringLiteral("ExprSyntaxError: Expression too long")), qPrintable(err.left(200)));
        }
        // A long but fair chain still works.
        QString ok = QStringLiteral("col[age] > 0");
        // 400 joins stay below the length limit, though they exceed the 100 levels allowed for
        // brackets. The five rows with an age remain.
        for (int k = 0; k < 400; ++k)
            ok += QStringLiteral(" and col[age] > 0");
        QCOMPARE(ExprEngine::filter_rows(*frame(), ok).size(), size_t(5));
    }
};

QTEST_GUILESS_MAIN(TestExprFuzz)
#include "tst_expr_fuzz.moc"
