// The predict dialog driven as a user: the three locations, the size rule, loading a local
// model file and a registered model (answered by the scripted provider), the feature rows with
// their pre-matched columns, the path pickers, the model worksheet and OK.
#include "support/job_ended.h"
#include "dialog_driving.h"
#include "model_dialog_fixture.h"
#include "support/label_texts.h"
#include "support/log_capture.h"

#include "modeldialogs/predict_dialog.h"
#include "modeldialogs/search_models_dialog.h"
#include "vantrelcore/conn/file_conn_conf.h"

#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>

using namespace vantrel;
using namespace modeltest;
using vantrelcore::GetModelMetaResponse;
using vantrelcore::NodeResponse;

namespace {

QString conf_json(const QString &name, const QStringList &features, const QStringList &help = {},
                  const QString &contact = {})
{
    QJsonObject o{{"name", name},
                  {"desc", "Predicts " + name},
                  {"predicted_label_name", name + "_pred"},
                  {"features_list", QJsonArray::fromStringList(features)},
                  {"features_help_list", QJsonArray::fromStringList(help)},
                  {"model_dir", "models/" + name + "/1"}};
    if (!contact.isEmpty())
        o.insert("contact", contact);
    return QString::fromUtf8(QJsonDocument(o).toJson());
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

// A registry answer: the model's configuration with a signature of these inputs.
NodeResponse meta_answer(const QString &name, const QString &signature_json, const std::optional<QString> &ws_b64 = std::nullopt)
{
    vantrelcore::ModelConfig config;
    config.model_name = name;
    config.model_desc = QStringLiteral("registered ") + name;
    config.target = QStringLiteral("churned");
    config.model_signature_json = signature_json;
    return GetModelMetaResponse{.op_result = vantrelcore::OPResult::ok(), .model_config_json = config.to_json(), .prepare_ws_b64 = ws_b64}
        .to_response();
}

QString signature(const QStringList &names)
{
    QJsonArray inputs;
    for (const QString &n : names)
        inputs.append(QJsonObject{{"name", n}, {"type", "double"}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"inputs", QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact))}})
                                 .toJson(QJsonDocument::Compact));
}

// The text a tool tip shows: Qt reads a tip as markup whenever it looks like markup.
QString tool_tip_as_shown(const QWidget *widget)
{
    const QString tip = widget->toolTip();
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

QStringList row_names(const PredictDialog &dialog)
{
    QStringList names;
    for (const QLabel *label : dialog.feature_label_list)
        names << label->text();
    return names;
}

}  // namespace

class TestPredictDialog : public QObject {
    Q_OBJECT

private:
    ModelDialogFixture fixture;
    QTemporaryDir dir;
    QList<PredictDialog *> confirmed;
    QList<bool> accepted_and_hidden;  // the dialog's state as each callback saw it

    PredictDialog *open(const QStringList &columns = {"age", "income", "city"}, QWidget *parent = nullptr,
                        const std::optional<QString> &tracking = std::nullopt)
    {
        auto *dialog = new PredictDialog(parent, fixture.state.get(), fixture.wsm, 7, columns,
                                         [this](PredictDialog &d) {
                                             confirmed << &d;
                                             accepted_and_hidden << (d.result() == QDialog::Accepted && d.isHidden());
                                         },
                                         tracking);
        dialog->show();
        return dialog;
    }
    void load_local(PredictDialog *dialog, const QString &path)
    {
        choose(dialog->ui.model_location_combo, QStringLiteral("Your local computer"));
        dialog->ui.model_path_line_edit->setText(path);
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
    }
    void load_registered(PredictDialog *dialog, const QString &uri)
    {
        dialog->ui.model_path_line_edit->setText(uri);
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QVERIFY(wait_handled(dialog->get_model_meta_thread));
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        confirmed.clear();
        accepted_and_hidden.clear();
    }
    void cleanup() { fixture.end(); }

