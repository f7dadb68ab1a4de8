// The user's Python in its own interpreter process: RUN_CODE code on a table with every
// column type, printed output, failures with the user's line numbers, code that never ends
// (time limit and cancel), user-defined functions in formulas and the UDF store.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cmath>
#include <csignal>

#include "vantrelcore/expr/data_prep_c.h"
#include "vantrelcore/expr/expr_engine.h"
#include "vantrelcore/expr/frame_vec.h"
#include "vantrelcore/pyrun/python_code.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/pyrun/udf_store.h"
#include "vantrelcore/expr_test_frame.h"
#include "support/process_test_util.h"

using namespace vantrelcore;
using namespace exprtest;

namespace {

const QString SINE_TEMPLATE = QStringLiteral(
    "def udf_my_sine(some_number: float) -> float:\n    \"\"\"\n    (Optional) Describe what the UDF does here\n"
    "    :param some_number: The number to calculate Sine of\n    :return: Sine of given number\n    \"\"\"\n"
    "    import math\n\n    return math.sin(some_number)");

// Names, type names and columns are parallel lists: the same index means the same column in each.
PyTable to_table(const DataFrame &df)
{
    PyTable t;
    t.rows = df.row_count();
    t.names = df.column_names();
    t.dtypes = df.type_names();
    for (const ColumnPtr &c : df.columns())
        t.columns.push_back(column_to_vec(c)->materialized());
    return t;
}

// Blanks become "<blank>" so that the tests can tell a missing value from an empty text, which
// stays "".
QStringList column_texts(const PyTable &t, int col)
{
    QStringList out;
    const ExprVec &v = t.columns[size_t(col)];
    for (qsizetype k = 0; k < v.size; ++k)
        out << (v.ok(k) ? exprops::to_text(v.row_scalar(k)).s[0] : QStringLiteral("<blank>"));
    return out;
}

}  // namespace

// Qt Test runs the slots in the order they are declared. Those that write to the UDF store share
// one folder and clear what they put there, because udf_store_round_trip and
// udf_store_lists_only_stored_functions compare the whole list of stored functions.
class TestPython : public QObject {
    Q_OBJECT
private:
    // A member, so the folder lasts for all the tests and is removed along with the test object.
    QTemporaryDir _udf_dir;

private Q_SLOTS:
    // Qt Test calls this once before the other slots. The store has to point at the temporary
    // folder before a test saves a function, or it would write to whatever folder was set before.
    void initTestCase()
    {
        QVERIFY(_udf_dir.isValid());
        UdfStore::set_folder(_udf_dir.filePath(QStringLiteral("udf")));
        // An empty setting means the default interpreter, which the runs below use unless their
        // options name another.
        PythonSettings::set_python_exe(QString());
        QCOMPARE(PythonSettings::python_exe(), QStringLiteral("/usr/bin/python3"));
    }

    // The sample the code tab writes: a function over df that prints and adds a column.
    void code_that_works()
    {
        // The function's name is free: the runner finds the function in the code, calls it with
        // the table and takes what it returns.
        const QString code = QStringLiteral(
            "def some_operation(df):\n    print('hello')\n    \n    # Multiply age column by 2 and add as a new column \n"
            "    df['age x 2'] = df['age'] * 2\n\n    return df\n");
        const PyCodeResult r = PythonRunner::run_code(to_table(*frame()), code);
        QCOMPARE(r.console, QStringLiteral("hello\n"));
        QCOMPARE(r.result_type, QStringLiteral("DataFrame"));
        QVERIFY(r.table.has_value());
        QCOMPARE(r.table->names.last(), QStringLiteral("age x 2"));
        // age has a blank, so pandas holds it as float64, and so does the new column.
        QCOMPARE(r.table->dtypes.last(), QStringLiteral("float64"));
        // The ages are 30, 40, blank, 25, 50 and 30. Doubling leaves the blank a blank, and the
        // ".0" shows that the values came back as decimals.
        QCOMPARE(column_texts(*r.table, int(r.table->names.size()) - 1),
                 (QStringList{"60.0", "80.0", "<blank>", "50.0", "100.0", "60.0"}));
    }

