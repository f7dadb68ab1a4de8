// The code test's runner services: a sample of a frame by method and size, and one step run
// on it in this process (the user's code with its printed output, other step kinds through
// the step runner).
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/expr/data_prep_c.h"

#include <QProcess>

using namespace vantrelcore;
using namespace steptest;

namespace {

// Ten rows, n = 0..9.
DataFramePtr ten()
{
    // Each n equals its row position, and t holds the letter at the same distance from 'a', so a
    // test can name the rows it expects by number and check that both columns moved together.
    std::vector<int64_t> n(10);
    for (int k = 0; k < 10; ++k)
        n[size_t(k)] = k;
    return DataFrame::make({"n", "t"}, {Column::from_int64(n), Column::from_strings({"a", "b", "c", "d", "e", "f", "g", "h",
                                                                                      "i", "j"})});
}

// Tries the import in a separate interpreter. An interpreter that does not start, a crash, a
// nonzero exit code or a run longer than 30 seconds all count as "not there", and the code tests
// then skip instead of failing.
bool python_with_pandas()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pandas")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The code is given as plain text, so the flag has to be false.
Step code_step(const QString &code)
{
    return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, code}, {StepParam::CODE_BLOCK_IS_ENCODED, false}});
}

}  // namespace

class TestDataPrepRunner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sample_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("size");  // -1: no size
        QTest::addColumn<QString>("rows");
        QTest::newRow("top") << "TOP" << 3 << "0|1|2";
        // Methods are matched whatever their case: "Top" here, "random" in sample_random.
        QTest::newRow("top as the settings write it") << "Top" << 2 << "0|1";
        QTest::newRow("bottom") << "BOTTOM" << 3 << "7|8|9";
        // A size beyond the ten rows gives the whole frame and is no error.
        QTest::newRow("top of fewer rows") << "TOP" << 10000 << "0|1|2|3|4|5|6|7|8|9";
        // Zero is a real size, unlike a missing one: the test still expects a frame, with the
        // columns of the source.
        QTest::newRow("top zero") << "TOP" << 0 << "";
        QTest::newRow("all without a size") << "ALL" << -1 << "0|1|2|3|4|5|6|7|8|9";
        QTest::newRow("all ignores the size") << "ALL" << 2 << "0|1|2|3|4|5|6|7|8|9";
    }
    void sample()
    {
        QFETCH(QString, method);
        QFETCH(int, size);
        QFETCH(QString, rows);
        const DataFramePtr df = ten();
        // The table cannot hold "no size", so -1 becomes nullopt here, while 0 is passed on as it
        // is.
        const DataFramePtr s = DataPrepC::sample(df, method, size < 0 ? std::nullopt : std::optional<int64_t>(size));
        QVERIFY(s);
        QCOMPARE(s->column_names(), df->column_names());
        QCOMPARE(texts(*s, QStringLiteral("n")), parts(rows));
    }

    // Random rows: as many as asked, distinct, in their order, the same on every call.
    void sample_random()
    {
        const DataFramePtr df = ten();
        const DataFramePtr s = DataPrepC::sample(df, QStringLiteral("RANDOM"), 4);
        QCOMPARE(s->row_count(), int64_t(4));
        QStringList n = texts(*s, QStringLiteral("n"));
        // Strictly rising values show two things at once: no row was taken twice, and the rows
        // kept their order.
        for (int k = 1; k < n.size(); ++k)
            QVERIFY(n[k - 1].toInt() < n[k].toInt());
        // A row with n = 3 must still hold "d"; anything else would mean the columns were sampled
        // apart from each other.
        for (int k = 0; k < n.size(); ++k)
            QCOMPARE(texts(*s, QStringLiteral("t"))[k], QString(QChar(u'a' + n[k].toInt())));
        // The same rows must come back from a second call, this time with the method in lower
        // case.
        QCOMPARE(texts(*DataPrepC::sample(df, QStringLiteral("random"), 4), QStringLiteral("n")), n);
    }

    void sample_refused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("size");
        QTest::newRow("unknown method") << "MIDDLE" << 3;
        // TOP and RANDOM need a size, while ALL above works without one.
        QTest::newRow("top without a size") << "TOP" << -1;
        QTest::newRow("random without a size") << "RANDOM" << -1;
    }
    void sample_refused()
    {
        QFETCH(QString, method);
        QFETCH(int, size);
        QVERIFY_THROWS_EXCEPTION(VTLError, DataPrepC::sample(ten(), method, size < 0 ? std::nullopt : std::optional<int64_t>(size)));
    }

    // The code test: the code's table and what it printed; the input frame stays as it was.
    void run_step_code()
    {
        if (!python_with_pandas())
            QSKIP("/usr/bin/python3 with pandas is not installed (scripts/setup.sh installs it)");
        const DataFramePtr df = DataPrepC::sample(ten(), QStringLiteral("TOP"), 4);
        // The old text shows that a run replaces what the console held: the comparison below wants
        // exactly "hello" and its line break.
        QString console = QStringLiteral("old");
        // The four sampled rows have n = 0 to 3, and df.n > 1 keeps 2 and 3.
        const DataFramePtr out = DataPrepC().run_step(
            df, code_step(QStringLiteral("def f(df):\n    print('hello')\n    return df[df.n > 1]\n")), &console);
        QVERIFY(out);
        QCOMPARE(console, QStringLiteral("hello\n"));
        QCOMPARE(out->column_names(), df->column_names());
        QCOMPARE(texts(*out, QStringLiteral("n")), (QStringList{"2", "3"}));
        QCOMPARE(df->row_count(), int64_t(4));

        // Code that returns no table: no table, and no failure.
        const DataFramePtr none = DataPrepC().run_step(df, code_step(QStringLiteral("def f(df):\n    print(len(df))\n")), &console);
        // A null frame is the normal answer here. The printed 4 also shows that the code again
        // received all four rows, not the two the first run kept.
        QVERIFY(!none);
        QCOMPARE(console, QStringLiteral("4\n"));
    }

    void run_step_code_that_raises()
    {
        if (!python_with_pandas())
            QSKIP("/usr/bin/python3 with pandas is not installed (scripts/setup.sh installs it)");
        QString console;
        try {
            DataPrepC().run_step(ten(), code_step(QStringLiteral("def f(df):\n    print('x')\n    return df['nope']\n")), &console);
            // Reached only when run_step returns normally, since the exception would have left the
            // try block before it.
            QFAIL("the code's KeyError was not raised");
        } catch (const PythonError &e) {
            QCOMPARE(e.type(), QStringLiteral("KeyError"));
            // Lines count from the start of the user's own code: def is 1, print is 2, and the
            // lookup of 'nope' is 3.
            QCOMPARE(e.line(), 3);
        }
    }

    // Other kinds run through the step runner, with its errors.
    void run_step_other_kinds()
    {
        const DataFramePtr df = ten();
        // The console argument can be left out. Of n = 0 to 9 the filter keeps 8 and 9, whose
        // letters are i and j.
        const DataFramePtr out = DataPrepC().run_step(
            df, Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[n] >= 8")}}));
        QCOMPARE(texts(*out, QStringLiteral("t")), (QStringList{"i", "j"}));
        // A column that does not exist throws, unlike code without a table, which gives a null
        // frame.
        QVERIFY_THROWS_EXCEPTION(VTLError, DataPrepC().run_step(df, Step(StepType::DELETE_COLUMNS,
                                                                          {{StepParam::COLUMN_LIST, QStringList{"nope"}}})));
    }
};

QTEST_GUILESS_MAIN(TestDataPrepRunner)
#include "tst_data_prep_runner.moc"
