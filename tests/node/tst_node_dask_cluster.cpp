// The local test node on a real Dask cluster that its own configuration names: a scheduler and
// two workers of Debian's python3-distributed on loopback, started by this suite. Loads, steps,
// joins and exports run on the cluster's workers and give what our own engine gives; a worker
// that cannot read the node's file and a lost cluster are the user's errors.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/dask_cluster.h"
#include "support/file_test_util.h"

#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>

#include <cmath>
#include <memory>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

const QByteArray SALES = "id,region,amount,qty\n"
                         "1,North,10.5,3\n"
                         "2,South,,4\n"
                         "3,,7.25,1\n"
                         "4,East,12.0,2\n"
                         "5,North,3.5,5\n"
                         "6,West,8.75,2\n";

const QByteArray REGIONS = "region,manager\n"
                           "North,Ann\n"
                           "South,Bo\n"
                           "Central,Di\n";

// Dask's own count of a result, written as a Dask user writes it: the expression, on the frame
// `df` of a CSV file, printed.
const char *PLAIN_COUNT = "import sys\n"
                          "import dask.dataframe as dd\n"
                          "from dask.distributed import Client\n"
                          "with Client(sys.argv[1], timeout=30):\n"
                          "    df = dd.read_csv(sys.argv[2])\n"
                          "    print(eval(sys.argv[3]))\n";

NodeRequest load_request(const QString &path, const QVariantMap &eng_conf)
{
    return {QStringLiteral("LoadWSRequest"),
            {{QStringLiteral("conn_conf"), NodeFileConnConf(path).to_dict(true)},
             {QStringLiteral("eng_conf"), eng_conf},
             {QStringLiteral("sampling_settings"), QVariantMap()}}};
}

NodeRequest run_request(const QList<Step> &steps)
{
    return {QStringLiteral("RunStepListRequest"), {{QStringLiteral("step_dict_list"), Step::list_to_dicts(steps)}, {QStringLiteral("reset_steps"), true}}};
}

NodeRequest export_request(const QString &path)
{
    return {QStringLiteral("ExportDataRequest"), {{QStringLiteral("conn_conf"), NodeFileConnConf(path).to_dict(true)}}};
}

Step filter(const QString &expression)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}});
}

Step sort(const QStringList &columns, const QVariantList &ascending)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, columns}, {StepParam::ASCENDING_LIST, ascending}});
}

Step group_by(const QStringList &keys, const QVariantMap &aggregations)
{
    return Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, keys}, {StepParam::GROUP_BY_AGG_DICT, aggregations}});
}

Step join_regions()
{
    return Step(StepType::JOIN, {{StepParam::CONN_CONF, NodeFileConnConf(QStringLiteral("regions.csv")).to_dict(true)},
                                 {StepParam::RIGHT_WS_UUID, QStringLiteral("no-such-worksheet")},
                                 {StepParam::RIGHT_WS_NAME, QStringLiteral("regions")},
                                 {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("region")},
                                 {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("region")},
                                 {StepParam::JOIN_TECHNIQUE, QStringLiteral("left")},
                                 {StepParam::JOIN_SUFFIX_FOR_OVERLAP, QStringLiteral("_r")}});
}

// Where two frames differ (columns, types, rows, then the first differing cell); empty when
// they hold the same data.
QString difference(const DataFrame &a, const DataFrame &b)
{
    if (a.column_names() != b.column_names() || a.type_names() != b.type_names() || a.row_count() != b.row_count())
        return QStringLiteral("%1 (%2) / %3 (%4)")
            .arg(a.column_names().join(u','), a.type_names().join(u','), b.column_names().join(u','), b.type_names().join(u','));
    const auto missing = [](const QVariant &v) { return v.isNull() || (v.typeId() == QMetaType::Double && std::isnan(v.toDouble())); };
    for (int c = 0; c < int(a.column_count()); ++c) {
        for (int64_t r = 0; r < a.row_count(); ++r) {
            const QVariant x = a.column(c)->variant(r);
            const QVariant y = b.column(c)->variant(r);
            if (missing(x) != missing(y) || (!missing(x) && x != y))
                return QStringLiteral("%1 row %2: %3 / %4").arg(a.column_names().at(c)).arg(r).arg(x.toString(), y.toString());
        }
    }
    return {};
}

}  // namespace

