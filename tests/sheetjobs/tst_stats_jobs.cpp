// The statistics and quick pivot jobs: column statistics (failures swallowed), the summary
// table, the profile request with its id, and the pivot with its summary and failures.
#include "job_test_util.h"

#include <QRegularExpression>
#include <QUuid>

#include "sheetjobs/col_stats_thread.h"
#include "sheetjobs/create_profile_thread.h"
#include "sheetjobs/quick_pivot_thread.h"
#include "sheetjobs/quick_stat_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/core_def.h"

using namespace jobtest;
using namespace vantrel;
using vantrelcore::CreateProfileRequest;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;

// Each test builds one job on a fresh state, runs it to its end and reads the result from the
// job's fields. The jobs treat failure differently: column statistics still succeed without a
// result, while the quick statistics, the profile and the pivot report a failure.
class TestStatsJobs : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    runtimecontext::AppState *state = nullptr;
    // Shared by all tests of the run, unlike the state, which init() renews for every test and
    // data row.
    QTemporaryDir dir;

private Q_SLOTS:
    void init() { state = fixture.begin(); }
    void cleanup() { fixture.end(); }

    void col_stats_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("has_stats");
        QTest::newRow("numeric") << "amount" << true;
        QTest::newRow("another numeric") << "year" << true;
        // A text column and a column that does not exist look the same to the caller: no
        // statistics, yet a successful job.
        QTest::newRow("text") << "region" << false;
        QTest::newRow("unknown") << "nope" << false;
    }

    void col_stats()
    {
        QFETCH(QString, column);
        QFETCH(bool, has_stats);
        auto wsm = loaded_wsm(dir);
        ColStatsThread job(nullptr, state, wsm, column);
        QVERIFY(run_job(&job));
        QCOMPARE(job.col_stats.has_value(), has_stats);
        QCOMPARE(job.col_name, column);
        // Checked for all rows, including those without statistics. A caller has to look at
        // col_stats, as op_result does not tell whether there are any.
        QVERIFY(job.op_result.success);
        // The record is the worksheet manager's own for the named column, not any column's.
        if (has_stats) {
            // The same question is put to the manager directly, and the name, figures, histogram
            // values and bin edges must match. A job that described some other numeric column
            // would fail here.
            const std::optional<vantrelcore::ColStats> direct = wsm->get_col_stats(column);
            QVERIFY(direct);
            QCOMPARE(job.col_stats->col_name, column);
            QCOMPARE(job.col_stats->stats, direct->stats);
            QCOMPARE(job.col_stats->hist_values, direct->hist_values);
            QCOMPARE(job.col_stats->bin_edges, direct->bin_edges);
        }
    }

    // A failing statistics call is swallowed; it reaches the log only while debugging.
    void col_stats_failure_logged_only_when_debugging_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("debug") << true;
        QTest::newRow("no debug") << false;
    }
    void col_stats_failure_logged_only_when_debugging()
    {
        QFETCH(bool, debug);
        auto wsm = loaded_wsm(dir);
        testsupport::LogCapture capture(vantrelcore::LogLevel::DEBUG_LEVEL);
        // The flag is global to the process, so its old value is put back before the first check.
        // A failing QVERIFY returns at once and would otherwise leave the flag changed for the
        // tests that follow; this is why the result of the run is kept in a variable.
        const bool was = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = debug;
        ColStatsThread job(nullptr, state, wsm, QStringLiteral("gone"), {.success_msg = QStringLiteral("done")});
        const bool ran = run_job(&job);
        vantrelcore::CoreDef::DEBUG = was;
        QVERIFY(ran);
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("done"));
        QVERIFY(!job.col_stats);
        // Nothing else is written for the failure: no line at all without the debug flag.
        QCOMPARE(capture.lines.size(), debug ? 1 : 0);
        const QStringList entries = capture.lines.filter(QStringLiteral("Could not create col stats"));
        QCOMPARE(entries.size(), debug ? 1 : 0);
        QCOMPARE(capture.levels_of(QStringLiteral("Could not create col stats")),
                 debug ? QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL} : QList<vantrelcore::LogLevel>{});
        if (debug)
            QVERIFY2(entries.first().contains(QStringLiteral("gone")), qPrintable(entries.first()));
    }

    // Covers the path through the thread manager, where the result is read in the callback and not
    // after a blocking run.
    void col_stats_through_the_thread_manager()
    {
        auto wsm = loaded_wsm(dir);
        QString got;
        auto *job = new ColStatsThread(nullptr, state, wsm, QStringLiteral("amount"));
        // The callback hands back the job it was started with, so the cast to ColStatsThread
        // holds. It writes to the local variable got, which must still exist at that moment.
        state->thread_manager->start_dynamic_thread(job, [&](QThread *t) {
            auto *finished = static_cast<ColStatsThread *>(t);
            got = finished->col_stats ? finished->col_name : QStringLiteral("none");
        });
        // Keeps the event loop running until the callback has set the name or the time limit is
        // reached. Missing statistics would give "none" and fail the comparison.
        QTRY_COMPARE(got, QStringLiteral("amount"));
    }

    // Numeric columns are described alone; data without any is described column by column
    // with the text statistics.
    void quick_stat_data()
    {
        QTest::addColumn<QByteArray>("csv");  // empty: the sales fixture
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("statistics");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("values");
        // The amounts behind these figures are 10, 20 and 30. The mean is 60 / 3 = 20, the sample
        // deviation is the root of (100 + 0 + 100) / 2 = 10, and the quartiles are interpolated,
        // so 25% lies halfway between 10 and 20 at 15. The region column is left out because there
        // are numeric ones.
        QTest::newRow("numbers and text") << QByteArray() << QStringList{"statistic", "year", "amount"}
                                          << QStringList{"count", "mean", "std", "min", "25%", "50%", "75%", "max"}
                                          << "amount"
                                          << QStringList{"3.0", "20.0", "10.0", "10.0", "15.0", "20.0", "25.0", "30.0"};
        // For the towns Oslo, Rome and Oslo, the count is 3, two are unique, and the top value
        // Oslo occurs twice.
        QTest::newRow("text only") << QByteArray("region,town\nNorth,Oslo\nSouth,Rome\nNorth,Oslo\n")
                                   << QStringList{"statistic", "region", "town"}
                                   << QStringList{"count", "unique", "top", "freq"} << "town"
                                   << QStringList{"3", "2", "Oslo", "2"};
    }
    void quick_stat()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, statistics);
        QFETCH(QString, column);
        QFETCH(QStringList, values);
        std::shared_ptr<WorksheetManager> wsm;
        if (csv.isEmpty()) {
            wsm = loaded_wsm(dir);
        } else {
            const QString path = dir.filePath(QStringLiteral("towns.csv"));
            testsupport::write_file(path, csv);
            wsm = std::make_shared<WorksheetManager>();
            // Loading is checked on its own, so a bad input file is not mistaken for a failure of
            // the job.
            QVERIFY(wsm->load(std::make_shared<vantrelcore::LocalFileConnConf>(path)).success);
        }
        QuickStatThread job(nullptr, state, wsm, {.success_msg = "Quick stat generated", .error_msg = "Could not generate quick stat"});
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result.success);
        QVERIFY(job.quick_stat_df);
        // The statistic names, then the described columns.
        QCOMPARE(job.quick_stat_df->column_names(), columns);
        QCOMPARE(job.quick_stat_df->row_count(), statistics.size());
        // Reads a whole column as text, which lets numeric and text results be compared with the
        // same kind of list.
        const auto texts = [&job](const QString &name) {
            QStringList out;
            const auto col = job.quick_stat_df->column(name);
            for (int64_t row = 0; row < job.quick_stat_df->row_count(); ++row)
                out << col->text(row);
            return out;
        };
        QCOMPARE(texts(QStringLiteral("statistic")), statistics);
        QCOMPARE(texts(column), values);
    }

    // The manager is created but nothing is loaded into it. In contrast to column statistics, the
    // missing data make this job fail, with the cause in details and no table.
    void quick_stat_without_data_fails()
    {
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        QuickStatThread job(nullptr, state, std::make_shared<WorksheetManager>(), {.error_msg = "Could not generate quick stat"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not generate quick stat"));
        QVERIFY(job.op_result.details.contains(QStringLiteral("The worksheet has no data to describe")));
        QVERIFY(!job.quick_stat_df);
        // The failure is also written to the log as an error, with its cause.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().startsWith(QStringLiteral("Could not generate quick stat")), qPrintable(log.lines.first()));
        QVERIFY2(log.lines.first().contains(QStringLiteral("The worksheet has no data to describe")), qPrintable(log.lines.first()));
    }

    void profile_request_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("raises");
        QTest::newRow("success") << false << false;
        QTest::newRow("node failure kept") << true << false;
        // A raise is also a failure, so both flags are set; raises then decides which kind of
        // failure is scripted and which message is expected.
        QTest::newRow("request raises") << true << true;
    }

    void profile_request()
    {
        QFETCH(bool, fails);
        QFETCH(bool, raises);
        auto scripted = install_scripted();
        // Only the plain failure needs a scripted answer. The success row relies on what the
        // scripted provider answers by default, and the raising row is set up through the node's
        // name.
        if (fails && !raises)
            scripted->set_response(CreateProfileRequest::KIND, NodeResponse{.op_result = OPResult::fail(QStringLiteral("no disk"))});
        const auto node = make_node();
        auto wsm = node_wsm(node);
        if (raises)
            scripted->set_throws(node->name);
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        CreateProfileThread job(nullptr, state, wsm, "Sales", "Sales Profile", true,
                                {.success_msg = "Started creating advanced profile generated", .error_msg = "Could not generate advanced profile"});
        // This second job is never run. It serves to show that each job draws its own id and that
        // compare_to_original is false when it is not given.
        CreateProfileThread other(nullptr, state, wsm, "Sales", "Sales Profile");
        // The id already exists before the run, so a caller can note it when starting the job. The
        // 36 characters are 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(job.profile_uuid.size(), 36);
        // A random id in its canonical form: lower-case hexadecimal groups of 8, 4, 4, 4 and 12.
        static const QRegularExpression canonical(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY2(canonical.match(job.profile_uuid).hasMatch(), qPrintable(job.profile_uuid));
        QCOMPARE(QUuid::fromString(job.profile_uuid).version(), QUuid::Random);
        QVERIFY(job.profile_uuid != other.profile_uuid);
        QVERIFY(!other.compare_to_original);
        // Copied before the run, so an id replaced while the job runs would not match the one in
        // the request.
        const QString uuid = job.profile_uuid;
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, !fails);
        // The node's own result, as it came; a raise becomes the job's own failure, logged.
        QCOMPARE(job.op_result.msg, raises  ? QStringLiteral("Could not generate advanced profile")
                                    : fails ? QStringLiteral("no disk")
                                            : QString());
        // Only a raise may put the job's own error text at the head of the log. The emptiness test
        // comes first because first() must not be called on an empty list.
        QCOMPARE(!log.lines.isEmpty() && log.lines.first().startsWith(QStringLiteral("Could not generate advanced profile")), raises);
        // One request is expected in all three rows: the provider records it even when it raises,
        // and the job does not try again after a failure.
        const auto sent = scripted->requests_of_kind(CreateProfileRequest::KIND);
        QCOMPARE(sent.size(), 1);
        const auto request = CreateProfileRequest::from_request(NodeRequest{sent.at(0).kind, sent.at(0).fields});
        QCOMPARE(request.profile_uuid, uuid);
        QCOMPARE(request.profile_title, QStringLiteral("Sales Profile"));
        QVERIFY(request.compare_to_original);
    }

    void quick_pivot_data()
    {
        QTest::addColumn<QString>("method");
        // Test data are matched by exact type, so the rows must pass a std::optional<QString> and
        // not a bare string.
        QTest::addColumn<std::optional<QString>>("label");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("summary");
        // With a label column, each of its values becomes a column of the result, here 2019 and
        // 2020 beside the grouping column.
        QTest::newRow("sum by region and year")
            << "Sum of sales" << std::optional<QString>(QStringLiteral("year")) << QStringList{"region", "2019", "2020"}
            << "Quick pivot summary: \nColumn: year \nCells: Sum of sales of amount \nGroup by: ['region'] ";
        // Without a label there is one value column, named after the method and the field: "Median
        // of amount". The summary shows the absent label as "None".
        QTest::newRow("without a label column") << "Median" << std::optional<QString>() << QStringList{"region", "Median of amount"}
                                                << "Quick pivot summary: \nColumn: None \nCells: Median of amount \nGroup by: ['region'] ";
    }

    void quick_pivot()
    {
        QFETCH(QString, method);
        QFETCH(std::optional<QString>, label);
        QFETCH(QStringList, columns);
        QFETCH(QString, summary);
        auto wsm = loaded_wsm(dir);
        QuickPivotThread job(nullptr, state, wsm, "amount", {"region"}, label, method, {.success_msg = "Quick pivot generated"});
        QVERIFY(!job.quick_pivot_df);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.details));
        QCOMPARE(job.quick_pivot_df->column_names(), columns);
        QCOMPARE(job.quick_pivot_summary, std::optional<QString>(summary));
    }

    // The method must be one of the names the pivot knows; "Mean" is rejected, though "Median" is
    // accepted above. The name that was refused appears in the details, and neither a table nor a
    // summary is left.
    void quick_pivot_unknown_method_fails()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto wsm = loaded_wsm(dir);
        QuickPivotThread job(nullptr, state, wsm, "amount", {"region"}, std::nullopt, "Mean",
                             {.error_msg = QStringLiteral("Could not generate quick pivot")});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not generate quick pivot"));
        QVERIFY(job.op_result.details.contains(QStringLiteral("Unknown Aggregation function for quick pivot: Mean")));
        QVERIFY(!job.quick_pivot_df);
        QVERIFY(!job.quick_pivot_summary);
    }
};

// The application object created here provides the event loop that the thread manager test waits
// on.
QTEST_MAIN(TestStatsJobs)
#include "tst_stats_jobs.moc"
