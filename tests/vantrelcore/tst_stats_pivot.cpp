// The quick pivot table: aggregation by method name, the optional label column spread into
// columns, ordering, empty cells and columns, the summary text and the errors.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/stats/quick_pivot.h"

using namespace vantrelcore;
using namespace steptest;

namespace {

// Feeds small tables through QuickPivot::compute and checks the column names, cell texts and
// summary of the result, or the message of the error. Rows are grouped by the index columns, the
// value column is aggregated by a method given by name, and an optional label column spreads the
// results into one column per label value. The shared sales table has a missing year and two
// missing prices. For 2020 the prices are 20, 30 and 10, and for 2021 they are 40 and 50, from
// which the expected cells follow.
DataFramePtr sales()
{
    return frame({{QStringLiteral("Year"), col({2021, 2020, 2020, 2021, 2021, NA, 2021, 2020})},
                  {QStringLiteral("Month"), col({1, 1, 2, 1, 2, 1, 1, 1})},
                  {QStringLiteral("Region"), col({"N", "S", "N", "N", "S", "S", "N", "N"})},
                  {QStringLiteral("Price"), col({40, 20, 30, 50, NA, 60, NA, 10})},
                  {QStringLiteral("Tag"), col({"a", "b", "c", "d", "W", "e", "f", "g"})}});
}

}  // namespace

