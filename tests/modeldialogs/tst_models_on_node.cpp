// The model dialogs against a real local node worker: a model built and registered on a small
// made-up worksheet is found by the search dialog, loaded by the predict dialog from the
// registry and from its ".conf" file with every feature matched to its column, and the
// prediction step made of the dialog's choices adds the column.
#include "dialog_driving.h"
#include "model_dialog_fixture.h"
#include "node/local_node_fixture.h"

#include "modeldialogs/predict_dialog.h"
#include "modeldialogs/search_models_dialog.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vantrel;
using namespace vantrelcore;
using modeltest::wait_handled;

namespace {

// Spend grows with age and visits; every fourth row is a visitor from the east.
QByteArray shop_csv()
{
    // The header spells "Age" with a capital while the predict test offers the dialog "age", so
    // the feature and the offered column differ only in case.
    QByteArray csv = "Age,visits,region,spend\n";
    for (int i = 0; i < 240; ++i) {
        // Ages run from 20 to 69 and visits from 1 to 12. Row 1, for example, has age 27, visits 6
        // and region west, and spends 27 * 3 + 6 * 10 + 1 = 142; the i % 3 term keeps spend from
        // being an exact sum of the other columns.
        const int age = 20 + (i * 7) % 50;
        const int visits = 1 + (i * 5) % 12;
        csv += QByteArray::number(age) + ',' + QByteArray::number(visits) + ',' + (i % 4 ? "west" : "east") + ','
            + QByteArray::number(age * 3.0 + visits * 10.0 + i % 3) + '\n';
    }
    return csv;
}

}  // namespace

// Both tests share the worker, worksheet and model that initTestCase sets up. Prediction steps run
// on that one worksheet, so a column added by one data row is still there for the next.
class TestModelsOnNode : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testsupport::LocalNodeFixture> node;
    std::unique_ptr<runtimecontext::AppState> state;
    // Collects the text of message boxes; the tests read an empty list as "no error was shown".
    std::unique_ptr<testsupport::BoxAnswers> boxes;
    std::shared_ptr<WorksheetManager> wsm;
    // The configuration as the worker last returned it. Its model_dir is used to register the
    // model and to locate the ".conf" file.
    ModelConfig built;

    // Sends the steps over the connection that loaded the worksheet, so a later get_df on it sees
    // their effect.
    OPResult run_steps(const QList<Step> &steps)
    {
        return node->api->get_op_result(RunStepListRequest{Step::list_to_dicts(steps), false}, *wsm->webs_client);
    }

