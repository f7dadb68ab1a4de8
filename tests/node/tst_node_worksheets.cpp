// Worksheets on the local test node: a worker loads a CSV of the node, runs a node-only step list
// on the full data, reports its state, sends sampled data back, exports and generates code.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Drives one worker of a local node through the life of a worksheet and checks what it refuses.
// The helpers build the load and run requests as named maps of parameters; they go out through the
// client that create_worker returns, and the node keeps the loaded data and the steps between
// requests. A load therefore has to come before the steps, the state, the samples, the export and
// the generated code that build on it. The tests share nothing, as each starts its own fixture and
// worker.
NodeRequest load_request(const QString &path, VTLEng engine = VTLEng::PANDAS)
{
    return {QStringLiteral("LoadWSRequest"),
            {{QStringLiteral("conn_conf"), NodeFileConnConf(path).to_dict(true)},
             {QStringLiteral("eng_conf"), EngConf::create(engine)->to_dict()},
             {QStringLiteral("sampling_settings"), QVariantMap()}}};
}

// With reset_steps false the steps are added to those the worker already has, so the load stays in
// front of them.
NodeRequest run_request(const QList<Step> &steps)
{
    return {QStringLiteral("RunStepListRequest"), {{QStringLiteral("step_dict_list"), Step::list_to_dicts(steps)}, {QStringLiteral("reset_steps"), false}}};
}

// The SQL text is encoded for the step's parameters, and "df" is the table name by which the query
// refers to the worksheet's data.
Step sql_step(const QString &sql)
{
    // Marked to run on the node only, as the worksheet's node-only commands are.
    return Step(StepType::NODE_RUN_SQL, {{StepParam::CODE_BLOCK, Step::encode_code(sql)}, {StepParam::TABLE_NAME, QStringLiteral("df")}}, true);
}

}  // namespace

class TestNodeWorksheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_worksheet_runs_on_the_node()
    {
        LocalNodeFixture f;
        QByteArray csv = "id,grp\n";
        // Ids run from 0 to 24999, with odd and even ones alternating between the two groups.
        for (int i = 0; i < 25000; ++i)
            csv += QByteArray::number(i) + ',' + (i % 2 ? "odd" : "even") + '\n';
        // The file lies below the node's home, and the load request names it relative to that
        // home.
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("uploads"))));
        testsupport::write_file(f.path(QStringLiteral("uploads/numbers.csv")), csv);

        const auto created = f.api->create_worker(f.node);
        QVERIFY(created.op_result.success);
        const WebSocketClient &client = *created.webs_client;
        const NodeResponse loaded = f.api->get_response(load_request(QStringLiteral("uploads/numbers.csv")), client);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));
        // The node holds the full data, not the application's sample.
        QCOMPARE(loaded.value(QStringLiteral("total_rows")).toLongLong(), qint64(25000));

        // Odd ids from 20000 up are 20001, 20003 and so on to 24999, which makes (24999 - 20001) /
        // 2 + 1 = 2500 rows. The descending order puts 24999 first, on which the sample and the
        // export below rely.
        const Step step = sql_step(QStringLiteral("select id from df where grp = 'odd' and id >= 20000 order by id desc"));
        QVERIFY(WorksheetManager::has_node_only_step({step}));
        const NodeResponse ran = f.api->get_response(run_request({step}), client);
        QVERIFY2(ran.op_result.success, qPrintable(ran.op_result.full_text()));
        QCOMPARE(ran.value(QStringLiteral("total_rows")).toLongLong(), qint64(2500));

        const NodeResponse state = f.api->get_response(NodeRequest{QStringLiteral("GetWSStateRequest"), {}}, client);
        QVERIFY(state.op_result.success);
        QCOMPARE(state.value(QStringLiteral("busy")).toBool(), false);
        const QVariantList steps = state.value(QStringLiteral("step_dict_list")).toList();
        // The load counts as a step of its own, so one SQL step makes two.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).toMap().value(QStringLiteral("step_type")).toString(), QStringLiteral("LOAD"));
        QCOMPARE(steps.at(1).toMap().value(QStringLiteral("step_type")).toString(), QStringLiteral("NODE_RUN_SQL"));

        // "Top" with a size of 3 takes the first rows of the query's result, not of the loaded
        // file: 24999, 24997 and 24995.
        const auto [df, got] = f.api->get_df(NodeRequest{QStringLiteral("GetDFRequest"), {{QStringLiteral("sampling_method"), QStringLiteral("Top")},
                                                                                          {QStringLiteral("sample_size_app"), 3}}},
                                             client);
        QVERIFY2(got.success, qPrintable(got.full_text()));
        QCOMPARE(df->row_count(), int64_t(3));
        QCOMPARE(df->column_names(), QStringList{QStringLiteral("id")});
        QCOMPARE(df->column(0)->variant(0).toLongLong(), qint64(24999));

        // The test does not create the folder out; the export has to.
        const NodeResponse exported = f.api->get_response(
            NodeRequest{QStringLiteral("ExportDataRequest"), {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("out/odd.csv")).to_dict(true)}}},
            client);
        QVERIFY2(exported.op_result.success, qPrintable(exported.op_result.full_text()));
        QVERIFY(testsupport::read_file(f.path(QStringLiteral("out/odd.csv"))).startsWith("id\n24999\n24997\n"));

        const NodeResponse code = f.api->get_response(
            NodeRequest{QStringLiteral("GenerateCodeRequest"), {{QStringLiteral("engine"), QStringLiteral("PANDAS")}, {QStringLiteral("worksheet_name"), QStringLiteral("odd ids")}}},
            client);
        QVERIFY(code.op_result.success);
        const QStringList paths = code.value(QStringLiteral("generated_file_paths")).toStringList();
        QCOMPARE(paths.size(), 1);
        // The generated code has to mention the SQL step's type by name, which shows that the step
        // was not dropped.
        QVERIFY(testsupport::read_file(paths.at(0)).contains("NODE_RUN_SQL"));

        // Requests to an ended worker are refused.
        QVERIFY(f.api->kill_worker(*f.node, created.worker_id).success);
        QCOMPARE(f.api->get_response(run_request({step}), client).op_result.error_code, OPResultErrorCode::NOT_FOUND);
    }

    void engines_this_node_lacks_are_refused_data()
    {
        // The engine is passed as a plain int, which Qt Test can hold without registering the
        // enum, and is cast back in the test.
        QTest::addColumn<int>("engine");
        QTest::newRow("rapids") << int(VTLEng::RAPIDS);
        QTest::newRow("rapids+dask") << int(VTLEng::RAPIDS_DASK);
        QTest::newRow("spark") << int(VTLEng::SPARK);
    }

    void engines_this_node_lacks_are_refused()
    {
        QFETCH(int, engine);
        LocalNodeFixture f;
        // A valid table, so that the engine is the one thing left to refuse.
        testsupport::write_file(f.path(QStringLiteral("a.csv")), "x\n1\n");
        const auto created = f.api->create_worker(f.node);
        const OPResult loaded = f.api->get_op_result(load_request(QStringLiteral("a.csv"), VTLEng(engine)), *created.webs_client);
        QVERIFY(!loaded.success);
        QVERIFY2(loaded.msg.contains(QLatin1String("not installed on this node")), qPrintable(loaded.msg));
    }

    void a_source_outside_the_node_home_is_refused()
    {
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        // The path climbs one level above the home. No such file is created, so ACCESS_DENIED
        // shows that the path itself was refused and not that a file was not found.
        const OPResult loaded = f.api->get_op_result(load_request(QStringLiteral("../secret.csv")), *created.webs_client);
        QCOMPARE(loaded.error_code, OPResultErrorCode::ACCESS_DENIED);
    }

    // A node file that cannot be read as a table is the user's error, its reason in the message.
    void an_unreadable_node_file_is_the_users_error()
    {
        LocalNodeFixture f;
        testsupport::write_file(f.path(QStringLiteral("long.csv")), "a,b\n1,2\n3,4,5\n");
        const auto created = f.api->create_worker(f.node);
        const OPResult loaded = f.api->get_op_result(load_request(QStringLiteral("long.csv")), *created.webs_client);
        QVERIFY(!loaded.success);
        QCOMPARE(loaded.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(loaded.msg.contains(QLatin1String("line 3: this row has 3 fields, the header has 2")), qPrintable(loaded.msg));
        // The node reads the file through a descriptor it opened; the messages name the file.
        QVERIFY2(loaded.msg.contains(f.path(QStringLiteral("long.csv")) + QStringLiteral(": line 3")), qPrintable(loaded.msg));
        // Previews the same file without a worker; the kind of error and the reason have to match
        // those of the load.
        const OPResult previewed = f.api->get_op_result(PreviewRequest{conn_conf_request_form(NodeFileConnConf(QStringLiteral("long.csv")))}, f.client());
        QVERIFY(!previewed.success);
        QCOMPARE(previewed.error_code, OPResultErrorCode::USER_ERROR);
        QVERIFY2(previewed.msg.contains(QLatin1String("long.csv: line 3: this row has 3 fields")), qPrintable(previewed.msg));
        // Searches the full texts, not just the short messages, for the path of an open
        // descriptor.
        for (const QString &text : {loaded.full_text(), previewed.full_text()})
            QVERIFY2(!text.contains(QLatin1String("/proc/")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestNodeWorksheets)
#include "tst_node_worksheets.moc"