    // Every column type crosses the boundary and comes back with its type and its blanks.
    void table_round_trip()
    {
        const DataFramePtr df = frame();
        const PyCodeResult r = PythonRunner::run_code(to_table(*df), QStringLiteral("def same(df):\n    return df\n"));
        QVERIFY(r.table.has_value());
        QCOMPARE(r.table->names, df->column_names());
        QCOMPARE(r.table->dtypes, (QStringList{"object", "float64", "float64", "object", "datetime64[ns]", "object",
                                               "int64", "category"}));
        // Row 3 holds an empty text and row 4 a blank, and the two must not merge on the way. The
        // last value is full of quotes, which would break a table passed as source text.
        QCOMPARE(column_texts(*r.table, 0), (QStringList{"Paris", "London", "New York", "", "<blank>", "x' or True or '"}));
        // Times keep their seconds, and a missing time comes back as a blank, not as some date.
        QCOMPARE(column_texts(*r.table, 4), (QStringList{"2021-03-04 00:00:00", "2021-03-05 10:30:00", "<blank>",
                                                         "2020-01-01 00:00:00", "2022-12-31 23:59:59", "2021-03-04 00:00:00"}));
        QCOMPARE(column_texts(*r.table, 6), (QStringList{"1", "2", "3", "4", "5", "6"}));
        // A category column comes back as the texts its codes stand for, with its blank kept.
        QCOMPARE(column_texts(*r.table, 7), (QStringList{"red", "blue", "<blank>", "red", "green", "blue"}));
        // Without blanks, types stay exact.
        const DataFramePtr exact = DataFrame::make({"i", "f", "b"}, {Column::from_int64({1, 2}), Column::from_double({0.5, 1e300}),
                                                                      Column::from_bool({1, 0})});
        const PyCodeResult e = PythonRunner::run_code(to_table(*exact), QStringLiteral("def same(df):\n    return df\n"));
        QCOMPARE(e.table->dtypes, (QStringList{"int64", "float64", "bool"}));
        QCOMPARE(column_texts(*e.table, 1), (QStringList{"0.5", "1e+300"}));
    }

    // A dataframe without blanks comes back equal, types included.
    void frame_round_trip()
    {
        // The values sit at the edges of their types: a time before 1970 is a negative count of
        // nanoseconds, the year 2262 is close to the largest a signed 64-bit count can hold, and
        // 9223372036854775808 is one past the largest int64. INT8 and FLOAT32 check that narrow
        // types are not widened.
        const DataFramePtr df = DataFrame::make(
            {"i", "small", "f", "f32", "b", "t", "d", "c", "u"},
            {Column::from_int64({1, -2, 3}), Column::from_int64({1, 2, 3}, {}, DType::INT8),
             Column::from_double({0.5, 1e300, -0.0}), Column::from_double({1.5, 2.5, 3.5}, {}, DType::FLOAT32),
             Column::from_bool({1, 0, 1}), Column::from_strings({"a", "Zürich", "line\nbreak \"q\""}),
             Column::from_datetime_ns({ns(2021, 3, 4), ns(1969, 12, 31, 23, 59, 59), ns(2262, 1, 1)}),
             Column::from_category({1, 0, 1}, Column::from_strings({"x", "y"})),
             Column::from_uint64({0, 18446744073709551615ULL, 9223372036854775808ULL})});
        const FrameCodeResult r = PythonRunner::run_code(*df, QStringLiteral("def same(df):\n    print(df['u'].tolist())\n    return df\n"));
        // The code sees unsigned values past the signed range as they are.
        QCOMPARE(r.console, QStringLiteral("[0, 18446744073709551615, 9223372036854775808]\n"));
        QVERIFY(r.df);
        // Types are compared first, as cells could have equal texts under different types.
        QCOMPARE(r.df->type_names(), df->type_names());
        for (int c = 0; c < df->column_count(); ++c)
            for (int64_t k = 0; k < df->row_count(); ++k)
                QCOMPARE(r.df->cell_text(k, c), df->cell_text(k, c));
        // The frame before the step is untouched, and a result that is no table gives none.
        QVERIFY(!PythonRunner::run_code(*df, QStringLiteral("def f(df):\n    return 1\n")).df);
        // Selecting 'i' twice gives two columns of one name. A DataFrame does not take that, so
        // the run ends in a FrameError and not in a missing table.
        QVERIFY_THROWS_EXCEPTION(FrameError, PythonRunner::run_code(*df, QStringLiteral("def f(df):\n    return df[['i', 'i']]\n")));
    }

    // With no function in the code, the runner takes whatever the variable df holds at the end.
    // The column name contains a bracket, which must survive as a plain name.
    void code_without_function_works_on_df()
    {
        const PyCodeResult r = PythonRunner::run_code(to_table(*frame()), QStringLiteral("df = df[df['a]b'] > 4]\n"));
        QVERIFY(r.table.has_value());
        QCOMPARE(r.table->rows, 2);
    }

    // A function without a return statement gives None. That is no error: the table is missing,
    // the type name says why, and the printed text is still delivered.
    void result_that_is_no_table()
    {
        const PyCodeResult r = PythonRunner::run_code(to_table(*frame()), QStringLiteral("def f(df):\n    print(len(df))\n"));
        QVERIFY(!r.table.has_value());
        QCOMPARE(r.result_type, QStringLiteral("NoneType"));
        QCOMPARE(r.console, QStringLiteral("6\n"));
    }