class TestNodeDaskCluster : public QObject {
    Q_OBJECT

private:
    testsupport::DaskCluster cluster;
    QString address;
    std::unique_ptr<LocalNodeFixture> f;
    APIManager::CreateWorkerResult pandas;
    APIManager::CreateWorkerResult dask;

    qint64 tasks_done() const { return cluster.tasks_done(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = testsupport::DaskCluster::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(cluster.start(2), cluster.log().constData());
        address = cluster.address;

        f = std::make_unique<LocalNodeFixture>();
        testsupport::write_file(f->path(QStringLiteral("sales.csv")), SALES);
        testsupport::write_file(f->path(QStringLiteral("regions.csv")), REGIONS);
        testsupport::write_file(f->path(QStringLiteral("node.conf")), "[dask]\nscheduler_address=" + address.toUtf8() + "\n");
        pandas = f->api->create_worker(f->node);
        dask = f->api->create_worker(f->node);
        QVERIFY(pandas.op_result.success && dask.op_result.success);
    }

    void cleanupTestCase()
    {
        f.reset();
    }

    // Each piece of work runs on the cluster's workers (their count of tasks run grows, which
    // Dask's threads inside the node never make it do) and gives what our own engine gives.
    // The program's engine configuration names no cluster, or another one: the node's own
    // configuration decides.
    void work_runs_on_the_cluster_and_equals_pandas_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("load") << "load" << QList<Step>{};
        QTest::newRow("step") << "run" << QList<Step>{filter("col[amount] > 4"), sort({"amount"}, {false})};
        QTest::newRow("join") << "run" << QList<Step>{join_regions(), sort({"id"}, {true})};
        QTest::newRow("group by") << "run"
                                  << QList<Step>{group_by({"region"}, {{"amount", QStringList{"sum", "mean"}}, {"qty", QStringList{"sum", "max"}}})};
        QTest::newRow("export") << "export" << QList<Step>{filter("col[qty] >= 2")};
    }

    void work_runs_on_the_cluster_and_equals_pandas()
    {
        QFETCH(QString, work);
        QFETCH(QList<Step>, steps);
        const QVariantMap pandas_conf = EngConf::create(VTLEng::PANDAS)->to_dict();
        const QVariantMap dask_conf = work == QLatin1String("load") ? QVariantMap{{QStringLiteral("eng_type"), QStringLiteral("DASK")},
                                                                                  {QStringLiteral("scheduler_address"), QStringLiteral("tcp://127.0.0.1:1")}}
                                                                    : EngConf::create(VTLEng::DASK)->to_dict();
        DataFramePtr frames[2];
        QByteArray files[2];
        qint64 tasks[2] = {-1, -1};
        int k = 0;
        for (const auto &[worker, eng_conf] : {std::pair{&pandas, pandas_conf}, std::pair{&dask, dask_conf}}) {
            const bool on_dask = k == 1;
            if (work != QLatin1String("load")) {
                const NodeResponse loaded = f->api->get_response(load_request(QStringLiteral("sales.csv"), eng_conf), *worker->webs_client);
                QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
            }
            if (on_dask)
                tasks[0] = tasks_done();
            if (work == QLatin1String("load")) {
                const NodeResponse loaded = f->api->get_response(load_request(QStringLiteral("sales.csv"), eng_conf), *worker->webs_client);
                QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
                QCOMPARE(loaded.value(QStringLiteral("total_rows")).toLongLong(), qint64(6));
            } else if (work == QLatin1String("run")) {
                const NodeResponse ran = f->api->get_response(run_request(steps), *worker->webs_client);
                QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
            } else {
                const OPResult ran = f->api->get_op_result(run_request(steps), *worker->webs_client);
                QVERIFY2(ran.success, qPrintable(ran.full_text()));
                if (on_dask)
                    tasks[0] = tasks_done();
                const QString out = QStringLiteral("out_%1.csv").arg(k);
                const OPResult exported = f->api->get_op_result(export_request(out), *worker->webs_client);
                QVERIFY2(exported.success, qPrintable(exported.full_text()));
                files[k] = testsupport::read_file(f->path(out));
            }
            if (on_dask)
                tasks[1] = tasks_done();
            const auto [df, got] = f->api->get_df(
                NodeRequest{QStringLiteral("GetDFRequest"), {{QStringLiteral("sampling_method"), QStringLiteral("Top")}, {QStringLiteral("sample_size_app"), 100}}},
                *worker->webs_client);
            QVERIFY2(got.success, qPrintable(got.full_text()));
            frames[k++] = df;
        }
        QVERIFY2(tasks[0] >= 0 && tasks[1] > tasks[0], qPrintable(QStringLiteral("tasks run by the workers: %1, then %2").arg(tasks[0]).arg(tasks[1])));
        const QString diff = difference(*frames[0], *frames[1]);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(frames[1]->row_count() > 0);
        if (work == QLatin1String("export")) {
            QVERIFY(!files[0].isEmpty());
            QCOMPARE(files[1], files[0]);
        }
    }

