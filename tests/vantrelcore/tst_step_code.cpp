// Filter, formula and custom code steps: handed to the expression engine and the Python
// runner, with their failures ending in a failed result that keeps the data.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

#include <QFileInfo>

using namespace vantrelcore;
using namespace steptest;

namespace {

// Each qty value is the row position plus one, so a test can name the surviving rows by their qty
// texts. City is missing in row 3 and price in row 4, counting from one, which gives each test a
// missing operand to meet.
DataFramePtr sample()
{
    return frame({{QStringLiteral("city name"), col({"Paris", "Rome", NA, "it's"})},
                  {QStringLiteral("price"), col({12.5, 3.0, 7.25, NA})},
                  {QStringLiteral("qty"), col({1, 2, 3, 4})}});
}

// One flag sets both the form of the text and CODE_BLOCK_IS_ENCODED, so the two cannot disagree.
// With encoded false the source goes in as it stands.
Step code_step(const QString &code, bool encoded = true)
{
    return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, encoded ? Step::encode_code(code) : code},
                                     {StepParam::CODE_BLOCK_IS_ENCODED, encoded}});
}

// The probe counts as passed only when the interpreter ends normally with exit code 0 within 30
// seconds. waitForFinished comes first because the exit status and code mean something only once
// the process has ended; it also returns false when the program cannot be started.
bool python_with_pandas()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pandas")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// Qt Test runs the slot named like a test plus _data first, then the test once per row of that
// table. Steps meant to succeed go through run_step; those meant to fail go through run_step_list,
// whose result carries the success flag, the messages and the frame.
class TestStepCode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filter_data()
    {
        QTest::addColumn<QString>("expression");
        // Holds the qty texts of the rows that should stay, so "1|3" means the first and third
        // rows.
        QTest::addColumn<QString>("qty");
        QTest::newRow("number") << "col[price] >= 7.25" << "1|3";
        QTest::newRow("text with a blank in the name") << "col[city name] == 'Rome'" << "2";
        // The C++ literal yields a backslash before the quote, so the expression parser itself has
        // to undo the escape.
        QTest::newRow("escaped quote") << "col[city name] == 'it\\'s'" << "4";
        QTest::newRow("blank") << "col[city name] == BLANK" << "3";
        // The result depends on "and" binding tighter than "or". Row 2 passes the first pair (2 >
        // 1, 3.0 < 5) and row 1 passes qty == 1. Grouping the "or" first would demand qty > 1 of
        // all rows and lose row 1. Row 4 stays out because its price is missing.
        QTest::newRow("and or") << "col[qty] > 1 and col[price] < 5 or col[qty] == 1" << "1|2";
        QTest::newRow("in list") << "col[qty] == [1, 4]" << "1|4";
    }
    void filter()
    {
        QFETCH(QString, expression);
        QFETCH(QString, qty);
        const DataFramePtr out = run_step(*sample(), Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}}));
        QCOMPARE(texts(*out, "qty"), parts(qty));
        QCOMPARE(out->column_names(), sample()->column_names());
    }

    void formula()
    {
        const DataFramePtr out = run_step(*sample(), Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, "total"},
                                                                                 {StepParam::FORMULA_EXPRESSION, "col[price] * col[qty]"}}));
        QCOMPARE(out->column_names(), (QStringList{"city name", "price", "qty", "total"}));
        // The third cell is 7.25 * 3 = 21.75. A missing price makes the product missing instead of
        // zero or an error.
        QCOMPARE(texts(*out, "total"), parts("12.5|6.0|21.75|<NA>"));
        // An existing name is replaced in place.
        const DataFramePtr again = run_step(*out, Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, "qty"},
                                                                              {StepParam::FORMULA_EXPRESSION, "col[qty] + 1"}}));
        // The input already has total after qty, so an unchanged name list shows that qty kept its
        // third place and was not appended again.
        QCOMPARE(again->column_names(), out->column_names());
        QCOMPARE(texts(*again, "qty"), parts("2|3|4|5"));
    }

    void expression_errors_keep_the_frame_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::newRow("filter syntax") << int(StepType::RUN_FILTER) << "col[qty] >> 1" << "position";
        QTest::newRow("filter unknown column") << int(StepType::RUN_FILTER) << "col[nope] == 1" << "nope";
        // This one parses, but yields numbers where a filter needs true or false. The message
        // counts steps from one.
        QTest::newRow("filter not a condition") << int(StepType::RUN_FILTER) << "col[qty] + 1" << "Step 1";
        // An expression of blanks alone is treated as empty and refused.
        QTest::newRow("filter empty") << int(StepType::RUN_FILTER) << "  " << "empty";
        QTest::newRow("formula type") << int(StepType::RUN_FORMULA) << "col[city name] * 2" << "Step 1";
    }
    void expression_errors_keep_the_frame()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, needle);
        // Both expression parameters get the same text, so one slot serves filter and formula rows
        // alike.
        const Step step(static_cast<StepType>(type), {{StepParam::FILTER_EXPRESSION, text},
                                                      {StepParam::FORMULA_EXPRESSION, text},
                                                      {StepParam::NEW_COLUMN_NAME, "n"}});
        const DataFramePtr df = sample();
        const StepListResult r = run_step_list(df, {step});
        QVERIFY(!r.success);
        QVERIFY2(r.results[0].msg.contains(needle), qPrintable(r.results[0].msg));
        // The frame handed back must compare equal to the pointer passed in, so a failed first
        // step leaves the caller with its input.
        QCOMPARE(r.df, df);
    }

    void python_code_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cells");
        QTest::newRow("function adds a column")
            << "def double_it(df):\n    df['q2'] = df['qty'] * 2\n    return df\n" << true << "city name|price|qty|q2" << "q2" << "2|4|6|8";
        // Without drop=True pandas would add the old index as a column, and the names check would
        // fail.
        QTest::newRow("plain code block") << "def f(df):\n    return df.tail(2).reset_index(drop=True)\n" << false << "city name|price|qty" << "qty" << "3|4";
        // The ß has to survive the way to Python and back. The constant fills all four rows, and
        // the double brackets return a one-column table, not a series.
        QTest::newRow("non ascii text") << "def f(df):\n    df['s'] = 'straße'\n    return df[['s']]\n" << true << "s" << "s"
                                        << "straße|straße|straße|straße";
    }
    void python_code()
    {
        // QSKIP ends the current data row only, so the probe starts Python again for each row.
        if (!python_with_pandas())
            QSKIP("/usr/bin/python3 with pandas is not installed (scripts/setup.sh installs it)");
        QFETCH(QString, code);
        QFETCH(bool, encoded);
        QFETCH(QString, names);
        QFETCH(QString, column);
        QFETCH(QString, cells);
        const DataFramePtr out = run_step(*sample(), code_step(code, encoded));
        QCOMPARE(out->column_names(), parts(names));
        QCOMPARE(texts(*out, column), parts(cells));
    }

    // Small integer, single-precision and category columns keep their types through a
    // RUN_CODE step; a filter inside the code adds no column.
    void python_code_keeps_types()
    {
        if (!python_with_pandas())
            QSKIP("/usr/bin/python3 with pandas is not installed (scripts/setup.sh installs it)");
        // The category column is codes into its list of strings: {1, 0, 1} over x, y reads y, x,
        // y. Dropping the first row must therefore leave x, y.
        const DataFramePtr df = DataFrame::make(
            {"i8", "i32", "f32", "c", "u16"},
            {Column::from_int64({1, 2, 3}, {}, DType::INT8), Column::from_int64({10, 20, 30}, {}, DType::INT32),
             Column::from_double({0.5, 1.5, 2.5}, {}, DType::FLOAT32),
             Column::from_category({1, 0, 1}, Column::from_strings({"x", "y"})),
             Column::from_int64({7, 8, 9}, {}, DType::UINT16)});
        // After this filter the pandas index is 1, 2 instead of 0, 1, a case where an index could
        // slip in as an extra column.
        const DataFramePtr out = run_step(*df, code_step(QStringLiteral("def f(df):\n    return df[df['i8'] > 1]\n")));
        QCOMPARE(out->column_names(), df->column_names());
        QCOMPARE(out->type_names(), (QStringList{"int8", "int32", "float32", "category", "uint16"}));
        QCOMPARE(texts(*out, QStringLiteral("c")), (QStringList{"x", "y"}));
        QCOMPARE(texts(*out, QStringLiteral("f32")), (QStringList{"1.5", "2.5"}));
    }

    void python_errors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("needle");
        QTest::newRow("raises") << "def f(df):\n    x = 1\n    return df['nope']\n" << "KeyError";
        // A plain number is valid Python but cannot become a frame, so the step has to reject the
        // return value.
        QTest::newRow("not a table") << "def f(df):\n    return 5\n" << "instead of a table";
    }
    void python_errors()
    {
        if (!python_with_pandas())
            QSKIP("/usr/bin/python3 with pandas is not installed (scripts/setup.sh installs it)");
        QFETCH(QString, code);
        QFETCH(QString, needle);
        const DataFramePtr df = sample();
        const StepListResult r = run_step_list(df, {code_step(code)});
        QVERIFY(!r.success);
        QVERIFY2(r.results[0].msg.contains(needle), qPrintable(r.results[0].msg));
        QCOMPARE(r.df, df);
    }

    void bad_code_block()
    {
        // Percent signs lie outside the Base64 alphabet, so decoding fails. No Python probe guards
        // this slot, since the error is expected before any code could run.
        const StepListResult r = run_step_list(sample(), {Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, "%%%"},
                                                                                    {StepParam::CODE_BLOCK_IS_ENCODED, true}})});
        QVERIFY(!r.success);
        QVERIFY2(r.results[0].msg.contains(QStringLiteral("Base64")), qPrintable(r.results[0].msg));
    }
};

// The guiless main sets up a QCoreApplication, so no display is needed. The moc include below it
// is required because the Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestStepCode)
#include "tst_step_code.moc"