private Q_SLOTS:
    // One worksheet on the node and one regression model built from it, registered once.
    void initTestCase()
    {
        node = std::make_unique<testsupport::LocalNodeFixture>();
        state = std::make_unique<runtimecontext::AppState>();
        state->signals = new SignalRegistry(state.get());
        boxes = std::make_unique<testsupport::BoxAnswers>();
        QDir().mkpath(node->path(QStringLiteral("uploads")));
        QFile csv(node->path(QStringLiteral("uploads/shop.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write(shop_csv());
        // Closing flushes the buffered rows to disk before the worker is asked to read the file.
        csv.close();
        const auto created = node->api->create_worker(node->node);
        QVERIFY2(created.op_result.success, qPrintable(created.op_result.full_text()));
        wsm = std::make_shared<WorksheetManager>(WorksheetManagerArgs{.node = node->node});
        // Every later request goes through this connection, so it has to be in place before the
        // worksheet is loaded.
        wsm->webs_client = created.webs_client;
        const NodeResponse loaded = node->api->get_response(
            NodeRequest{QStringLiteral("LoadWSRequest"),
                        {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("uploads/shop.csv")).to_dict(true)},
                         {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()},
                         {QStringLiteral("sampling_settings"), QVariantMap()}}},
            *wsm->webs_client);
        QVERIFY2(loaded.op_result.success, qPrintable(loaded.op_result.full_text()));

        const ModelConfig wanted{.model_name = QStringLiteral("shop spend"), .target = QStringLiteral("spend"),
                                 .problem_type = QStringLiteral("REGRESSION"), .re_sample_size = 1000,
                                 .limit_to_models = QStringLiteral("lr, dt"), .user_name = QStringLiteral("tester")};
        // The first request carries the wanted settings; each one in the loop sends back the
        // configuration from the previous answer, with the flag now true.
        CreateModelResponse answer = CreateModelResponse::from_response(
            node->api->get_response(CreateModelRequest{wanted, false, 0}, *wsm->webs_client));
        QDeadlineTimer patience(300000);
        // Ends on completion, on the first reported error or after five minutes. With 200 ms
        // between requests that is at most about 1500 rounds; a timeout leaves the model
        // incomplete, which the check after the loop reports.
        while (!answer.model_config.is_complete() && answer.model_config.errors.isEmpty() && !patience.hasExpired()) {
            QTest::qWait(200);
            answer = CreateModelResponse::from_response(
                node->api->get_response(CreateModelRequest{answer.model_config, true, 0}, *wsm->webs_client));
        }
        built = answer.model_config;
        QVERIFY2(built.is_complete() && built.errors.isEmpty(), qPrintable(built.errors + built.summary));
        QVERIFY(built.score.has_value());
        const OPResult registered = node->api->get_op_result(RegisterModelRequest{built.model_dir}, *wsm->webs_client);
        QVERIFY2(registered.success, qPrintable(registered.full_text()));
    }
    void cleanupTestCase()
    {
        // Released in the reverse order of creation, so the node outlives the worksheet manager
        // that holds a connection to its worker.
        wsm.reset();
        boxes.reset();
        state.reset();
        node.reset();
    }

    void search_finds_the_registered_model()
    {
        SearchModelsDialog dialog(nullptr, state.get(), wsm, QString());
        dialog.show();
        // Upper case and only part of "shop spend": the search has to ignore case and accept a
        // partial name.
        dialog.ui.model_name_edit->setText(QStringLiteral("SHOP"));
        QTest::mouseClick(dialog.ui.search_button, Qt::LeftButton);
        QVERIFY(wait_handled(dialog.search_models_thread, 60000));
        QCOMPARE(dialog.ui.results_tree->topLevelItemCount(), 1);
        QCOMPARE(dialog.ui.results_tree->topLevelItem(0)->text(0), QStringLiteral("shop spend  "));
        // The model was registered once, so its version is 1.
        QVERIFY(dialog.ui.results_tree->topLevelItem(0)->text(1).startsWith(QLatin1String(" 1  (")));
        dialog.ui.results_tree->setCurrentItem(dialog.ui.results_tree->topLevelItem(0));
        QCOMPARE(dialog.ui.v_to_use_combo->currentText(), QStringLiteral("latest"));
        QVERIFY(boxes->texts.isEmpty());
    }

    void predict_loads_and_the_step_adds_the_column_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("registry") << "Cloud Node (MLflow)";
        QTest::newRow("conf file") << "Your local computer";
    }

    void predict_loads_and_the_step_adds_the_column()
    {
        QFETCH(QString, location);
        const QStringList columns{"region", "age", "visits", "spend"};
        // Declared before the dialog because the callback holds a reference to it; it must outlive
        // the dialog.
        QList<PredictDialog *> confirmed;
        std::unique_ptr<PredictDialog> dialog(
            new PredictDialog(nullptr, state.get(), wsm, 3, columns, [&confirmed](PredictDialog &d) { confirmed << &d; }));
        dialog->show();
        choose(dialog->ui.model_location_combo, location);
        const bool registry = dialog->is_mlflow_location();
        dialog->ui.model_path_line_edit->setText(registry ? QStringLiteral("models:/shop spend/latest")
                                                          : built.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME);
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        // Only the registry load runs in a thread. The ".conf" file has been read by the time the
        // click returns.
        if (registry)
            QVERIFY(wait_handled(dialog->get_model_meta_thread, 60000));
        QVERIFY2(boxes->texts.isEmpty(), qPrintable(boxes->texts.join('|')));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("shop spend"));
        // "Age" finds "age" whatever its case; every feature has its own column.
        QCOMPARE(dialog->features_list, QStringList({"Age", "visits", "region"}));
        QCOMPARE(dialog->get_selected_features(), QStringList({"age", "visits", "region"}));
        // The flag becomes 1 or 0, giving spend_hat_1 for the registry and spend_hat_0 for the
        // file, so the two rows add different columns to the shared worksheet.
        dialog->ui.predicted_label_name_line_edit->setText(QStringLiteral("spend_hat_") + QString::number(registry));
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(confirmed.size(), 1);

        // The step the worksheet records from the dialog's outputs; the worksheet's columns are
        // named as in the file.
        QStringList feature_columns = dialog->get_selected_features();
        // Index 0 is known to be "age" from the comparison above; the worker needs the spelling of
        // the CSV header.
        feature_columns[0] = QStringLiteral("Age");
        StepParamDict params{{StepParam::NEW_COLUMN_NAME, dialog->ui.predicted_label_name_line_edit->text()},
                          {StepParam::COLUMN_LIST, feature_columns}};
        if (registry) {
            params.insert(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI, QString());
            params.insert(StepParam::NODE_MODEL_MLFLOW_MODEL_URI, dialog->ui.model_path_line_edit->text());
        } else {
            params.insert(StepParam::NODE_MODEL_CONF_PATH, dialog->ui.model_path_line_edit->text());
            // The text is set only by a local load, so it may be dereferenced only in this branch.
            params.insert(StepParam::NODE_MODEL_CONF_TEXT, *dialog->model_conf_data);
        }
        const OPResult predicted = run_steps({Step(StepType::NODE_PREDICT, params)});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        // The limit of 1000 is above the worksheet's 240 rows.
        const auto [df, got] = node->api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), *wsm->webs_client);
        QVERIFY(got.success);
        QVERIFY(df->column_names().contains(dialog->ui.predicted_label_name_line_edit->text()));
    }
};

QTEST_MAIN(TestModelsOnNode)
#include "tst_models_on_node.moc"
