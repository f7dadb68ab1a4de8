// Join steps on the local sample: the five techniques, suffixes for overlapping names, the
// summary column, key types and the error paths.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

using namespace vantrelcore;
using namespace steptest;

namespace {

// Key 2 occurs twice here and twice on the right, which gives four pairs. Key 3 has no partner and
// the last key is missing, so both show what happens to unmatched left rows.
DataFramePtr left_frame()
{
    return frame({{QStringLiteral("id"), col({1, 2, 2, 3, NA})}, {QStringLiteral("name"), col({"a", "b", "c", "d", "e"})}});
}

// The keys are deliberately unsorted, so a join that sorted them would show up in the row order.
// Key 4 has no left partner, and the column "name" overlaps with the left frame.
DataFramePtr right_frame()
{
    return frame({{QStringLiteral("rid"), col({2, 4, 1, 2})}, {QStringLiteral("name"), col({"R2", "R4", "R1", "R2b"})},
                  {QStringLiteral("score"), col({20.0, 40.0, 10.0, 21.0})}});
}

// The right worksheet is identified by "u-1", the id that with_right() answers to. The name
// "Scores" is what the test for missing right data looks for in the message.
Step join_step(const QString &technique, const QString &lkey, const QString &rkey, const QString &suffix = "_right",
               bool summary = false)
{
    return Step(StepType::JOIN, {{StepParam::CONN_CONF, QVariantMap{{"conn_type", "IN_MEMORY"}}},
                                 {StepParam::RIGHT_WS_UUID, "u-1"},
                                 {StepParam::RIGHT_WS_NAME, "Scores"},
                                 {StepParam::LEFT_KEY_COLUMN_NAME, lkey},
                                 {StepParam::RIGHT_KEY_COLUMN_NAME, rkey},
                                 {StepParam::JOIN_TECHNIQUE, technique},
                                 {StepParam::JOIN_SUFFIX_FOR_OVERLAP, suffix},
                                 {StepParam::JOIN_SUMMARY_COLUMN, summary}});
}

StepRunOptions with_right(DataFramePtr right)
{
    StepRunOptions o;
    // The frame is captured by value because the callback runs inside run_step, after this
    // function and its parameter are gone. Any other worksheet id gets a null frame.
    o.join_right_data = [right](const Step &step) {
        return step.param(StepParam::RIGHT_WS_UUID).toString() == QLatin1String("u-1") ? right : nullptr;
    };
    return o;
}

}  // namespace

