// Model and system requests on the local test node: what this computer serves (memory
// and disk figures, downloads of node files) is served; what needs a service the node lacks
// (MLflow, a model-building service) fails and names what is missing.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/requests/ws_requests.h"

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

class TestNodeModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_services_are_named_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("missing");
        QTest::newRow("build") << "CreateModelRequest" << "model-building service";
        QTest::newRow("register") << "RegisterModelRequest" << "MLflow tracking server";
        QTest::newRow("metadata") << "GetModelMetaRequest" << "MLflow tracking server";
        QTest::newRow("search") << "SearchModelsRequest" << "MLflow tracking server";
        QTest::newRow("spreadsheet") << "ExportXLModelRequest" << "model-building service";
    }

    void missing_services_are_named()
    {
        QFETCH(QString, kind);
        QFETCH(QString, missing);
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        const OPResult answer = f.api->get_op_result(
            NodeRequest{kind, {{QStringLiteral("mlflow_tracking_uri"), QStringLiteral("http://127.0.0.1:5000")}, {QStringLiteral("model_dir"), QStringLiteral("m")}}},
            *created.webs_client);
        QVERIFY(!answer.success);
        QVERIFY2(answer.msg.contains(missing), qPrintable(answer.msg));
    }

    void model_lookups_fail_through_their_records()
    {
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        const auto meta = GetModelMetaResponse::from_response(f.api->get_response(
            GetModelMetaRequest{QStringLiteral("http://127.0.0.1:5000"), QStringLiteral("models:/churn/1")}, *created.webs_client));
        QVERIFY(!meta.op_result.success);
        QCOMPARE(meta.op_result.error_code, OPResultErrorCode::NOT_FOUND);
        QVERIFY2(meta.op_result.msg.contains(QLatin1String("MLflow tracking server")), qPrintable(meta.op_result.msg));
        QVERIFY(!meta.model_config_json && !meta.prepare_ws_b64);

        const auto search = SearchModelsResponse::from_response(
            f.api->get_response(SearchModelsRequest{.mlflow_tracking_uri = std::nullopt, .filter_string_b64 = QString()}, *created.webs_client));
        QVERIFY(!search.op_result.success);
        QCOMPARE(search.op_result.error_code, OPResultErrorCode::NOT_FOUND);
        QVERIFY2(search.op_result.msg.contains(QLatin1String("searched")), qPrintable(search.op_result.msg));
        QVERIFY(!search.model_search_results);
    }

    void system_figures_are_read()
    {
        LocalNodeFixture f;
        const auto created = f.api->create_worker(f.node);
        const OPResult read = created.webs_client->refresh_system_stat();
        QVERIFY2(read.success, qPrintable(read.full_text()));
        QVERIFY(f.node->disk_total.value_or(0) > 0);
        QVERIFY(f.node->free_mem_gb.value_or(0) > 0);
        QVERIFY(f.node->disk_free_percentage.value_or(-1) >= 0);
    }

    void node_files_are_downloaded()
    {
        LocalNodeFixture f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("out/sub"))));
        testsupport::write_file(f.path(QStringLiteral("out/a.txt")), "alpha");
        testsupport::write_file(f.path(QStringLiteral("out/sub/b.txt")), "beta");
        const auto created = f.api->create_worker(f.node);
        QTemporaryDir target;
        f.api->download_files({QStringLiteral("out")}, target.path(), f.path(QStringLiteral("out")), true, false, *created.webs_client);
        QCOMPARE(testsupport::read_file(target.filePath(QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(testsupport::read_file(target.filePath(QStringLiteral("sub/b.txt"))), QByteArray("beta"));
        QVERIFY_THROWS_EXCEPTION(VTLError, f.api->download_files({QStringLiteral("../elsewhere")}, target.path(), QString(), false, false,
                                                                 *created.webs_client));
    }
};

QTEST_GUILESS_MAIN(TestNodeModels)
#include "tst_node_models.moc"
