// The engines of the local test node: the same step lists run on our own engine (PANDAS) and on
// Dask (DASK) give the same data, steps Dask does not run are refused clearly, and the Dask
// session keeps its time limit.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

const QByteArray SALES = "id,region,amount,qty,flag\n"
                         "1,North,10.5,3,True\n"
                         "2,South,,4,False\n"
                         "3,,7.25,1,True\n"
                         "4,East,12.0,2,False\n"
                         "5,North,3.5,5,True\n"
                         "6,West,8.75,2,True\n"
                         "7,South,9.0,1,False\n"
                         "8,North,,6,False\n"
                         "9,East,1.25,3,True\n"
                         "10,,4.5,2,False\n";

// The other side of the joins: one region twice, one the sales lack, one blank.
const QByteArray REGIONS = "region,manager,target,active\n"
                           "North,Ann,100,True\n"
                           "South,Bo,80,False\n"
                           "North,Cy,120,True\n"
                           "Central,Di,50,True\n"
                           ",Ed,10,False\n";

Step join(const QString &technique, const QString &left_key, const QString &right_key, bool summary = false)
{
    return Step(StepType::JOIN, {{StepParam::CONN_CONF, NodeFileConnConf(QStringLiteral("regions.csv")).to_dict(true)},
                                 {StepParam::RIGHT_WS_UUID, QStringLiteral("no-such-worksheet")},
                                 {StepParam::RIGHT_WS_NAME, QStringLiteral("regions")},
                                 {StepParam::LEFT_KEY_COLUMN_NAME, left_key},
                                 {StepParam::RIGHT_KEY_COLUMN_NAME, right_key},
                                 {StepParam::JOIN_TECHNIQUE, technique},
                                 {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_r")},
                                 {StepParam::JOIN_SUMMARY_COLUMN, summary}});
}

NodeRequest load_request(const QString &path, const QVariantMap &eng_conf)
{
    return {QStringLiteral("LoadWSRequest"),
            {{QStringLiteral("conn_conf"), NodeFileConnConf(path).to_dict(true)},
             {QStringLiteral("eng_conf"), eng_conf},
             {QStringLiteral("sampling_settings"), QVariantMap()}}};
}

NodeRequest load_request(const QString &path, VTLEng engine)
{
    return load_request(path, EngConf::create(engine)->to_dict());
}

QVariantMap dask_at(const QString &address)
{
    return {{QStringLiteral("eng_type"), QStringLiteral("DASK")}, {QStringLiteral("scheduler_address"), address}};
}

// Starts a Dask program of Debian's python3-distributed, its output merged into one channel.
void start_dask(QProcess &process, const QStringList &arguments, const QString &folder)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-m")} + arguments);
}

NodeRequest run_request(const QList<Step> &steps)
{
    return {QStringLiteral("RunStepListRequest"), {{QStringLiteral("step_dict_list"), Step::list_to_dicts(steps)}, {QStringLiteral("reset_steps"), true}}};
}

NodeRequest df_request()
{
    return {QStringLiteral("GetDFRequest"), {{QStringLiteral("sampling_method"), QStringLiteral("Top")}, {QStringLiteral("sample_size_app"), 1000}}};
}

Step filter(const QString &expression)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}});
}

Step formula(const QString &name, const QString &expression)
{
    return Step(StepType::RUN_FORMULA, {{StepParam::NEW_COLUMN_NAME, name}, {StepParam::FORMULA_EXPRESSION, expression}});
}

Step group_by(const QStringList &keys, const QVariantMap &aggregations)
{
    return Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, keys}, {StepParam::GROUP_BY_AGG_DICT, aggregations}});
}

Step sort(const QStringList &columns, const QVariantList &ascending)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, columns}, {StepParam::ASCENDING_LIST, ascending}});
}

Step sql(const QString &query)
{
    return Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(query)}, {StepParam::TABLE_NAME, QStringLiteral("df")}}, true);
}

// Rows with many ties, enough of them that an unstable sort mixes them up: a key of five
// values, a text with blanks and the row's own number.
QByteArray tied_rows()
{
    QByteArray text = "n,key,label,half\n";
    for (int i = 0; i < 600; ++i)
        text += QByteArray::number(i) + ',' + QByteArray::number((i * 7) % 5) + ',' + (i % 4 == 0 ? QByteArray() : "L" + QByteArray::number(i % 3))
                + ',' + QByteArray::number(i % 2 == 0 ? 0.5 : 1.5) + '\n';
    return text;
}