// The left frame goes straight to run_step, while the right one is delivered through the callback
// in the run options. Small frames are checked against written-out results, and the large one
// against pairs found by a plain nested loop.
class TestStepJoin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void techniques_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("left_names");
        QTest::addColumn<QString>("rid");
        QTest::addColumn<QString>("merge");
        QTest::newRow("left") << "left" << "a|b|b|c|c|d|e" << "1|2|2|2|2|<NA>|<NA>" << "both|both|both|both|both|left_only|left_only";
        QTest::newRow("inner") << "inner" << "a|b|b|c|c" << "1|2|2|2|2" << "both|both|both|both|both";
        // A right join follows the right rows 2, 4, 1, 2: the first gives b and c, key 4 has no
        // left name, then comes a, and the last gives b and c again.
        QTest::newRow("right") << "right" << "b|c|<NA>|a|b|c" << "2|2|4|1|2|2" << "both|both|right_only|both|both|both";
        // The outer result is the left join followed by the right rows that found no partner, here
        // the one with key 4.
        QTest::newRow("outer") << "outer" << "a|b|b|c|c|d|e|<NA>" << "1|2|2|2|2|<NA>|<NA>|4"
                               << "both|both|both|both|both|left_only|left_only|right_only";
    }
    void techniques()
    {
        QFETCH(QString, technique);
        QFETCH(QString, left_names);
        QFETCH(QString, rid);
        QFETCH(QString, merge);
        const DataFramePtr out = run_step(*left_frame(), join_step(technique, "id", "rid", "_r", true), with_right(right_frame()));
        // The left "name" keeps its name and the right one takes the suffix. Both key columns stay
        // because they are called differently.
        QCOMPARE(out->column_names(), (QStringList{"id", "name", "rid", "name_r", "score", "_merge"}));
        QCOMPARE(texts(*out, "name"), parts(left_names));
        QCOMPARE(texts(*out, "rid"), parts(rid));
        QCOMPARE(texts(*out, "_merge"), parts(merge));
        QCOMPARE(out->type_name(QStringLiteral("_merge")), QStringLiteral("category"));
    }

    void right_rows_keep_their_order_within_a_key()
    {
        const DataFramePtr out = run_step(*left_frame(), join_step("inner", "id", "rid"), with_right(right_frame()));
        // Rows b and c both have key 2, and each meets R2 before R2b, the order of those rows in
        // the right frame. No summary was requested, so there must be no _merge column.
        QCOMPARE(texts(*out, "name_right"), parts("R1|R2|R2b|R2|R2b"));
        QVERIFY(!out->has_column(QStringLiteral("_merge")));
    }

    void same_key_name_gives_one_key_column()
    {
        const DataFramePtr right = frame({{QStringLiteral("id"), col({4, 1})}, {QStringLiteral("w"), col({"x4", "x1"})}});
        const DataFramePtr out = run_step(*left_frame(), join_step("outer", "id", "id"), with_right(right));
        QCOMPARE(out->column_names(), (QStringList{"id", "name", "w"}));
        // The shared key column has to take its value from the right for the unmatched right row:
        // the final 4 exists nowhere on the left.
        QCOMPARE(texts(*out, "id"), parts("1|2|2|3|<NA>|4"));
        QCOMPARE(texts(*out, "w"), parts("x1|<NA>|<NA>|<NA>|<NA>|x4"));
    }

    // A large left side whose keys are read in place: the pairs come out in left order,
    // repeated matches, unmatched and missing keys included.
    // Unique right keys (each left row meets at most one right row) are matched on several
    // threads; keys spread wide are hashed, keys in a small range looked up directly.
    void large_left_side_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<qint64>("spread");
        QTest::newRow("left") << "left" << false << qint64(1);
        QTest::newRow("inner") << "inner" << false << qint64(1);
        QTest::newRow("left, unique right keys") << "left" << true << qint64(1);
        QTest::newRow("inner, unique right keys") << "inner" << true << qint64(1);
        // The factor pushes the largest left key to 999 * 1000000007, about 10^12, so these keys
        // need 64 bits and are too sparse for a lookup table.
        QTest::newRow("left, unique keys spread wide") << "left" << true << qint64(1000000007);
        QTest::newRow("inner, keys spread wide") << "inner" << false << qint64(1000000007);
    }
    void large_left_side()
    {
        QFETCH(QString, technique);
        QFETCH(bool, unique);
        QFETCH(qint64, spread);
        // Without unique keys there are 100 extra right rows, which repeat the first hundred keys.
        const int64_t n = 300000, nr = unique ? 600 : 700;
        std::vector<int64_t> key(static_cast<size_t>(n)), id(static_cast<size_t>(n));
        std::vector<uint8_t> present(static_cast<size_t>(n), 1);
        for (int64_t i = 0; i < n; ++i) {
            // 7919 shares no factor with 1000, so each run of 1000 rows meets every key from 0 to
            // 999 once, in scattered order. Keys 600 to 999 have no partner. The product exceeds
            // 32 bits for late rows, which is why i is an int64_t.
            key[size_t(i)] = (i * 7919) % 1000 * spread;
            id[size_t(i)] = i;
            // Rows 3, 20, 37 and so on are marked missing, yet their slot in key still holds a
            // number. A join that ignored the mask would find false matches there.
            present[size_t(i)] = i % 17 != 3;
        }
        // Right keys 0..599 (times the spread), unless unique the first hundred twice: some
        // left keys match twice, some never.
        std::vector<int64_t> rkey(static_cast<size_t>(nr)), rpos(static_cast<size_t>(nr));
        for (int64_t j = 0; j < nr; ++j) {
            rkey[size_t(j)] = (j < 600 ? j : j - 600) * spread;
            rpos[size_t(j)] = j;
        }
        const DataFramePtr left = DataFrame::make({QStringLiteral("id"), QStringLiteral("key")},
                                                  {Column::from_int64(id), Column::from_int64(key, present)});
        const DataFramePtr right = DataFrame::make({QStringLiteral("rkey"), QStringLiteral("rpos")},
                                                   {Column::from_int64(rkey), Column::from_int64(rpos)});
        // The expected pairs are kept as two parallel lists, with -1 for no right row. With
        // repeated keys, row 0 has key 0 and gives (0, 0) and (0, 600). Row 1 has key 919, so a
        // left join gives (1, -1) and an inner join gives nothing.
        std::vector<int64_t> want_left, want_right;
        for (int64_t i = 0; i < n; ++i) {
            bool matched = false;
            // A missing left key ends the scan before it starts, so it counts as unmatched.
            for (int64_t j = 0; present[size_t(i)] && j < nr; ++j) {
                if (rkey[size_t(j)] == key[size_t(i)]) {
                    want_left.push_back(i), want_right.push_back(j);
                    matched = true;
                }
            }
            if (!matched && technique == QLatin1String("left"))
                want_left.push_back(i), want_right.push_back(-1);
        }
        const DataFramePtr out = run_step(*left, join_step(technique, "key", "rkey"), with_right(right));
        // The count is checked first because the loop below reads the raw column data up to the
        // expected size.
        QCOMPARE(out->row_count(), int64_t(want_left.size()));
        const Column &ids = *out->column(QStringLiteral("id"));
        const Column &rposes = *out->column(QStringLiteral("rpos"));
        for (size_t r = 0; r < want_left.size(); ++r) {
            // The null flag is read before the stored number, because the number in a missing slot
            // carries no meaning.
            const int64_t got_right = rposes.is_null(int64_t(r)) ? -1 : rposes.int64_data()[r];
            // A plain comparison avoids a test macro call for each of several hundred thousand
            // rows, and the message gives the first row that differs.
            if (ids.int64_data()[r] != want_left[r] || got_right != want_right[r])
                QFAIL(qPrintable(QStringLiteral("row %1: %2/%3").arg(r).arg(ids.int64_data()[r]).arg(got_right)));
        }
    }

    // Unique right keys keep every left row in place: a left join takes the left columns as
    // they are, an inner join where some rows miss takes the matched ones in order.
    void unique_right_keys_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("right_key");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("scores");
        QTest::addColumn<QString>("merge");
        QTest::newRow("left") << "left" << "rid" << "a|b|c|d|e" << "1|2|2|3|<NA>" << "10.0|20.0|20.0|<NA>|<NA>"
                              << "both|both|both|left_only|left_only";
        QTest::newRow("inner") << "inner" << "rid" << "a|b|c" << "1|2|2" << "10.0|20.0|20.0" << "both|both|both";
        QTest::newRow("left, one key column") << "left" << "id" << "a|b|c|d|e" << "1|2|2|3|<NA>"
                                              << "10.0|20.0|20.0|<NA>|<NA>" << "both|both|both|left_only|left_only";
        QTest::newRow("inner, one key column") << "inner" << "id" << "a|b|c" << "1|2|2" << "10.0|20.0|20.0"
                                               << "both|both|both";
    }
    void unique_right_keys()
    {
        QFETCH(QString, technique);
        QFETCH(QString, right_key);
        QFETCH(QString, names);
        QFETCH(QString, ids);
        QFETCH(QString, scores);
        QFETCH(QString, merge);
        const DataFramePtr left = left_frame();
        // With "id" as the right key the result has one key column, with "rid" it has two. The
        // right keys are unique, so b and c both meet the same row with score 20.0.
        const DataFramePtr right = frame({{right_key, col({2, 4, 1})}, {QStringLiteral("score"), col({20.0, 40.0, 10.0})}});
        const DataFramePtr out = run_step(*left, join_step(technique, "id", right_key, "_r", true), with_right(right));
        QCOMPARE(texts(*out, "name"), parts(names));
        QCOMPARE(texts(*out, "id"), parts(ids));
        QCOMPARE(texts(*out, "score"), parts(scores));
        QCOMPARE(texts(*out, "_merge"), parts(merge));
        // Comparing the pointers proves that the left join reuses the column object instead of
        // copying it. The inner join drops d and e, so it cannot share the column.
        if (technique == QLatin1String("left"))
            QCOMPARE(out->column(QStringLiteral("name")).get(), left->column(QStringLiteral("name")).get());
    }

    void cross()
    {
        const DataFramePtr right = frame({{QStringLiteral("k"), col({"p", "q"})}});
        // A cross join takes no keys, hence the empty names. The left rows form the outer loop: a
        // meets p and q before b does.
        const DataFramePtr out = run_step(*left_frame()->head(2), join_step("cross", "", ""), with_right(right));
        QCOMPARE(out->row_count(), 4);
        QCOMPARE(texts(*out, "name"), parts("a|a|b|b"));
        QCOMPARE(texts(*out, "k"), parts("p|q|p|q"));
    }

    void cross_join_too_big_is_refused()
    {
        std::vector<int64_t> many(10000);
        const DataFramePtr big = DataFrame::make({QStringLiteral("n")}, {Column::from_int64(many)});
        try {
            // The result would have 10000 * 10000 = 100 million rows. The step has to throw, and
            // the message must give both sizes.
            run_step(*big, join_step("cross", "", ""), with_right(big));
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("10000 by 10000")), qPrintable(e.message()));
        }
    }

    void integer_and_float_keys_meet()
    {
        // Integer key 2 has to equal 2.0, while 3.5 must not be cut down to 3 and match row d.
        const DataFramePtr right = frame({{QStringLiteral("fk"), col({2.0, 3.5})}, {QStringLiteral("z"), col({"two", "x"})}});
        const DataFramePtr out = run_step(*left_frame(), join_step("inner", "id", "fk"), with_right(right));
        QCOMPARE(texts(*out, "name"), parts("b|c"));
        QCOMPARE(texts(*out, "z"), parts("two|two"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("lkey");
        QTest::addColumn<QString>("rkey");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("needle");
        QTest::newRow("unknown left key") << "left" << "nope" << "rid" << "_r" << "nope";
        QTest::newRow("unknown right key") << "left" << "id" << "nope" << "_r" << "nope";
        // The right "name" column is text while the left "id" is an integer, so the key types
        // cannot be compared.
        QTest::newRow("number with text") << "left" << "id" << "name" << "_r" << "Cannot join";
        QTest::newRow("unknown technique") << "sideways" << "id" << "rid" << "_r" << "sideways";
        QTest::newRow("suffix still overlaps") << "left" << "id" << "rid" << "" << "suffix";
    }
    void errors()
    {
        QFETCH(QString, technique);
        QFETCH(QString, lkey);
        QFETCH(QString, rkey);
        QFETCH(QString, suffix);
        QFETCH(QString, needle);
        DataFramePtr left = left_frame();
        // The right "name" would become "name_right", a name this frame already has, so the suffix
        // fails to make the columns distinct.
        if (suffix.isEmpty())  // an empty suffix means "_right", which the left side already uses
            left = frame({{QStringLiteral("id"), col({1})}, {QStringLiteral("name"), col({"x"})}, {QStringLiteral("name_right"), col({"y"})}});
        try {
            run_step(*left, join_step(technique, lkey, rkey, suffix), with_right(right_frame()));
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }

    void right_data_missing()
    {
        try {
            // No run options are passed, so there is no callback to fetch the right frame. The
            // message must name the worksheet so that the user can tell which data is absent.
            run_step(*left_frame(), join_step("left", "id", "rid"));
            QFAIL("no error");
        } catch (const VTLError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Scores")), qPrintable(e.message()));
        }
    }
};

// The tests need no GUI, so this main creates only a core application. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStepJoin)
#include "tst_step_join.moc"
