// Column statistics for the mini histogram, the quick statistics table and distinct values.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/stats/col_stats.h"
#include "vantrelcore/stats/data_stats.h"

#include <cmath>

using namespace vantrelcore;
using namespace steptest;

namespace {

// Checks per-column statistics, the describe table and the listing of distinct values against
// results worked out by hand. Small frames are built in place, handed to ColStats or DataStats,
// and compared as numbers or as joined texts. Missing cells run through many of the inputs,
// because they are left out of counts and averages yet still appear in the list of distinct
// values. Expected histograms are written as comma-separated text and turned into integers by the
// helper here.
QList<qint64> counts(const QString &s)
{
    QList<qint64> out;
    for (const QString &p : s.split(QLatin1Char(',')))
        out << p.toLongLong();
    return out;
}

}  // namespace

class TestStats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void col_stats_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<qint64>("count");
        // The order has to match the keys list in col_stats, which pairs the two by index.
        QTest::addColumn<QList<double>>("summary");  // min, 25%, 50%, 75%, max, mean, std
        QTest::addColumn<QString>("hist");
        QTest::addColumn<double>("first_edge");
        QTest::addColumn<double>("last_edge");
        QTest::addColumn<bool>("boolean");
        // Five values remain after the missing one. The squared distances from the mean 4 add up
        // to 50, and 50 / 4 = 12.5 has the root 3.5355, so std divides by n - 1. Ten bins of width
        // 0.9 start at 1, and the maximum 10 counts in the last bin.
        QTest::newRow("integers with a gap") << QVariantList{1, 2, 3, 4, NA, 10} << qint64(5)
                                             << QList<double>{1, 2, 3, 4, 10, 4, 3.5355339059327378} << "1,1,1,1,0,0,0,0,0,1"
                                             << 1.0 << 10.0 << false;
        // True counts as 1 and false as 0. Sorted as 0, 1, 1, the 25% point lies at position 0.5,
        // halfway between the first two, hence 0.5.
        QTest::newRow("booleans") << QVariantList{true, false, true, NA} << qint64(3)
                                  << QList<double>{0, 0.5, 1, 1, 1, 2.0 / 3.0, 0.5773502691896258} << "1,0,0,0,0,0,0,0,0,2"
                                  << 0.0 << 1.0 << true;
        // Equal values have no range to divide, so the edges widen by 0.5 on both sides. The bins
        // are then 0.1 wide and 5.0 opens the sixth one.
        QTest::newRow("one value in the middle bin") << QVariantList{5.0, 5.0} << qint64(2) << QList<double>{5, 5, 5, 5, 5, 5, 0}
                                                     << "0,0,0,0,0,2,0,0,0,0" << 4.5 << 5.5 << false;
    }
    void col_stats()
    {
        QFETCH(QVariantList, values);
        QFETCH(qint64, count);
        QFETCH(QList<double>, summary);
        QFETCH(QString, hist);
        QFETCH(double, first_edge);
        QFETCH(double, last_edge);
        QFETCH(bool, boolean);
        const DataFramePtr df = frame({{QStringLiteral("x"), col(values)}});
        const ColStats s = ColStats::compute(*df, QStringLiteral("x"));
        QCOMPARE(s.col_name, QStringLiteral("x"));
        QCOMPARE(s.stats.value("count").toLongLong(), count);
        const QStringList keys{"min", "25%", "50%", "75%", "max", "mean", "std"};
        // The percentiles, mean and std are computed fractions, so they are compared within a
        // small tolerance; the message names the key that is off.
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY2(qAbs(s.stats.value(keys[i]).toDouble() - summary[i]) < 1e-12, qPrintable(keys[i]));
        QCOMPARE(s.hist_values, counts(hist));
        // Neighbouring bins share an edge, so ten bins need eleven edges.
        QCOMPARE(s.bin_edges.size(), s.hist_values.size() + 1);
        QCOMPARE(s.bin_edges.first(), first_edge);
        QCOMPARE(s.bin_edges.last(), last_edge);
        QCOMPARE(s.is_boolean_field, boolean);
    }

    void col_stats_refuses_text_and_unknown_columns()
    {
        const DataFramePtr df = frame({{QStringLiteral("t"), col({"a"})}});
        // The column exists here, so the refusal is about its text type, unlike the lookup failure
        // below.
        QVERIFY_THROWS_EXCEPTION(VTLError, ColStats::compute(*df, QStringLiteral("t")));
        QVERIFY_THROWS_EXCEPTION(ColumnNotFoundError, ColStats::compute(*df, QStringLiteral("nope")));
    }

    void describe_numeric_columns()
    {
        const DataFramePtr df = frame({{QStringLiteral("a"), col({1, 2, 3, 4})},
                                       {QStringLiteral("t"), col({"x", "y", "z", "w"})},
                                       {QStringLiteral("b"), col({1.0, NA, 3.0, 5.0})},
                                       {QStringLiteral("flag"), col({true, false, true, true})}});
        const DataFramePtr d = DataStats::describe(*df);
        // As soon as there are numeric columns, text and boolean ones are left out; booleans do
        // not count as numeric here, although ColStats accepts them.
        QCOMPARE(d->column_names(), (QStringList{"statistic", "a", "b"}));
        QCOMPARE(texts(*d, "statistic"), parts("count|mean|std|min|25%|50%|75%|max"));
        // The count reads 4.0 because it shares a float column with the mean and the percentiles.
        // The 25% point sits at position 0.75 between 1 and 2, giving 1.75.
        QCOMPARE(texts(*d, "a"), parts("4.0|2.5|1.2909944487358056|1.0|1.75|2.5|3.25|4.0"));
        // Computed from 1, 3 and 5 alone, so the count is 3 and the 25% point is 2, halfway
        // between 1 and 3.
        QCOMPARE(texts(*d, "b"), parts("3.0|3.0|2.0|1.0|2.0|3.0|4.0|5.0"));
    }

    void describe_without_numbers()
    {
        const DataFramePtr df = frame({{QStringLiteral("t"), col({"x", "y", "x", NA})},
                                       {QStringLiteral("flag"), col({true, true, false, NA})},
                                       {QStringLiteral("empty"), col({NA, NA, NA, NA}, DType::OBJECT)}});
        const DataFramePtr d = DataStats::describe(*df);
        // Without a numeric column the table switches to count, unique, top and freq, and booleans
        // are now included.
        QCOMPARE(d->column_names(), (QStringList{"statistic", "t", "flag", "empty"}));
        QCOMPARE(texts(*d, "statistic"), parts("count|unique|top|freq"));
        QCOMPARE(texts(*d, "t"), parts("3|2|x|2"));
        QCOMPARE(texts(*d, "flag"), parts("3|2|True|2"));
        // A column without values still has a count and a unique of 0, but no most frequent value,
        // so top and freq are missing.
        QCOMPARE(texts(*d, "empty"), parts("0|0|<NA>|<NA>"));
        // A frame without columns leaves nothing to describe and is refused.
        QVERIFY_THROWS_EXCEPTION(VTLError, DataStats::describe(DataFrame()));
    }

    void unique_values_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<QVariantList>("expected");
        // Values come in order of first appearance and a limit of -1 means no limit. The missing
        // value is listed once, as an invalid QVariant.
        QTest::newRow("all") << qsizetype(-1) << QVariantList{"b", "a", QVariant(), "c"};
        QTest::newRow("limited") << qsizetype(2) << QVariantList{"b", "a"};
        // The missing value takes one of the three places, so c is cut off.
        QTest::newRow("limit past the missing value") << qsizetype(3) << QVariantList{"b", "a", QVariant()};
    }
    void unique_values()
    {
        QFETCH(qsizetype, limit);
        QFETCH(QVariantList, expected);
        const DataFramePtr df = frame({{QStringLiteral("s"), col({"b", "a", NA, "b", "c", "a"})}});
        const QVariantList got = DataStats::unique_values(*df, QStringLiteral("s"), limit);
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            // Validity is compared first because an invalid QVariant also turns into an empty
            // string, which would hide the difference between missing and empty text.
            QCOMPARE(got[i].isValid(), expected[i].isValid());
            QCOMPARE(got[i].toString(), expected[i].toString());
        }
        // The count ignores the missing value, so it is 3 although the full list has four entries.
        QCOMPARE(DataStats::unique_values_count(*df, QStringLiteral("s")), qint64(3));
        QVERIFY_THROWS_EXCEPTION(ColumnNotFoundError, DataStats::unique_values_count(*df, QStringLiteral("q")));
    }

    void unique_values_of_numbers_keep_their_type()
    {
        const DataFramePtr df = frame({{QStringLiteral("n"), col({3, 1, 3})}});
        const QVariantList got = DataStats::unique_values(*df, QStringLiteral("n"));
        // First appearance decides the order, so 3 stays ahead of 1 and its repeat is dropped.
        QCOMPARE(got, (QVariantList{qlonglong(3), qlonglong(1)}));
    }
};

QTEST_GUILESS_MAIN(TestStats)
#include "tst_stats.moc"
