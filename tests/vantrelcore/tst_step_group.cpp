// Group by on the local sample: every aggregation code, several keys, ordering of groups,
// missing keys and values, and the error paths.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

using namespace vantrelcore;
using namespace steptest;

namespace {

// Rows 1, 2 and 4 form group a, rows 0 and 3 form group b, and row 5 has no key. That last row
// still carries v = 6 and t = "z", so letting it into a group would change the sums and the text
// maximum.
DataFramePtr sample()
{
    return frame({{QStringLiteral("g"), col({"b", "a", "a", "b", "a", NA})},
                  {QStringLiteral("h"), col({"x", "x", "y", "x", "x", "x"})},
                  {QStringLiteral("v"), col({2, 1, 3, 4, NA, 6})},
                  {QStringLiteral("f"), col({2.0, 1.0, 4.0, 8.0, 16.0, NA})},
                  {QStringLiteral("t"), col({"q", "r", "s", NA, "p", "z"})}});
}

// The aggregations stay a QVariant so that tests can pass a map, a list of pairs or, to provoke an
// error, a plain string.
Step group_step(const QStringList &keys, const QVariant &aggs)
{
    return Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, keys}, {StepParam::GROUP_BY_AGG_DICT, aggs}});
}

QVariantMap agg(const QString &column, const QStringList &codes)
{
    return {{column, codes}};
}

}  // namespace

// QtTest runs the private slots as tests and fills the rows from the slot of the same name ending
// in _data first. Each test builds a step with the helpers, passes it to run_step and compares the
// rendered cells or the error message.
class TestStepGroup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aggregations_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");  // group a, then group b
        QTest::addColumn<QString>("type_name");
        QTest::newRow("sum of integers") << "v" << "sum" << "4|6" << "int64";
        QTest::newRow("sum of floats") << "f" << "sum" << "21.0|10.0" << "float64";
        QTest::newRow("mean") << "f" << "mean" << "7.0|5.0" << "float64";
        QTest::newRow("median") << "f" << "median" << "4.0|5.0" << "float64";
        QTest::newRow("min keeps the type") << "v" << "min" << "1|2" << "int64";
        QTest::newRow("max") << "f" << "max" << "16.0|8.0" << "float64";
        QTest::newRow("max of text") << "t" << "max" << "s|q" << "object";
        QTest::newRow("count skips missing") << "v" << "count" << "2|2" << "int64";
        QTest::newRow("count of text") << "t" << "count" << "3|1" << "int64";
        QTest::newRow("std") << "f" << "std" << "7.937253933193772|4.242640687119285" << "float64";
        // The divisor is n - 1: group a holds 1, 4 and 16 with mean 7, so 36 + 9 + 81 = 126,
        // halved to 63. The std row above is its square root.
        QTest::newRow("var") << "f" << "var" << "63.0|18.0" << "float64";
        QTest::newRow("prod") << "v" << "prod" << "3|8" << "int64";
        // This skew needs three values, and group b has two, so its result is missing rather than
        // zero.
        QTest::newRow("skew") << "f" << "skew" << "1.457862967321305|<NA>" << "float64";
        // Mean absolute deviation from the mean: (6 + 3 + 9) / 3 = 6 for group a.
        QTest::newRow("mad") << "f" << "mad" << "6.0|3.0" << "float64";
    }
    void aggregations()
    {
        QFETCH(QString, column);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(QString, type_name);
        const DataFramePtr out = run_step(*sample(), group_step({"g"}, agg(column, {code})));
        const QString name = column + QLatin1Char('_') + code;
        QCOMPARE(out->column_names(), (QStringList{"g", name}));
        QCOMPARE(texts(*out, "g"), parts("a|b"));  // ascending, the missing key left out
        QCOMPARE(out->type_name(name), type_name);
        const QStringList want = parts(expected);
        for (int i = 0; i < 2; ++i) {
            const QString got = texts(*out, name)[i];
            // Missing results and non-float columns must match as text. Floats whose text differs
            // may still pass within 1e-9, since the last digits of a root or a power can vary.
            if (want[i] == QLatin1String("<NA>") || type_name != QLatin1String("float64") || got == want[i])
                QCOMPARE(got, want[i]);
            else
                QVERIFY2(qAbs(got.toDouble() - want[i].toDouble()) < 1e-9, qPrintable(got));
        }
    }

    void two_keys_and_several_aggregations()
    {
        // The dialog's order kept as a list of [column, codes] pairs.
        const QVariantList pairs{QVariantList{"v", QStringList{"sum", "count", "sum"}}, QVariantList{"f", QStringList{"mean"}}};
        // "sum" is asked for twice on v but must give one v_sum column. In group (a, x) the v
        // values are 1 and missing, hence sum 1 and count 1, while f gives (1 + 16) / 2 = 8.5.
        const DataFramePtr out = run_step(*sample(), group_step({"g", "h"}, pairs));
        QCOMPARE(out->column_names(), (QStringList{"g", "h", "v_sum", "v_count", "f_mean"}));
        QCOMPARE(texts(*out, "g"), parts("a|a|b"));
        QCOMPARE(texts(*out, "h"), parts("x|y|x"));
        QCOMPARE(texts(*out, "v_sum"), parts("1|3|6"));
        QCOMPARE(texts(*out, "v_count"), parts("1|1|2"));
        QCOMPARE(texts(*out, "f_mean"), parts("8.5|4.0|5.0"));
    }

    void numeric_keys_order_by_value()
    {
        const DataFramePtr df = frame({{QStringLiteral("k"), col({10, 9, 100, 9})}, {QStringLiteral("x"), col({1, 2, 3, 4})}});
        // Sorted as text the keys would come out 10, 100, 9. The two rows with key 9 add up to 2 +
        // 4 = 6.
        const DataFramePtr out = run_step(*df, group_step({"k"}, agg("x", {"sum"})));
        QCOMPARE(texts(*out, "k"), parts("9|10|100"));
        QCOMPARE(texts(*out, "x_sum"), parts("6|1|3"));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QVariant>("aggs");
        QTest::addColumn<QString>("needle");
        QTest::newRow("unknown key") << QStringList{"nope"} << QVariant(agg("v", {"sum"})) << "nope";
        QTest::newRow("unknown value column") << QStringList{"g"} << QVariant(agg("gone", {"sum"})) << "gone";
        QTest::newRow("unknown aggregation") << QStringList{"g"} << QVariant(agg("v", {"average"})) << "average";
        // The needle includes the quotes because a bare t would occur in almost any message.
        QTest::newRow("sum of text") << QStringList{"g"} << QVariant(agg("t", {"sum"})) << "'t'";
        QTest::newRow("no keys") << QStringList{} << QVariant(agg("v", {"sum"})) << "group by";
        QTest::newRow("no aggregations") << QStringList{"g"} << QVariant(QVariantMap()) << "summarize";
        QTest::newRow("not a dictionary") << QStringList{"g"} << QVariant(QStringLiteral("sum")) << "GROUP_BY_AGG_DICT";
    }
    void errors()
    {
        QFETCH(QStringList, keys);
        QFETCH(QVariant, aggs);
        QFETCH(QString, needle);
        try {
            run_step(*sample(), group_step(keys, aggs));
            // QFAIL ends the test here, so a step that wrongly succeeds cannot pass unnoticed.
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestStepGroup)
#include "tst_step_group.moc"
