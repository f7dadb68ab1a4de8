// Row steps on the local sample: sort (several keys, a direction per key, stable, missing
// values last) and the handling of missing values.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

#include <random>

using namespace vantrelcore;
using namespace steptest;

namespace {

DataFramePtr sample()
{
    // id gives the original position, to check stability.
    return frame({{QStringLiteral("id"), col({0, 1, 2, 3, 4, 5})},
                  {QStringLiteral("g"), col({QStringLiteral("b"), QStringLiteral("a"), NA, QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")})},
                  {QStringLiteral("x"), col({3.5, NA, 1.0, 3.5, -2.0, 0.5})},
                  {QStringLiteral("n"), col({5, 5, NA, 1, 5, 2})}});
}

// Directions pair with the columns by position. The list may be shorter than the columns, and one
// test leaves it empty.
Step sort_step(const QStringList &cols, const QVariantList &asc)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, cols}, {StepParam::ASCENDING_LIST, asc}});
}

// By default the custom value is an invalid QVariant, which differs from the empty string that one
// of the error rows passes.
Step missing_step(const QString &technique, const QStringList &cols, const QVariant &custom = QVariant())
{
    return Step(StepType::HANDLE_MISSING, {{StepParam::HANDLE_MISSING_TECHNIQUE, technique},
                                           {StepParam::COLUMN_LIST, cols},
                                           {StepParam::HANDLE_MISSING_CUSTOM_VALUE, custom}});
}

}  // namespace