    void locations_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("mlflow");
        QTest::addColumn<bool>("s3");
        QTest::newRow("registry") << "Cloud Node (MLflow)" << "Model URI:" << "Model or run URI. You can click [...] to search" << true << false;
        QTest::newRow("local") << "Your local computer" << "Model path:" << "Please enter model path on your computer" << false << false;
        QTest::newRow("storage") << "Cloud Storage (S3)" << "Model path:" << "Please enter S3 path" << false << true;
    }

    // Each location shows its caption and placeholder; a change clears the path and forgets the
    // model loaded before, rows, file text and all.
    void locations()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, placeholder);
        QFETCH(bool, mlflow);
        QFETCH(bool, s3);
        std::unique_ptr<PredictDialog> dialog(open());
        QCOMPARE(dialog->size(), QSize(600, 180));
        QVERIFY(!dialog->ui.model_details_frame->isVisible());
        QVERIFY(!dialog->ui.open_model_ws_button->isVisible());
        load_local(dialog.get(), write_file(dir, "m.conf", conf_json("churn", {"age"})));
        QCOMPARE(dialog->feature_combo_list.size(), 1);
        // The model was loaded from the local location: leave it for another one, type a path
        // there, then come to the row's, which clears the typed path.
        const QString away = item == QLatin1String("Cloud Node (MLflow)") ? QStringLiteral("Cloud Storage (S3)")
                                                                          : QStringLiteral("Cloud Node (MLflow)");
        choose(dialog->ui.model_location_combo, away);
        QTest::keyClicks(dialog->ui.model_path_line_edit, QStringLiteral("typed/model.conf"));
        QCOMPARE(dialog->ui.model_path_line_edit->text(), QStringLiteral("typed/model.conf"));
        choose(dialog->ui.model_location_combo, item);
        QCOMPARE(dialog->ui.model_location_combo->currentText(), item);
        QCOMPARE(dialog->ui.model_path_label->text(), caption);
        QCOMPARE(dialog->ui.model_path_line_edit->placeholderText(), placeholder);
        QVERIFY(dialog->ui.model_path_line_edit->text().isEmpty());
        QCOMPARE(dialog->is_mlflow_location(), mlflow);
        QCOMPARE(dialog->is_s3_location(), s3);
        QVERIFY(dialog->feature_combo_list.isEmpty());
        QVERIFY(!dialog->model_conf_data);
        QVERIFY(dialog->features_list.isEmpty());
        QVERIFY(std::holds_alternative<std::monostate>(dialog->model_conf));
        QVERIFY(!dialog->ui.model_details_frame->isVisible());
        QCOMPARE(dialog->size(), QSize(600, 180));
    }

    void resize_rule_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 280;
        QTest::newRow("one") << 1 << 310;
        QTest::newRow("five") << 5 << 430;
        QTest::newRow("nine") << 9 << 550;
        QTest::newRow("ten") << 10 << 580;
        QTest::newRow("twenty-five") << 25 << 580;
    }

    void resize_rule()
    {
        QFETCH(int, features);
        QFETCH(int, height);
        std::unique_ptr<PredictDialog> dialog(open());
        QStringList names;
        for (int i = 0; i < features; ++i)
            names << QStringLiteral("f%1").arg(i);
        if (features == 0) {
            // A model file needs features; a registered model without a signature has none.
            fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND, meta_answer("sized", QString()));
            load_registered(dialog.get(), QStringLiteral("models:/sized/1"));
            dialog->_resize_dialog();
        } else {
            load_local(dialog.get(), write_file(dir, "sized.conf", conf_json("sized", names)));
            // Without a contact the description stands alone.
            QCOMPARE(dialog->ui.model_description_label->text(), QStringLiteral("Predicts sized"));
        }
        QVERIFY(fixture.boxes->texts.isEmpty());
        QVERIFY(dialog->ui.model_details_frame->isVisible());
        // The window never gets smaller than its layout's minimum, which a single row can exceed.
        QCOMPARE(dialog->size(), QSize(600, qMax(height, dialog->minimumHeight())));
        QCOMPARE(dialog->feature_combo_list.size(), features);
        // The height the rule asks for, seen where the layout's minimum does not hold the window
        // larger (it does for the smallest counts).
        dialog->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        dialog->setMinimumSize(0, 0);
        dialog->_resize_dialog();
        QCOMPARE(dialog->size(), QSize(600, height));
        // A model whose details are hidden takes the small size.
        dialog->ui.model_details_frame->hide();
        dialog->_resize_dialog();
        QCOMPARE(dialog->size(), QSize(600, 180));
    }

    // What a freshly opened dialog shows.
    void opens_on_the_registry()
    {
        std::unique_ptr<PredictDialog> dialog(open());
        QCOMPARE(dialog->ui.model_location_combo->currentText(), QStringLiteral("Cloud Node (MLflow)"));
        QCOMPARE(dialog->ui.model_path_label->text(), QStringLiteral("Model URI:"));
        QVERIFY(dialog->ui.model_path_line_edit->text().isEmpty());
        QCOMPARE(dialog->ui.model_path_line_edit->placeholderText(), QStringLiteral("Model or run URI. You can click [...] to search"));
        QVERIFY(dialog->ui.model_details_frame->isHidden());
        QVERIFY(dialog->ui.open_model_ws_button->isHidden());
        QVERIFY(dialog->ui.temp_field_name_label->isHidden() && dialog->ui.temp_param_combo->isHidden()
                && dialog->ui.temp_field_help->isHidden());
        QCOMPARE(dialog->ui.params_grid_layout->count(), 0);
        QCOMPARE(dialog->size(), QSize(600, 180));
        // The wizard picture, fitted into 50 x 50 (scaled up or down until one side is 50) with
        // its proportions kept and smoothed: not the form's placeholder nor another picture.
        const QPixmap picture = dialog->ui.header_img_label->pixmap();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 50 && picture.height() <= 50 && (picture.width() == 50 || picture.height() == 50));
        const QPixmap wizard(QStringLiteral(":/rc/img/toolbar/wizard.png"));
        QVERIFY(!wizard.isNull());
        QCOMPARE(picture.toImage(), wizard.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage());
        QVERIFY(dialog->get_selected_features().isEmpty());
    }

    // One row per feature: name label, column combo and, where the feature has help, a help
    // label, each in its column with its name, alignment and policy; a location change takes
    // every row out of the grid again, rows without help included.
    void feature_rows_as_built()
    {
        std::unique_ptr<PredictDialog> dialog(open({"age", "income", "city"}));
        load_local(dialog.get(), write_file(dir, "rows.conf", conf_json("rows", {"age", "5"}, {"Age in years & months"})));
        QCOMPARE(dialog->feature_label_list.size(), 2);
        QCOMPARE(dialog->feature_help_label_list.size(), 2);
        QGridLayout *grid = dialog->ui.params_grid_layout;
        for (int i = 0; i < 2; ++i) {
            QLabel *label = dialog->feature_label_list[i];
            QComboBox *combo = dialog->feature_combo_list[i];
            QCOMPARE(label->objectName(), QStringLiteral("feature_label_%1").arg(i));
            QCOMPARE(combo->objectName(), QStringLiteral("feature_combo_%1").arg(i));
            // Made on the details frame; the grid puts them on its scrolled contents.
            QVERIFY(dialog->ui.model_details_frame->isAncestorOf(label));
            QVERIFY(dialog->ui.model_details_frame->isAncestorOf(combo));
            QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
            QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(combo->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(grid->itemAtPosition(i, 0)->widget(), label);
            QCOMPARE(grid->itemAtPosition(i, 0)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
            QCOMPARE(grid->itemAtPosition(i, 1)->widget(), combo);
            QCOMPARE(grid->itemAtPosition(i, 1)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
            QStringList items;
            for (int k = 0; k < combo->count(); ++k)
                items << combo->itemText(k);
            QCOMPARE(items, QStringList({"", "age", "income", "city"}));
        }
        QCOMPARE(dialog->feature_label_list[1]->text(), QStringLiteral("5 : "));
        // The tool tip is the help text as written.
        QCOMPARE(tool_tip_as_shown(dialog->feature_label_list[0]), QStringLiteral("Age in years & months"));
        // The second feature has no help: no label, an empty tool tip, nothing in column 2.
        QVERIFY(dialog->feature_label_list[1]->toolTip().isEmpty());
        QVERIFY(!dialog->feature_help_label_list[1]);
        QVERIFY(!grid->itemAtPosition(1, 2));
        QLabel *help = dialog->feature_help_label_list[0];
        QCOMPARE(help->objectName(), QStringLiteral("field_help_label_0"));
        QCOMPARE(help->text(), QStringLiteral("Age in years & months"));
        QVERIFY(help->wordWrap());
        QCOMPARE(help->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(help->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(help->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(grid->itemAtPosition(0, 2)->widget(), help);
        QCOMPARE(grid->itemAtPosition(0, 2)->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        const QList<QWidget *> row_widgets{dialog->feature_label_list[0], dialog->feature_combo_list[0], help,
                                           dialog->feature_label_list[1], dialog->feature_combo_list[1]};
        // Rows put into a grid are shown from the event loop: wait for them, so that the clean-up
        // below is seen hiding rows that were on screen.
        QTRY_VERIFY(std::all_of(row_widgets.cbegin(), row_widgets.cend(), [](QWidget *w) { return w->isVisible(); }));
        choose(dialog->ui.model_location_combo, QStringLiteral("Cloud Node (MLflow)"));
        QCOMPARE(grid->count(), 0);
        for (QWidget *widget : row_widgets)
            QVERIFY(widget->isHidden());
        // Emptied as they go: the labels' texts and the combos' items.
        QVERIFY(qobject_cast<QLabel *>(row_widgets[0])->text().isEmpty());
        QCOMPARE(qobject_cast<QComboBox *>(row_widgets[1])->count(), 0);
        QVERIFY(qobject_cast<QLabel *>(row_widgets[2])->text().isEmpty());
        QVERIFY(dialog->feature_label_list.isEmpty() && dialog->feature_help_label_list.isEmpty());
    }

    // Only features with a help text get a help label; an empty entry counts as none, wherever
    // it stands in the list, and the rows after it keep their own help.
    void help_labels_only_for_help_texts_data()
    {
        QTest::addColumn<QStringList>("help");
        QTest::addColumn<QList<bool>>("has_help");
        QTest::newRow("empty entry between two") << QStringList{"Age in years", "", "Home town"} << QList<bool>{true, false, true};
        QTest::newRow("empty first entry") << QStringList{"", "Yearly income"} << QList<bool>{false, true, false};
        QTest::newRow("all empty") << QStringList{"", "", ""} << QList<bool>{false, false, false};
    }
    void help_labels_only_for_help_texts()
    {
        QFETCH(QStringList, help);
        QFETCH(QList<bool>, has_help);
        std::unique_ptr<PredictDialog> dialog(open({"age", "income", "city"}));
        load_local(dialog.get(), write_file(dir, "help.conf", conf_json("help", {"age", "income", "city"}, help)));
        QCOMPARE(dialog->feature_help_label_list.size(), 3);
        QGridLayout *grid = dialog->ui.params_grid_layout;
        for (int i = 0; i < 3; ++i) {
            QLabel *shown = dialog->feature_help_label_list[i];
            QCOMPARE(shown != nullptr, has_help[i]);
            QCOMPARE(grid->itemAtPosition(i, 2) != nullptr, has_help[i]);
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("field_help_label_%1").arg(i)) != nullptr, has_help[i]);
            QCOMPARE(tool_tip_as_shown(dialog->feature_label_list[i]), help.value(i));
            if (has_help[i]) {
                QCOMPARE(shown->text(), help[i]);
                QCOMPARE(grid->itemAtPosition(i, 2)->widget(), shown);
            }
        }
    }

    void fuzzy_matching_data()
    {
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("case ignored") << QStringList{"Age", "Income"} << QStringList{"income", "age"} << QStringList{"age", "income"};
        // Both features are closest to "amount"; the better one gets it, the other its next best.
        QTest::newRow("two features, one column") << QStringList{"amount", "amounts"} << QStringList{"amount", "amount_usd"}
                                                  << QStringList{"amount", "amount_usd"};
        QTest::newRow("equal scores go to the first") << QStringList{"abcd", "abce"} << QStringList{"abcf"} << QStringList{"abcf", ""};
        QTest::newRow("0.6 is taken") << QStringList{"abcde"} << QStringList{"abcxy"} << QStringList{"abcxy"};
        QTest::newRow("0.59 is not") << QStringList{"abcde"} << QStringList{"abcdefghijkl"} << QStringList{""};
        QTest::newRow("more features than columns") << QStringList{"a1", "a2", "zzz"} << QStringList{"a1"} << QStringList{"a1", "", ""};
        QTest::newRow("no columns") << QStringList{"age"} << QStringList{} << QStringList{""};
        QTest::newRow("numeric name") << QStringList{"5"} << QStringList{"x", "5"} << QStringList{"5"};
        // A capital sigma at a word's end lower-cases to the final form, on either side: each
        // name then matches the column spelt the same way in full, not the one with a medial σ.
        QTest::newRow("final sigma of a feature") << QStringList{"ΟΔΟΣ"} << QStringList{"οδοσ", "οδος"} << QStringList{"οδος"};
        QTest::newRow("final sigma of a column") << QStringList{"οδοσ", "οδος"} << QStringList{"ΟΔΟΣ"} << QStringList{"", "ΟΔΟΣ"};
    }

    // One entry per feature, "" where no column was taken.
    void fuzzy_matching()
    {
        QFETCH(QStringList, features);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, selected);
        std::unique_ptr<PredictDialog> dialog(open(columns));
        load_local(dialog.get(), write_file(dir, "match.conf", conf_json("m", features)));
        QCOMPARE(dialog->get_selected_features(), selected);
        // Every combo offers the empty choice and the worksheet's columns, nothing else.
        for (const QComboBox *combo : dialog->feature_combo_list) {
            QCOMPARE(combo->count(), 1 + columns.size());
            QCOMPARE(combo->itemText(0), QString());
        }
        // Matching again gives the same.
        dialog->_fuzzy_match_features();
        QCOMPARE(dialog->get_selected_features(), selected);
    }

    void conf_loads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");  // the box's text up to what follows; empty: no box
        QTest::addColumn<QString>("follows");  // "path": the path field's text; "parser": the check's words and "."
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << "" << "nothing/here.conf" << "An error occurred:\n\nFile doesn't exist. \n" << "path" << false;
        // Followed by nothing at all: the empty path is the whole rest of the text.
        QTest::newRow("empty path") << "" << "" << "An error occurred:\n\nFile doesn't exist. \n" << "path" << false;
        QTest::newRow("capitals") << "MODEL.CONF" << "MODEL.CONF" << "" << "" << true;
        QTest::newRow("further extension") << "x.conf.bak" << "x.conf.bak"
                                           << "An error occurred:\n\nPlease select a model configuration (.conf) file." << "" << false;
        // The path is tested as typed: a trailing blank names another file, and the text names
        // the path with its blank.
        QTest::newRow("trailing blank") << "blank.conf" << "blank.conf " << "An error occurred:\n\nFile doesn't exist. \n" << "path"
                                        << false;
        QTest::newRow("invalid") << "broken.conf" << "broken.conf" << "A system error occurred:\n\nCould not parse model .conf file. \n"
                                 << "parser" << false;
        // The verification's own words follow, closed by a full stop.
        QTest::newRow("no features") << "nofeat.conf" << "nofeat.conf"
                                     << "A system error occurred:\n\nCould not parse model .conf file. \nit lists no features (features_list)."
                                     << "" << false;
        QTest::newRow("folder") << "folder.conf/" << "folder.conf" << "An error occurred:\n\nCould not read the model configuration file. \n"
                                << "path" << false;
        // One byte past the limit: refused before anything is read, so no file text is kept.
        QTest::newRow("oversized") << "huge.conf" << "huge.conf" << "An error occurred:\n\nCould not read the model configuration file. \n"
                                   << "path" << false;
    }

    void conf_loads()
    {
        QFETCH(QString, file);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(QString, follows);
        QFETCH(bool, shown);
        QTemporaryDir here;
        if (file.endsWith('/')) {
            QDir(here.path()).mkpath(file);
        } else if (file == QLatin1String("huge.conf")) {
            // A sparse file: as large as needed without writing its bytes.
            QFile huge(here.filePath(file));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(PredictDialog::MAX_CONF_BYTES + 1));
        } else if (!file.isEmpty())
            write_file(here, file, file == "broken.conf"    ? QStringLiteral("{not json")
                                   : file == "nofeat.conf" ? conf_json("churn", {})
                                                           : conf_json("churn", {"age", "city"}, {"Age in years"}, "ops@example.com"));
        std::unique_ptr<PredictDialog> dialog(open());
        choose(dialog->ui.model_location_combo, QStringLiteral("Your local computer"));
        // The user made the dialog larger: a refused file brings it back to its rule's size.
        dialog->resize(900, 700);
        dialog->ui.model_path_line_edit->setText(typed.isEmpty() || typed.startsWith("nothing") ? typed : here.filePath(typed));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        if (error.isEmpty()) {
            QVERIFY2(fixture.boxes->texts.isEmpty(), qPrintable(fixture.boxes->texts.join('|')));
        } else {
            // The whole text, word for word: the path as it stands in the field, or the words of
            // the core's own check of what the file holds.
            const QString field = dialog->ui.model_path_line_edit->text();
            QString expected = error;
            if (follows == QLatin1String("path"))
                expected += field;
            else if (follows == QLatin1String("parser"))
                expected += vantrelcore::ModelConfParser(field, QStringLiteral("{not json")).verify_model_conf() + QLatin1Char('.');
            QCOMPARE(fixture.boxes->texts, QStringList{expected});
        }
        QCOMPARE(dialog->ui.model_details_frame->isVisible(), shown);
        if (!shown) {
            QCOMPARE(dialog->size(), QSize(600, 180));
            // A file read but refused keeps its text.
            QCOMPARE(dialog->model_conf_data.has_value(), file == QLatin1String("broken.conf") || file == QLatin1String("nofeat.conf"));
            if (file == QLatin1String("broken.conf"))
                QCOMPARE(*dialog->model_conf_data, QStringLiteral("{not json"));
            else if (dialog->model_conf_data)
                QCOMPARE(*dialog->model_conf_data, conf_json("churn", {}));
            return;
        }
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("churn"));
        QCOMPARE(dialog->ui.model_description_label->text(), QStringLiteral("Predicts churn\nContact: ops@example.com"));
        QCOMPARE(dialog->ui.predicted_label_name_line_edit->text(), QStringLiteral("churn_pred"));
        QCOMPARE(row_names(*dialog), QStringList({"age : ", "city : "}));
        // Only the first feature has help.
        QVERIFY(dialog->feature_help_label_list[0] && !dialog->feature_help_label_list[1]);
        QVERIFY(dialog->model_conf_data && dialog->model_conf_data->contains("ops@example.com"));
    }

    void signatures_data()
    {
        QTest::addColumn<QString>("signature_json");
        QTest::addColumn<QStringList>("features");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("refused");  // the signature cannot be read: the model shown before stays
        QTest::addColumn<QString>("logged");  // the reason in the trace of the debug entry; empty: no entry
        QTest::newRow("two inputs") << signature({"age", "city"}) << QStringList{"age", "city"} << QStringList{"double", "double"} << false
                                    << "";
        QTest::newRow("none") << QString() << QStringList{} << QStringList{} << false << "";
        QTest::newRow("inputs not text") << "{\"inputs\": [{\"name\": \"age\", \"type\": \"long\"}]}" << QStringList{} << QStringList{} << false
                                         << "The signature's \"inputs\" member is not a text";
        QTest::newRow("inputs text not an array") << "{\"inputs\": \"{\\\"name\\\": \\\"age\\\"}\"}" << QStringList{} << QStringList{}
                                                  << false << "The signature's \"inputs\" text is not a JSON array";
        QTest::newRow("second without type")
            << "{\"inputs\": \"[{\\\"name\\\": \\\"age\\\", \\\"type\\\": \\\"long\\\"}, {\\\"name\\\": \\\"city\\\"}, {\\\"name\\\": \\\"x\\\", \\\"type\\\": \\\"long\\\"}]\"}"
            << QStringList{"age", "city"} << QStringList{"long"} << false << "Input 1 of the signature has no \"type\"";
        QTest::newRow("second without name")
            << "{\"inputs\": \"[{\\\"name\\\": \\\"age\\\", \\\"type\\\": \\\"long\\\"}, {\\\"type\\\": \\\"long\\\"}, {\\\"name\\\": \\\"x\\\", \\\"type\\\": \\\"long\\\"}]\"}"
            << QStringList{"age"} << QStringList{"long"} << false << "Input 1 of the signature has no \"name\"";
        QTest::newRow("not json") << "{inputs" << QStringList{"before"} << QStringList{"double"} << true << "";
        QTest::newRow("not an object") << "[1, 2]" << QStringList{"before"} << QStringList{"double"} << true << "";
    }

    // A damaged signature is a failure of what the registry sent, shown as a system error, and
    // leaves the model shown before.
    void signatures()
    {
        QFETCH(QString, signature_json);
        QFETCH(QStringList, features);
        QFETCH(QStringList, types);
        QFETCH(bool, refused);
        QFETCH(QString, logged);
        QList<NodeResponse> answers{meta_answer("before", signature({"before"})), meta_answer("churn", signature_json)};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        std::unique_ptr<PredictDialog> dialog(open({"age", "city", "before"}));
        load_registered(dialog.get(), QStringLiteral("models:/before/1"));
        const QSize size_before = dialog->size();
        QStringList debug_lines;
        testsupport::LogCapture capture(debug_lines, vantrelcore::LogLevel::DEBUG_LEVEL);
        load_registered(dialog.get(), QStringLiteral("  models:/churn/latest "));
        capture.stop();
        // Unreadable inputs are logged once, with the reason as the entry's trace; the model is
        // still shown, at the same size.
        const QStringList entries = debug_lines.filter(QStringLiteral("Could not read model signature"));
        QCOMPARE(entries.size(), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(entries.first().contains(QStringLiteral("Could not read model signature\nTraceback:\n"))
                         && entries.first().contains(logged),
                     qPrintable(entries.first()));
        for (qsizetype i = 0; i < debug_lines.size(); ++i)
            if (debug_lines.at(i).contains(QStringLiteral("Could not read model signature")))
                QCOMPARE(capture.levels.at(i), vantrelcore::LogLevel::DEBUG_LEVEL);
        QCOMPARE(dialog->size(), size_before);
        // No worksheet came with the model: nothing to open.
        QVERIFY(dialog->ui.open_model_ws_button->isHidden());
        QCOMPARE(dialog->features_list, features);
        QCOMPARE(dialog->features_types_list, types);
        QCOMPARE(dialog->get_selected_features(), features);
        QCOMPARE(dialog->ui.model_name_label->text(), refused ? QStringLiteral("before") : QStringLiteral("churn"));
        QCOMPARE(fixture.boxes->texts.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(fixture.boxes->texts.first().startsWith("A system error occurred:\n\nThe model's signature could not be read: "),
                     qPrintable(fixture.boxes->texts.first()));
        QVERIFY(dialog->ui.model_details_frame->isVisible());
        QVERIFY(dialog->ui.load_model_button->isEnabled());
        const auto sent = fixture.provider->requests_of_kind(vantrelcore::GetModelMetaRequest::KIND);
        QCOMPARE(vantrelcore::GetModelMetaRequest::from_request({sent.last().kind, sent.last().fields}).model_uri,
                 std::optional<QString>(QStringLiteral("models:/churn/latest")));
    }

    // The metadata job on its own: what each answer of the worker leaves in its results.
    void model_meta_job_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("config");  // "none", "empty" or "model"
        QTest::addColumn<QString>("worksheet");  // "none", "empty" or "some"
        QTest::addColumn<bool>("uri_given");
        QTest::addColumn<bool>("conf_set");
        QTest::addColumn<QString>("binary");  // "none" or the bytes
        QTest::newRow("configuration, no worksheet") << true << "model" << "none" << true << true << "none";
        QTest::newRow("empty configuration, worksheet") << true << "empty" << "some" << true << false << "d3M=";
        QTest::newRow("empty worksheet text") << true << "model" << "empty" << true << true << "";
        QTest::newRow("failure carrying a configuration") << false << "model" << "some" << true << false << "none";
        QTest::newRow("no model address") << true << "none" << "none" << false << false << "none";
    }

    void model_meta_job()
    {
        QFETCH(bool, success);
        QFETCH(QString, config);
        QFETCH(QString, worksheet);
        QFETCH(bool, uri_given);
        QFETCH(bool, conf_set);
        QFETCH(QString, binary);
        vantrelcore::ModelConfig model;
        model.model_name = QStringLiteral("churn");
        const std::optional<QString> config_json =
            config == QLatin1String("none") ? std::nullopt : std::optional<QString>(config == QLatin1String("empty") ? QStringLiteral("") : model.to_json());
        const std::optional<QString> ws_b64 =
            worksheet == QLatin1String("none") ? std::nullopt : std::optional<QString>(worksheet == QLatin1String("empty") ? QStringLiteral("") : QStringLiteral("d3M="));
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND,
                                       GetModelMetaResponse{.op_result = success ? vantrelcore::OPResult::ok()
                                                                                 : vantrelcore::OPResult::fail(QStringLiteral("no such model"),
                                                                                                               QStringLiteral("the registry holds no churn")),
                                                            .model_config_json = config_json,
                                                            .prepare_ws_b64 = ws_b64}
                                           .to_response());
        const std::optional<QString> uri = uri_given ? std::optional<QString>(QStringLiteral("models:/churn/2")) : std::nullopt;
        GetModelMetaThread job(nullptr, fixture.state.get(), fixture.wsm, uri, QStringLiteral("sqlite:///mlflow.db"));
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(&job) && !fixture.state->thread_manager->is_registered(&job), 20000);
        QCOMPARE(job.op_result.success, success);
        // A failure is the worker's own result, its message and details included.
        if (!success) {
            QCOMPARE(job.op_result.msg, QStringLiteral("no such model"));
            QCOMPARE(job.op_result.details, QStringLiteral("the registry holds no churn"));
        }
        QCOMPARE(job.model_conf.has_value(), conf_set);
        if (conf_set)
            QCOMPARE(job.model_conf->model_name, QStringLiteral("churn"));
        QCOMPARE(job.prepare_ws_binary.has_value(), binary != QLatin1String("none"));
        if (job.prepare_ws_binary)
            QCOMPARE(*job.prepare_ws_binary, binary.toUtf8());
        // The address goes out as given, none included.
        const auto sent = fixture.provider->requests_of_kind(vantrelcore::GetModelMetaRequest::KIND);
        QCOMPARE(sent.size(), 1);
        const auto request = vantrelcore::GetModelMetaRequest::from_request({sent.last().kind, sent.last().fields});
        QCOMPARE(request.model_uri, uri);
        QCOMPARE(request.mlflow_tracking_uri, std::optional<QString>(QStringLiteral("sqlite:///mlflow.db")));
    }

    // Configuration text that is no JSON object fails the job: nothing is kept, and the dialog
    // reports it instead of showing an empty model.
    void damaged_configuration_fails_the_job()
    {
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND,
                                       GetModelMetaResponse{.op_result = vantrelcore::OPResult::ok(),
                                                            .model_config_json = QStringLiteral("{broken"),
                                                            .prepare_ws_b64 = QStringLiteral("d3M=")}
                                           .to_response());
        GetModelMetaThread job(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("models:/churn/2"), std::nullopt);
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(&job) && !fixture.state->thread_manager->is_registered(&job), 20000);
        log.stop();
        QVERIFY(!job.op_result.success);
        // The failure is logged at error level, with the exception's information.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY(!job.op_result.details.isEmpty());
        QVERIFY(!job.model_conf);
        QVERIFY(!job.prepare_ws_binary);
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/churn/2"));
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QVERIFY(fixture.boxes->texts.first().contains("Could not load AI model metadata from Mlflow."));
        QVERIFY(!dialog->ui.model_details_frame->isVisible());
    }

    // Whatever the job raises, no worker on the node included, ends it as a failure carrying the
    // message it was given and the cause in its details, logged once, with nothing kept.
    void model_meta_job_raises_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("details_hold");
        QTest::newRow("no worker") << "no worker" << "no worker on its cloud node";
        QTest::newRow("damaged configuration") << "damaged configuration" << "could not be read";
    }

    void model_meta_job_raises()
    {
        QFETCH(QString, cause);
        QFETCH(QString, details_hold);
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND,
                                       GetModelMetaResponse{.op_result = vantrelcore::OPResult::ok(),
                                                            .model_config_json = QStringLiteral("{broken"),
                                                            .prepare_ws_b64 = QStringLiteral("d3M=")}
                                           .to_response());
        if (cause == QLatin1String("no worker"))
            fixture.wsm->webs_client.reset();
        GetModelMetaThread job(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("models:/churn/2"), std::nullopt, {},
                               QStringLiteral("done"), QStringLiteral("Could not fetch the model's metadata"));
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        job.start();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(&job) && !fixture.state->thread_manager->is_registered(&job), 20000);
        log.stop();
        QVERIFY(!job.op_result.success);
        QVERIFY(job.op_result.error);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not fetch the model's metadata"));
        QVERIFY2(job.op_result.details.contains(details_hold), qPrintable(job.op_result.details));
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines.first().contains(QStringLiteral("Could not fetch the model's metadata")), qPrintable(log.lines.first()));
        QVERIFY(!job.model_conf);
        QVERIFY(!job.prepare_ws_binary);
        QCOMPARE(fixture.provider->requests_of_kind(vantrelcore::GetModelMetaRequest::KIND).size(),
                 cause == QLatin1String("no worker") ? 0 : 1);
    }

    void failed_metadata_always_has_a_headline_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::newRow("silent failure") << QString() << QString();
        QTest::newRow("with message") << QStringLiteral("No model named churn") << QString();
        QTest::newRow("with message and details")
            << QStringLiteral("No model named churn") << QStringLiteral("registry at http://mlflow:5000 has 3 models");
    }

    void failed_metadata_always_has_a_headline()
    {
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QList<NodeResponse> answers{meta_answer("before", signature({"age"})),
                                    GetModelMetaResponse{.op_result = vantrelcore::OPResult::fail(msg, details)}.to_response()};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/before/1"));
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        // The model shown before stays.
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("before"));
        QVERIFY(dialog->ui.model_details_frame->isVisible());
        QCOMPARE(dialog->feature_combo_list.size(), 1);
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QVERIFY(fixture.boxes->texts.first().contains("Could not load AI model metadata from Mlflow."));
        QVERIFY(fixture.boxes->texts.first().contains(msg));
        // The worker's details go with it, for the user to open.
        QCOMPARE(fixture.boxes->details.size(), 1);
        QCOMPARE(fixture.boxes->details.first(), details);
        QVERIFY(dialog->ui.load_model_button->isEnabled());
    }

    // An MLflow model replaces a local one completely: no local file text stays behind it. A job
    // that succeeds without a named model leaves the model shown before as the model kept.
    void mlflow_model_replaces_what_was_kept()
    {
        QList<NodeResponse> answers{meta_answer("before", signature({"age"})),
                                    GetModelMetaResponse{.op_result = vantrelcore::OPResult::ok()}.to_response()};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        std::unique_ptr<PredictDialog> dialog(open());
        load_local(dialog.get(), write_file(dir, "local.conf", conf_json("local", {"age"})));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("local"));
        QVERIFY(dialog->model_conf_data);
        choose(dialog->ui.model_location_combo, QStringLiteral("Cloud Node (MLflow)"));
        load_registered(dialog.get(), QStringLiteral("models:/before/1"));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("before"));
        QVERIFY(!dialog->model_conf_data);
        QVERIFY(std::holds_alternative<vantrelcore::ModelConfig>(dialog->model_conf));
        QVERIFY(fixture.boxes->texts.isEmpty());
        load_registered(dialog.get(), QStringLiteral("models:/nameless/1"));
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QVERIFY(fixture.boxes->texts.first().contains("Could not load AI model metadata from Mlflow."));
        QVERIFY(std::holds_alternative<vantrelcore::ModelConfig>(dialog->model_conf));
        QCOMPARE(std::get<vantrelcore::ModelConfig>(dialog->model_conf).model_name, QStringLiteral("before"));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("before"));
        QVERIFY(dialog->ui.model_details_frame->isVisible());
    }

    // A registry answer whose model has no name is refused like one without a model: the model
    // shown before stays, with its name and rows.
    void nameless_model_keeps_the_shown_one()
    {
        QList<NodeResponse> answers{meta_answer("before", signature({"age"})), meta_answer(QString(), signature({"x", "y"}))};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        std::unique_ptr<PredictDialog> dialog(open({"age", "x", "y"}));
        load_registered(dialog.get(), QStringLiteral("models:/before/1"));
        load_registered(dialog.get(), QStringLiteral("models:/nameless/1"));
        QCOMPARE(fixture.boxes->texts, QStringList{QStringLiteral("A system error occurred:\n\nCould not load AI model metadata from Mlflow.")});
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("before"));
        QCOMPARE(dialog->features_list, QStringList{"age"});
        QCOMPARE(dialog->feature_label_list.size(), 1);
        QCOMPARE(std::get<vantrelcore::ModelConfig>(dialog->model_conf).model_name, QStringLiteral("before"));
    }

    // A refused answer that brings a worksheet of its own: the model shown before stays, and its
    // worksheet button opens neither that worksheet nor anything else under the shown model's name.
    void refused_answer_keeps_its_worksheet_away_data()
    {
        QTest::addColumn<QString>("answer");  // "no configuration", "no name" or "damaged signature"
        QTest::newRow("no configuration") << "no configuration";
        QTest::newRow("no name") << "no name";
        QTest::newRow("damaged signature") << "damaged signature";
    }
    void refused_answer_keeps_its_worksheet_away()
    {
        QFETCH(QString, answer);
        const QString own = QString::fromLatin1(QByteArray("before's worksheet").toBase64());
        const QString other = QString::fromLatin1(QByteArray("another model's worksheet").toBase64());
        NodeResponse refused;
        if (answer == QLatin1String("no configuration"))
            refused = GetModelMetaResponse{.op_result = vantrelcore::OPResult::ok(), .prepare_ws_b64 = other}.to_response();
        else if (answer == QLatin1String("no name"))
            refused = meta_answer(QString(), signature({"age"}), other);
        else
            refused = meta_answer(QStringLiteral("churn"), QStringLiteral("{inputs"), other);
        QList<NodeResponse> answers{meta_answer("before", signature({"age"}), own), refused};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        QList<QString> opened;
        QObject context;
        fixture.state->signals->connect_to_on_open_sheetview(&context, [&](const QString &path, const QString &, bool) {
            opened << path;
        });
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/before/1"));
        load_registered(dialog.get(), QStringLiteral("models:/other/1"));
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("before"));
        QVERIFY(dialog->ui.open_model_ws_button->isVisible());
        fixture.boxes->texts.clear();
        QTest::mouseClick(dialog->ui.open_model_ws_button, Qt::LeftButton);
        for (const QString &path : std::as_const(opened))
            QFile::remove(path);
        QCOMPARE(opened, QList<QString>());
        QCOMPARE(fixture.boxes->texts, QStringList{QStringLiteral("A system error occurred:\n\nCould not retrieve worksheet")});
    }

    void blank_uri_asks_for_one()
    {
        std::unique_ptr<PredictDialog> dialog(open());
        dialog->ui.model_path_line_edit->setText(QStringLiteral("   "));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(fixture.boxes->texts.first(),
                 QStringLiteral("An error occurred:\n\nPlease provide an MLflow model URI like one of the below, or click [...] "
                                "to search.\n\nmodels:/ model name / model version\nruns:/ run id /model"));
        QVERIFY(!dialog->get_model_meta_thread);
        QVERIFY(dialog->ui.load_model_button->isEnabled());
    }

    // Loading asks the node with the tracking address configured at the moment of the load,
    // not with the one the dialog was opened with for the search.
    void registry_load_uses_the_configured_tracking_address()
    {
        const QString before = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
        const auto restore = qScopeGuard([before] { vantrelcore::core_conf_glbl.mlflow.db_conn_str = before; });
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND, meta_answer("churn", signature({"age"})));
        std::unique_ptr<PredictDialog> dialog(open({"age"}, nullptr, QStringLiteral("http://search-only:5000")));
        vantrelcore::core_conf_glbl.mlflow.db_conn_str = QStringLiteral("postgresql://mlflow-host/mlflow");
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        const auto sent = fixture.provider->requests_of_kind(vantrelcore::GetModelMetaRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(vantrelcore::GetModelMetaRequest::from_request({sent.last().kind, sent.last().fields}).mlflow_tracking_uri,
                 std::optional<QString>(QStringLiteral("postgresql://mlflow-host/mlflow")));
    }

    // A second load while the first still runs: the first is asked to stop, and only the second
    // one's model is shown.
    void stale_job_dropped()
    {
        QSemaphore release_first;
        std::atomic<int> calls{0};
        std::atomic<bool> first_asked_to_stop{false};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          if (calls.fetch_add(1) == 0) {
                                              release_first.acquire();
                                              first_asked_to_stop = QThread::currentThread()->isInterruptionRequested();
                                              return meta_answer("first", signature({"age"}));
                                          }
                                          return meta_answer("second", signature({"city"}));
                                      });
        std::unique_ptr<PredictDialog> dialog(open());
        dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/first/1"));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QPointer<GetModelMetaThread> first = dialog->get_model_meta_thread;
        QTRY_COMPARE(calls.load(), 1);
        dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/second/1"));
        dialog->_load_model_details();
        QVERIFY(wait_handled(dialog->get_model_meta_thread));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("second"));
        release_first.release();
        QVERIFY(wait_handled(first));
        QVERIFY(first_asked_to_stop);
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("second"));
        QCOMPARE(dialog->features_list, QStringList{"city"});
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    // A registry load still running when the user moves to another location is dropped there:
    // Load is usable at once, and the late answer shows neither its model nor its failure, also
    // after coming back to the registry location.
    void load_left_for_another_location_data()
    {
        QTest::addColumn<QStringList>("moves");
        QTest::addColumn<bool>("fails");
        QTest::newRow("to local, model") << QStringList{"Your local computer"} << false;
        QTest::newRow("to local, failure") << QStringList{"Your local computer"} << true;
        QTest::newRow("to storage and back, model") << QStringList{"Cloud Storage (S3)", "Cloud Node (MLflow)"} << false;
    }
    void load_left_for_another_location()
    {
        QFETCH(QStringList, moves);
        QFETCH(bool, fails);
        QSemaphore release;
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          release.tryAcquire(1, 20000);
                                          return fails ? GetModelMetaResponse{.op_result = vantrelcore::OPResult::fail(
                                                                                  QStringLiteral("No model named late"))}
                                                             .to_response()
                                                       : meta_answer("late", signature({"age"}),
                                                                     QString::fromLatin1(QByteArray("ws").toBase64()));
                                      });
        const auto releasing = qScopeGuard([&release] { release.release(); });
        std::unique_ptr<PredictDialog> dialog(open({"age"}));
        dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/late/1"));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QPointer<GetModelMetaThread> job = dialog->get_model_meta_thread;
        QVERIFY(job);
        QVERIFY(!dialog->ui.load_model_button->isEnabled());
        for (const QString &location : std::as_const(moves))
            choose(dialog->ui.model_location_combo, location);
        QVERIFY(dialog->ui.load_model_button->isEnabled());
        release.release();
        // The job deletes itself once its finish has been delivered.
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        QVERIFY2(fixture.boxes->texts.isEmpty(), qPrintable(fixture.boxes->texts.join('|')));
        QVERIFY(dialog->ui.model_details_frame->isHidden());
        QVERIFY(dialog->ui.open_model_ws_button->isHidden());
        QVERIFY(dialog->ui.model_name_label->text() != QStringLiteral("late"));
        QVERIFY(dialog->feature_combo_list.isEmpty());
        QVERIFY(std::holds_alternative<std::monostate>(dialog->model_conf));
        QVERIFY(dialog->ui.load_model_button->isEnabled());
        QCOMPARE(dialog->size(), QSize(600, 180));
    }

    // A registered model shows its description and proposes its target as the new column; in
    // the dark theme its feature combos get readable text. Its worksheet button goes with each
    // display: hidden for a model without a worksheet, and hidden by a change of location.
    void registered_model_display_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light theme") << false;
        QTest::newRow("dark theme") << true;
    }
    void registered_model_display()
    {
        QFETCH(bool, dark);
        fixture.state->is_dark_mode = dark;
        const auto restore = qScopeGuard([this] { fixture.state->is_dark_mode = false; });
        const QString b64 = QString::fromLatin1(QByteArray("worksheet bytes").toBase64());
        QList<NodeResponse> answers{meta_answer("churn", signature({"age", "city"}), b64), meta_answer("plain", signature({"age"})),
                                    meta_answer("churn", signature({"age", "city"}), b64)};
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          return answers.takeFirst();
                                      });
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("churn"));
        QCOMPARE(dialog->ui.model_description_label->text(), QStringLiteral("registered churn"));
        QCOMPARE(dialog->ui.predicted_label_name_line_edit->text(), QStringLiteral("churned"));
        QCOMPARE(dialog->feature_combo_list.size(), 2);
        for (const QComboBox *combo : std::as_const(dialog->feature_combo_list))
            QCOMPARE(combo->styleSheet(), dark ? QStringLiteral("color: white;") : QString());
        QVERIFY(dialog->ui.open_model_ws_button->isVisible());

        load_registered(dialog.get(), QStringLiteral("models:/plain/1"));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("plain"));
        QVERIFY(dialog->ui.open_model_ws_button->isHidden());

        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        QVERIFY(dialog->ui.open_model_ws_button->isVisible());
        choose(dialog->ui.model_location_combo, QStringLiteral("Your local computer"));
        QVERIFY(dialog->ui.open_model_ws_button->isHidden());
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    // The contact of a local model, written as any JSON value, is shown as its text after the
    // description; none or an empty one adds no contact line.
    void local_contact_as_text_data()
    {
        QTest::addColumn<QString>("contact_json");  // the member's JSON value; empty: no member
        QTest::addColumn<QString>("description");
        QTest::newRow("text") << "\"ops@example.com\"" << "Predicts churn\nContact: ops@example.com";
        QTest::newRow("number") << "5551234" << "Predicts churn\nContact: 5551234";
        QTest::newRow("fraction") << "12.5" << "Predicts churn\nContact: 12.5";
        QTest::newRow("list") << "[\"ann\", \"bob\"]" << "Predicts churn\nContact: [\"ann\",\"bob\"]";
        QTest::newRow("null") << "null" << "Predicts churn";
        QTest::newRow("empty text") << "\"\"" << "Predicts churn";
        QTest::newRow("missing") << "" << "Predicts churn";
    }
    void local_contact_as_text()
    {
        QFETCH(QString, contact_json);
        QFETCH(QString, description);
        QString text = QStringLiteral("{\"name\": \"churn\", \"desc\": \"Predicts churn\", \"predicted_label_name\": \"churn_pred\", "
                                      "\"features_list\": [\"age\"], \"model_dir\": \"models/churn/1\"");
        if (!contact_json.isEmpty())
            text += QStringLiteral(", \"contact\": ") + contact_json;
        text += QLatin1Char('}');
        std::unique_ptr<PredictDialog> dialog(open());
        load_local(dialog.get(), write_file(dir, "contact.conf", text));
        QVERIFY2(fixture.boxes->texts.isEmpty(), qPrintable(fixture.boxes->texts.join('|')));
        QCOMPARE(dialog->ui.model_description_label->text(), description);
    }

    // A second local model replaces the rows of the first; a file that fails its check afterwards
    // keeps what was shown (name and rows) inside the hidden details.
    void local_models_in_a_row()
    {
        std::unique_ptr<PredictDialog> dialog(open({"age", "income", "city"}));
        load_local(dialog.get(), write_file(dir, "first.conf", conf_json("first", {"age", "city"})));
        QCOMPARE(dialog->feature_label_list.size(), 2);
        // Loaded over it, with the location left as it is.
        const auto load_again = [&dialog](const QString &path) {
            dialog->ui.model_path_line_edit->setText(path);
            QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        };
        load_again(write_file(dir, "second.conf", conf_json("second", {"income"})));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("second"));
        // No contact: the description alone, with no contact line.
        QCOMPARE(dialog->ui.model_description_label->text(), QStringLiteral("Predicts second"));
        QCOMPARE(dialog->feature_label_list.size(), 1);
        QCOMPARE(dialog->feature_combo_list.size(), 1);
        QCOMPARE(dialog->feature_label_list[0]->text(), QStringLiteral("income : "));
        QCOMPARE(dialog->ui.params_grid_layout->count(), 2);
        QVERIFY(dialog->ui.model_details_frame->isVisible());

        load_again(write_file(dir, "broken.conf", conf_json("broken", {})));
        QVERIFY(dialog->ui.model_details_frame->isHidden());
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("second"));
        QCOMPARE(dialog->ui.predicted_label_name_line_edit->text(), QStringLiteral("second_pred"));
        QCOMPARE(dialog->feature_label_list.size(), 1);
        QCOMPARE(dialog->feature_label_list[0]->text(), QStringLiteral("income : "));
        QCOMPARE(dialog->size(), QSize(600, 180));
    }

    // Names, descriptions, features and help come from files and nodes: each label shows them as
    // they stand, markup and all.
    void model_texts_are_shown_as_they_stand()
    {
        std::unique_ptr<PredictDialog> dialog(open({"age", "city"}));
        const QJsonObject conf{{"name", "<b>churn</b>"},
                               {"desc", "Predicts <b>churn</b>"},
                               {"contact", "<a href=\"x\">ann</a>"},
                               {"predicted_label_name", "churn_pred"},
                               {"features_list", QJsonArray{"<u>age</u>"}},
                               {"features_help_list", QJsonArray{"<i>years</i> &amp; months"}},
                               {"model_dir", "models/churn/1"}};
        load_local(dialog.get(), write_file(dir, "marked.conf", QString::fromUtf8(QJsonDocument(conf).toJson())));
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("<b>churn</b>"));
        QCOMPARE(dialog->ui.model_description_label->text(),
                 QStringLiteral("Predicts <b>churn</b>\nContact: <a href=\"x\">ann</a>"));
        QCOMPARE(dialog->feature_label_list.size(), 1);
        QTRY_VERIFY(dialog->feature_label_list[0]->isVisible() && dialog->feature_help_label_list[0]->isVisible());
        for (QLabel *label : {dialog->ui.model_name_label, dialog->ui.model_description_label, dialog->feature_label_list[0],
                              dialog->feature_help_label_list[0]})
            QVERIFY2(shows_text_as_it_stands(label), qPrintable(label->objectName()));
        // The help in the name's tool tip reads as written too.
        QCOMPARE(tool_tip_as_shown(dialog->feature_label_list[0]), QStringLiteral("<i>years</i> &amp; months"));
    }

    // A model whose features are numbered (a frame with numbered columns) lists them as numbers:
    // each row shows the number's text and is matched through it.
    void numbered_features()
    {
        std::unique_ptr<PredictDialog> dialog(open({"x", "5", "12.5", "age"}));
        const QJsonObject conf{{"name", "numbered"},
                               {"features_list", QJsonArray{5, 12.5, "age"}},
                               {"model_dir", "models/numbered/1"}};
        load_local(dialog.get(), write_file(dir, "numbered.conf", QString::fromUtf8(QJsonDocument(conf).toJson())));
        QVERIFY2(fixture.boxes->texts.isEmpty(), qPrintable(fixture.boxes->texts.join('|')));
        QCOMPARE(row_names(*dialog), (QStringList{"5 : ", "12.5 : ", "age : "}));
        QCOMPARE(dialog->get_selected_features(), (QStringList{"5", "12.5", "age"}));
    }

    // The metadata job belongs to the window the dialog opened over: the dialog may go while the
    // node still answers, and the job then ends by itself, reporting to no one.
    void metadata_job_outlives_its_dialog()
    {
        QSemaphore release;
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          release.tryAcquire(1, 20000);
                                          return meta_answer("late", signature({"age"}));
                                      });
        const auto releasing = qScopeGuard([&release] { release.release(); });
        QWidget main_window;
        PredictDialog *dialog = open({"age"}, &main_window);
        dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/late/1"));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QPointer<GetModelMetaThread> job = dialog->get_model_meta_thread;
        QVERIFY(job);
        QCOMPARE(job->parent(), &main_window);
        delete dialog;
        QVERIFY(job);
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(!job, 20000);
        QVERIFY(fixture.boxes->texts.isEmpty());
        QVERIFY(confirmed.isEmpty());
    }

    // While a new load runs, Load stays disabled and the model shown before stays on screen;
    // its worksheet button finds no worksheet for what is being asked, says so, and opens
    // nothing. The finished load enables Load again.
    void load_in_progress_keeps_the_shown_model()
    {
        QSemaphore release_second;
        std::atomic<int> calls{0};
        const QString b64 = QString::fromLatin1(QByteArray("worksheet bytes").toBase64());
        fixture.provider->set_handler(vantrelcore::GetModelMetaRequest::KIND,
                                      [&](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                          if (calls.fetch_add(1) == 0)
                                              return meta_answer("churn", signature({"age"}), b64);
                                          release_second.tryAcquire(1, 20000);
                                          return meta_answer("second", signature({"city"}), b64);
                                      });
        const auto releasing = qScopeGuard([&release_second] { release_second.release(); });
        QList<QString> opened;
        QObject context;
        fixture.state->signals->connect_to_on_open_sheetview(&context, [&](const QString &path, const QString &, bool) {
            opened << path;
        });
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        QVERIFY(dialog->ui.open_model_ws_button->isVisible());
        QVERIFY(dialog->ui.load_model_button->isEnabled());

        dialog->ui.model_path_line_edit->setText(QStringLiteral("models:/second/1"));
        QTest::mouseClick(dialog->ui.load_model_button, Qt::LeftButton);
        QTRY_COMPARE(calls.load(), 2);
        QVERIFY(!dialog->ui.load_model_button->isEnabled());
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("churn"));
        QVERIFY(dialog->ui.model_details_frame->isVisible());
        QCOMPARE(dialog->feature_combo_list.size(), 1);

        QTest::mouseClick(dialog->ui.open_model_ws_button, Qt::LeftButton);
        QCOMPARE(fixture.boxes->texts, QStringList{QStringLiteral("A system error occurred:\n\nCould not retrieve worksheet")});
        QVERIFY(opened.isEmpty());

        release_second.release();
        QVERIFY(wait_handled(dialog->get_model_meta_thread));
        QVERIFY(dialog->ui.load_model_button->isEnabled());
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("second"));
    }

    // The model's worksheet: checked, written readable by the user only and opened to be deleted
    // after opening; damaged data is refused.
    void model_worksheet_data()
    {
        QTest::addColumn<QString>("b64");
        QTest::addColumn<QString>("error");
        QTest::newRow("good") << QString::fromLatin1(QByteArray("worksheet bytes").toBase64()) << QString();
        QTest::newRow("damaged") << QStringLiteral("@@not base64@@") << QStringLiteral("damaged");
    }

    void model_worksheet()
    {
        QFETCH(QString, b64);
        QFETCH(QString, error);
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND, meta_answer("churn", signature({"age"}), b64));
        QList<std::tuple<QString, QString, bool>> opened;
        QObject context;
        fixture.state->signals->connect_to_on_open_sheetview(&context, [&](const QString &path, const QString &tab, bool delete_after) {
            opened << std::make_tuple(path, tab, delete_after);
        });
        std::unique_ptr<PredictDialog> dialog(open());
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        QVERIFY(dialog->ui.open_model_ws_button->isVisible());
        // The suite's temporary folder is its own (see the suite's CMake file): the program's
        // folder in it can be removed, and the copy must create it again.
        QDir temp_folder(vantrelcore::CoreDef::TEMP_FOLDER);
        QVERIFY2(temp_folder.absolutePath().startsWith(QDir(qEnvironmentVariable("HOME")).absolutePath() + QLatin1Char('/')),
                 qPrintable(temp_folder.absolutePath()));
        QVERIFY(temp_folder.removeRecursively());
        QVERIFY(!temp_folder.exists());
        QTest::mouseClick(dialog->ui.open_model_ws_button, Qt::LeftButton);
        if (!error.isEmpty()) {
            QVERIFY(opened.isEmpty());
            QVERIFY(fixture.boxes->texts.last().contains(error));
            return;
        }
        QCOMPARE(opened.size(), 1);
        // The worksheet opens beside the dialog: the user still maps the features and confirms.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(confirmed.isEmpty());
        const auto [path, tab, delete_after] = opened.first();
        QCOMPARE(tab, QStringLiteral("churn data prep"));
        QVERIFY(delete_after);
        QVERIFY(path.endsWith(vantrelcore::CoreDef::APP_FILE_TYPE));
        // In the temporary folder, named by a fresh random (version 4) id in its plain form.
        const QFileInfo written(path);
        QCOMPARE(written.absolutePath(), QFileInfo(vantrelcore::CoreDef::TEMP_FOLDER).absoluteFilePath());
        const QString id = written.fileName().chopped(vantrelcore::CoreDef::APP_FILE_TYPE.size());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("worksheet bytes"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        file.remove();
        // A second open writes another file for another tab of the same name.
        QTest::mouseClick(dialog->ui.open_model_ws_button, Qt::LeftButton);
        QCOMPARE(opened.size(), 2);
        QVERIFY(std::get<0>(opened.last()) != path);
        QCOMPARE(std::get<1>(opened.last()), QStringLiteral("churn data prep"));
        QVERIFY(QFile::remove(std::get<0>(opened.last())));
    }

    void local_picks()
    {
        std::unique_ptr<PredictDialog> dialog(open());
        choose(dialog->ui.model_location_combo, QStringLiteral("Your local computer"));
        const QString first = write_file(dir, "one.conf", conf_json("one", {"age"}));
        Prompt::queue_answer({.value = QStringList{first, write_file(dir, "two.conf", conf_json("two", {"city"})),
                                                   write_file(dir, "three.conf", conf_json("three", {"income"}))}});
        QTest::mouseClick(dialog->ui.pick_model_path_tool_button, Qt::LeftButton);
        QCOMPARE(dialog->ui.model_path_line_edit->text(), first);
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("one"));
        QCOMPARE(dialog->last_used_folder, std::optional<QString>(dir.path()));
        // Cancelled: the path stays and the dialog takes its rule's size again; the next pick
        // starts in the folder of the first.
        const QSize sized = dialog->size();
        dialog->resize(900, 700);
        Prompt::queue_answer({.accepted = false});
        QTest::mouseClick(dialog->ui.pick_model_path_tool_button, Qt::LeftButton);
        QCOMPARE(dialog->size(), sized);
        QCOMPARE(dialog->ui.model_name_label->text(), QStringLiteral("one"));
        QCOMPARE(dialog->ui.model_path_line_edit->text(), first);
        const auto asked = Prompt::requests();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].title, QStringLiteral("Open File"));
        // The file dialog stands over the predict dialog itself.
        QCOMPARE(asked[0].parent, dialog.get());
        QCOMPARE(asked[0].dir, QString());
        QCOMPARE(asked[1].dir, dir.path());
        QCOMPARE(asked[1].filter, QStringLiteral("AI/ML model configuration file (*.conf)"));
        // A new dialog keeps no folder of the one before: its first pick starts without one.
        std::unique_ptr<PredictDialog> next(open());
        choose(next->ui.model_location_combo, QStringLiteral("Your local computer"));
        Prompt::queue_answer({.accepted = false});
        QTest::mouseClick(next->ui.pick_model_path_tool_button, Qt::LeftButton);
        QCOMPARE(Prompt::requests().size(), 3);
        QCOMPARE(Prompt::requests().last().dir, QString());
        QVERIFY(!next->last_used_folder);
    }

    // The search dialog's answers: a model and version make a models URI (nothing is loaded);
    // an empty version text changes nothing; the MLflow pages close the predict dialog as
    // accepted, whatever the path holds.
    void registry_pick_data()
    {
        QTest::addColumn<QString>("answer");  // "model", "no version" or "pages"
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("model");  // the name the registry gives its one model
        QTest::newRow("model and version") << "model" << QStringLiteral("models:/churn/staging") << false << "churn";
        QTest::newRow("empty version") << "no version" << QStringLiteral("typed") << false << "churn";
        QTest::newRow("MLflow pages") << "pages" << QStringLiteral("typed") << true << "churn";
        QTest::newRow("search cancelled") << "cancel" << QStringLiteral("typed") << false << "churn";
        // A model the registry lists without a name makes no URI, even with a version chosen.
        QTest::newRow("nameless model") << "model" << QStringLiteral("typed") << false << "";
    }
    void registry_pick()
    {
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QFETCH(QString, model);
        vantrelcore::ModelSearchResults results;
        results.results << vantrelcore::ModelSearchResult{.model_name = model, .latest_v = 3, .latest_staging_v = 2};
        fixture.provider->set_response(vantrelcore::SearchModelsRequest::KIND,
                                       vantrelcore::SearchModelsResponse{.op_result = vantrelcore::OPResult::ok(),
                                                                         .model_search_results = results}
                                           .to_response());
        // The search dialog opens over the predict dialog's own parent, the main window, and
        // searches the tracking address the predict dialog was given.
        QWidget main_window;
        std::unique_ptr<PredictDialog> dialog(open({"age", "income", "city"}, &main_window, QStringLiteral("http://tracking:5000")));
        dialog->ui.model_path_line_edit->setText(QStringLiteral("typed"));
        // In the search dialog: Search, then pick the model and answer.
        bool searched = false;
        QWidget *search_parent = nullptr;
        std::optional<QString> search_tracking;
        auto *poll = new QTimer(dialog.get());
        connect(poll, &QTimer::timeout, [poll, &searched, &search_parent, &search_tracking, answer, model] {
            auto *search = dynamic_cast<SearchModelsDialog *>(QApplication::activeModalWidget());
            if (!search || !search->isVisible())
                return;
            if (!searched) {
                searched = true;
                search_parent = search->parentWidget();
                search_tracking = search->mlflow_tracking_uri;
                QTest::mouseClick(search->ui.search_button, Qt::LeftButton);
                return;
            }
            QTreeWidgetItem *row = search->ui.results_tree->topLevelItem(0);
            // The tree shows each name followed by two blanks.
            if (search->search_models_thread || !row || row->text(0) != model + QStringLiteral("  "))
                return;
            poll->stop();
            search->ui.results_tree->setCurrentItem(row);
            if (answer == QLatin1String("pages")) {
                QTest::mouseClick(search->ui.open_mlflow_ui_button, Qt::LeftButton);
                return;
            }
            if (answer == QLatin1String("cancel")) {
                search->ui.v_to_use_combo->setCurrentText(QStringLiteral("staging"));
                press(search, QDialogButtonBox::Cancel);
                return;
            }
            if (answer == QLatin1String("no version"))
                search->ui.v_to_use_combo->setCurrentIndex(-1);
            else
                search->ui.v_to_use_combo->setCurrentText(QStringLiteral("staging"));
            press(search, QDialogButtonBox::Ok);
        });
        poll->start(10);
        QTest::mouseClick(dialog->ui.pick_model_path_tool_button, Qt::LeftButton);
        QVERIFY(searched);
        QCOMPARE(search_parent, &main_window);
        QCOMPARE(search_tracking, std::optional<QString>(QStringLiteral("http://tracking:5000")));
        QCOMPARE(dialog->ui.model_path_line_edit->text(), path);
        QCOMPARE(dialog->open_mlflow_ui, accepted);
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        QCOMPARE(confirmed.size(), accepted ? 1 : 0);
        QCOMPARE(dialog->isVisible(), !accepted);
        // The registry answers the pick: no file dialog follows.
        QVERIFY(Prompt::requests().isEmpty());
        // Nothing is loaded until Load: no metadata job, no request to the node.
        QVERIFY(!dialog->get_model_meta_thread);
        QVERIFY(fixture.provider->requests_of_kind(vantrelcore::GetModelMetaRequest::KIND).isEmpty());
        QVERIFY(!dialog->ui.model_details_frame->isVisible());
    }

    // Cloud storage: the dialog hides while the explore tab serves the task and comes back with
    // the chosen path; Load there is the user's error.
    void storage_pick()
    {
        TabManagerStandIn tabs(fixture.state->signals);
        PredictDialog *dialog = open();
        QPointer<PredictDialog> guard(dialog);
        choose(dialog->ui.model_location_combo, QStringLiteral("Cloud Storage (S3)"));
        dialog->release();
        // The dialog takes its rule's size again before it hides.
        const QSize sized = dialog->size();
        dialog->resize(900, 700);
        QTest::mouseClick(dialog->ui.pick_model_path_tool_button, Qt::LeftButton);
        QCOMPARE(dialog->size(), sized);
        QCOMPARE(tabs.tasks.size(), 1);
        // The explore tab answers the pick: no file dialog follows.
        QVERIFY(Prompt::requests().isEmpty());
        const ExploreTaskPtr task = tabs.tasks.first();
        QCOMPARE(task->mode, ExploreMode::SELECT_PATH);
        QCOMPARE(task->tab_id, std::optional<int>(7));
        QCOMPARE(task->allowed_file_type_list, std::optional<QStringList>(QStringList{"conf"}));
        QCOMPARE(task->enabled_conn_type_list, std::optional<QList<vantrelcore::VTLConn>>({vantrelcore::VTLConn::S3}));
        QCOMPARE(task->ok_button_text, QStringLiteral("Select model"));
        QCOMPARE(task->toolbar_title, QStringLiteral("Select AI/ML model configuration"));
        QCOMPARE(task->tab_name, QStringLiteral("Select model"));
        QVERIFY(task->temporary_task);
        // It starts on the one type it offers; nothing else is set.
        QCOMPARE(task->default_conn_type, std::optional<vantrelcore::VTLConn>(vantrelcore::VTLConn::S3));
        QVERIFY(!task->disabled_conn_type_list);
        QVERIFY(task->tag.isEmpty());
        QVERIFY(!dialog->isVisible());
        QTest::qWait(1);
        QVERIFY(guard);  // released, but the task is pending
        // Read inside the modal run, checked after it: a failed check must not leave it open.
        QString path_shown;
        QStringList load_boxes;
        when_modal(dialog, [this, &path_shown, &load_boxes](QDialog *d) {
            auto *predict = static_cast<PredictDialog *>(d);
            path_shown = predict->ui.model_path_line_edit->text();
            QTest::mouseClick(predict->ui.load_model_button, Qt::LeftButton);
            load_boxes = fixture.boxes->texts;
            press(predict, QDialogButtonBox::Ok);
        });
        tabs.finish({.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("s3://models/churn.conf"))});
        QCOMPARE(path_shown, QStringLiteral("s3://models/churn.conf"));
        QCOMPARE(load_boxes, QStringList{QStringLiteral("An error occurred:\n\nReading model metadata from S3 is not implemented yet")});
        QCOMPARE(tabs.displayed, QList<int>{7});
        QCOMPARE(confirmed.size(), 1);
        QTRY_VERIFY(!guard);
    }

    // Leaving the explore tab without OK, or an OK that names no object: the worksheet tab
    // comes to the front and the dialog is shown again with its old path.
    void storage_pick_without_a_choice_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("with_source");
        QTest::newRow("cancelled") << true << true;
        QTest::newRow("accepted without a source") << false << false;
    }
    void storage_pick_without_a_choice()
    {
        QFETCH(bool, cancelled);
        QFETCH(bool, with_source);
        TabManagerStandIn tabs(fixture.state->signals);
        PredictDialog *dialog = open();
        QPointer<PredictDialog> guard(dialog);
        choose(dialog->ui.model_location_combo, QStringLiteral("Cloud Storage (S3)"));
        dialog->ui.model_path_line_edit->setText(QStringLiteral("s3://models/old.conf"));
        dialog->release();
        QTest::mouseClick(dialog->ui.pick_model_path_tool_button, Qt::LeftButton);
        QCOMPARE(tabs.tasks.size(), 1);
        QVERIFY(!dialog->isVisible());
        QString shown_path;
        // The worksheet tab is in front before the dialog stands over it again.
        QList<int> displayed_when_shown;
        when_modal(dialog, [&shown_path, &displayed_when_shown, &tabs](QDialog *d) {
            shown_path = static_cast<PredictDialog *>(d)->ui.model_path_line_edit->text();
            displayed_when_shown = tabs.displayed;
            press(d, QDialogButtonBox::Cancel);
        });
        tabs.finish({.conn_conf = with_source ? std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("s3://models/new.conf"))
                                              : nullptr,
                     .cancelled = cancelled});
        QCOMPARE(tabs.displayed, QList<int>{7});
        QCOMPARE(displayed_when_shown, QList<int>{7});
        QCOMPARE(shown_path, QStringLiteral("s3://models/old.conf"));
        QVERIFY(confirmed.isEmpty());
        QTRY_VERIFY(!guard);
    }

    void ok_and_cancel()
    {
        std::unique_ptr<PredictDialog> dialog(open());
        press(dialog.get(), QDialogButtonBox::Cancel);
        QVERIFY(confirmed.isEmpty());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        dialog->show();
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.first(), dialog.get());
        // The callback runs once the dialog is accepted and hidden.
        QCOMPARE(accepted_and_hidden, QList<bool>{true});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Escape rejects as Cancel does, without the callback.
        std::unique_ptr<PredictDialog> escaped(open());
        escaped->show();
        QTest::keyClick(escaped.get(), Qt::Key_Escape);
        QCOMPARE(escaped->result(), int(QDialog::Rejected));
        QVERIFY(!escaped->isVisible());
        QCOMPARE(confirmed.size(), 1);
    }

    // A registered model proposes its label as the predicted column; where the worksheet has
    // that column, OK asks before its values are replaced, and No leaves the dialog open for
    // another name.
    void existing_output_column_data()
    {
        QTest::addColumn<bool>("retyped");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("asked_about");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("proposed label, replace") << false << "" << QMessageBox::Yes << "churned" << true;
        QTest::newRow("proposed label, keep it") << false << "" << QMessageBox::No << "churned" << false;
        QTest::newRow("empty name, default exists") << true << "" << QMessageBox::No << "prediction" << false;
        QTest::newRow("new name") << true << "churn_score" << QMessageBox::No << "" << true;
    }
    void existing_output_column()
    {
        QFETCH(bool, retyped);
        QFETCH(QString, typed);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, asked_about);
        QFETCH(bool, accepted);
        fixture.provider->set_response(vantrelcore::GetModelMetaRequest::KIND, meta_answer("churn", signature({"age"})));
        std::unique_ptr<PredictDialog> dialog(open({"age", "churned", "prediction"}));
        load_registered(dialog.get(), QStringLiteral("models:/churn/1"));
        QCOMPARE(dialog->ui.predicted_label_name_line_edit->text(), QStringLiteral("churned"));
        if (retyped) {
            dialog->ui.predicted_label_name_line_edit->selectAll();
            QTest::keyClick(dialog->ui.predicted_label_name_line_edit, Qt::Key_Delete);
            QTest::keyClicks(dialog->ui.predicted_label_name_line_edit, typed);
        }
        fixture.boxes->answer = answer;
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(fixture.boxes->texts.size(), asked_about.isEmpty() ? 0 : 1);
        if (!asked_about.isEmpty())
            QVERIFY2(fixture.boxes->texts.first().contains("\"" + asked_about + "\" already exists"),
                     qPrintable(fixture.boxes->texts.first()));
        QCOMPARE(confirmed.size(), accepted ? 1 : 0);
        QCOMPARE(dialog->isVisible(), !accepted);
        if (accepted)
            return;
        // Another name, and the prediction goes ahead without a second question.
        QVERIFY(dialog->ui.predicted_label_name_line_edit->hasSelectedText() || dialog->ui.predicted_label_name_line_edit->text().isEmpty());
        QTest::keyClicks(dialog->ui.predicted_label_name_line_edit, QStringLiteral("churn_score"));
        press(dialog.get(), QDialogButtonBox::Ok);
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(dialog->ui.predicted_label_name_line_edit->text(), QStringLiteral("churn_score"));
    }
};

QTEST_MAIN(TestPredictDialog)
#include "tst_predict_dialog.moc"