// Equal data: the same columns with the same types, and the same values row by row (real
// numbers to within rounding).
QString difference(const DataFrame &a, const DataFrame &b)
{
    if (a.column_names() != b.column_names())
        return QStringLiteral("columns %1 / %2").arg(a.column_names().join(u','), b.column_names().join(u','));
    if (a.type_names() != b.type_names())
        return QStringLiteral("types %1 / %2").arg(a.type_names().join(u','), b.type_names().join(u','));
    if (a.row_count() != b.row_count())
        return QStringLiteral("rows %1 / %2").arg(a.row_count()).arg(b.row_count());
    for (int c = 0; c < int(a.column_count()); ++c) {
        for (int64_t r = 0; r < a.row_count(); ++r) {
            const QVariant x = a.column(c)->variant(r);
            const QVariant y = b.column(c)->variant(r);
            const bool x_missing = x.isNull() || (x.typeId() == QMetaType::Double && std::isnan(x.toDouble()));
            const bool y_missing = y.isNull() || (y.typeId() == QMetaType::Double && std::isnan(y.toDouble()));
            if (x_missing && y_missing)
                continue;
            // Sums and moments may be added up in another order: the last bits may differ.
            const bool both_real = x.typeId() == QMetaType::Double && y.typeId() == QMetaType::Double;
            if (both_real && !x_missing && !y_missing
                && std::abs(x.toDouble() - y.toDouble()) <= 1e-12 * std::max(1.0, std::abs(x.toDouble())))
                continue;
            if (x_missing != y_missing || x != y)
                return QStringLiteral("%1 row %2: %3 / %4").arg(a.column_names().at(c)).arg(r).arg(x.toString(), y.toString());
        }
    }
    return {};
}

}  // namespace

class TestNodeEngines : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LocalNodeFixture> f;
    APIManager::CreateWorkerResult pandas;
    APIManager::CreateWorkerResult dask;