// The sort tests follow rows through the id column, which holds each row's original position. The
// tests for missing values compare both the filled cells and the column type, because a fill can
// turn integers into floats. Polynomial filling is tried both without and with the node flags.
class TestStepRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sort_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariantList>("ascending");
        QTest::addColumn<QString>("ids");
        QTest::newRow("number ascending, missing last") << QStringList{"x"} << QVariantList{true} << "4|5|2|0|3|1";
        // Only the present values reverse. Rows 0 and 3 tie at 3.5 and keep their order, and row 1
        // stays last, so a descending sort is not the ascending result read backwards.
        QTest::newRow("number descending, missing last") << QStringList{"x"} << QVariantList{false} << "0|3|2|5|4|1";
        QTest::newRow("text ascending is stable") << QStringList{"g"} << QVariantList{true} << "1|4|0|3|5|2";
        QTest::newRow("text descending is stable") << QStringList{"g"} << QVariantList{false} << "0|3|5|1|4|2";
        // Within b, n is 5, 1 and 2 for rows 0, 3 and 5, so descending order gives 0, 5, 3. Rows 1
        // and 4 tie on both keys and stay in their original order.
        QTest::newRow("two keys") << QStringList{"g", "n"} << QVariantList{true, false} << "1|4|0|5|3|2";
        QTest::newRow("two keys other way") << QStringList{"n", "g"} << QVariantList{true, true} << "3|5|1|4|0|2";
        // Rows 0, 1 and 4 share n = 5 and are settled by x: -2.0, then 3.5, then the missing
        // value. Missing values thus go last within a tie on an earlier key too.
        QTest::newRow("missing directions are ascending") << QStringList{"n", "x"} << QVariantList{} << "3|5|4|0|1|2";
        QTest::newRow("no keys") << QStringList{} << QVariantList{} << "0|1|2|3|4|5";
    }
    void sort()
    {
        QFETCH(QStringList, columns);
        QFETCH(QVariantList, ascending);
        QFETCH(QString, ids);
        const DataFramePtr out = run_step(*sample(), sort_step(columns, ascending));
        QCOMPARE(texts(*out, QStringLiteral("id")), parts(ids));
        QCOMPARE(out->column_names(), sample()->column_names());
    }

    void sort_datetimes_and_booleans()
    {
        const DataFramePtr df = frame({{QStringLiteral("d"), col({QDateTime(QDate(2021, 3, 4), QTime(0, 0), Qt::UTC), NA,
                                                                  QDateTime(QDate(2020, 1, 1), QTime(5, 0), Qt::UTC)})},
                                       {QStringLiteral("f"), col({true, false, NA})}});
        QCOMPARE(texts(*run_step(*df, sort_step({"d"}, {true})), "d"),
                 parts("2020-01-01 05:00:00|2021-03-04 00:00:00|<NA>"));
        // Descending puts True before False, with the missing value still at the end.
        QCOMPARE(texts(*run_step(*df, sort_step({"f"}, {false})), "f"), parts("True|False|<NA>"));
    }

    void sort_matches_a_reference_on_random_rows()
    {
        // The fixed seed repeats the same rows from run to run. Expected results come from the
        // same data, so they do not depend on which numbers the library draws.
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> small(0, 4);
        QVariantList a, b;
        for (int i = 0; i < 500; ++i) {
            // The first draw makes about one value in five missing, and a second draw picks the
            // number. With five possible values in each column, 500 rows produce many ties, which
            // is what tests stability.
            a << (small(gen) == 0 ? QVariant() : QVariant(small(gen)));
            b << QVariant(double(small(gen)) / 2.0);
        }
        QVariantList ids;
        for (int i = 0; i < 500; ++i)
            ids << i;
        const DataFramePtr df = frame({{QStringLiteral("id"), col(ids)}, {QStringLiteral("a"), col(a)}, {QStringLiteral("b"), col(b)}});
        const DataFramePtr out = run_step(*df, sort_step({"a", "b"}, {false, true}));
        std::vector<int> ref(500);
        std::iota(ref.begin(), ref.end(), 0);
        // This comparator mirrors the step's keys: a descending with missing values last, then b
        // ascending. Full ties are left to stable_sort.
        std::stable_sort(ref.begin(), ref.end(), [&](int x, int y) {
            const bool xn = a[x].isNull(), yn = a[y].isNull();
            // When exactly one side is missing, x goes first if y is the missing one.
            if (xn != yn)
                return yn;
            // Two missing values count as equal here and fall through to b, just like two equal
            // numbers.
            if (!xn && a[x].toInt() != a[y].toInt())
                return a[x].toInt() > a[y].toInt();
            return b[x].toDouble() < b[y].toDouble();
        });
        for (int i = 0; i < 500; ++i)
            QCOMPARE(out->cell_text(i, 0).toInt(), ref[static_cast<size_t>(i)]);
    }

    void sort_big_and_sliced_frames_gather_every_type()
    {
        // Large enough for the parallel gather; taken from a slice, whose storage is shared.
        const int n = 30000;
        QVariantList ids, text, num, flag, cat;
        // The periods differ from column to column, so a row gathered from the wrong place seldom
        // looks right. Row 7, for example, has missing text, x = 7.0, false and c1. The two extra
        // rows are cut off by the slice.
        for (int i = 0; i < n + 2; ++i) {
            ids << i;
            text << (i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("t%1").arg(i % 100)));
            num << (i % 11 == 0 ? QVariant() : QVariant(double(i % 13)));
            flag << (i % 2 == 0);
            cat << QStringLiteral("c%1").arg(i % 3);
        }
        const DataFramePtr full = frame({{QStringLiteral("id"), col(ids)}, {QStringLiteral("t"), col(text)}, {QStringLiteral("x"), col(num)},
                                         {QStringLiteral("f"), col(flag)}, {QStringLiteral("c"), col(cat, DType::CATEGORY)}});
        // The slice starts at row 2, so its first id is 2. A gather that ignored this offset would
        // read values two rows too early.
        const DataFramePtr df = full->slice(2, n);
        const DataFramePtr out = run_step(*df, sort_step({"x", "id"}, {false, true}));
        QCOMPARE(out->row_count(), int64_t(n));
        // A step of 997 samples 31 of the 30000 rows, spread over the whole result, which keeps
        // the test quick.
        for (int64_t r = 0; r < out->row_count(); r += 997) {
            const int64_t id = out->cell(r, 0).toLongLong();
            const int64_t src = id - 2;  // the row in the slice
            for (int c = 1; c < df->column_count(); ++c)
                QCOMPARE(out->cell_text(r, c), df->cell_text(src, c));
            // The flag is compared as well as the text, so that a missing cell cannot pass as one
            // that merely displays the same.
            QCOMPARE(out->is_null(r, 1), df->is_null(src, 1));
        }
        // Category and the other types must survive the gather, which the cell texts alone would
        // not show.
        QCOMPARE(out->type_names(), df->type_names());
    }

    void sort_unknown_column_names_it()
    {
        try {
            // The first key is valid, so the step has to check the later ones too and name the one
            // that is wrong.
            run_step(*sample(), sort_step({"g", "Nope"}, {true, true}));
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY(e.message().contains(QStringLiteral("Nope")));
        }
    }

    void handle_missing_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariant>("custom");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("type_name");
        // An empty column list means all columns: row 1 lacks x and row 2 lacks g and n, so both
        // go. In the next case only n counts, and row 1 stays.
        QTest::newRow("delete in all columns") << "delete" << QStringList{} << QVariant() << "id" << "0|3|4|5" << "int64";
        QTest::newRow("delete in one column") << "delete" << QStringList{"n"} << QVariant() << "id" << "0|1|3|4|5" << "int64";
        // The mean covers the five known values: 6.5 / 5 = 1.3.
        QTest::newRow("average of floats") << "average" << QStringList{"x"} << QVariant() << "x" << "3.5|1.3|1.0|3.5|-2.0|0.5" << "float64";
        // The mean 18 / 5 = 3.6 does not fit an integer column, so the whole column becomes
        // float64 and 5 is shown as 5.0.
        QTest::newRow("average of integers") << "average" << QStringList{"n"} << QVariant() << "n" << "5.0|5.0|3.6|1.0|5.0|2.0" << "float64";
        QTest::newRow("minimum") << "minimum" << QStringList{"n", "x"} << QVariant() << "n" << "5|5|1|1|5|2" << "int64";
        QTest::newRow("maximum of text") << "maximum" << QStringList{"g"} << QVariant() << "g" << "b|a|b|b|a|b" << "object";
        // The custom value arrives as text and is read according to the column. "0" keeps int64,
        // while "0.5" in the next case forces float64.
        QTest::newRow("custom integer") << "custom" << QStringList{"n"} << QVariant("0") << "n" << "5|5|0|1|5|2" << "int64";
        QTest::newRow("custom fraction in integers") << "custom" << QStringList{"n"} << QVariant("0.5") << "n" << "5.0|5.0|0.5|1.0|5.0|2.0" << "float64";
        QTest::newRow("custom text") << "custom" << QStringList{"g"} << QVariant("none") << "g" << "b|a|none|b|a|b" << "object";
        QTest::newRow("technique in any case") << "Minimum" << QStringList{"x"} << QVariant() << "x" << "3.5|-2.0|1.0|3.5|-2.0|0.5" << "float64";
    }
    void handle_missing()
    {
        QFETCH(QString, technique);
        QFETCH(QStringList, columns);
        QFETCH(QVariant, custom);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        QFETCH(QString, type_name);
        const DataFramePtr out = run_step(*sample(), missing_step(technique, columns, custom));
        QCOMPARE(texts(*out, column), parts(expected));
        QCOMPARE(out->type_name(column), type_name);
    }

    void handle_missing_errors_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QVariant>("custom");
        QTest::addColumn<QString>("needles");
        // This step sets neither node flag, so the technique must be refused with a message that
        // mentions both terms.
        QTest::newRow("polynomial runs only on a node") << "polynomial" << QStringList{"x"} << QVariant() << "Polynomial|cloud node";
        QTest::newRow("average of text") << "average" << QStringList{"g"} << QVariant() << "'g'|object";
        QTest::newRow("custom text into numbers") << "custom" << QStringList{"x"} << QVariant("abc") << "'abc'|'x'";
        // An empty string is refused for a number column rather than being read as zero.
        QTest::newRow("empty custom into numbers") << "custom" << QStringList{"n"} << QVariant("") << "empty|'n'";
        QTest::newRow("unknown column") << "delete" << QStringList{"zz"} << QVariant() << "zz";
        QTest::newRow("unknown technique") << "magic" << QStringList{"x"} << QVariant() << "magic";
    }
    void handle_missing_errors()
    {
        QFETCH(QString, technique);
        QFETCH(QStringList, columns);
        QFETCH(QVariant, custom);
        QFETCH(QString, needles);
        try {
            run_step(*sample(), missing_step(technique, columns, custom));
            QFAIL("no error");
        } catch (const VTLError &e) {
            // The needles are separated by a bar, and every one of them has to occur in the
            // message.
            for (const QString &n : parts(needles))
                QVERIFY2(e.message().contains(n), qPrintable(e.message()));
        }
    }
    // On a node's worker the polynomial interpolation fills the gaps inside a numeric column
    // over the row positions; nothing before the first or after the last known value is guessed.
    void polynomial_fills_gaps_on_the_node_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("type_name");
        // y = x * x at x = 0..5: the parabola through the neighbours gives the square back.
        QTest::newRow("squares") << QVariantList{0, 1, NA, 9, 16, NA} << "0.0|1.0|4.0|9.0|16.0|<NA>" << "float64";
        // Two neighbouring gaps at positions 2 and 3 still give the squares 4 and 9.
        QTest::newRow("long gap, decimals") << QVariantList{0.0, 1.0, NA, NA, 16.0, 25.0} << "0.0|1.0|4.0|9.0|16.0|25.0" << "float64";
        QTest::newRow("two known values: a straight line") << QVariantList{NA, 2.0, NA, NA, 8.0, NA}
                                                           << "<NA>|2.0|4.0|6.0|8.0|<NA>" << "float64";
        // A single point defines no curve, so nothing is filled, even next to the known value.
        QTest::newRow("one known value: nothing to fill") << QVariantList{NA, 3.0, NA} << "<NA>|3.0|<NA>" << "float64";
        // With nothing to fill, the column must not be converted and keeps int64.
        QTest::newRow("no missing value: unchanged") << QVariantList{1, 2, 3} << "1|2|3" << "int64";
    }
    void polynomial_fills_gaps_on_the_node()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, expected);
        QFETCH(QString, type_name);
        // A second numeric column without gaps shows that a fill over all columns leaves complete
        // ones alone.
        QVariantList keys;
        for (qsizetype i = 0; i < values.size(); ++i)
            keys << QVariant(qlonglong(i + 1));
        const DataFramePtr df = frame({{QStringLiteral("y"), col(values)}, {QStringLiteral("k"), col(keys)}});
        Step step = missing_step(QStringLiteral("polynomial"), {});
        // Both the step and the run options are marked as belonging to a node, unlike in the error
        // test above, where the same technique is refused.
        step.run_on_node = true;
        StepRunOptions options;
        options.on_node = true;
        const DataFramePtr out = run_step(*df, step, options);
        QCOMPARE(texts(*out, QStringLiteral("y")), parts(expected));
        QCOMPARE(out->type_name(QStringLiteral("y")), type_name);
        QCOMPARE(texts(*out, QStringLiteral("k")), texts(*df, QStringLiteral("k")));
    }
    void polynomial_refuses_text_columns()
    {
        Step step = missing_step(QStringLiteral("polynomial"), {QStringLiteral("g")});
        step.run_on_node = true;
        StepRunOptions options;
        options.on_node = true;
        try {
            run_step(*sample(), step, options);
            QFAIL("no error");
        } catch (const VTLUserError &e) {
            QCOMPARE(e.message(), QStringLiteral("Polynomial interpolation fills only numeric columns: column 'g' is of type object"));
        }
    }
};

QTEST_GUILESS_MAIN(TestStepRows)
#include "tst_step_rows.moc"