    // Counting a step's rows costs the cluster's workers no more tasks than Dask's own count of
    // the same result, written as a Dask user writes it.
    void counts_take_no_more_tasks_than_plain_dask_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<qint64>("rows");
        QTest::newRow("filter") << QList<Step>{filter("col[qty] >= 2")} << "len(df[df['qty'] >= 2])" << qint64(5);
        QTest::newRow("group by") << QList<Step>{group_by({"region"}, {{"amount", QStringList{"sum", "mean"}}, {"qty", QStringList{"sum"}}})}
                                  << "len(df.groupby('region').agg({'amount': ['sum', 'mean'], 'qty': ['sum']}))" << qint64(4);
    }

    void counts_take_no_more_tasks_than_plain_dask()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, plain);
        QFETCH(qint64, rows);
        QVERIFY(f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()), *dask.webs_client).success);
        const qint64 before_ours = tasks_done();
        const NodeResponse ran = f->api->get_response(run_request(steps), *dask.webs_client);
        QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
        QCOMPARE(ran.value(QStringLiteral("total_rows")).toLongLong(), rows);
        const qint64 ours = tasks_done() - before_ours;

        const qint64 before_theirs = tasks_done();
        QProcess count;
        count.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(PLAIN_COUNT), address,
                                                         f->path(QStringLiteral("sales.csv")), plain});
        QVERIFY(count.waitForFinished(120000));
        QVERIFY2(count.exitCode() == 0, count.readAllStandardError().constData());
        QCOMPARE(count.readAllStandardOutput().trimmed().toLongLong(), rows);
        const qint64 theirs = tasks_done() - before_theirs;
        QVERIFY2(before_ours >= 0 && before_theirs >= 0 && ours > 0 && ours <= theirs,
                 qPrintable(QStringLiteral("tasks: ours %1, plain Dask %2").arg(ours).arg(theirs)));
    }

    // The workers read the node's files at the node's paths: a worker that cannot (here one
    // whose file system hides the node's folder) makes the node refuse, saying why; also to
    // a worksheet whose file every worker read before that worker joined.
    void a_worker_without_the_nodes_files_is_refused()
    {
        const OPResult read = f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()),
                                                    *dask.webs_client);
        QVERIFY2(read.success, qPrintable(read.full_text()));
        // A worker in a mount namespace of its own, an empty file system laid over the node's.
        QProcess &blind = cluster.start_worker({QStringLiteral("/usr/bin/unshare"), QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                        QStringLiteral("mount -t tmpfs none \"$1\" && shift && exec \"$@\""), QStringLiteral("sh"), f->dir.path()});
        if (!cluster.wait_for_workers(3, &blind)) {
            testsupport::DaskCluster::end_group(blind);
            QSKIP(qPrintable(QStringLiteral("A worker with a file system of its own cannot be started here: ") + QString::fromUtf8(blind.readAll())));
        }
        // Gone before the next test, which counts on the two workers that share the files.
        const auto stop = qScopeGuard([&] {
            testsupport::DaskCluster::end_group(blind);
            QVERIFY2(QTest::qWaitFor([&] { return cluster.log().contains("Remove worker"); }, 120000), cluster.log().constData());
        });
        const auto worker = f->api->create_worker(f->node);
        QVERIFY(worker.op_result.success);
        const OPResult loaded = f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()),
                                                      *worker.webs_client);
        const OPResult ran = f->api->get_op_result(run_request({filter("col[qty] >= 2")}), *dask.webs_client);
        const QString refusal = QStringLiteral("1 of the 3 workers of the Dask cluster at %1 cannot read %2: the workers of the cluster must "
                                               "share this node's file system, where they read the files at the same paths")
                                    .arg(address, f->path(QStringLiteral("sales.csv")));
        for (const OPResult &result : {loaded, ran}) {
            QVERIFY(!result.success);
            QCOMPARE(result.error_code, OPResultErrorCode::USER_ERROR);
            QCOMPARE(result.msg, refusal);
        }
    }

    // An address in node.conf that is none is the user's to mend, and the refusal says where.
    void a_malformed_configured_address_is_refused()
    {
        const QString conf = f->path(QStringLiteral("node.conf"));
        const QByteArray kept = testsupport::read_file(conf);
        const auto restore = qScopeGuard([&] { testsupport::write_file(conf, kept); });
        testsupport::write_file(conf, "[dask]\nscheduler_address=the-cluster\n");
        const auto worker = f->api->create_worker(f->node);
        QVERIFY(worker.op_result.success);
        const OPResult loaded = f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()),
                                                      *worker.webs_client);
        QVERIFY(!loaded.success);
        QCOMPARE(loaded.error_code, OPResultErrorCode::USER_ERROR);
        QCOMPARE(loaded.msg, QStringLiteral("The node's configuration (scheduler_address= in the [dask] section of node.conf) cannot be used: "
                                            "The Dask scheduler address \"the-cluster\" is not of the form host:port or tcp://host:port."));
    }

    // A cluster lost after the worksheet loaded is said as such, in the user's words, at the
    // next request (not as the cancelled task it leaves behind); a new worksheet is told that
    // the scheduler cannot be reached.
    void a_lost_cluster_is_the_users_error()
    {
        QVERIFY(f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()), *dask.webs_client).success);
        cluster.end_scheduler();
        QElapsedTimer clock;
        clock.start();
        const OPResult ran = f->api->get_op_result(run_request({filter("col[qty] > 1")}), *dask.webs_client);
        qInfo("The loss was told after %lld ms", clock.elapsed());
        QVERIFY(!ran.success);
        QCOMPARE(ran.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(ran.msg.startsWith(QStringLiteral("The Dask cluster at %1 was lost and could not be reached again: ").arg(address)),
                 qPrintable(ran.msg));
        QVERIFY2(!ran.msg.contains(QStringLiteral("CancelledError")), qPrintable(ran.msg));
        // A new worksheet is told that the scheduler cannot be reached.
        const auto worker = f->api->create_worker(f->node);
        QVERIFY(worker.op_result.success);
        const OPResult loaded = f->api->get_op_result(load_request(QStringLiteral("sales.csv"), EngConf::create(VTLEng::DASK)->to_dict()),
                                                      *worker.webs_client);
        QVERIFY(!loaded.success);
        QCOMPARE(loaded.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(loaded.msg.startsWith(QStringLiteral("Could not reach the Dask scheduler at %1: ").arg(address)), qPrintable(loaded.msg));
    }
};

QTEST_GUILESS_MAIN(TestNodeDaskCluster)
#include "tst_node_dask_cluster.moc"
