// A CSV worksheet moved to a real local test node (vantrel-node started by the test) through the
// Worker command's dialog: the new worksheet reopens on the node with the carried steps, and
// neither its saved file nor its activity entries hold the cloud keys or the MLflow password of
// the user's configuration.
#include <QComboBox>
#include <QFile>
#include <QScopeGuard>

#include "modeldialogs/cloud_worker_config_dialog.h"
#include "node/local_node_fixture.h"
#include "runtimecontext/app_state.h"
#include "support/zip_entries.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/worksheet/worksheet_file.h"
#include "vantrelcore/worksheet/worksheet_manager.h"
#include "ws_tab_driving.h"

using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

// Made-up secrets of the user's configuration; none may reach a saved file or an entry.
const QString ACCESS_KEY = QStringLiteral("AKIAFAKE7Q2XW4PLM9ZD");
const QString SECRET_KEY = QStringLiteral("fAk3s3cr3tkEy0fTh3uS3rXq");
const QString MLFLOW_PASSWORD = QStringLiteral("mlfl0wPa55fake");

QList<StepType> types_of(const QList<Step> &steps)
{
    QList<StepType> types;
    for (const Step &step : steps)
        types << step.step_type;
    return types;
}

}  // namespace

class TestWSTabMoveToNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moved_worksheet_keeps_its_steps_and_no_secret()
    {
        SheetviewFixture f;
        testsupport::LocalNodeFixture node;
        vantrelcore::CoreConf conf(f.dir.filePath(QStringLiteral("conf")));
        conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                              {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                              {QStringLiteral("region"), QStringLiteral("eu-north-1")},
                                              {QStringLiteral("access_key"), ACCESS_KEY},
                                              {QStringLiteral("secret_key"), SECRET_KEY}}};
        conf.cloud.default_config_index = 0;
        const QString mlflow_before = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        vantrelcore::core_conf_glbl.mlflow.db_conn_str = QStringLiteral("postgresql://ml:") + MLFLOW_PASSWORD + QStringLiteral("@db.example/mlflow");
        const auto restore = qScopeGuard([mlflow_before] { vantrelcore::core_conf_glbl.mlflow.db_conn_str = mlflow_before; });
        f.state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&conf);
        f.state->cloud_manager->node_list = {node.node};
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());

        f.signals->on_open_sheetview(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 20000);
        auto *local = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(local && SheetviewFixture::wait_idle(local));
        QVERIFY(!local->node);
        const int local_id = local->tab_id;
        local->_run_step(Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 10")}}));
        QVERIFY(SheetviewFixture::wait_idle(local));
        local->_run_step(Step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariantList{"price"}},
                                               {StepParam::ASCENDING_LIST, QVariantList{false}}}));
        QVERIFY(SheetviewFixture::wait_idle(local));
        QCOMPARE(column_texts(local->ui->table_view, 0), (QStringList{"Lima", "Nice", "Oslo"}));

        // Worker: the dialog opens to upload the local data; the user picks the node and OK.
        f.shown.clear();
        when_shown<vantrel::CloudWorkerConfigDialog>([](vantrel::CloudWorkerConfigDialog *dialog) {
            QCOMPARE(dialog->task, vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
            set_combo(dialog->ui->cloud_nodes_combo, vantrelcore::LocalTestCloudNode::NAME);
            press_ok(dialog);
        });
        trigger(local, QStringLiteral("cloud_worker_config"));
        WSTab *moved = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            moved = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
            return moved && moved->tab_id != local_id && moved->node;
        }, 60000));
        QVERIFY(SheetviewFixture::wait_idle(moved));
        // The old tab goes once the new one has loaded.
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 20000);
        QVERIFY2(f.box_texts().join(QLatin1Char('\n')).contains(QStringLiteral("File uploaded to: ")),
                 qPrintable(f.box_texts().join(QLatin1Char('\n'))));

        // It reads the uploaded file on the node and replays the steps there, in their order.
        QCOMPARE(moved->wsm->ws->load_step_conn_conf()->conn_type, vantrelcore::VTLConn::NODE_FILE);
        QCOMPARE(types_of(moved->wsm->ws->step_list), (QList<StepType>{StepType::LOAD, StepType::RUN_FILTER, StepType::SORT}));
        QCOMPARE(column_texts(moved->ui->table_view, 0), (QStringList{"Lima", "Nice", "Oslo"}));
        QVERIFY(moved->wsm->webs_client);
        const vantrelcore::NodeResponse state =
            node.api->get_response(vantrelcore::NodeRequest{vantrelcore::GetWSStateRequest::KIND, {}}, *moved->wsm->webs_client);
        QVERIFY2(state.op_result.success, qPrintable(state.op_result.full_text()));
        const QList<Step> on_node =
            vantrelcore::WorksheetManager::get_steps_from_dict(state.value(QStringLiteral("step_dict_list")).toList());
        QVERIFY(on_node.size() >= 2);
        QCOMPARE(types_of(on_node.mid(on_node.size() - 2)), (QList<StepType>{StepType::RUN_FILTER, StepType::SORT}));

        // Saved with its data, secrets not asked for.
        const QString saved = f.dir.filePath(QStringLiteral("moved.vtl"));
        moved->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(saved), .include_data = true});
        QVERIFY(SheetviewFixture::wait_idle(moved));
        QVERIFY(QFile::exists(saved));
        const QByteArray document = testsupport::read_entry(saved, "worksheet.json");
        // The readable document names the uploaded file: a secret would show here too.
        QVERIFY2(document.contains("sales.csv"), document.constData());
        const QByteArray raw = testsupport::read_file(saved);
        const vantrelcore::WorksheetFileContent content = vantrelcore::WorksheetFile::read(saved);
        QCOMPARE(content.step_dicts.size(), 3);
        QStringList entries;
        for (const vantrelcore::ActivityLog &entry : moved->wsm->activity_log_list())
            entries << entry.text;
        for (const vantrelcore::ActivityLog &entry : content.activity_log_list)
            entries << entry.text;
        QVERIFY(!entries.isEmpty());
        for (const QString &secret : {ACCESS_KEY, SECRET_KEY, MLFLOW_PASSWORD}) {
            QVERIFY2(!document.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!raw.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!entries.join(QLatin1Char('\n')).contains(secret), qPrintable(secret));
        }
    }
};

QTEST_MAIN(TestWSTabMoveToNode)
#include "tst_ws_tab_move_to_node.moc"
