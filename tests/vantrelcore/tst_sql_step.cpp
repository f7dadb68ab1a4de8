// The SQL step run locally in an in-memory SQLite database: table names with blanks and
// quotes, result types read back, SQL errors, and the connection removed afterwards.
#include <QtTest>

#include "step_test_util.h"
#include "vantrelcore/steps/step_runner.h"

#include <QSqlDatabase>

using namespace vantrelcore;
using namespace steptest;

namespace {

// Runs SQL text through the step runner against a small sample frame and checks the frame or the
// error that comes back. The sample has one column per value type and a missing cell in each of
// them, so nulls and types are exercised by the same rows. Successful queries go through run_step,
// which hands back a frame, while expected failures go through run_step_list, whose result also
// carries the message, the error code and the frame left in place. QSqlDatabase keeps its
// connection names for the whole process, so most tests finish by checking that the list is empty.
DataFramePtr sample()
{
    return frame({{QStringLiteral("city"), col({"Paris", "Rome", NA, "Paris"})},
                  {QStringLiteral("price"), col({12.5, 3.0, 7.25, NA})},
                  {QStringLiteral("qty"), col({1, 2, NA, 4})},
                  {QStringLiteral("ok"), col({true, false, true, NA})},
                  {QStringLiteral("day"), col({QDateTime(QDate(2021, 3, 4), QTime(0, 0), Qt::UTC), NA,
                                               QDateTime(QDate(2022, 1, 2), QTime(10, 20, 30), Qt::UTC),
                                               QDateTime(QDate(2021, 3, 5), QTime(0, 0), Qt::UTC)})}});
}

// The SQL travels in encoded form, so it must pass through Step::encode_code here; the table name
// is a plain parameter.
Step sql_step(const QString &sql, const QString &table)
{
    return Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(sql)}, {StepParam::TABLE_NAME, table}});
}

}  // namespace