private Q_SLOTS:
    void initTestCase()
    {
        f = std::make_unique<LocalNodeFixture>();
        testsupport::write_file(f->path(QStringLiteral("sales.csv")), SALES);
        testsupport::write_file(f->path(QStringLiteral("regions.csv")), REGIONS);
        testsupport::write_file(f->path(QStringLiteral("ties.csv")), tied_rows());
        pandas = f->api->create_worker(f->node);
        dask = f->api->create_worker(f->node);
        QVERIFY(pandas.op_result.success && dask.op_result.success);
        for (const auto &[worker, engine] : {std::pair{&pandas, VTLEng::PANDAS}, std::pair{&dask, VTLEng::DASK}}) {
            const NodeResponse loaded = f->api->get_response(load_request(QStringLiteral("sales.csv"), engine), *worker->webs_client);
            QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
            QCOMPARE(loaded.value(QStringLiteral("total_rows")).toLongLong(), qint64(10));
        }
    }
    void cleanupTestCase() { f.reset(); }

    void same_data_on_both_engines_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("rows");
        QTest::newRow("no step") << QList<Step>{} << 10;
        QTest::newRow("number filter") << QList<Step>{filter("col[amount] > 8")} << 4;
        QTest::newRow("text and number") << QList<Step>{filter("col[region] == 'North' and col[qty] >= 3")} << 3;
        QTest::newRow("not equal over blanks") << QList<Step>{filter("col[region] != 'South'")} << 6;
        QTest::newRow("blank") << QList<Step>{filter("col[amount] == BLANK or not col[flag]")} << 5;
        QTest::newRow("in a list") << QList<Step>{filter("col[region] == ['East', 'West']")} << 3;
        QTest::newRow("starts with") << QList<Step>{filter("col[region].startswith('No')")} << 3;
        QTest::newRow("formula") << QList<Step>{formula("total", "col[amount] * col[qty] + 1")} << 10;
        QTest::newRow("sort descending") << QList<Step>{sort({"amount"}, {false})} << 10;
        QTest::newRow("sort on two keys") << QList<Step>{sort({"region", "id"}, {true, false})} << 10;
        QTest::newRow("delete and rename")
            << QList<Step>{Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"flag"}}}),
                           Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "qty"}, {StepParam::TO_COLUMN_NAME, "quantity"}}),
                           filter("col[quantity] > 1")}
            << 8;
        QTest::newRow("filter, formula, sort")
            << QList<Step>{filter("col[amount] != BLANK"), formula("double", "col[amount] * 2"), sort({"double"}, {true})} << 8;
        QTest::newRow("group by, sums and counts")
            << QList<Step>{group_by({"region"}, {{"amount", QStringList{"sum", "count"}}, {"qty", QStringList{"sum", "mean"}}})} << 4;
        QTest::newRow("group by two keys, min and max")
            << QList<Step>{group_by({"region", "flag"}, {{"amount", QStringList{"min", "max"}}, {"id", QStringList{"max"}}})} << 6;
        QTest::newRow("group by, product and spread")
            << QList<Step>{group_by({"flag"}, {{"qty", QStringList{"prod", "var"}}, {"amount", QStringList{"std"}}})} << 2;
        QTest::newRow("filter, group by, sort")
            << QList<Step>{filter("col[qty] > 1"), group_by({"region"}, {{"amount", QStringList{"mean"}}}), sort({"amount_mean"}, {false})}
            << 4;
        QTest::newRow("left join") << QList<Step>{join("left", "region", "region")} << 13;
        QTest::newRow("inner join with summary") << QList<Step>{join("inner", "region", "region", true)} << 8;
        QTest::newRow("right join") << QList<Step>{join("right", "region", "region")} << 10;
        QTest::newRow("outer join with summary") << QList<Step>{join("outer", "region", "region", true)} << 15;
        QTest::newRow("join on other names") << QList<Step>{Step(StepType::RENAME_COLUMN, {{StepParam::FROM_COLUMN_NAME, "region"},
                                                                                           {StepParam::TO_COLUMN_NAME, "area"}}),
                                                            join("left", "area", "region")}
                                             << 13;
        QTest::newRow("cross join, then filter") << QList<Step>{join("cross", "", ""), filter("col[qty] > 4")} << 10;
        QTest::newRow("join, group by, sort")
            << QList<Step>{join("inner", "region", "region"), group_by({"manager"}, {{"amount", QStringList{"sum"}}}), sort({"amount_sum"}, {true})}
            << 3;
        QTest::newRow("sort with ties") << QList<Step>{sort({"flag"}, {false})} << 10;
        QTest::newRow("sort on two keys with ties and blanks") << QList<Step>{sort({"region", "flag"}, {false, true})} << 10;
        QTest::newRow("sql") << QList<Step>{sql("SELECT region, SUM(qty) AS q, COUNT(*) AS n FROM df GROUP BY region ORDER BY region")} << 5;
        QTest::newRow("filter, sql, sort")
            << QList<Step>{filter("col[qty] > 1"), sql("SELECT id, amount * 2 AS twice, region, flag FROM df WHERE id <> 4"),
                           sort({"twice"}, {false})}
            << 7;
        QTest::newRow("two sql steps, then a join")
            << QList<Step>{sql("SELECT * FROM df WHERE qty > 1"), sql("SELECT region, qty FROM df"), join("left", "region", "region")}
            << 11;
    }

    // Sorts keep the order of tied rows on both engines, on data the DASK engine holds in
    // several partitions.
    void sorts_keep_the_order_of_ties_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("one key") << QList<Step>{sort({"key"}, {true})};
        QTest::newRow("one key, descending") << QList<Step>{sort({"key"}, {false})};
        QTest::newRow("text with blanks") << QList<Step>{sort({"label"}, {true})};
        QTest::newRow("two keys") << QList<Step>{sort({"half", "key"}, {true, false})};
        QTest::newRow("two keys, text first") << QList<Step>{sort({"label", "half"}, {false, true})};
        QTest::newRow("filtered, then sorted") << QList<Step>{filter("col[key] != 2"), sort({"key"}, {true})};
    }

    void sorts_keep_the_order_of_ties()
    {
        QFETCH(QList<Step>, steps);
        DataFramePtr frames[2];
        int k = 0;
        for (const VTLEng engine : {VTLEng::PANDAS, VTLEng::DASK}) {
            const auto worker = f->api->create_worker(f->node);
            QVERIFY(worker.op_result.success);
            QVERIFY(f->api->get_op_result(load_request(QStringLiteral("ties.csv"), engine), *worker.webs_client).success);
            const OPResult ran = f->api->get_op_result(run_request(steps), *worker.webs_client);
            QVERIFY2(ran.success, qPrintable(ran.full_text()));
            const auto [df, got] = f->api->get_df(df_request(), *worker.webs_client);
            QVERIFY2(got.success, qPrintable(got.full_text()));
            frames[k++] = df;
        }
        QVERIFY(frames[0]->row_count() >= 480);
        const QString diff = difference(*frames[0], *frames[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void same_data_on_both_engines()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, rows);
        DataFramePtr frames[2];
        int k = 0;
        for (const APIManager::CreateWorkerResult *worker : {&pandas, &dask}) {
            const NodeResponse ran = f->api->get_response(run_request(steps), *worker->webs_client);
            QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
            const qint64 total = ran.value(QStringLiteral("total_rows")).toLongLong();
            QVERIFY2(total == rows, qPrintable(QStringLiteral("%1 rows on %2").arg(total).arg(k ? "DASK" : "PANDAS")));
            const auto [df, got] = f->api->get_df(df_request(), *worker->webs_client);
            QVERIFY2(got.success, qPrintable(got.full_text()));
            frames[k++] = df;
        }
        const QString diff = difference(*frames[0], *frames[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The state lists the steps that ran.
        const NodeResponse state = f->api->get_response(NodeRequest{QStringLiteral("GetWSStateRequest"), {}}, *dask.webs_client);
        QCOMPARE(state.value(QStringLiteral("step_dict_list")).toList().size(), steps.size());
    }

    // Steps run on the data the worksheet loaded, on both engines alike: a file changed after
    // the load counts once it is loaded again (DASK keeps the loaded data in its session).
    void steps_run_on_what_was_loaded()
    {
        const QString file = f->path(QStringLiteral("changing.csv"));
        testsupport::write_file(file, SALES);
        const auto pandas_worker = f->api->create_worker(f->node);
        const auto dask_worker = f->api->create_worker(f->node);
        QVERIFY(pandas_worker.op_result.success && dask_worker.op_result.success);
        const auto rows_after = [&](const APIManager::CreateWorkerResult &worker, const NodeRequest &request) {
            const NodeResponse answer = f->api->get_response(request, *worker.webs_client);
            return answer.op_result.success ? answer.value(QStringLiteral("total_rows")).toLongLong() : qint64(-1);
        };
        for (const auto &[worker, engine] : {std::pair{&pandas_worker, VTLEng::PANDAS}, std::pair{&dask_worker, VTLEng::DASK}})
            QCOMPARE(rows_after(*worker, load_request(QStringLiteral("changing.csv"), engine)), qint64(10));
        testsupport::write_file(file, "id,region,amount,qty,flag\n1,North,1.5,3,True\n2,South,2.5,4,False\n");
        for (const auto &[worker, engine] : {std::pair{&pandas_worker, VTLEng::PANDAS}, std::pair{&dask_worker, VTLEng::DASK}}) {
            QCOMPARE(rows_after(*worker, run_request({filter("col[qty] > 1")})), qint64(8));
            QCOMPARE(rows_after(*worker, load_request(QStringLiteral("changing.csv"), engine)), qint64(2));
            QCOMPARE(rows_after(*worker, run_request({filter("col[qty] > 3")})), qint64(1));
        }
    }

    // Refusals are the user's errors in the form our own engine's failures take, naming the
    // step as the user sees it and counting the steps of the request; the worksheet keeps the
    // steps it had.
    void steps_dask_does_not_run_are_refused_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("message");
        QTest::newRow("aggregation") << group_by({"region"}, {{"qty", QStringList{"median"}}})
                                     << "Step 2 (Group by region) failed: The aggregation median is not available on the DASK engine";
        QTest::newRow("function") << formula("r", "ROUND(col[amount], 1)")
                                  << "Step 2 (Formula: r = ROUND(col[amount], 1)) failed: ROUND is not available on the DASK "
                                     "engine of this node; switch the worksheet to the PANDAS engine to use it";
        QTest::newRow("code") << Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, QStringLiteral("df = df")}})
                              << "Step 2 (Run custom code) failed: this step is not available on the DASK engine of this node; "
                                 "switch the worksheet to the PANDAS engine to run it";
        QTest::newRow("join without right data")
            << Step(StepType::JOIN, {{StepParam::JOIN_TECHNIQUE, QStringLiteral("left")}, {StepParam::RIGHT_WS_NAME, QStringLiteral("other")},
                                     {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("region")},
                                     {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("region")}})
            << "Step 2 (Join (left) with other on region = region) failed: The join names no right data: choose as the right "
               "worksheet one loaded from a node file";
        QTest::newRow("missing column") << Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"nope"}}})
                                        << "Step 2 (Delete columns: nope) failed: KeyError";
    }

    void steps_dask_does_not_run_are_refused()
    {
        QFETCH(Step, step);
        QFETCH(QString, message);
        const auto worker = f->api->create_worker(f->node);
        QVERIFY(worker.op_result.success);
        QVERIFY(f->api->get_op_result(load_request(QStringLiteral("sales.csv"), VTLEng::DASK), *worker.webs_client).success);
        QVERIFY(f->api->get_op_result(run_request({filter("col[qty] > 1")}), *worker.webs_client).success);
        NodeRequest request = run_request({filter("col[qty] > 2"), step});
        request.fields.insert(QStringLiteral("reset_steps"), false);
        const OPResult ran = f->api->get_op_result(request, *worker.webs_client);
        QVERIFY(!ran.success);
        QCOMPARE(ran.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(ran.msg.startsWith(message), qPrintable(ran.msg));
        const NodeResponse state = f->api->get_response(NodeRequest{QStringLiteral("GetWSStateRequest"), {}}, *worker.webs_client);
        QCOMPARE(state.value(QStringLiteral("step_dict_list")).toList().size(), 1);
        QCOMPARE(f->api->get_response(run_request({filter("col[qty] > 2")}), *worker.webs_client).value(QStringLiteral("total_rows")).toLongLong(),
                 qint64(5));
    }

    // Date columns keep the type our own engine reads on DASK too, and both engines export the
    // same file: the columns in the table's order, dates without a time of day when the column
    // has none, whole numbers plain.
    void dates_keep_their_type_and_export_alike()
    {
        testsupport::write_file(f->path(QStringLiteral("days.csv")), "day,stamp,n,x\n"
                                                                     "2021-09-04,2021-09-04 10:30:00,5,1.5\n"
                                                                     "2021-09-05,,,2.0\n");
        DataFramePtr frames[2];
        QByteArray files[2];
        int k = 0;
        for (const VTLEng engine : {VTLEng::PANDAS, VTLEng::DASK}) {
            const auto worker = f->api->create_worker(f->node);
            QVERIFY(worker.op_result.success);
            QVERIFY(f->api->get_op_result(load_request(QStringLiteral("days.csv"), engine), *worker.webs_client).success);
            const auto [df, got] = f->api->get_df(df_request(), *worker.webs_client);
            QVERIFY2(got.success, qPrintable(got.full_text()));
            frames[k] = df;
            const QString out = QStringLiteral("days_out_%1.csv").arg(k);
            const OPResult exported = f->api->get_op_result(
                NodeRequest{QStringLiteral("ExportDataRequest"),
                            {{QStringLiteral("conn_conf"), NodeFileConnConf(out).to_dict(true)},
                             {QStringLiteral("column_list"), QStringList{"x", "day", "stamp", "n"}}}},
                *worker.webs_client);
            QVERIFY2(exported.success, qPrintable(exported.full_text()));
            files[k++] = testsupport::read_file(f->path(out));
        }
        QCOMPARE(frames[1]->type_names(), (QStringList{"datetime64[ns]", "datetime64[ns]", "float64", "float64"}));
        const QString diff = difference(*frames[0], *frames[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(files[0], QByteArray("x,day,stamp,n\n1.5,2021-09-04,2021-09-04 10:30:00,5\n2,2021-09-05,,\n"));
        QCOMPARE(files[1], files[0]);
    }

    void dask_runs_on_an_existing_scheduler()
    {
        QTemporaryDir dir;
        QProcess scheduler;
        QProcess worker;
        const auto stop = qScopeGuard([&] {
            for (QProcess *process : {&worker, &scheduler}) {
                process->terminate();
                if (!process->waitForFinished(15000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        });
        start_dask(scheduler, {QStringLiteral("distributed.cli.dask_scheduler"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--no-dashboard")},
                   dir.path());
        QByteArray scheduler_log;
        QString address;
        const auto read_scheduler = [&] {
            scheduler_log += scheduler.readAll();
            const auto match = QRegularExpression(QStringLiteral("Scheduler at:\\s*(tcp://127\\.0\\.0\\.1:[0-9]+)")).match(QString::fromUtf8(scheduler_log));
            if (match.hasMatch())
                address = match.captured(1);
            return scheduler.state() == QProcess::NotRunning || !address.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(read_scheduler(), 90000);
        QVERIFY2(!address.isEmpty(), scheduler_log.constData());
        start_dask(worker, {QStringLiteral("distributed.cli.dask_worker"), address, QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--nthreads"), QStringLiteral("2"), QStringLiteral("--no-nanny"), QStringLiteral("--no-dashboard"),
                            QStringLiteral("--local-directory"), dir.path()},
                   dir.path());
        const auto worker_registered = [&] {
            read_scheduler();
            return scheduler_log.contains("Register worker");
        };
        QTRY_VERIFY_WITH_TIMEOUT(worker_registered(), 90000);

        auto remote = f->api->create_worker(f->node);
        QVERIFY(remote.op_result.success);
        const NodeResponse loaded = f->api->get_response(load_request(QStringLiteral("sales.csv"), dask_at(address)), *remote.webs_client);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
        const QList<Step> steps{filter("col[amount] > 4"), sort({"amount"}, {false})};
        DataFramePtr frames[2];
        int k = 0;
        for (const APIManager::CreateWorkerResult *ws : {&pandas, &remote}) {
            QVERIFY(f->api->get_op_result(run_request(steps), *ws->webs_client).success);
            const auto [df, got] = f->api->get_df(df_request(), *ws->webs_client);
            QVERIFY2(got.success, qPrintable(got.full_text()));
            frames[k++] = df;
        }
        const QString diff = difference(*frames[0], *frames[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(frames[1]->row_count(), int64_t(6));
        // The work went to that scheduler: the node's session connected to it as a client.
        const auto client_seen = [&] {
            read_scheduler();
            return scheduler_log.contains("Receive client connection");
        };
        QTRY_VERIFY_WITH_TIMEOUT(client_seen(), 30000);
    }

    void scheduler_addresses_are_checked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("malformed") << "127.0.0.1; rm -rf /" << "is not of the form host:port";
        QTest::newRow("nobody there") << "tcp://127.0.0.1:1" << "Could not reach the Dask scheduler at tcp://127.0.0.1:1";
    }

    void scheduler_addresses_are_checked()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        const auto created = f->api->create_worker(f->node);
        const OPResult loaded = f->api->get_op_result(load_request(QStringLiteral("sales.csv"), dask_at(address)), *created.webs_client);
        QVERIFY(!loaded.success);
        QVERIFY2(loaded.msg.contains(message), qPrintable(loaded.msg));
    }

    void dask_exports_its_result()
    {
        QVERIFY(f->api->get_op_result(run_request({filter("col[qty] >= 5")}), *dask.webs_client).success);
        const NodeResponse exported = f->api->get_response(
            NodeRequest{QStringLiteral("ExportDataRequest"), {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("out/big.csv")).to_dict(true)}}},
            *dask.webs_client);
        QVERIFY2(exported.op_result.success, qPrintable(exported.op_result.full_text()));
        QCOMPARE(testsupport::read_file(f->path(QStringLiteral("out/big.csv"))), QByteArray("id,region,amount,qty,flag\n5,North,3.5,5,True\n8,North,,6,False\n"));
        // Written under a temporary name and renamed when complete: nothing of it is left.
        QCOMPARE(QDir(f->path(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QStringLiteral("big.csv")});
    }
};

QTEST_GUILESS_MAIN(TestNodeEngines)
#include "tst_node_engines.moc"