    // After groupby the colors are the index and no longer a column, so they would be lost if only
    // the columns were sent back. The index has the name color and becomes the first column again.
    void group_keys_kept()
    {
        const PyCodeResult r = PythonRunner::run_code(
            to_table(*frame()), QStringLiteral("def f(df):\n    return df.groupby('color')['a]b'].sum().to_frame()\n"));
        QVERIFY(r.table.has_value());
        QCOMPARE(r.table->names, (QStringList{"color", "a]b"}));
    }

    // Rows that were filtered or sorted keep pandas' old row labels, which are no data: the
    // table comes back with its own columns only. A named index (group keys, set_index)
    // turns back into columns.
    void index_of_the_result_data()
    {
        // Lists are written as one text with "|" between the items: names holds all the expected
        // columns in order, cells the expected values of the one column named in column.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("cells");
        // The rows left have the labels 2 and 3, which must not show up as a fourth column.
        QTest::newRow("filter") << "df = df[df.i > 2]\n" << "i|t|g" << "i" << "3|4";
        QTest::newRow("filter in a function") << "def f(df):\n    return df[df['t'] != 'b']\n" << "i|t|g" << "t" << "a|c|d";
        QTest::newRow("sort") << "def f(df):\n    return df.sort_values('i', ascending=False)\n" << "i|t|g" << "i"
                              << "4|3|2|1";
        // Group x holds i = 1, 2 and is turned to 2, 1, which gives b, a; group y turns 3, 4 into
        // 4, 3, which gives d, c.
        QTest::newRow("sort two keys") << "def f(df):\n    return df.sort_values(['g', 'i'], ascending=[True, False])\n"
                                       << "i|t|g" << "t" << "b|a|d|c";
        QTest::newRow("tail") << "def f(df):\n    return df.tail(2)\n" << "i|t|g" << "t" << "c|d";
        // The repeated first row brings label 0 in twice, so the result must not depend on labels
        // being unique.
        QTest::newRow("concat") << "def f(df):\n    import pandas as pd\n    return pd.concat([df, df.head(1)])\n" << "i|t|g"
                                << "i" << "1|2|3|4|1";
        // Labels are dropped for having no name, whatever their type; the letters w to z are lost
        // on purpose.
        QTest::newRow("text index without a name") << "def f(df):\n    df.index = ['w', 'x', 'y', 'z']\n    return df\n"
                                                   << "i|t|g" << "t" << "a|b|c|d";
        // Group x sums 1 + 2 = 3 and group y 3 + 4 = 7. The key column comes back in front of the
        // summed one.
        QTest::newRow("group keys") << "def f(df):\n    return df.groupby('g')[['i']].sum()\n" << "g|i" << "i" << "3|7";
        QTest::newRow("two group keys") << "def f(df):\n    return df.groupby(['g', 't'])[['i']].sum()\n" << "g|t|i" << "t"
                                        << "a|b|c|d";
        // The column that became the index returns in first place, so the order is t, i, g and not
        // the original i, t, g.
        QTest::newRow("named index") << "def f(df):\n    return df.set_index('t')\n" << "t|i|g" << "t" << "a|b|c|d";
        // Here t is both the index and a column, and it must come back once, in its old place. The
        // mask uses .values because the labels 0 to 3 of df do not match the new index.
        QTest::newRow("named index also a column") << "def f(df):\n    return df.set_index('t', drop=False)[df.i.values > 1]\n"
                                                    << "i|t|g" << "t" << "b|c|d";
        // "index" is also the name pandas gives to an unnamed index when it turns it into a
        // column. A real column of that name has to survive while the row labels go.
        QTest::newRow("column named index") << "def f(df):\n    df['index'] = df['i'] * 10\n    return df[df.i > 3]\n"
                                            << "i|t|g|index" << "index" << "40";
    }
    void index_of_the_result()
    {
        QFETCH(QString, code);
        QFETCH(QString, names);
        QFETCH(QString, column);
        QFETCH(QString, cells);
        const DataFramePtr df = DataFrame::make({"i", "t", "g"}, {Column::from_int64({1, 2, 3, 4}),
                                                                  Column::from_strings({"a", "b", "c", "d"}),
                                                                  Column::from_strings({"x", "x", "y", "y"})});
        const FrameCodeResult r = PythonRunner::run_code(*df, code);
        QVERIFY(r.df);
        QCOMPARE(r.df->column_names(), names.split(QLatin1Char('|')));
        QStringList got;
        // The comparison of the names has passed by now, so the column is found and c is a valid
        // position.
        const int c = int(r.df->column_names().indexOf(column));
        for (int64_t k = 0; k < r.df->row_count(); ++k)
            got << r.df->cell_text(k, c);
        QCOMPARE(got, cells.split(QLatin1Char('|')));
    }

