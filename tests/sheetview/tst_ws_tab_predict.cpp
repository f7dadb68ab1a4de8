// Prediction and the Excel model of a worksheet on a node answered by the scripted provider:
// the predict dialog's answer as the recorded step and the column it brings, a prediction that
// fails on the node, the MLflow models page, and the Excel workbook brought to the path the
// user chose (its suffix, the question before a replacement, a download that fails or is
// overtaken by a newer one).
#include "ws_tab_driving.h"

#include "eventhub/signal_registry.h"
#include "modeldialogs/predict_dialog.h"
#include "sheetjobs/xl_model_thread.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/util.h"
#include "support/log_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSemaphore>

using vantrel::PredictDialog;
using vantrel::WSTab;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

const QString MLFLOW_CONN = QStringLiteral("postgresql://ml:s3cret@db.example:5432/mlflow");
// The tracking address the user configures while the predict dialog is open.
const QString LATER_MLFLOW_CONN = QStringLiteral("postgresql://ml:n3w@db2.example:5432/mlflow");
const QString NODE_MODEL_DIR = QStringLiteral("/home/ubuntu/models/churn/1");

// A worksheet on a node with a default cloud configuration; node pages and launched files are
// recorded, and the node sends back its data with a prediction column.
struct PredictFixture : NodeFixture {
    PredictFixture()
    {
        activate_cloud();
        node->instance_id = QStringLiteral("i-1");
        state->cloud_manager->node_list = {node};
        state->signals->connect_to_on_open_ext_svc_web_page(
            state.get(), [this](const QString &svc, const QString &url, const vantrel::CloudNodePtr &, const QString &tab_name,
                                const QString &tool_tip) { pages << QStringList{svc, url, tab_name, tool_tip}.join('|'); });
        saved_conn = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        vantrelcore::core_conf_glbl.mlflow.db_conn_str = MLFLOW_CONN;
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            opened << url.toLocalFile();
            return desktop_opens;
        });
        // The worker's state lists the steps it was sent, as a worker does.
        scripted->set_handler(vantrelcore::GetWSStateRequest::KIND,
                              [this](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                  QVariantList steps;
                                  for (const auto &batch : scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND))
                                      steps += vantrelcore::RunStepListRequest::from_request({batch.kind, batch.fields}).step_dict_list;
                                  NodeResponse state{.op_result = OPResult::ok()};
                                  vantrelcore::GetWSStateResponse{.busy = false, .step_dict_list = steps}.write_to(state);
                                  return state;
                              });
        scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city"), QStringLiteral("churn_hat")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo", "Nice"}),
                                                             vantrelcore::Column::from_qstrings({"yes", "no"})})});
        // The registry's model: two features, named in its signature.
        vantrelcore::ModelConfig registered;
        registered.model_name = QStringLiteral("churn");
        registered.target = QStringLiteral("churned");
        const QJsonArray inputs{QJsonObject{{"name", "city"}, {"type", "string"}}, QJsonObject{{"name", "price"}, {"type", "double"}}};
        registered.model_signature_json = QString::fromUtf8(
            QJsonDocument(QJsonObject{{"inputs", QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact))}})
                .toJson(QJsonDocument::Compact));
        scripted->set_response(vantrelcore::GetModelMetaRequest::KIND,
                               vantrelcore::GetModelMetaResponse{.op_result = OPResult::ok(), .model_config_json = registered.to_json()}
                                   .to_response());
    }
    ~PredictFixture()
    {
        vantrelcore::OSHelper::set_launcher({});
        vantrelcore::core_conf_glbl.mlflow.db_conn_str = saved_conn;
    }

    // A model configuration file of two features on this computer.
    QString write_conf()
    {
        const QJsonObject o{{"name", "churn"},
                            {"desc", "Predicts churn"},
                            {"predicted_label_name", "churn_hat"},
                            {"features_list", QJsonArray{"city", "price"}},
                            {"model_dir", "models/churn/1"}};
        return write_csv(QStringLiteral("churn.conf"), QJsonDocument(o).toJson());
    }

    // Answers downloads of the Excel model with a workbook, or fails them.
    // `with_file` false: the node reports success but sends no file.
    // `entered`, when given, is released as each download reaches the node, before `hold` is
    // waited for.
    void serve_workbook(bool ok, QSemaphore *hold = nullptr, bool with_file = true, QSemaphore *entered = nullptr)
    {
        scripted->set_handler(vantrelcore::DownloadFilesRequest::KIND,
                              [ok, hold, with_file, entered](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  if (entered)
                                      entered->release();
                                  if (hold)
                                      hold->acquire();
                                  const auto r = vantrelcore::DownloadFilesRequest::from_request(request);
                                  if (!ok)
                                      return NodeResponse{.op_result = OPResult::fail(QStringLiteral("no such file"))};
                                  NodeResponse response{.op_result = OPResult::ok()};
                                  if (!with_file)
                                      return response;
                                  response.fields.insert(
                                      QStringLiteral("files"),
                                      QVariantList{QVariantMap{{"path", r.node_path_list.first().mid(r.node_path_to_cut.size())},
                                                               {"content", QByteArray("workbook ") + QByteArray::number(hold ? 2 : 1)}}});
                                  return response;
                              });
    }

    QString saved_conn;
    QStringList pages;
    QStringList opened;
    // False: the desktop has no program for what it is handed.
    bool desktop_opens = true;
};