class TestSqlStep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void queries_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QStringList>("cells");  // one "a|b" text per column
        // SQLite has no boolean or datetime storage class, so getting bool and datetime64[ns] back
        // shows that the step restores types beyond what the database stores.
        QTest::newRow("everything back with its types")
            << "SELECT * FROM \"sales q1\"" << "sales q1" << "city|price|qty|ok|day" << "object|float64|int64|bool|datetime64[ns]"
            << QStringList{"Paris|Rome|<NA>|Paris", "12.5|3.0|7.25|<NA>", "1|2|<NA>|4", "True|False|True|<NA>",
                           "2021-03-04 00:00:00|<NA>|2022-01-02 10:20:30|2021-03-05 00:00:00"};
        // The row with a missing qty fails qty > 1 because a comparison with NULL is not true.
        // That leaves Rome (2) and the second Paris (4), whose missing price stays missing after
        // the division.
        QTest::newRow("filter and expressions")
            << "SELECT city, qty * 2 AS q2, price / 2 AS half FROM t WHERE qty > 1 ORDER BY qty" << "t" << "city|q2|half"
            << "object|int64|float64" << QStringList{"Rome|Paris", "4|8", "1.5|<NA>"};
        // The two Paris rows count as 2, but sum() skips the NULL price, so the total is 12.5.
        QTest::newRow("aggregate") << "SELECT city, count(*) AS n, sum(price) AS total FROM t WHERE city IS NOT NULL GROUP BY city"
                                   << "t" << "city|n|total" << "object|int64|float64" << QStringList{"Paris|Rome", "2|1", "12.5|3.0"};
        // Inside a quoted SQL identifier a double quote is written twice, so the query says
        // "it""s" for the table it"s.
        QTest::newRow("a quote in the table name") << "SELECT qty FROM \"it\"\"s\" WHERE qty = 4" << "it\"s" << "qty" << "int64"
                                                   << QStringList{"4"};
        // With no rows there are no values to infer a type from, so float64 and object have to
        // come from the source columns.
        QTest::newRow("no rows keeps declared types") << "SELECT price, city FROM t WHERE 0" << "t" << "price|city" << "float64|object"
                                                      << QStringList{"", ""};
        QTest::newRow("repeated names made unique") << "SELECT qty, qty FROM t LIMIT 1" << "t" << "qty|qty_1" << "int64|int64"
                                                    << QStringList{"1", "1"};
    }
    void queries()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, names);
        QFETCH(QString, types);
        QFETCH(QStringList, cells);
        const DataFramePtr out = run_step(*sample(), sql_step(sql, table));
        QCOMPARE(out->column_names(), parts(names));
        QCOMPARE(out->type_names(), parts(types));
        // Cells are looked up by column name, which works for the repeated qty because the second
        // one is renamed to qty_1.
        for (int c = 0; c < cells.size(); ++c)
            QCOMPARE(texts(*out, out->column_name(c)), parts(cells[c]));
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("needle");
        QTest::newRow("syntax") << "SELEC * FROM t" << "t" << "SQL error";
        QTest::newRow("unknown column") << "SELECT nope FROM t" << "t" << "nope";
        QTest::newRow("unknown table") << "SELECT * FROM other" << "t" << "other";
        QTest::newRow("no table name") << "SELECT 1" << "" << "table name";
        // DELETE is valid SQL but yields no result set, so it has to be reported as an error of
        // its own instead of an empty frame.
        QTest::newRow("not a query") << "DELETE FROM t" << "t" << "no table";
    }
    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, needle);
        const DataFramePtr df = sample();
        const StepListResult r = run_step_list(df, {sql_step(sql, table)});
        QVERIFY(!r.success);
        QCOMPARE(r.results.size(), 1);
        QVERIFY(r.results[0].error);
        QVERIFY2(r.results[0].msg.contains(needle), qPrintable(r.results[0].msg));
        // This compares the pointers, so the very same frame object must come back, not an equal
        // copy.
        QCOMPARE(r.df, df);  // the data from before the step stays
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    // A statement works on the step's own table; nothing may reach the file system.
    void file_system_out_of_reach_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("attach") << "ATTACH DATABASE '%1' AS other";
        QTest::newRow("vacuum into") << "VACUUM INTO '%1'";
    }
    void file_system_out_of_reach()
    {
        QFETCH(QString, sql);
        QTemporaryDir dir;
        // The file does not exist in the fresh directory, so finding it after the run would mean
        // that the statement wrote it.
        const QString target = dir.filePath(QStringLiteral("copy.db"));
        const DataFramePtr df = sample();
        const StepListResult r = run_step_list(df, {sql_step(sql.arg(target), QStringLiteral("t"))});
        QVERIFY(!r.success);
        QVERIFY(r.results[0].error);
        QVERIFY2(r.results[0].msg.contains(QStringLiteral("SQL error")), qPrintable(r.results[0].msg));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(r.df, df);
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    // Cancel interrupts a statement that is still running.
    void cancel_interrupts_a_running_query()
    {
        // The callback captures this counter by reference, so it must outlive the run. From the
        // third question on the answer stays true.
        int asked = 0;
        StepRunOptions options;
        // The third question comes while the statement runs (the first two come while filling).
        options.control.is_cancelled = [&asked] { return ++asked >= 3; };
        // Counting 200 million generated rows gives one result row at the very end, so the
        // statement is still busy when the cancel is noticed.
        const QString sql = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000000) "
                                           "SELECT count(*) AS n FROM c");
        const StepListResult r = run_step_list(sample(), {sql_step(sql, QStringLiteral("t"))}, options);
        QVERIFY(!r.success);
        QCOMPARE(r.results[0].error_code, OPResultErrorCode::CANCELLED);
        QVERIFY(QSqlDatabase::connectionNames().isEmpty());
    }

    void runs_on_a_worker_thread()
    {
        DataFramePtr out;
        QString error;
        // An exception that left the thread function would end the process, so it is caught there
        // and carried out as text.
        QThread *thread = QThread::create([&] {
            try {
                out = run_step(*sample(), sql_step(QStringLiteral("SELECT count(*) AS n FROM t"), QStringLiteral("t")));
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        });
        // The spy is connected before start(), otherwise a quick thread could finish unseen and
        // the wait would run into its 20 second limit.
        QSignalSpy done(thread, &QThread::finished);
        thread->start();
        QVERIFY(done.wait(20000));
        delete thread;
        // This check comes before out is dereferenced, because a step that throws leaves out
        // unassigned.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(texts(*out, "n"), parts("4"));
    }
};

// The main without a GUI still creates a QCoreApplication, which the event loop inside
// QSignalSpy::wait needs.
QTEST_GUILESS_MAIN(TestSqlStep)
#include "tst_sql_step.moc"