    // An empty summary means that only the type and the line are compared, which leaves the
    // wording of a syntax error to the interpreter.
    void code_that_raises_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("summary");
        QTest::newRow("division") << "def f(df):\n    x = 1\n    return x / 0\n" << "ZeroDivisionError" << 3
                                  << "ZeroDivisionError (line 3): division by zero";
        QTest::newRow("unknown column") << "def f(df):\n    return df['nope']\n" << "KeyError" << 2 << "KeyError (line 2): 'nope'";
        QTest::newRow("syntax") << "def f(df):\n    return df +\n" << "SyntaxError" << 2 << "";
        QTest::newRow("top level") << "import no_such_module_here\n" << "ModuleNotFoundError" << 1
                                   << "ModuleNotFoundError (line 1): No module named 'no_such_module_here'";
        // SystemExit is not derived from Python's Exception, so a plain "except Exception" would
        // miss it. It has to be reported like any other failure of the user's code.
        QTest::newRow("exit") << "def f(df):\n    raise SystemExit(3)\n" << "SystemExit" << 2 << "SystemExit (line 2): 3";
    }
    void code_that_raises()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(int, line);
        QFETCH(QString, summary);
        try {
            PythonRunner::run_code(to_table(*frame()), code);
            // Reached only when run_code did not throw. QFAIL leaves the function, so a run
            // without an error cannot pass unnoticed.
            QFAIL("no error");
        } catch (const PythonError &e) {
            QCOMPARE(e.type(), type);
            QCOMPARE(e.line(), line);
            if (!summary.isEmpty())
                QCOMPARE(e.summary(), summary);
            // The line the UDF editor selects: the number between the first "line " and ")".
            const QString text = e.message();
            const qsizetype start = text.indexOf(QStringLiteral("line "));
            const qsizetype stop = text.indexOf(QLatin1Char(')'), start);
            QCOMPARE(text.mid(start + 5, stop - start - 5).trimmed().toInt(), line);
            // The traceback shows the user's own lines, not the runner's.
            QVERIFY(!e.traceback().contains(QStringLiteral("runner.py")));
            // The line number is looked for in the traceback too, so that the traceback and line()
            // agree.
            QVERIFY2(e.traceback().contains(QStringLiteral("line %1").arg(line)), qPrintable(e.traceback()));
        }
    }

    // The loop neither prints nor returns, so nothing but the limit can end it; the run must stop
    // without any help from the code.
    void code_that_runs_forever_times_out()
    {
        QVERIFY_THROWS_EXCEPTION(PythonTimeoutError,
                                 PythonRunner::run_code(to_table(*frame()), QStringLiteral("while True:\n    pass\n"),
                                                        {.timeout_seconds = 1}));
    }

    void code_that_runs_forever_is_cancelled()
    {
        int asked = 0;
        PyRunOptions o;
        // The runner calls this again and again during the run. It says no three times and yes
        // from the fourth call on, so the run has to keep asking and not look just once at the
        // start.
        o.cancelled = [&asked] { return ++asked > 3; };
        QVERIFY_THROWS_EXCEPTION(PythonCancelledError,
                                 PythonRunner::run_code(to_table(*frame()), QStringLiteral("import time\nwhile True:\n    time.sleep(0.01)\n"), o));
        QVERIFY(asked > 3);
    }

    // Whatever the user's code starts ends with the run, also a child in a session of its
    // own, whether the code returns, runs out of time or is cancelled.
    void started_processes_end_with_the_run_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("code returns") << "returns";
        QTest::newRow("time limit") << "timeout";
        QTest::newRow("cancelled") << "cancel";
    }
    void started_processes_end_with_the_run()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        // The code writes the process numbers of its two children here, separated by a space, to
        // be looked up after the run.
        const QString pid_file = dir.filePath(QStringLiteral("pids"));
        // A plain child and one that leaves the process group; both would sleep a minute.
        QString code = QStringLiteral(
                           "import os, time\n"
                           "pids = []\n"
                           "for detach in (False, True):\n"
                           "    pid = os.fork()\n"
                           "    if pid == 0:\n"
                           "        if detach:\n"
                           "            os.setsid()\n"
                           "        time.sleep(60)\n"
                           "        os._exit(0)\n"
                           "    pids.append(pid)\n"
                           "with open(%1, 'w') as f:\n"
                           "    f.write(' '.join(map(str, pids)))\n")
                           .arg(ExprEngine::quote_text(pid_file));
        // Without this line the code returns at once and leaves two sleeping children behind. With
        // it the code itself is still running when the limit or the cancel comes.
        if (how != QLatin1String("returns"))
            code += QStringLiteral("time.sleep(60)\n");
        PyRunOptions o;
        // The 10 seconds leave time for the interpreter to start and write the file before the
        // limit strikes; a shorter limit could end the run with no numbers to check.
        o.timeout_seconds = how == QLatin1String("timeout") ? 10 : 60;
        // Cancels only once the numbers are in the file. The size is checked because open()
        // creates the file empty before anything is written to it.
        if (how == QLatin1String("cancel"))
            o.cancelled = [&pid_file] { return QFileInfo::exists(pid_file) && QFileInfo(pid_file).size() > 0; };
        try {
            PythonRunner::run_code(to_table(*frame()), code, o);
            // Each way out of run_code names the one case it belongs to, so a cancelled run that
            // ends by the time limit, for example, fails here.
            QCOMPARE(how, QStringLiteral("returns"));
        } catch (const PythonTimeoutError &) {
            QCOMPARE(how, QStringLiteral("timeout"));
        } catch (const PythonCancelledError &) {
            QCOMPARE(how, QStringLiteral("cancel"));
        }
        QFile f(pid_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = f.readAll().split(' ');
        QCOMPARE(pids.size(), 2);
        // Signal 0 sends nothing and only asks whether the process exists; ESRCH means it does
        // not. A child that has ended but was not yet waited for still exists, so run_code must
        // have the children both ended and collected before it comes back. That is why there is no
        // waiting here.
        for (const QByteArray &pid : pids)
            QVERIFY2(::kill(pid_t(pid.toLongLong()), 0) != 0 && errno == ESRCH, pid.constData());
    }

    // Nothing of a run outlives its helper: not when the program that ran it is killed, nor
    // when the user's code kills the helper itself; a child in a session of its own included.
    void nothing_outlives_the_helper_data()
    {
        QTest::addColumn<bool>("code_kills_helper");
        QTest::newRow("the program is killed") << false;
        QTest::newRow("the code kills its helper") << true;
    }
    void nothing_outlives_the_helper()
    {
        QFETCH(bool, code_kills_helper);
        QTemporaryDir dir;
        // The code first writes a .part file and then renames it, so a file under this name is
        // always complete and waiting for it to exist is enough.
        const QString pid_file = dir.filePath(QStringLiteral("pids"));
        // The helper, the code's own process, a plain child and one in a session of its own.
        const QString code = QStringLiteral(
                                 "import os, signal, time\n"
                                 "pids = [os.getppid(), os.getpid()]\n"
                                 "for detach in (False, True):\n"
                                 "    pid = os.fork()\n"
                                 "    if pid == 0:\n"
                                 "        if detach:\n"
                                 "            os.setsid()\n"
                                 "        time.sleep(120)\n"
                                 "        os._exit(0)\n"
                                 "    pids.append(pid)\n"
                                 "with open(%1 + '.part', 'w') as f:\n"
                                 "    f.write(' '.join(map(str, pids)))\n"
                                 "os.rename(%1 + '.part', %1)\n"
                                 "if %2:\n"
                                 "    os.kill(os.getppid(), signal.SIGKILL)\n"
                                 "time.sleep(120)\n")
                                 .arg(ExprEngine::quote_text(pid_file), code_kills_helper ? QStringLiteral("True") : QStringLiteral("False"));
        // The run happens in a program of its own, so that it can be killed without ending the
        // test. The code to run is its only argument.
        QProcess holder;
        holder.start(QStringLiteral(VANTREL_PYTHON_HOLDER_PATH), {code});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pid_file), 60000);
        QFile f(pid_file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> pids = f.readAll().split(' ');
        // Helper, code, plain child and detached child, in that order.
        QCOMPARE(pids.size(), 4);
        // All four must be alive before the kill, or finding them gone afterwards would prove
        // nothing. SIGKILL cannot be caught, so the holder gets no chance to clean up. In the
        // other case the code has already killed its helper and the processes may be gone, so
        // there is nothing to check first.
        if (!code_kills_helper) {
            for (const QByteArray &pid : pids)
                QVERIFY2(testsupport::process_lives(pid_t(pid.toLongLong())), pid.constData());
            ::kill(pid_t(holder.processId()), SIGKILL);
        }
        // Code that kills its helper may have ended the holder already.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(60000));
        // The others end a moment after the process they depended on, so this asks repeatedly for
        // up to 20 seconds instead of once.
        for (const QByteArray &pid : pids)
            QTRY_VERIFY2_WITH_TIMEOUT(!testsupport::process_lives(pid_t(pid.toLongLong())), pid.constData(), 20000);
    }

    // Printed output comes back up to a limit, with a note saying how much was cut.
    void printed_output_is_capped()
    {
        // print adds a newline, which makes 30000001 characters. With 29000001 of them cut,
        // 1000000 are kept, and the bound of 1100000 below leaves room for the note. The start of
        // the output is the part that stays.
        const PyCodeResult r = PythonRunner::run_code(to_table(*frame()), QStringLiteral("print('x' * 30000000)\n"));
        QVERIFY2(r.console.size() < 1100000, qPrintable(QString::number(r.console.size())));
        QVERIFY(r.console.startsWith(QStringLiteral("xxxx")));
        QVERIFY2(r.console.contains(QStringLiteral("The output was cut: 29000001 more characters were printed")),
                 qPrintable(r.console.right(200)));
    }

    // The code does not see this program's environment (cloud keys and the like).
    void environment_is_minimal()
    {
        // Set in this process just before the run, so a child that simply inherited the
        // environment would print the value instead of None. PATH has to be there all the same.
        qputenv("AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI-from-env");
        const PyCodeResult r = PythonRunner::run_code(
            to_table(*frame()), QStringLiteral("import os\nprint(os.environ.get('AWS_SECRET_ACCESS_KEY'), 'PATH' in os.environ)\n"));
        // Taken away before the comparison, because a failing QCOMPARE leaves the function and the
        // variable would stay set for later tests.
        qunsetenv("AWS_SECRET_ACCESS_KEY");
        QCOMPARE(r.console, QStringLiteral("None True\n"));
    }

    void interpreter_missing()
    {
        PyRunOptions o;
        // The option replaces the interpreter for this run only. A program that cannot be started
        // has its own exception type, apart from failures inside the user's code.
        o.python_exe = QStringLiteral("/nonexistent/python3");
        QVERIFY_THROWS_EXCEPTION(PythonStartError, PythonRunner::run_code(to_table(*frame()), QStringLiteral("x = 1\n"), o));
    }

    // A user-defined function in a formula, a column at a time, blanks giving blanks.
    void udf_in_formula()
    {
        const DataFramePtr df = frame();
        ExprRunOptions o;
        // The codes travel with the options, so the formula does not depend on what the UDF store
        // holds. They define lower-case names, while the formulas call them in capitals.
        o.udf_codes = {SINE_TEMPLATE, QStringLiteral("def udf_twice(s: str) -> str:\n    return s + s\n")};
        const ColumnPtr c = ExprEngine::evaluate(*df, QStringLiteral("UDF_MY_SINE(col[age]) + 1"), o);
        QCOMPARE(c->type_name(), QStringLiteral("float64"));
        // The age in row 0 is 30, taken as radians. The + 1 shows that the result of the function
        // can be used further in the formula.
        QCOMPARE(c->as_double(0), std::sin(30.0) + 1);
        // Row 2 has no age, so the result is blank there and the run does not fail on it.
        QVERIFY(c->is_null(2));
        const ColumnPtr t = ExprEngine::evaluate(*df, QStringLiteral("UDF_TWICE(col[First Name])"), o);
        QCOMPARE(t->text(1), QStringLiteral("BobBob"));
        // One row, as the formula builder's test does.
        const DataPrepC dpc;
        // The last argument but one is the row, here the first. This formula uses no column, and
        // its lower-case function name has to work as well.
        QCOMPARE(describe(dpc.instant_eval(QStringLiteral("udf_my_sine(0)"), *df, 0, {SINE_TEMPLATE})), QStringLiteral("float:0.0"));
        QCOMPARE(describe(dpc.instant_eval(QStringLiteral("UDF_TWICE(col[city])"), *df, 0, o.udf_codes)),
                 QStringLiteral("text:ParisParis"));
    }

    void udf_that_raises()
    {
        const DataFramePtr df = frame();
        ExprRunOptions o;
        o.udf_codes = {QStringLiteral("def udf_bad(x):\n    return 1 / (x - 40)\n")};
        const QString err = error_of([&] { ExprEngine::evaluate(*df, QStringLiteral("UDF_BAD(col[age])"), o); });
        QVERIFY2(err.startsWith(QStringLiteral("ExprValueError: UDF_BAD failed: ZeroDivisionError (line 2): division by zero (on row 1)")),
                 qPrintable(err));
        QVERIFY2(err.endsWith(QStringLiteral("at position 1")), qPrintable(err));
    }

    // The UDF editor's test run.
    void udf_test_run_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("code_error");
        QTest::addColumn<QString>("test_error");
        // 17 significant digits are enough to give back exactly the same double when the text is
        // read again.
        QTest::newRow("template") << SINE_TEMPLATE << "udf_my_sine(123)" << QString::number(std::sin(123.0), 'g', 17) << "" << "";
        // With no test expression only the code is run, and an empty result is a success.
        QTest::newRow("no test") << SINE_TEMPLATE << "" << "" << "" << "";
        // The code fails before the test can run, so just the code error is set although a test
        // was given.
        QTest::newRow("code does not run") << "def udf_a(x):\n    return x +\n" << "udf_a(1)" << "" << "SyntaxError (line 2)" << "";
        QTest::newRow("code raises") << "x = 1\ny = x / 0\n" << "" << "" << "ZeroDivisionError (line 2): division by zero" << "";
        // The line is the one inside the function where math.sin refuses the text, not a line of
        // the test expression.
        QTest::newRow("test raises") << SINE_TEMPLATE << "udf_my_sine('a')" << "" << ""
                                     << "TypeError (line 9): must be real number, not str";
        QTest::newRow("test unknown name") << SINE_TEMPLATE << "udf_other(1)" << "" << "" << "NameError";
    }
    void udf_test_run()
    {
        QFETCH(QString, code);
        QFETCH(QString, test);
        QFETCH(QString, result);
        QFETCH(QString, code_error);
        QFETCH(QString, test_error);
        const UdfTestResult r = PythonRunner::test_udf(code, test);
        // Whether an error is there must match exactly; its text is compared only from the start,
        // so that the rows can leave out the rest of the message.
        QCOMPARE(r.code_error.has_value(), !code_error.isEmpty());
        QCOMPARE(r.test_error.has_value(), !test_error.isEmpty());
        if (r.code_error)
            QVERIFY2(r.code_error->startsWith(code_error), qPrintable(*r.code_error));
        if (r.test_error)
            QVERIFY2(r.test_error->startsWith(test_error), qPrintable(*r.test_error));
        if (!r.code_error && !r.test_error) {
            // Python prints the shortest digits that give the number back, which can differ from
            // the 17 digits of the expected text. Numbers are therefore compared as numbers.
            if (result.contains(QLatin1Char('.')))
                QCOMPARE(r.result.toDouble(), result.toDouble());
            else
                QCOMPARE(r.result, result);
        }
    }

    void udf_store_round_trip()
    {
        QVERIFY(DataPrepC::save_udf(QStringLiteral("udf_my_sine"), SINE_TEMPLATE));
        // Names are case-insensitive.
        QCOMPARE(DataPrepC::get_udf_code(QStringLiteral("UDF_MY_SINE")), SINE_TEMPLATE);
        QCOMPARE(DataPrepC::get_udf_code(QStringLiteral("udf_My_Sine")), SINE_TEMPLATE);
        // A name that was never saved gives an empty text, not an error.
        QCOMPARE(DataPrepC::get_udf_code(QStringLiteral("udf_other")), QString());
        // Saving again replaces.
        const QString v2 = QStringLiteral("def udf_my_sine(x):\n    return 2\n");
        // A name in other capitals reaches the same stored function, so this replaces it and does
        // not add a second one.
        QVERIFY(DataPrepC::save_udf(QStringLiteral("UDF_MY_SINE"), v2));
        QCOMPARE(DataPrepC::get_udf_code(QStringLiteral("udf_my_sine")), v2);
        // The template is put back because the name, description and parameter checked below come
        // from its docstring and annotations.
        QVERIFY(DataPrepC::save_udf(QStringLiteral("udf_my_sine"), SINE_TEMPLATE));
        // Made after the saving, since the constructor fills arr_udf from the store as it is then.
        DataPrepC dpc;
        QCOMPARE(dpc.arr_udf.size(), 1);
        const VTLFunction f = dpc.arr_udf.first();
        QCOMPARE(f.name, QStringLiteral("UDF_MY_SINE"));
        QCOMPARE(f.category, QStringLiteral("UDF"));
        QCOMPARE(f.description, QStringLiteral("(Optional) Describe what the UDF does here"));
        // A float annotation is shown as "Integer, Decimal", as whole numbers are welcome there
        // too.
        QCOMPARE(f.return_type, QStringLiteral("Integer, Decimal"));
        // Each parameter is its name, its type and its description. The "!" stands before a name
        // that has no default value, as function_info_of_code shows.
        QCOMPARE(f.arr_param, (QList<QStringList>{{"!some_number", "Integer, Decimal", "The number to calculate Sine of"}}));
        // A stored function is callable from a later test run.
        const UdfTestResult r = DataPrepC::run_udf_test(QStringLiteral("def udf_b(x):\n    return x\n"),
                                                        QStringLiteral("udf_my_sine(0) + udf_b(1)"));
        QCOMPARE(r.result, QStringLiteral("1.0"));
        // The first call removes the function and the second finds nothing left to remove, so it
        // returns false.
        QVERIFY(DataPrepC::delete_udf(QStringLiteral("UDF_My_Sine")));
        QVERIFY(!DataPrepC::delete_udf(QStringLiteral("udf_my_sine")));
        // dpc holds the list it read when it was made, so it has to read the store again to see
        // that the function is gone.
        dpc.populate_arr_udf_related();
        QVERIFY(dpc.arr_udf.isEmpty());
    }

    // Only the files the store writes are stored functions: a Python file of another name that
    // lands in the folder is not listed, nor is one that could not be read back under its name.
    void udf_store_lists_only_stored_functions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("listed");  // the catalogue name, "" when not listed
        QTest::newRow("stored") << "udf_ok.py" << "UDF_OK";
        QTest::newRow("other python file") << "helper.py" << "";
        // The store writes file names in lower case, so a lookup of UDF_UPPER would go to
        // udf_upper.py and miss this file.
        QTest::newRow("name in capitals") << "UDF_UPPER.py" << "";
        // Without anything after the prefix there is no function name; the loop in the test asks
        // for more than the 4 characters of "UDF_".
        QTest::newRow("prefix alone") << "udf_.py" << "";
        QTest::newRow("suffix in capitals") << "udf_caps.PY" << "";
        // A dot in a name is replaced by "_", so looking up udf_a.b would open udf_a_b.py and not
        // this file.
        QTest::newRow("dot in the name") << "udf_a.b.py" << "";
        QTest::newRow("not python") << "udf_notes.txt" << "";
    }
    void udf_store_lists_only_stored_functions()
    {
        QFETCH(QString, file);
        QFETCH(QString, listed);
        const QDir folder(UdfStore::folder());
        // Creates the folder itself along with its missing parents, and also succeeds when it is
        // already there.
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(file);
        // Removes the file on each way out, including a failed check, as the next row expects to
        // find only its own file in the folder.
        const auto cleanup = qScopeGuard([path] { QFile::remove(path); });
        {
            // The inner block closes the file, and so writes it out, before DataPrepC reads the
            // folder.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("def udf_any(x):\n    return x\n");
        }
        const DataPrepC dpc;
        QStringList names;
        for (const VTLFunction &f : dpc.arr_udf) {
            names << f.name;
            QVERIFY2(f.name.startsWith(QLatin1String("UDF_")) && f.name.size() > 4, qPrintable(f.name));
            // Every listed function can be read back under its name.
            QVERIFY2(!DataPrepC::get_udf_code(f.name).isEmpty(), qPrintable(f.name));
        }
        // The whole list is compared, so a file left behind by another test would show up here.
        QCOMPARE(names, listed.isEmpty() ? QStringList() : QStringList{listed});
    }

    void udf_store_file_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "udf_abc" << "udf_abc.py";
        QTest::newRow("upper") << "UDF_ABC" << "udf_abc.py";
        // Each dot and slash becomes one "_": the six characters of "../../" give six underscores,
        // and the slash after etc gives one more.
        QTest::newRow("path parts") << "../../etc/udf_x" << "______etc_udf_x.py";
        QTest::newRow("separator") << "a/b\\c" << "a_b_c.py";
        // Replacing its three characters would leave nothing but underscores, so the name is
        // refused and not stored as "___.py".
        QTest::newRow("nothing left") << "../" << "";
        QTest::newRow("empty") << "" << "";
    }
    void udf_store_file_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        const QString path = UdfStore::file_for(name);
        // An empty path means that the name cannot be stored, and save_udf has to report that by
        // returning false.
        if (file.isEmpty()) {
            QVERIFY(path.isEmpty());
            QVERIFY(!DataPrepC::save_udf(name, QStringLiteral("x")));
            return;
        }
        QCOMPARE(QFileInfo(path).fileName(), file);
        // The file must lie directly in the store's folder, so no part of a name can lead out of
        // it.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(UdfStore::folder()).absoluteFilePath());
    }

    // Reads the function's signature and docstring, past the import that comes first. The
    // description ends where the first :param line begins.
    void function_info_of_code()
    {
        const auto info = PythonCode::function_info(
            QStringLiteral("import math\n\ndef udf_f(a: int, b: str = 'x', *rest, flag: bool = False) -> str:\n"
                           "    '''Joins things.\n    :param a: first\n    '''\n    return b\n"));
        QVERIFY(info.has_value());
        QCOMPARE(info->name, QStringLiteral("udf_f"));
        QCOMPARE(info->return_type, QStringLiteral("Text"));
        QCOMPARE(info->description, QStringLiteral("Joins things."));
        // Only a is marked with "!": b and flag have defaults, and *rest may be empty. A parameter
        // without an annotation has the type Any, and one without a :param line an empty
        // description.
        QCOMPARE(info->params, (QList<QStringList>{{"!a", "Integer", "first"}, {"b", "Text", ""}, {"*rest", "Any", ""},
                                                   {"flag", "Boolean", ""}}));
        // Code that defines no function gives no value at all, rather than an info with empty
        // fields.
        QVERIFY(!PythonCode::function_info(QStringLiteral("x = 1\n")).has_value());
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include after it
// brings in the meta-object code of the class, which Q_OBJECT needs because the class is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestPython)
#include "tst_python.moc"