std::optional<Step> last_prediction(WSTab *tab)
{
    const QList<Step> steps = tab->wsm->step_list();
    if (steps.isEmpty() || steps.last().step_type != StepType::NODE_PREDICT)
        return std::nullopt;
    return steps.last();
}

// True when the activity log holds `text` as a successful system entry.
bool logged(WSTab *tab, const QString &text)
{
    const auto log = tab->wsm->activity_log_list();
    return std::any_of(log.cbegin(), log.cend(), [&text](const vantrelcore::ActivityLog &entry) {
        return entry.text == text && entry.log_type == vantrelcore::ActivityLog::TYPE_SYS_SUCCESS;
    });
}

}  // namespace

class TestWSTabPredict : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void predict_records_the_step_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");  // "conf": the model file written here
        QTest::addColumn<bool>("load");  // the dialog's load button is clicked
        QTest::addColumn<bool>("clear_features");
        QTest::addColumn<QString>("new_column");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");  // what the one box shown begins with; empty: none
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("features");
        const QString registry = QStringLiteral("Cloud Node (MLflow)");
        const QString local = QStringLiteral("Your local computer");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("registry: quoted address, no column name, nothing loaded")
            << registry << " \"models:/'churn'/1\" " << false << false << "" << yes << "" << true << "prediction" << QStringList();
        // The marks go before the trimming: blanks that stood inside them are trimmed too.
        QTest::newRow("registry: blanks inside the quotation marks")
            << registry << "' models:/churn/1 '" << false << false << "churn_hat" << yes << "" << true << "churn_hat"
            << QStringList();
        // A registered model's features left without a column: no question, the empty entries go as they are.
        QTest::newRow("registry: model loaded, features left empty")
            << registry << "models:/churn/1" << true << true << "churn_hat" << no << "" << true << "churn_hat"
            << QStringList{"", ""};
        QTest::newRow("registry: model loaded, features matched")
            << registry << "models:/churn/1" << true << false << "churn_hat" << no << "" << true << "churn_hat"
            << QStringList{"city", "price"};
        QTest::newRow("model file with its features matched")
            << local << "conf" << true << false << "churn_hat" << yes << "" << true << "churn_hat" << QStringList{"city", "price"};
        QTest::newRow("features left empty, continued")
            << local << "conf" << true << true << "" << yes << "Some features are not provided" << true << "" << QStringList{"", ""};
        QTest::newRow("features left empty, not continued")
            << local << "conf" << true << true << "x" << no << "Some features are not provided" << false << "" << QStringList();
        // The question closed without an answer (Esc or its close button) is no Yes either.
        QTest::newRow("features left empty, question closed")
            << local << "conf" << true << true << "x" << int(QMessageBox::Close) << "Some features are not provided" << false
            << "" << QStringList();
        QTest::newRow("model file not loaded")
            << local << "typed.conf" << false << false << "x" << yes << "No model selected" << false << "" << QStringList();
        QTest::newRow("cloud storage")
            << "Cloud Storage (S3)" << "s3://b/m.conf" << false << false << "x" << yes << "Reading models directly from S3" << false
            << "" << QStringList();
        // Empty location: the user cancels the dialog after choosing a model. (A cancelling user
        // leaves before any model is read: nothing may come after the dialog is gone.)
        QTest::newRow("cancelled") << "" << "conf" << false << false << "x" << yes << "" << false << "" << QStringList();
    }
    void predict_records_the_step()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QFETCH(bool, load);
        QFETCH(bool, clear_features);
        QFETCH(QString, new_column);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(bool, recorded);
        QFETCH(QString, column);
        QFETCH(QStringList, features);
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString model_path = path == QLatin1String("conf") ? f.write_conf() : path;
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        const qsizetype entries_before = tab->wsm->activity_log_list().size();
        when_shown<PredictDialog>([&](PredictDialog *dialog) {
            if (!location.isEmpty())
                set_combo(dialog->ui.model_location_combo, location);
            dialog->ui.model_path_line_edit->setText(model_path);
            if (load) {
                QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
                // A registered model's details come from the node.
                QTRY_COMPARE(dialog->feature_combo_list.size(), 2);
            }
            if (clear_features)
                for (QComboBox *combo : std::as_const(dialog->feature_combo_list))
                    combo->setCurrentIndex(combo->findText(QString()));
            dialog->ui.predicted_label_name_line_edit->setText(new_column);
            // The step takes the address configured when OK is pressed, not the one the
            // dialog was opened with.
            vantrelcore::core_conf_glbl.mlflow.db_conn_str = LATER_MLFLOW_CONN;
            if (location.isEmpty())
                dialog->reject();
            else
                press_ok(dialog);
        });
        trigger(tab, QStringLiteral("predict"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread || !tab->step_node_thread->isRunning());
        QCOMPARE(f.shown.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QVERIFY2(f.shown.first().text.contains(box), qPrintable(f.shown.first().text));
            // Each box whole: its title, its full text and, for the question, No as the default.
            const QHash<QString, std::pair<QString, QString>> whole{
                {QStringLiteral("Some features are not provided"),
                 {QStringLiteral("Missing Feature"),
                  QStringLiteral("Some features are not provided and the prediction will most likely fail. \n\nContinue predicting?")}},
                {QStringLiteral("No model selected"), {QStringLiteral("Model error"), QStringLiteral("No model selected")}},
                {QStringLiteral("Reading models directly from S3"),
                 {QStringLiteral("Error"), QStringLiteral("Reading models directly from S3 is not finalized yet.\n\nIn the mean "
                                                          "time,you can store models on S3 through MLflow")}}};
            QCOMPARE(f.shown.first().title, whole.value(box).first);
            QVERIFY2(f.shown.first().text.endsWith(whole.value(box).second), qPrintable(f.shown.first().text));
            if (f.shown.first().title == QLatin1String("Missing Feature")) {
                QCOMPARE(f.shown.first().text, whole.value(box).second);
                QCOMPARE(f.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
                QCOMPARE(f.shown.first().default_button, QMessageBox::No);
            }
        }
        // The worksheet's steps as the node reports them back.
        const std::optional<Step> step = last_prediction(tab);
        QCOMPARE(step.has_value(), recorded);
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), recorded ? 1 : 0);
        if (!recorded) {
            QCOMPARE(tab->wsm->activity_log_list().size(), entries_before);
            return;
        }
        QCOMPARE(step->param(StepParam::NEW_COLUMN_NAME).toString(), column);
        QCOMPARE(step->param(StepParam::COLUMN_LIST).toStringList(), features);
        QVERIFY(logged(tab, step->get_friendly_name()));
        // The node's data comes back with the prediction column.
        QCOMPARE(header_texts(tab->ui->table_view), QStringList({"city", "churn_hat"}));
        const QString sent = QString::fromUtf8(QJsonDocument::fromVariant(batches.first().fields).toJson());
        if (location == registry_location()) {
            QCOMPARE(step->param(StepParam::NODE_MODEL_MLFLOW_MODEL_URI).toString(), QStringLiteral("models:/churn/1"));
            // The worksheet keeps the address without its password; the request to the node has it.
            QCOMPARE(step->param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI).toString(),
                     QStringLiteral("postgresql://ml@db2.example:5432/mlflow"));
            QVERIFY(sent.contains(LATER_MLFLOW_CONN));
        } else {
            QCOMPARE(step->param(StepParam::NODE_MODEL_CONF_PATH).toString(), model_path);
            QVERIFY(step->param(StepParam::NODE_MODEL_CONF_TEXT).toString().contains(QStringLiteral("models/churn/1")));
        }
    }

    // A model file without content, loaded and confirmed, is no model: its parse error shows at
    // Load, and OK then records nothing.
    void empty_model_file_is_no_model()
    {
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString empty_conf = f.write_csv(QStringLiteral("empty.conf"), QByteArray());
        f.shown.clear();
        const qsizetype entries_before = tab->wsm->activity_log_list().size();
        std::optional<QString> loaded;
        when_shown<PredictDialog>([&](PredictDialog *dialog) {
            set_combo(dialog->ui.model_location_combo, QStringLiteral("Your local computer"));
            dialog->ui.model_path_line_edit->setText(empty_conf);
            QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
            loaded = dialog->model_conf_data;
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("predict"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // The file was read: what the dialog holds is its empty text, not nothing.
        QCOMPARE(loaded, std::optional<QString>(QString()));
        QCOMPARE(f.shown.size(), 2);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not parse model .conf file")), qPrintable(f.shown.first().text));
        QCOMPARE(f.shown.last().title, QStringLiteral("Model error"));
        QVERIFY2(f.shown.last().text.endsWith(QStringLiteral("No model selected")), qPrintable(f.shown.last().text));
        QVERIFY(!last_prediction(tab));
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).isEmpty());
        QCOMPARE(tab->wsm->activity_log_list().size(), entries_before);
    }

    // The predict dialog opens over the main window for this worksheet: its tab to come back
    // to, its columns to choose from and the configured tracking address for the model search.
    void predict_dialog_is_given_the_worksheet()
    {
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QWidget *parent = nullptr;
        std::optional<int> tab_id;
        QStringList columns;
        std::optional<QString> tracking;
        when_shown<PredictDialog>([&](PredictDialog *dialog) {
            parent = dialog->parentWidget();
            tab_id = dialog->parent_tab_id;
            columns = dialog->arr_all_columns;
            tracking = dialog->mlflow_tracking_uri;
            dialog->reject();
        });
        trigger(tab, QStringLiteral("predict"));
        QCOMPARE(parent, static_cast<QWidget *>(tab->mainframe()));
        QCOMPARE(tab_id, std::optional<int>(tab->tab_id));
        QCOMPARE(columns, tab->wsm->df()->column_names());
        QCOMPARE(tracking, std::optional<QString>(MLFLOW_CONN));
        QVERIFY(!last_prediction(tab));
    }

    // Without a cloud set up, Predict stops at the cloud question, whatever the answer: neither
    // the upload offer (a local worksheet) nor the predict dialog (a worksheet on a node) follows.
    void predict_without_a_cloud_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("settings_opened");
        QTest::newRow("local worksheet, no") << false << int(QMessageBox::No) << 0;
        QTest::newRow("local worksheet, yes") << false << int(QMessageBox::Yes) << 1;
        QTest::newRow("worksheet on a node, no") << true << int(QMessageBox::No) << 0;
        QTest::newRow("worksheet on a node, yes") << true << int(QMessageBox::Yes) << 1;
    }
    void predict_without_a_cloud()
    {
        QFETCH(bool, on_node);
        QFETCH(int, answer);
        QFETCH(int, settings_opened);
        NodeFixture f;
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(csv) : f.open_loaded(csv);
        int opened = 0;
        f.state->signals->connect_to_on_settings(f.state.get(), [&opened](const QString &) { ++opened; });
        QStringList dialogs;
        const ModalWatch watch([&dialogs](QWidget *shown) {
            if (auto *dialog = qobject_cast<QDialog *>(shown); dialog && dialog->isVisible()) {
                dialogs << QString::fromLatin1(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        const qsizetype entries_before = tab->wsm->activity_log_list().size();
        trigger(tab, QStringLiteral("predict"));
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Cloud required")});
        QCOMPARE(opened, settings_opened);
        QVERIFY2(dialogs.isEmpty(), qPrintable(dialogs.join(QLatin1Char(','))));
        QVERIFY(!last_prediction(tab));
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).isEmpty());
        QCOMPARE(tab->wsm->activity_log_list().size(), entries_before);
    }

    void failed_prediction_is_reported()
    {
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND,
                                 NodeResponse{.op_result = OPResult::fail(QStringLiteral("The model's feature price has no column"))});
        f.shown.clear();
        when_shown<PredictDialog>([](PredictDialog *dialog) {
            set_combo(dialog->ui.model_location_combo, QStringLiteral("Cloud Node (MLflow)"));
            dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/churn/latest"));
            press_ok(dialog);
        });
        trigger(tab, QStringLiteral("predict"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("The model's feature price has no column")));
        QVERIFY(tab->ready());
        // The entry is written before the step runs, whatever its outcome.
        QVERIFY(logged(tab, QStringLiteral("Predict prediction on the cloud node")));
    }

    void models_page_needs_a_node()
    {
        PredictFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.shown.clear();
        tab->_open_mlflow_ui();
        QVERIFY(f.pages.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.endsWith(QStringLiteral("A Cloud Node is needed for this feature.")),
                 qPrintable(f.shown.first().text));
    }

    void models_page_opens_on_the_node()
    {
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        when_shown<PredictDialog>([](PredictDialog *dialog) {
            // A model chosen before does not matter.
            set_combo(dialog->ui.model_location_combo, QStringLiteral("Cloud Node (MLflow)"));
            dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/churn/1"));
            dialog->ui.predicted_label_name_line_edit->setText(QStringLiteral("churn_hat"));
            // What the model search's MLflow button asks of the dialog.
            dialog->open_mlflow_ui = true;
            dialog->_on_ok();
        });
        trigger(tab, QStringLiteral("predict"));
        QCOMPARE(f.pages, QStringList{"mlflow|http://127.0.0.1:{port}/#/models|node-1 MLflow|MLflow UI on node-1"});
        QVERIFY(!last_prediction(tab));
        QVERIFY(f.shown.isEmpty());
    }

    void excel_download_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("download_ok");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QByteArray>("content");  // empty: no file there
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("new folders made") << "a/b/model.xlsx" << false << true << yes << QStringList{"Export completed"}
                                          << QByteArray("workbook 1");
        QTest::newRow("existing file replaced after yes")
            << "model.xlsx" << true << true << yes << QStringList{"Replace file?", "Export completed"} << QByteArray("workbook 1");
        QTest::newRow("existing file kept after no")
            << "model.xlsx" << true << true << no << QStringList{"Replace file?"} << QByteArray("old");
        QTest::newRow("suffix upper case") << "MODEL.XLSX" << false << true << no << QStringList{"Export completed"}
                                           << QByteArray("workbook 1");
        QTest::newRow("not a workbook name") << "model.xls" << false << true << yes << QStringList{"Error"} << QByteArray();
        QTest::newRow("download failed") << "model.xlsx" << false << false << yes << QStringList{"Error"} << QByteArray();
        QTest::newRow("success without a file") << "missing/model.xlsx" << false << true << yes << QStringList{"Error"} << QByteArray();
        QTest::newRow("folder cannot be made") << "blocker/model.xlsx" << false << true << yes << QStringList{"Error"} << QByteArray();
        QTest::newRow("no program opens it") << "model.xlsx" << false << true << yes
                                             << QStringList{"Export completed", "Could not open the file"} << QByteArray("workbook 1");
    }
    void excel_download()
    {
        QFETCH(QString, destination);
        QFETCH(bool, existing);
        QFETCH(bool, download_ok);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, content);
        PredictFixture f;
        const bool sent_nothing = QTest::currentDataTag() == QByteArrayLiteral("success without a file");
        // A file stands where the destination's folder must be made: the move after the download fails.
        const bool move_fails = QTest::currentDataTag() == QByteArrayLiteral("folder cannot be made");
        f.serve_workbook(download_ok, nullptr, !sent_nothing);
        f.desktop_opens = !boxes.contains(QStringLiteral("Could not open the file"));
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString target = f.dir.filePath(destination);
        if (existing)
            testsupport::write_file(target, "old");
        if (move_fails)
            testsupport::write_file(f.dir.filePath(QStringLiteral("blocker")), "not a folder");
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        f.state->statusbar->clearMessage();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        tab->_start_xl_model_download(NODE_MODEL_DIR, target);
        QPointer<vantrel::DownloadFilesThread> job = tab->download_files_thread;
        const QString folder = job ? job->client_dir : QString();
        QTRY_VERIFY(!job);
        QCOMPARE(f.box_titles(), boxes);
        for (const ShownBox &box : std::as_const(f.shown))
            if (box.title == QLatin1String("Export completed")) {
                QCOMPARE(box.text, QStringLiteral("Model export to ") + QFileInfo(target).fileName()
                                       + QStringLiteral(" is completed.\n\nWould you like to open the file in Excel?"));
                QCOMPARE(box.default_button, QMessageBox::Yes);
                QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
            }
        // A download that succeeds reports through the question alone.
        if (download_ok)
            QVERIFY2(f.state->statusbar->currentMessage().isEmpty(), qPrintable(f.state->statusbar->currentMessage()));
        // A failure after the download is logged with its trace.
        QCOMPARE(log.lines.filter(QStringLiteral("Could not download Excel model.")).size(), move_fails ? 1 : 0);
        if (move_fails) {
            const QString logged = log.lines.filter(QStringLiteral("Could not download Excel model.")).first();
            QVERIFY2(logged.contains(QStringLiteral("Traceback")) && logged.contains(QStringLiteral("Could not create the folder")),
                     qPrintable(logged));
            QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not download Excel model."));
            QVERIFY2(f.shown.first().details.contains(QStringLiteral("Could not create the folder")), qPrintable(f.shown.first().details));
        }
        if (destination.endsWith(QLatin1String(".xls")))
            QVERIFY(f.shown.first().text.contains(QStringLiteral("\".xlsx\"")));
        if (!download_ok)
            QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not download Excel model ") + NODE_MODEL_DIR
                                                  + QStringLiteral("/excel_model.xlsx from Cloud Node")));
        if (!f.desktop_opens)
            QVERIFY(f.shown.last().text.contains(QStringLiteral("no program on this computer opened it")));
        // A download that brings no file is a failure that says why: nothing lands, nothing is offered.
        if (sent_nothing) {
            QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not download Excel model")));
            QVERIFY2(f.shown.first().details.contains(QStringLiteral("excel_model.xlsx")), qPrintable(f.shown.first().details));
        }
        QCOMPARE(QFileInfo::exists(target), !content.isEmpty());
        if (!content.isEmpty())
            QCOMPARE(testsupport::read_file(target), content);
        const bool asked_to_open = boxes.contains(QStringLiteral("Export completed"));
        QCOMPARE(f.opened, asked_to_open && answer == QMessageBox::Yes ? QStringList{target} : QStringList());
        // The download's own folder goes with its job, except where a downloaded workbook could
        // not be moved on: that one stays in the folder, as downloaded.
        const QString left_behind = QDir(folder).filePath(vantrelcore::CoreDef::XL_MODEL_FILE_NAME);
        if (move_fails) {
            QVERIFY(!folder.isEmpty());
            QCOMPARE(testsupport::read_file(left_behind), QByteArray("workbook 1"));
            QVERIFY(QDir(folder).removeRecursively());
        }
        QVERIFY(folder.isEmpty() || !QFileInfo::exists(folder));
        QVERIFY(tab->ready());
    }

    // A download that ended well but cannot land when the handler runs: its workbook is no longer
    // in its folder, or the destination the job carries is no workbook's name (checked again
    // here, whoever started the job). The user sees the system error with the trace, nothing
    // lands and nothing is offered.
    void excel_download_that_cannot_land_data()
    {
        QTest::addColumn<bool>("downloaded");  // the workbook is in the download folder
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("details_hold");
        QTest::addColumn<bool>("folder_made");  // the destination's new folder is there afterwards
        QTest::newRow("file gone") << false << "new/model.xlsx" << "excel_model.xlsx" << true;
        QTest::newRow("destination no workbook") << true << "other/model.xls" << "\".xlsx\"" << false;
    }
    void excel_download_that_cannot_land()
    {
        QFETCH(bool, downloaded);
        QFETCH(QString, destination);
        QFETCH(QString, details_hold);
        QFETCH(bool, folder_made);
        PredictFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTemporaryDir folder;
        if (downloaded)
            testsupport::write_file(QDir(folder.path()).filePath(vantrelcore::CoreDef::XL_MODEL_FILE_NAME), "workbook 1");
        const QString target = f.dir.filePath(destination);
        vantrel::DownloadFilesThread job(nullptr, f.state.get(), tab->wsm,
                                         {NODE_MODEL_DIR + QStringLiteral("/excel_model.xlsx")}, folder.path(), NODE_MODEL_DIR,
                                         {.dynamic_args = QVariantMap{{QStringLiteral("local_xl_path"), target}}});
        job.op_result = vantrelcore::OPResult::ok();
        tab->download_files_thread = &job;
        f.shown.clear();
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        tab->_xl_model_download_finished(&job);
        QCOMPARE(f.box_titles(), QStringList{"Error"});
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nCould not download Excel model."));
        QVERIFY2(f.shown.first().details.contains(details_hold), qPrintable(f.shown.first().details));
        const QStringList logged = log.lines.filter(QStringLiteral("Could not download Excel model."));
        QCOMPARE(logged.size(), 1);
        // The log carries the trace as well, not the message alone.
        QVERIFY2(logged.first().contains(QStringLiteral("Traceback")) && logged.first().contains(details_hold),
                 qPrintable(logged.first()));
        QVERIFY(!QFileInfo::exists(target));
        // The folder is made before the move is tried and stays after it failed; a name that is
        // no workbook's is refused before anything is made.
        QCOMPARE(QFileInfo(QFileInfo(target).absolutePath()).isDir(), folder_made);
        QVERIFY(f.opened.isEmpty());
    }

    void newer_download_overtakes_the_running_one()
    {
        PredictFixture f;
        QSemaphore hold;
        QSemaphore entered;
        f.serve_workbook(true, &hold, true, &entered);
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString first_target = f.dir.filePath(QStringLiteral("first.xlsx"));
        const QString second_target = f.dir.filePath(QStringLiteral("second.xlsx"));
        f.shown.clear();
        f.answer = QMessageBox::No;
        tab->_start_xl_model_download(NODE_MODEL_DIR, first_target);
        QPointer<vantrel::DownloadFilesThread> first = tab->download_files_thread;
        QVERIFY(first && first->isRunning());
        // The first download is in its transfer when the newer one replaces it: a download
        // replaced before it asks the node ends at once, and a finished thread reports no
        // request to stop.
        QTRY_VERIFY(entered.available() >= 1);
        tab->_start_xl_model_download(NODE_MODEL_DIR, second_target);
        QVERIFY(first && first->isInterruptionRequested());
        hold.release(2);
        QTRY_VERIFY(!first && !tab->download_files_thread);
        // Only the newer download reports and lands.
        QCOMPARE(f.box_titles(), QStringList{"Export completed"});
        QVERIFY(!QFileInfo::exists(first_target));
        QVERIFY(QFileInfo::exists(second_target));
    }

    void excel_export_data()
    {
        QTest::addColumn<QString>("name");  // the destination's file name
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("export_ok");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QByteArray>("content");
        const int yes = QMessageBox::Yes;
        const QString xlsx = QStringLiteral("mine.xlsx");
        QTest::newRow("written") << xlsx << false << true << yes << QStringList{"Export completed"} << QByteArray("workbook 1");
        // The question names what follows the last slash or backslash, whatever the system's own
        // separator: here a file whose name holds a backslash.
        QTest::newRow("name after a backslash") << QStringLiteral("sub\\mine.xlsx") << false << true << yes
                                                << QStringList{"Export completed"} << QByteArray("workbook 1");
        QTest::newRow("existing replaced after yes")
            << xlsx << true << true << yes << QStringList{"Replace file?", "Export completed"} << QByteArray("workbook 1");
        QTest::newRow("existing kept after no") << xlsx << true << true << int(QMessageBox::No) << QStringList{"Replace file?"}
                                                << QByteArray("old");
        QTest::newRow("export failed") << xlsx << false << false << yes << QStringList{"Error"} << QByteArray();
        // Another kind of file under the chosen name is left alone: nothing is asked of the node.
        QTest::newRow("not a workbook name") << "mine.csv" << true << true << yes << QStringList{"Error"} << QByteArray("old");
    }
    void excel_export()
    {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QFETCH(bool, export_ok);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, content);
        PredictFixture f;
        f.serve_workbook(true);
        NodeResponse exported{.op_result = export_ok ? OPResult::ok(QStringLiteral("workbook written"))
                                                     : OPResult::fail(QStringLiteral("built without Excel"))};
        exported.fields.insert(QStringLiteral("node_path"), NODE_MODEL_DIR + QStringLiteral("/excel/mine.xlsx"));
        f.scripted->set_response(vantrelcore::ExportXLModelRequest::KIND, exported);
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString target = f.dir.filePath(name);
        if (existing)
            testsupport::write_file(target, "old");
        const bool workbook_name = name.endsWith(QLatin1String(".xlsx"));
        f.shown.clear();
        f.answer = QMessageBox::StandardButton(answer);
        // Whether the tab was ready when each box showed: the handler makes it ready first.
        QList<bool> ready_at_box;
        vantrel::MsgBox::set_test_handler([&f, &ready_at_box, tab](QMessageBox &box) {
            ready_at_box << tab->ready();
            f.shown.append({box.windowTitle(), box.text(), box.detailedText(), QImage(),
                            box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton,
                            box.standardButtons()});
            return f.answer;
        });
        tab->_export_model_to_xl(NODE_MODEL_DIR + QStringLiteral("/model.conf"), target, 50);
        const bool refused = (existing && answer == QMessageBox::No) || !workbook_name;
        QCOMPARE(tab->ready(), refused);  // busy while the job runs
        QTRY_VERIFY(tab->ready());
        QTRY_COMPARE(f.box_titles(), boxes);
        const auto exports = f.scripted->requests_of_kind(vantrelcore::ExportXLModelRequest::KIND);
        QCOMPARE(exports.size(), refused ? 0 : 1);
        if (!exports.isEmpty()) {
            // The configuration and the row count go to the node as the export was asked for.
            const auto sent = vantrelcore::ExportXLModelRequest::from_request({exports.first().kind, exports.first().fields});
            QCOMPARE(sent.model_conf_path, NODE_MODEL_DIR + QStringLiteral("/model.conf"));
            QCOMPARE(sent.num_rows, qint64(50));
        }
        if (!workbook_name) {
            QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nThe Excel model can only be saved to a file ending in \".xlsx\": ") + target);
            QVERIFY(!tab->xl_model_thread);
        }
        if (boxes.contains(QStringLiteral("Export completed"))) {
            const ShownBox &done = f.shown.last();
            QCOMPARE(done.text, QStringLiteral("Model export to mine.xlsx is completed.\n\nWould you like to open the file in Excel?"));
            QCOMPARE(done.default_button, QMessageBox::Yes);
            QCOMPARE(done.buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY2(f.state->statusbar->currentMessage() == QStringLiteral("Exported model to Excel - workbook written"),
                     qPrintable(f.state->statusbar->currentMessage()));
        } else if (!export_ok) {
            QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not export model to Excel")), qPrintable(f.shown.first().text));
            QVERIFY2((f.shown.first().text + f.shown.first().details).contains(QStringLiteral("built without Excel")),
                     qPrintable(f.shown.first().details));
            QCOMPARE(ready_at_box, QList<bool>{true});
        }
        if (!existing)
            QCOMPARE(ready_at_box, QList<bool>(boxes.size(), true));
        if (content.isEmpty())
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(testsupport::read_file(target), content);
        QCOMPARE(f.opened, boxes.contains(QStringLiteral("Export completed")) ? QStringList{target} : QStringList());
    }

    // A second export while one runs is turned away with a warning; the running one goes on
    // and is the only one that reaches the node and the disk.
    void one_export_at_a_time()
    {
        PredictFixture f;
        f.serve_workbook(true);
        QSemaphore hold;
        f.scripted->set_handler(vantrelcore::ExportXLModelRequest::KIND,
                                [&hold](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    hold.acquire();
                                    NodeResponse exported{.op_result = OPResult::ok()};
                                    exported.fields.insert(QStringLiteral("node_path"), NODE_MODEL_DIR + QStringLiteral("/excel/mine.xlsx"));
                                    return exported;
                                });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString first = f.dir.filePath(QStringLiteral("first.xlsx"));
        const QString second = f.dir.filePath(QStringLiteral("second.xlsx"));
        f.shown.clear();
        f.answer = QMessageBox::No;
        tab->_export_model_to_xl(NODE_MODEL_DIR + QStringLiteral("/model.conf"), first, 50);
        QPointer<vantrel::XLModelThread> running = tab->xl_model_thread;
        QVERIFY(running && running->isRunning());
        tab->_export_model_to_xl(NODE_MODEL_DIR + QStringLiteral("/model.conf"), second, 50);
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().text, QStringLiteral("The model is already being exported to Excel. Please wait until it completes."));
        QCOMPARE(tab->xl_model_thread, running);
        QVERIFY(!tab->ready());
        hold.release();
        QTRY_VERIFY(tab->ready());
        QTRY_COMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.last().title, QStringLiteral("Export completed"));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ExportXLModelRequest::KIND).size(), 1);
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(!QFileInfo::exists(second));
    }

private:
    static QString registry_location() { return QStringLiteral("Cloud Node (MLflow)"); }
};

QTEST_MAIN(TestWSTabPredict)
#include "tst_ws_tab_predict.moc"
