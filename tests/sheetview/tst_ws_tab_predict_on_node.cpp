// Prediction and the Excel model from a worksheet on a real local test node (vantrel-node
// started by the test, models built with scikit-learn): a small classification model built
// and registered on the node is picked in the predict dialog, the prediction column shows in
// the worksheet, and the model's Excel workbook lands at the chosen path with its rows.
#include "support/job_ended.h"
#include "node/local_node_fixture.h"
#include "sheetview_fixture.h"
#include "ws_tab_driving.h"

#include "modeldialogs/predict_dialog.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/io/xlsx_reader.h"

#include <QLineEdit>

using vantrel::PredictDialog;
using vantrel::WSTab;
using namespace vantrelcore;

namespace {

// Churn follows age and income; city is a text feature.
QByteArray customers_csv()
{
    QByteArray csv = "age,income,city,churn\n";
    const char *cities[] = {"north", "south", "east"};
    for (int i = 0; i < 150; ++i) {
        const int age = 18 + (i * 7) % 60;
        const int income = 30 + (i * 13) % 50;
        csv += QByteArray::number(age) + ',' + QByteArray::number(income) + ',' + cities[i % 3] + ','
            + (age + income / 2 > 62 ? "yes" : "no") + '\n';
    }
    return csv;
}

}  // namespace

class TestWSTabPredictOnNode : public QObject {
    Q_OBJECT

private:
    struct Fixture : SheetviewFixture {
        Fixture()
        {
            activate_cloud();
            // The node's own registry: no tracking address.
            saved_conn = core_conf_glbl.mlflow.db_conn_str;
            core_conf_glbl.mlflow.db_conn_str.clear();
            testsupport::write_file(node.path(QStringLiteral("customers.csv")), customers_csv());
        }
        ~Fixture() { core_conf_glbl.mlflow.db_conn_str = saved_conn; }


        // Builds the model on the worksheet's worker through the node's request, polling until
        // the node reports it complete.
        ModelConfig build(const WebSocketClient &client)
        {
            const ModelConfig wanted{.model_name = QStringLiteral("churn model"), .target = QStringLiteral("churn"),
                                     .problem_type = QStringLiteral("CLASSIFICATION"), .re_sample_size = 100000,
                                     .build_for_excel = true, .excel_rows_to_export = 20,
                                     .limit_to_models = QStringLiteral("lr, dt"), .user_name = QStringLiteral("tester")};
            CreateModelResponse answer =
                CreateModelResponse::from_response(node.api->get_response(CreateModelRequest{wanted, false, 0}, client));
            QDeadlineTimer patience(300000);
            while (!answer.model_config.is_complete() && answer.model_config.errors.isEmpty() && !patience.hasExpired()) {
                QTest::qWait(200);
                answer = CreateModelResponse::from_response(
                    node.api->get_response(CreateModelRequest{answer.model_config, true, 0}, client));
            }
            return answer.model_config;
        }

        testsupport::LocalNodeFixture node;
        QString saved_conn;
    };

private Q_SLOTS:
    void registered_model_predicts_and_gives_its_workbook()
    {
        Fixture f;
        WSTab *tab = f.open_on(f.node.path(QStringLiteral("customers.csv")), f.node.node, QStringLiteral("customers"));
        QVERIFY(tab->wsm->webs_client);
        const ModelConfig built = f.build(*tab->wsm->webs_client);
        QVERIFY2(built.is_complete() && built.errors.isEmpty() && built.excel_errors.isEmpty(),
                 qPrintable(built.errors + built.excel_errors + built.summary));
        const OPResult registered = f.node.api->get_op_result(RegisterModelRequest{built.model_dir}, *tab->wsm->webs_client);
        QVERIFY2(registered.success, qPrintable(registered.full_text()));

        // Predict, as the user picks the registered model and names the new column.
        f.shown.clear();
        f.answer = QMessageBox::No;
        bool loaded = false;
        when_shown<PredictDialog>([&loaded](PredictDialog *dialog) {
            set_combo(dialog->ui.model_location_combo, QStringLiteral("Cloud Node (MLflow)"));
            dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/churn model/latest"));
            QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
            loaded = QTest::qWaitFor([dialog] { return !dialog->features_list.isEmpty(); }, 60000);
            dialog->ui.predicted_label_name_line_edit->setText(QStringLiteral("churn_hat"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("predict"));
        QVERIFY(loaded);
        QVERIFY(QTest::qWaitFor([tab] { return tab->step_node_thread && testsupport::job_ended(tab->step_node_thread); }, 120000));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join('|')));
        QCOMPARE(header_texts(tab->ui->table_view), QStringList({"age", "income", "city", "churn", "churn_hat"}));
        const QStringList predicted = column_texts(tab->ui->table_view, 4);
        QVERIFY(!predicted.isEmpty());
        for (const QString &value : predicted)
            QVERIFY2(value == QLatin1String("yes") || value == QLatin1String("no"), qPrintable(value));

        // The Excel model, downloaded next to an existing file of the node's workbook name
        // that stays as it was.
        const QString destination = f.dir.filePath(QStringLiteral("models/churn.xlsx"));
        const QString beside = f.dir.filePath(QStringLiteral("models/") + CoreDef::XL_MODEL_FILE_NAME);
        QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("models"))));
        testsupport::write_file(beside, "mine");
        tab->_start_xl_model_download(built.model_dir, destination);
        QPointer<vantrel::DownloadFilesThread> job = tab->download_files_thread;
        QTRY_VERIFY_WITH_TIMEOUT(!job, 60000);
        QCOMPARE(f.box_texts(), QStringList{"Model export to churn.xlsx is completed.\n\nWould you like to open the file in Excel?"});
        QCOMPARE(XlsxReader::read_file(destination)->row_count(), int64_t(20));
        QCOMPARE(testsupport::read_file(beside), QByteArray("mine"));
    }
};

QTEST_MAIN(TestWSTabPredictOnNode)
#include "tst_ws_tab_predict_on_node.moc"