class TestStatsPivot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void without_label_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("cells");
        QTest::newRow("Average") << "Average" << "20.0|45.0";
        // Method names match regardless of case, yet the result column keeps the spelling that was
        // passed in, here "SUM of Price".
        QTest::newRow("SUM in capitals") << "SUM" << "60|90";
        // A longer wording is accepted as a sum too, and the heading becomes "Sum of sales of
        // Price".
        QTest::newRow("Sum of sales") << "Sum of sales" << "60|90";
        QTest::newRow("Median") << "Median" << "20.0|45.0";
        QTest::newRow("Minimum") << "Minimum" << "10|40";
        QTest::newRow("Max") << "Max" << "30|50";
        // Sample deviation with n - 1: the 2021 prices lie 5 on either side of 45, so the squares
        // add up to 50, divided by 1, and the root is 7.071. Variance below stops at the 50.
        QTest::newRow("Std. Dev") << "Std. Dev" << "10.0|7.0710678118654755";
        QTest::newRow("Variance") << "Variance" << "100.0|50.0";
        // 20 * 30 * 10 = 6000 and 40 * 50 = 2000; sums, products, minima and maxima of integers
        // stay integers, while averages and medians become floats.
        QTest::newRow("Product") << "Product" << "6000|2000";
    }
    void without_label()
    {
        QFETCH(QString, method);
        QFETCH(QString, cells);
        const QuickPivotResult r = QuickPivot::compute(*sales(), QStringLiteral("Price"), {QStringLiteral("Year")}, std::nullopt, method);
        const QString name = method + QStringLiteral(" of Price");
        QCOMPARE(r.df->column_names(), (QStringList{"Year", name}));
        QCOMPARE(texts(*r.df, "Year"), parts("2020|2021"));  // ascending, the missing year left out
        QCOMPARE(texts(*r.df, name), parts(cells));
        // The summary is compared to the letter, including the blank before each line break and at
        // the end. An absent label prints as None and the group list in Python style.
        QCOMPARE(r.summary, QStringLiteral("Quick pivot summary: \nColumn: None \nCells: %1 of Price \nGroup by: ['Year'] ").arg(method));
    }

    void label_spreads_into_columns()
    {
        const QuickPivotResult r = QuickPivot::compute(*sales(), QStringLiteral("Price"), {QStringLiteral("Year")},
                                                       QStringLiteral("Region"), QStringLiteral("Sum"));
        QCOMPARE(r.df->column_names(), (QStringList{"Year", "N", "S"}));
        // N adds 30 + 10 for 2020 and 40 + 50 for 2021. With a value in both rows the column can
        // stay int64.
        QCOMPARE(texts(*r.df, "N"), parts("40|90"));
        // The gap turns this column into floats, hence 20.0, while N beside it keeps integers. A
        // sum over nothing but missing prices must stay missing and not become 0.
        QCOMPARE(texts(*r.df, "S"), parts("20.0|<NA>"));  // 2021 has only a missing S price
        QCOMPARE(r.df->type_name(QStringLiteral("N")), QStringLiteral("int64"));
    }

    void two_levels_and_a_numeric_label()
    {
        const QuickPivotResult r = QuickPivot::compute(*sales(), QStringLiteral("Price"), {QStringLiteral("Year"), QStringLiteral("Region")},
                                                       QStringLiteral("Month"), QStringLiteral("Max"));
        // The numeric months become text when they turn into column names.
        QCOMPARE(r.df->column_names(), (QStringList{"Year", "Region", "1", "2"}));
        QCOMPARE(texts(*r.df, "Year"), parts("2020|2020|2021|2021"));
        QCOMPARE(texts(*r.df, "Region"), parts("N|S|N|S"));
        // The last group, 2021 with S, has a single row and its price is missing. Both month cells
        // are empty, but the row itself stays in the table.
        QCOMPARE(texts(*r.df, "1"), parts("10.0|20.0|50.0|<NA>"));
        QCOMPARE(texts(*r.df, "2"), parts("30.0|<NA>|<NA>|<NA>"));
        QCOMPARE(r.summary, QStringLiteral("Quick pivot summary: \nColumn: Month \nCells: Max of Price \nGroup by: ['Year', 'Region'] "));
    }

    void five_levels_lead_in_level_order()
    {
        // The frame holds its columns in the reverse order of the levels, so the result can take A
        // to E from the levels argument and not from the frame.
        const DataFramePtr df = frame({{QStringLiteral("E"), col({1, 1, 2})},
                                       {QStringLiteral("D"), col({"x", "x", "y"})},
                                       {QStringLiteral("C"), col({5, 5, 5})},
                                       {QStringLiteral("B"), col({"p", "q", "p"})},
                                       {QStringLiteral("A"), col({9, 9, 8})},
                                       {QStringLiteral("V"), col({1, 2, 4})}});
        const QStringList levels{"A", "B", "C", "D", "E"};
        const QuickPivotResult r = QuickPivot::compute(*df, QStringLiteral("V"), levels, std::nullopt, QStringLiteral("Sum"));
        QCOMPARE(r.df->column_names(), (QStringList{"A", "B", "C", "D", "E", "Sum of V"}));
        // Rows sort by A first and by B within equal A: (8, p), (9, p), (9, q), which brings the
        // third input row to the front with its value 4.
        QCOMPARE(texts(*r.df, "A"), parts("8|9|9"));
        QCOMPARE(texts(*r.df, "B"), parts("p|p|q"));
        QCOMPARE(texts(*r.df, "Sum of V"), parts("4|1|2"));
        QCOMPARE(r.summary, QStringLiteral("Quick pivot summary: \nColumn: None \nCells: Sum of V \nGroup by: "
                                           "['A', 'B', 'C', 'D', 'E'] "));
    }

    void empty_label_columns_are_dropped()
    {
        // Tag W only has a missing price.
        const QuickPivotResult r = QuickPivot::compute(*sales(), QStringLiteral("Price"), {QStringLiteral("Region")},
                                                       QStringLiteral("Tag"), QStringLiteral("Sum"));
        QVERIFY(!r.df->has_column(QStringLiteral("W")));
        // Tag f disappears as well, since its one row has no price either. Tag e stays: its row
        // lacks a year, but the year plays no part in this grouping.
        QCOMPARE(r.df->column_names(), (QStringList{"Region", "a", "b", "c", "d", "e", "g"}));
    }

    // A row whose label value is missing falls in no spread column: it adds no column of its
    // own and its value counts in none of the others.
    void rows_without_a_label_value_are_left_out()
    {
        // The prices 70 and 90 belong to rows without a region. Had they been counted, a cell
        // would show more than 10 or 30.
        const DataFramePtr df = frame({{QStringLiteral("Year"), col({2020, 2020, 2021, 2021})},
                                       {QStringLiteral("Region"), col({"N", NA, "S", NA})},
                                       {QStringLiteral("Price"), col({10, 70, 30, 90})}});
        const QuickPivotResult r = QuickPivot::compute(*df, QStringLiteral("Price"), {QStringLiteral("Year")},
                                                       QStringLiteral("Region"), QStringLiteral("Sum"));
        QCOMPARE(r.df->column_names(), (QStringList{"Year", "N", "S"}));
        QCOMPARE(texts(*r.df, "N"), parts("10.0|<NA>"));
        QCOMPARE(texts(*r.df, "S"), parts("<NA>|30.0"));
    }

    // Without a label column too, the aggregated column goes when no row has a value in it:
    // prices missing everywhere leave only the group-by columns, for a sum as for a mean.
    void value_column_empty_everywhere_is_dropped_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::optional<QString>>("label");
        // The optional is spelled out because the streamed value has to have exactly the type
        // declared for the column.
        QTest::newRow("average") << "Average" << std::optional<QString>();
        QTest::newRow("sum") << "Sum" << std::optional<QString>();
        QTest::newRow("max by region") << "Max" << std::optional<QString>(QStringLiteral("Region"));
    }
    void value_column_empty_everywhere_is_dropped()
    {
        QFETCH(QString, method);
        QFETCH(std::optional<QString>, label);
        // The type is given explicitly, since three missing cells show no number and a value
        // column that is not numeric would be refused.
        const DataFramePtr df = frame({{QStringLiteral("Year"), col({2021, 2020, 2021})},
                                       {QStringLiteral("Region"), col({"N", "S", "N"})},
                                       {QStringLiteral("Price"), col({NA, NA, NA}, DType::FLOAT64)}});
        const QuickPivotResult r = QuickPivot::compute(*df, QStringLiteral("Price"), {QStringLiteral("Year")}, label, method);
        // With the label the same rule applies to the spread columns, so neither N nor S remains.
        // Groups are not dropped along with them: both years are still listed.
        QCOMPARE(r.df->column_names(), QStringList{QStringLiteral("Year")});
        QCOMPARE(texts(*r.df, "Year"), parts("2020|2021"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("index");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("needle");
        // The name for a mean is Average, and the message repeats the rejected method as given.
        QTest::newRow("mean is not a method") << "Price" << QStringList{"Year"} << "Mean" << "Unknown Aggregation function for quick pivot: Mean";
        QTest::newRow("unknown value column") << "Cost" << QStringList{"Year"} << "Sum" << "Cost";
        QTest::newRow("unknown group column") << "Price" << QStringList{"Era"} << "Sum" << "Era";
        // Tag exists but holds text, so the error comes from its type and has to name the column.
        QTest::newRow("text values") << "Tag" << QStringList{"Year"} << "Sum" << "Tag";
        QTest::newRow("same group twice") << "Price" << QStringList{"Year", "Year"} << "Sum" << "twice";
    }
    void errors()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, index);
        QFETCH(QString, method);
        QFETCH(QString, needle);
        try {
            QuickPivot::compute(*sales(), value, index, std::nullopt, method);
            // Reached when compute returns normally; without it, a case that raises no error would
            // pass unnoticed.
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }

    void summary_quotes_names_as_python_does()
    {
        const QString s = QuickPivot::summary_text(QStringLiteral("v"), {QStringLiteral("it's"), QStringLiteral("a\\b")}, std::nullopt,
                                                   QStringLiteral("Sum"));
        // A name with a single quote is wrapped in double quotes, others in single quotes, and a
        // backslash is doubled. The C++ literal escapes once more, so four backslashes here stand
        // for two in the text.
        QVERIFY2(s.endsWith(QStringLiteral("Group by: [\"it's\", 'a\\\\b'] ")), qPrintable(s));
    }
};

QTEST_GUILESS_MAIN(TestStatsPivot)
#include "tst_stats_pivot.moc"
