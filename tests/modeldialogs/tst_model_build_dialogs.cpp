// The model build dialog, the build status dialog and the result dialog driven as a user:
// defaults from the worksheet, the target and type rules, what OK refuses, the status views and
// the saved log, the result's duration and score texts and its next steps.
#include "dialog_driving.h"
#include "model_dialog_fixture.h"
#include "support/label_texts.h"
#include "support/log_capture.h"

#include "commonwidgets/pick_any_value_dialog.h"
#include "glyphstore/icon_manager.h"
#include "modeldialogs/build_model_dialog.h"
#include "modeldialogs/model_result_dialog.h"
#include "modeldialogs/model_status_dialog.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/frame/column.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

using namespace vantrel;
using namespace modeltest;
using vantrelcore::Column;

namespace {

// A worksheet of `rows` rows: an integer id, a float amount, a text city, a date and an integer
// "time" column, a code with `distinct` values and a text column whose name holds a comma.
void fill_worksheet(vantrelcore::WorksheetManager &wsm, int rows, int distinct)
{
    std::vector<int64_t> ids, codes, times, dates;
    std::vector<double> amounts;
    QStringList cities;
    for (int i = 0; i < rows; ++i) {
        ids.push_back(i);
        codes.push_back(i % distinct);
        times.push_back(i);
        dates.push_back(int64_t(i % 36500) * 86400000000000LL);  // days within a century
        amounts.push_back(i * 1.5);
        cities << (i % 2 ? "Lyon" : "Paris");
    }
    wsm.ws->df = frame({"id", "amount", "city", "when", "time", "code", "a,b"},
                       {Column::from_int64(ids), Column::from_double(amounts), Column::from_qstrings(cities),
                        Column::from_datetime_ns(dates), Column::from_int64(times), Column::from_int64(codes),
                        Column::from_qstrings(cities)});
}

// The crystal-ball picture both dialogs show, fitted into 50 x 50 with its proportions kept.
QImage crystal_ball()
{
    return QPixmap(QStringLiteral(":/rc/img/toolbar/crystal-ball.png"))
        .scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

}  // namespace

class TestModelBuildDialogs : public QObject {
    Q_OBJECT

private:
    ModelDialogFixture fixture;

    std::unique_ptr<BuildModelDialog> open_build(int rows = 1000, int distinct = 10)
    {
        fill_worksheet(*fixture.wsm, rows, distinct);
        auto dialog = std::make_unique<BuildModelDialog>(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("sales_data"));
        dialog->show();
        return dialog;
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ana");
    }
    void cleanup() { fixture.end(); }

    void build_defaults_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("training");
        QTest::addColumn<int>("top");
        QTest::newRow("large") << 250000 << "100000" << 250000;
        QTest::newRow("exactly recommended") << 100000 << "100000" << 100000;
        QTest::newRow("small") << 5000 << "5000" << 5000;
    }

    void build_defaults()
    {
        QFETCH(int, rows);
        QFETCH(QString, training);
        QFETCH(int, top);
        auto dialog = open_build(rows);
        QCOMPARE(dialog->ui.training_samples_edit->text(), training);
        const auto *validator = qobject_cast<const QIntValidator *>(dialog->ui.training_samples_edit->validator());
        QCOMPARE(validator->top(), top);
        QCOMPARE(validator->bottom(), 1);
        QCOMPARE(validator->parent(), dialog->ui.training_samples_edit);
        QCOMPARE(dialog->ui.excel_rows_edit->text(), QStringLiteral("100"));
        // The Excel rows keep to the spreadsheet's limit, whatever the worksheet's size.
        const auto *excel_validator = qobject_cast<const QIntValidator *>(dialog->ui.excel_rows_edit->validator());
        QVERIFY(excel_validator);
        QCOMPARE(excel_validator->bottom(), 1);
        QCOMPARE(qint64(excel_validator->top()), qint64(vantrelcore::CoreDef::MAX_EXCEL_ROWS));
        QCOMPARE(excel_validator->parent(), dialog->ui.excel_rows_edit);
        QStringList targets;
        for (int i = 0; i < dialog->ui.target_combo->count(); ++i)
            targets << dialog->ui.target_combo->itemText(i);
        // Dates are no targets; a number named "time" is.
        QCOMPARE(targets, QStringList({"Please select", "id", "amount", "city", "time", "code", "a,b"}));
        QCOMPARE(dialog->ui.target_combo->currentText(), QStringLiteral("Please select"));
        QVERIFY(dialog->ui.model_name_edit->text().isEmpty());
        QVERIFY(!dialog->ui.advanced_frame->isVisible());
        QVERIFY(dialog->ui.limit_models_help_button->toolTip().contains("Classification AutoML Algorithms:\nlr - "));
        // The advanced button's text is one point larger than the form makes it; the picture
        // fits 50 x 50.
        QDialog plain;
        vantrel::Ui_build_model_dialog form;
        form.setupUi(&plain);
        QCOMPARE(dialog->ui.advanced_button->font().pointSize(), form.advanced_button->font().pointSize() + 1);
        const QPixmap picture = dialog->ui.header_img_label->pixmap();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 50 && picture.height() <= 50 && (picture.width() == 50 || picture.height() == 50));
        QCOMPARE(picture.toImage(), crystal_ball());
    }

    // Construction leaves the form's own states alone: the modeling type, the free-text fields
    // and the ticks are as the form makes them, and neither the modeling-type nor the model-name
    // handler has run (the experiment name, which the latter fills, is still empty).
    void build_leaves_the_form_states()
    {
        auto dialog = open_build();
        const vantrel::Ui_build_model_dialog &ui = dialog->ui;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Build AI Models to Predict the Unknown using AutoML"));
        QCOMPARE(ui.modeling_type_combo->count(), 2);
        QCOMPARE(ui.modeling_type_combo->currentText(), QStringLiteral("Classification"));
        for (const QLineEdit *edit : {ui.model_name_edit, ui.limit_models_edit, ui.fairness_features_edit, ui.log_exp_name_edit})
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        QCOMPARE(ui.model_name_edit->placeholderText(), QStringLiteral("Few words on what the model predicts"));
        QCOMPARE(ui.limit_models_edit->placeholderText(), QStringLiteral("i.e: dt, lr .."));
        QCOMPARE(ui.fairness_features_edit->placeholderText(), QStringLiteral("i.e: age, race .."));
        QCOMPARE(ui.log_exp_name_edit->placeholderText(), QStringLiteral("MLflow experiment name"));
        QVERIFY(ui.model_desc_text_edit->toPlainText().isEmpty());
        QCOMPARE(ui.model_desc_text_edit->placeholderText(),
                 QStringLiteral("Short description of the model, contact information for others, etc. (optional)"));
        QVERIFY(ui.log_exp_check->isChecked());
        QVERIFY(ui.use_gpu_check->isChecked());
        QVERIFY(!ui.explain_check->isChecked());
        QVERIFY(ui.build_full_check->isChecked());
        QVERIFY(!ui.build_excel_check->isChecked());
        QVERIFY(!ui.build_excel_check->isTristate());
        QCOMPARE(ui.advanced_button->text(), QStringLiteral("Advanced Options"));
        QCOMPARE(ui.advanced_button->arrowType(), Qt::RightArrow);
        QVERIFY(!dialog->advanced_options_on());
    }

    // Every "?" button shows its own help text, titled "Help".
    void help_buttons_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *name : {"target_help_button", "modeling_type_help_button", "limit_models_help_button",
                                 "training_samples_help_button", "build_full_help_button", "build_excel_help_button",
                                 "log_experiment_help_button", "explain_help_button", "fairness_help_button", "gpu_help_button"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void help_buttons()
    {
        QFETCH(QString, button);
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        QTest::mouseRelease(dialog->ui.advanced_button, Qt::LeftButton);
        auto *help = dialog->findChild<QToolButton *>(button);
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->toolTip().isEmpty());
        QTest::mouseClick(help, Qt::LeftButton);
        QCOMPARE(fixture.boxes->titles, QStringList{QStringLiteral("Help")});
        // The message is the tool tip itself, nothing added around it.
        QCOMPARE(fixture.boxes->texts, QStringList{help->toolTip()});
    }

    // A worksheet without columns offers no target, and the advanced section still starts closed.
    void build_without_columns()
    {
        fixture.wsm->ws->df = frame({}, {});
        BuildModelDialog dialog(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("empty"));
        dialog.show();
        QCOMPARE(dialog.ui.target_combo->count(), 1);
        QCOMPARE(dialog.ui.target_combo->currentText(), QStringLiteral("Please select"));
        QVERIFY(!dialog.ui.target_combo->currentData(Qt::UserRole).isValid());
        QVERIFY(!dialog.advanced_options_on());
        QVERIFY(!dialog.ui.advanced_frame->isVisible());
        // No rows: the field shows the row count itself, and its range still starts at 1.
        QCOMPARE(dialog.ui.training_samples_edit->text(), QStringLiteral("0"));
        const auto *validator = qobject_cast<const QIntValidator *>(dialog.ui.training_samples_edit->validator());
        QVERIFY(validator);
        QCOMPARE(validator->bottom(), 1);
        QCOMPARE(validator->top(), 1);
    }

    void type_rule_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("distinct");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("text") << "city" << 1000 << 10 << "Classification" << "Sales Data City";
        QTest::newRow("float") << "amount" << 1000 << 10 << "Regression" << "Sales Data Amount";
        QTest::newRow("few integers") << "code" << 1000 << 10 << "Classification" << "Sales Data Code";
        QTest::newRow("many integers") << "code" << 1000 << 800 << "Regression" << "Sales Data Code";
        QTest::newRow("just under the share") << "code" << 1000 << 799 << "Classification" << "Sales Data Code";
        // The share keeps its fraction: 2 of 3 rows is under 2.4, though not under a truncated 2.
        QTest::newRow("share with a fraction") << "code" << 3 << 2 << "Classification" << "Sales Data Code";
        QTest::newRow("all distinct of a few") << "code" << 3 << 3 << "Regression" << "Sales Data Code";
    }

    // The type follows the target's column; the model name and experiment name follow too.
    void type_rule()
    {
        QFETCH(QString, target);
        QFETCH(int, rows);
        QFETCH(int, distinct);
        QFETCH(QString, type);
        QFETCH(QString, name);
        auto dialog = open_build(rows, distinct);
        // The opposite type first, so that the rule has something to change.
        dialog->ui.modeling_type_combo->setCurrentText(type == "Regression" ? "Classification" : "Regression");
        choose(dialog->ui.target_combo, target);
        QCOMPARE(dialog->ui.modeling_type_combo->currentText(), type);
        QCOMPARE(dialog->ui.model_name_edit->text(), name);
        QCOMPARE(dialog->ui.log_exp_name_edit->text(), name + " (ana)");
        QVERIFY(dialog->ui.limit_models_help_button->toolTip().contains(type + " AutoML Algorithms:"));
        // Back to "Please select": nothing changes.
        choose(dialog->ui.target_combo, QStringLiteral("Please select"));
        QCOMPARE(dialog->ui.model_name_edit->text(), name);
        QCOMPARE(dialog->ui.modeling_type_combo->currentText(), type);
        QCOMPARE(dialog->ui.log_exp_name_edit->text(), name + " (ana)");
        // An emptied model name leaves the user's name alone, after a blank.
        dialog->ui.model_name_edit->clear();
        QCOMPARE(dialog->ui.log_exp_name_edit->text(), QStringLiteral(" (ana)"));
    }

    // Typing the model name fills the experiment name at every keystroke, over an experiment name
    // typed before; choosing a target then replaces the typed model name (and so the experiment
    // name) but leaves the algorithm limit and the sensitive columns as typed.
    void typed_names_and_a_later_target()
    {
        auto dialog = open_build();
        const vantrel::Ui_build_model_dialog &ui = dialog->ui;
        QTest::mousePress(ui.advanced_button, Qt::LeftButton);
        QTest::keyClicks(ui.log_exp_name_edit, QStringLiteral("my run"));
        QTest::keyClicks(ui.model_name_edit, QStringLiteral("Ch"));
        QCOMPARE(ui.log_exp_name_edit->text(), QStringLiteral("Ch (ana)"));
        QTest::keyClicks(ui.model_name_edit, QStringLiteral("urn"));
        QCOMPARE(ui.log_exp_name_edit->text(), QStringLiteral("Churn (ana)"));
        QTest::keyClicks(ui.limit_models_edit, QStringLiteral("rf"));
        QTest::keyClicks(ui.fairness_features_edit, QStringLiteral("city"));
        choose(ui.target_combo, QStringLiteral("city"));
        QCOMPARE(ui.model_name_edit->text(), QStringLiteral("Sales Data City"));
        QCOMPARE(ui.log_exp_name_edit->text(), QStringLiteral("Sales Data City (ana)"));
        QCOMPARE(ui.limit_models_edit->text(), QStringLiteral("rf"));
        QCOMPARE(ui.fairness_features_edit->text(), QStringLiteral("city"));
    }

    // The model name joins the tab's name and the target's, each word capitalised, underscores
    // and runs of blanks made single blanks; a true/false target is classified.
    void model_name_from_tab_and_target_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("underscores") << "sales_data" << "total_amount" << "Sales Data Total Amount" << "Regression";
        QTest::newRow("inner capitals") << "crm" << "customerID" << "Crm Customerid" << "Classification";
        QTest::newRow("runs of blanks") << "  north__west " << "flag  set" << "North West Flag Set" << "Classification";
        QTest::newRow("unicode blanks") << QStringLiteral("north\u00a0west\u2003") << "flag  set" << "North West Flag Set"
                                        << "Classification";
        // A letter beyond the Basic Multilingual Plane is one character of two UTF-16 units.
        QTest::newRow("letters beyond the BMP") << QStringLiteral("\U00010428\U00010400") << "flag  set"
                                                << QStringLiteral("\U00010400\U00010428 Flag Set") << "Classification";
        // A capital sigma ending a word takes its final form, also right after the first letter.
        QTest::newRow("final sigma") << QStringLiteral("ΟΣ_ΠΩΛΗΣΕΙΣ") << "flag  set" << QStringLiteral("Ος Πωλησεις Flag Set")
                                     << "Classification";
    }

    void model_name_from_tab_and_target()
    {
        QFETCH(QString, tab);
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QString, type);
        // Two rows, so that the count rule alone would answer otherwise for every column: the
        // float has one value (Classification by count), the text and the flag two (Regression
        // by count). Each answer below comes from the column's type.
        fixture.wsm->ws->df = frame({"total_amount", "customerID", "flag  set"},
                                    {Column::from_double({1.5, 1.5}), Column::from_qstrings({"a", "b"}),
                                     Column::from_bool({1, 0})});
        BuildModelDialog dialog(nullptr, fixture.state.get(), fixture.wsm, tab);
        dialog.show();
        dialog.ui.modeling_type_combo->setCurrentText(type == "Regression" ? "Classification" : "Regression");
        choose(dialog.ui.target_combo, target);
        QCOMPARE(dialog.ui.model_name_edit->text(), name);
        QCOMPARE(dialog.ui.modeling_type_combo->currentText(), type);
    }

    // The target handler catches nothing: a target column that has gone from the worksheet
    // since the dialog was built fails it on the way to the application's handler, after the
    // model name (and so the experiment name) was set; the modeling type stays as it was.
    void target_failure_keeps_the_model_name()
    {
        auto dialog = open_build();
        dialog->ui.modeling_type_combo->setCurrentText(QStringLiteral("Regression"));
        fixture.wsm->ws->df = frame({"amount"}, {Column::from_double({1.5, 2.5})});
        {
            const QSignalBlocker blocker(dialog->ui.target_combo);
            dialog->ui.target_combo->setCurrentIndex(dialog->ui.target_combo->findData(QStringLiteral("code")));
        }
        QVERIFY_THROWS_EXCEPTION(vantrelcore::ColumnNotFoundError, dialog->_on_target_combo_changed());
        QCOMPARE(dialog->ui.model_name_edit->text(), QStringLiteral("Sales Data Code"));
        QCOMPARE(dialog->ui.log_exp_name_edit->text(), QStringLiteral("Sales Data Code (ana)"));
        QCOMPARE(dialog->ui.modeling_type_combo->currentText(), QStringLiteral("Regression"));
    }

    // The help of the algorithm limit follows the modeling type: the whole list, one per line.
    void algorithm_help_follows_the_type()
    {
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        dialog->ui.modeling_type_combo->setCurrentText(QStringLiteral("Regression"));
        const QString expected = QStringLiteral("You can limit AI models to selected ones to speed up model building.\n\n"
                                                "Regression AutoML Algorithms:\n")
                                 + vantrelcore::CoreDef::MODEL_REGRESSION_ALGO_LIST.join(QLatin1Char('\n'));
        QCOMPARE(dialog->ui.limit_models_help_button->toolTip(), expected);
        QTest::mouseClick(dialog->ui.limit_models_help_button, Qt::LeftButton);
        QCOMPARE(fixture.boxes->titles.last(), QStringLiteral("Help"));
        QCOMPARE(fixture.boxes->texts.last(), expected);
        // The field keeps names of the other type.
        dialog->ui.limit_models_edit->setText(QStringLiteral("dt"));
        dialog->ui.modeling_type_combo->setCurrentText(QStringLiteral("Classification"));
        QCOMPARE(dialog->ui.limit_models_edit->text(), QStringLiteral("dt"));
        QVERIFY(dialog->ui.limit_models_help_button->toolTip().contains(QStringLiteral("Classification AutoML Algorithms:\n")));
    }

    // The dialog opens fitted to its closed options, not at the form's own size; each press
    // toggles the options, on the press itself, and the dialog fits each state.
    void advanced_toggles_and_fits()
    {
        auto dialog = open_build();
        QCOMPARE(dialog->size(), dialog->sizeHint());
        const int closed_height = dialog->height();
        QVERIFY(dialog->ui.advanced_frame->isHidden());
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        QCOMPARE(dialog->ui.advanced_button->arrowType(), Qt::DownArrow);
        QVERIFY(dialog->ui.advanced_frame->isVisible());
        QVERIFY(dialog->height() > closed_height);
        QTest::mouseRelease(dialog->ui.advanced_button, Qt::LeftButton);
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        QCOMPARE(dialog->ui.advanced_button->arrowType(), Qt::RightArrow);
        QVERIFY(dialog->ui.advanced_frame->isHidden());
        QVERIFY(!dialog->advanced_options_on());
        QCOMPARE(dialog->height(), closed_height);
    }

    // The algorithm picker's answers replace the field: nothing ticked empties it, Cancel keeps it.
    void algorithm_picker_answers_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("field");
        QTest::newRow("nothing ticked") << true << "";
        QTest::newRow("cancelled") << false << "rf, lr";
    }

    void algorithm_picker_answers()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, field);
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        dialog->ui.limit_models_edit->setText(QStringLiteral("rf, lr"));
        QString title;
        when_modal_of<PickAnyValueDialog>([accepted, &title](PickAnyValueDialog *picker) {
            title = picker->windowTitle();
            press(picker, accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        QTest::mouseClick(dialog->ui.limit_models_select_button, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Pick Classification AutoML Algorithms"));
        QCOMPARE(dialog->ui.limit_models_edit->text(), field);
    }

    // The algorithm picker offers the current modeling type's own list under that type's title,
    // and writes the short names of the ticked entries in list order, whatever order they were
    // ticked in.
    void algorithm_picker_follows_the_type_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("ticked");  // in the order the user ticks them
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::newRow("classification") << "Classification" << vantrelcore::CoreDef::MODEL_CLASSIFICATION_ALGO_LIST
                                        << QStringList{"nb - GaussianNB", "lr - LogisticRegression"}
                                        << "Pick Classification AutoML Algorithms" << "lr, nb";
        QTest::newRow("regression") << "Regression" << vantrelcore::CoreDef::MODEL_REGRESSION_ALGO_LIST
                                    << QStringList{"lasso - Lasso", "dt - DecisionTreeRegressor"}
                                    << "Pick Regression AutoML Algorithms" << "dt, lasso";
    }
    void algorithm_picker_follows_the_type()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, ticked);
        QFETCH(QString, title);
        QFETCH(QString, field);
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        dialog->ui.modeling_type_combo->setCurrentText(type);
        dialog->ui.limit_models_edit->setText(QStringLiteral("et"));
        QString shown_title;
        QStringList shown;
        when_modal_of<PickAnyValueDialog>([&shown_title, &shown, ticked](PickAnyValueDialog *picker) {
            shown_title = picker->windowTitle();
            for (int i = 0; i < picker->ui.listWidget->count(); ++i)
                shown << picker->ui.listWidget->item(i)->text();
            for (const QString &entry : ticked)
                for (int i = 0; i < picker->ui.listWidget->count(); ++i)
                    if (picker->ui.listWidget->item(i)->text() == entry)
                        picker->ui.listWidget->item(i)->setCheckState(Qt::Checked);
            press(picker, QDialogButtonBox::Ok);
        });
        QTest::mouseClick(dialog->ui.limit_models_select_button, Qt::LeftButton);
        QCOMPARE(shown_title, title);
        QCOMPARE(shown, offered);
        // The earlier name is replaced, not merged.
        QCOMPARE(dialog->ui.limit_models_edit->text(), field);
    }

    // The sensitive-column picker lists the worksheet's columns in order; its answers replace
    // the field likewise: nothing ticked empties it, Cancel keeps it.
    void fairness_picker_answers_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("field");
        QTest::newRow("nothing ticked") << true << "";
        QTest::newRow("cancelled") << false << "city, code";
    }

    void fairness_picker_answers()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, field);
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        dialog->ui.fairness_features_edit->setText(QStringLiteral("city, code"));
        QStringList offered;
        when_modal_of<PickAnyValueDialog>([accepted, &offered](PickAnyValueDialog *picker) {
            for (int i = 0; i < picker->ui.listWidget->count(); ++i)
                offered << picker->ui.listWidget->item(i)->text();
            press(picker, accepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        });
        QTest::mouseClick(dialog->ui.fairness_lookup_button, Qt::LeftButton);
        QCOMPARE(offered, fixture.wsm->ws->df->column_names());
        QCOMPARE(dialog->ui.fairness_features_edit->text(), field);
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    void ok_refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("training");
        QTest::addColumn<bool>("excel");
        QTest::addColumn<QString>("excel_rows");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("error");
        QTest::newRow("fine") << "amount" << "500" << true << "100" << "lr, dt" << "";
        QTest::newRow("no target") << "Please select" << "500" << false << "100" << "" << "Please select target column.";
        QTest::newRow("empty rows") << "amount" << "" << false << "100" << "" << "Training samples must be a whole number from 1 to 1000.";
        QTest::newRow("too many rows") << "amount" << "1001" << false << "100" << "" << "Training samples must be a whole number from 1 to 1000.";
        QTest::newRow("empty excel rows") << "amount" << "500" << true << "" << "" << "Excel rows must be a whole number";
        QTest::newRow("excel rows unused") << "amount" << "500" << false << "" << "" << "";
        QTest::newRow("unknown algorithm") << "amount" << "500" << false << "100" << "lr, xgb" << "Unknown algorithm \"xgb\"";
    }

    // OK keeps the dialog open, saying why, while the choices cannot be built with.
    void ok_refusals()
    {
        QFETCH(QString, target);
        QFETCH(QString, training);
        QFETCH(bool, excel);
        QFETCH(QString, excel_rows);
        QFETCH(QString, limit);
        QFETCH(QString, error);
        auto dialog = open_build();
        choose(dialog->ui.target_combo, target);
        dialog->ui.training_samples_edit->setText(training);
        dialog->ui.build_excel_check->setChecked(excel);
        dialog->ui.excel_rows_edit->setText(excel_rows);
        dialog->ui.limit_models_edit->setText(limit);
        press(dialog.get(), QDialogButtonBox::Ok);
        if (error.isEmpty()) {
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QVERIFY(fixture.boxes->texts.isEmpty());
            return;
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QVERIFY2(fixture.boxes->texts.first().startsWith("An error occurred:\n\n" + error), qPrintable(fixture.boxes->texts.first()));
    }

    void advanced_and_pickers()
    {
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        QTest::mouseRelease(dialog->ui.advanced_button, Qt::LeftButton);
        QVERIFY(dialog->advanced_options_on());
        QVERIFY(dialog->ui.advanced_frame->isVisible());
        // The algorithm picker keeps short names in list order.
        QStringList picker_titles;
        auto pick = [&picker_titles](const QStringList &tick_prefixes) {
            when_modal_of<PickAnyValueDialog>([tick_prefixes, &picker_titles](PickAnyValueDialog *picker) {
                picker_titles << picker->windowTitle();
                for (int i = picker->ui.listWidget->count() - 1; i >= 0; --i)
                    for (const QString &p : tick_prefixes)
                        if (picker->ui.listWidget->item(i)->text().startsWith(p))
                            picker->ui.listWidget->item(i)->setCheckState(Qt::Checked);
                press(picker, QDialogButtonBox::Ok);
            });
        };
        pick({"dt - ", "lr - "});
        QTest::mouseClick(dialog->ui.limit_models_select_button, Qt::LeftButton);
        QCOMPARE(dialog->ui.limit_models_edit->text(), QStringLiteral("lr, dt"));
        // A column whose name holds a comma is refused, the others kept.
        pick({"a,b", "city", "code"});
        QTest::mouseClick(dialog->ui.fairness_lookup_button, Qt::LeftButton);
        QCOMPARE(dialog->ui.fairness_features_edit->text(), QStringLiteral("city, code"));
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(fixture.boxes->texts.first(),
                 QStringLiteral("An error occurred:\n\nSelected column [a,b] cannot have comma (,) in it.\n\nPlease rename "
                                "column to remove comma and add again."));
        QCOMPARE(picker_titles, (QStringList{"Pick Classification AutoML Algorithms", "Sensitive columns for fairness analysis"}));
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        QVERIFY(!dialog->ui.advanced_frame->isVisible());
        // Help shows the tool tip, titled "Help".
        dialog->_on_help_button(dialog->ui.limit_models_help_button);
        QCOMPARE(fixture.boxes->titles.last(), QStringLiteral("Help"));
        QCOMPARE(fixture.boxes->texts.last(), dialog->ui.limit_models_help_button->toolTip());
        QVERIFY(fixture.boxes->texts.last().contains("AutoML Algorithms"));
    }

    // The field is emptied before a refused name is reported: the box shows over an empty field,
    // not over the names being replaced, and the accepted names fill it afterwards.
    void comma_refusal_shows_over_an_emptied_field()
    {
        auto dialog = open_build();
        QTest::mousePress(dialog->ui.advanced_button, Qt::LeftButton);
        dialog->ui.fairness_features_edit->setText(QStringLiteral("city, id"));
        QStringList field_at_box;
        QLineEdit *field = dialog->ui.fairness_features_edit;
        vantrel::MsgBox::set_test_handler([&field_at_box, field](QMessageBox &box) {
            field_at_box << box.text() + QLatin1Char('|') + field->text();
            return QMessageBox::Ok;
        });
        const auto restore = qScopeGuard([] { vantrel::MsgBox::set_test_handler({}); });
        when_modal_of<PickAnyValueDialog>([](PickAnyValueDialog *picker) {
            for (int i = 0; i < picker->ui.listWidget->count(); ++i) {
                const QString text = picker->ui.listWidget->item(i)->text();
                if (text == QLatin1String("code") || text == QLatin1String("a,b"))
                    picker->ui.listWidget->item(i)->setCheckState(Qt::Checked);
            }
            press(picker, QDialogButtonBox::Ok);
        });
        QTest::mouseClick(dialog->ui.fairness_lookup_button, Qt::LeftButton);
        QCOMPARE(field_at_box.size(), 1);
        QVERIFY2(field_at_box.first().endsWith(QLatin1Char('|')), qPrintable(field_at_box.first()));
        QVERIFY(field_at_box.first().contains(QStringLiteral("Selected column [a,b] cannot have comma (,) in it.")));
        QCOMPARE(field->text(), QStringLiteral("code"));
    }

    // Each column whose name holds a comma gets its own box, in the picker's list order, and the
    // names ticked around and between them still reach the field.
    void every_comma_name_is_refused_on_its_own()
    {
        fixture.wsm->ws->df = frame({"x,y", "region", "a,b", "city"},
                                    {Column::from_qstrings({"p", "q"}), Column::from_qstrings({"n", "s"}),
                                     Column::from_qstrings({"u", "v"}), Column::from_qstrings({"Lyon", "Paris"})});
        BuildModelDialog dialog(nullptr, fixture.state.get(), fixture.wsm, QStringLiteral("sales_data"));
        dialog.show();
        QTest::mousePress(dialog.ui.advanced_button, Qt::LeftButton);
        when_modal_of<PickAnyValueDialog>([](PickAnyValueDialog *picker) {
            for (int i = 0; i < picker->ui.listWidget->count(); ++i)
                picker->ui.listWidget->item(i)->setCheckState(Qt::Checked);
            press(picker, QDialogButtonBox::Ok);
        });
        QTest::mouseClick(dialog.ui.fairness_lookup_button, Qt::LeftButton);
        const QString tail = QStringLiteral("] cannot have comma (,) in it.\n\nPlease rename column to remove comma and add again.");
        QCOMPARE(fixture.boxes->texts, (QStringList{QStringLiteral("An error occurred:\n\nSelected column [x,y") + tail,
                                                    QStringLiteral("An error occurred:\n\nSelected column [a,b") + tail}));
        QCOMPARE(dialog.ui.fairness_features_edit->text(), QStringLiteral("region, city"));
    }

    // A modeling type other than the form's two: the algorithm help keeps what it said, and the
    // picker refuses with the type as shown, before any picker opens or the field changes.
    void other_modeling_type_is_refused()
    {
        auto dialog = open_build();
        const QString help_before = dialog->ui.limit_models_help_button->toolTip();
        QVERIFY(help_before.contains(QStringLiteral("Classification AutoML Algorithms:")));
        dialog->ui.limit_models_edit->setText(QStringLiteral("dt"));
        dialog->ui.modeling_type_combo->addItem(QStringLiteral("Time Series"));
        dialog->ui.modeling_type_combo->setCurrentText(QStringLiteral("Time Series"));
        QCOMPARE(dialog->ui.limit_models_help_button->toolTip(), help_before);
        QString raised;
        bool users_error = false;
        try {
            dialog->_on_limit_models_select_button();
        } catch (const vantrelcore::VTLError &error) {
            raised = error.message();
            users_error = dynamic_cast<const vantrelcore::VTLUserError *>(&error) != nullptr;
        }
        // A fault of the program, not of the user's input.
        QVERIFY(!users_error);
        QCOMPARE(raised, QStringLiteral("Model type not implemented: Time Series"));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(dialog->ui.limit_models_edit->text(), QStringLiteral("dt"));
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    // A status source that fails while the dialog is built fails the building: the dialog's
    // first refresh catches nothing.
    void status_source_failing_at_construction()
    {
        int calls = 0;
        const auto failing = [&calls]() -> std::pair<QString, QString> {
            ++calls;
            throw vantrelcore::VTLError(QStringLiteral("no status"));
        };
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, ModelStatusDialog(nullptr, fixture.state.get(), failing));
        QCOMPARE(calls, 1);
    }

    // Status: the views follow the build; a log that grows is appended to the view.
    void status_views_and_flags_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<bool>("notebook");
        QTest::addColumn<int>("result");
        const int accepted = int(QDialog::Accepted);
        QTest::newRow("abort") << "abort_button" << true << false << accepted;
        QTest::newRow("notebook") << "open_log_folder_button" << false << true << accepted;
        QTest::newRow("ok") << "ok" << false << false << accepted;
        QTest::newRow("escape") << "escape" << false << false << int(QDialog::Rejected);
        QTest::newRow("window closed") << "close" << false << false << int(QDialog::Rejected);
    }

    void status_views_and_flags()
    {
        QFETCH(QString, button);
        QFETCH(bool, abort);
        QFETCH(bool, notebook);
        QFETCH(int, result);
        std::pair<QString, QString> status{QStringLiteral("t1 - started"), QStringLiteral("line 1\n")};
        int calls = 0;
        ModelStatusDialog dialog(nullptr, fixture.state.get(), [&] {
            ++calls;
            return status;
        });
        dialog.show();
        QCOMPARE(calls, 1);
        QCOMPARE(dialog.ui.summary_text_edit->toPlainText(), QStringLiteral("t1 - started"));
        // The summary is one point larger than the form makes it, the details as the form has
        // them; the window shows the model icon.
        QDialog plain;
        vantrel::Ui_model_status_dialog form;
        form.setupUi(&plain);
        QCOMPARE(dialog.ui.summary_text_edit->font().pointSize(), form.summary_text_edit->font().pointSize() + 1);
        QCOMPARE(dialog.ui.details_text_edit->font().pointSize(), form.details_text_edit->font().pointSize());
        QCOMPARE(dialog.windowIcon().pixmap(16, 16).toImage(), icons_glbl.model_icon().pixmap(16, 16).toImage());
        QVERIFY(!dialog.windowIcon().isNull());
        QVERIFY(!dialog.ui.save_logs_button->isVisible());
        dialog.ui.tab_holder->setCurrentIndex(1);
        QVERIFY(dialog.ui.save_logs_button->isVisible() && dialog.ui.open_log_folder_button->isVisible());
        status.second += QStringLiteral("line 2\n");
        dialog._update_text_edits();
        QCOMPARE(dialog.ui.details_text_edit->toPlainText(), QStringLiteral("line 1\nline 2\n"));
        QCOMPARE(dialog.ui.details_text_edit->document()->blockCount(), 3);
        status.second = QStringLiteral("restarted\n");
        dialog._update_text_edits();
        QCOMPARE(dialog.ui.details_text_edit->toPlainText(), QStringLiteral("restarted\n"));
        // Each way out ends the dialog once: a button wired twice (by hand and by its slot's
        // name) would end it twice.
        QSignalSpy finished(&dialog, &QDialog::finished);
        if (button == "ok")
            press(&dialog, QDialogButtonBox::Ok);
        else if (button == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (button == "close")
            dialog.close();
        else
            QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), result);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.abort_requested, abort);
        QCOMPARE(dialog.open_log_folder_requested, notebook);
        // The refresh stops with the dialog, however it ends.
        QVERIFY(!dialog._update_text_edits_timer.isActive());
    }

    // The refresh at construction and on each tick: empty texts leave the placeholders, the same
    // texts rewrite nothing but still scroll to the end; the page decides the log buttons.
    void status_refresh_and_pages()
    {
        std::pair<QString, QString> status{QString(), QString()};
        int calls = 0;
        ModelStatusDialog dialog(nullptr, fixture.state.get(), [&] {
            ++calls;
            return status;
        });
        QCOMPARE(calls, 1);
        QCOMPARE(dialog._update_text_edits_timer.interval(), 1000);
        QVERIFY(dialog._update_text_edits_timer.isActive());
        dialog.show();
        QCOMPARE(dialog.ui.tab_holder->currentIndex(), 0);
        QVERIFY(dialog.ui.abort_button->isVisible());
        QVERIFY(dialog.ui.buttonBox->button(QDialogButtonBox::Ok)->isVisible());
        QVERIFY(dialog.ui.save_logs_button->isHidden() && dialog.ui.open_log_folder_button->isHidden());
        QVERIFY(dialog.ui.summary_text_edit->toPlainText().isEmpty());
        QVERIFY(dialog.ui.details_text_edit->toPlainText().isEmpty());
        QCOMPARE(dialog.ui.summary_text_edit->placeholderText(), QStringLiteral("Reading summary from cloud node.."));
        QCOMPARE(dialog.ui.details_text_edit->placeholderText(), QStringLiteral("Reading logs from cloud node.."));
        dialog.ui.tab_holder->setCurrentIndex(1);
        QVERIFY(dialog.ui.save_logs_button->isVisible() && dialog.ui.open_log_folder_button->isVisible());
        dialog.ui.tab_holder->setCurrentIndex(0);
        QVERIFY(dialog.ui.save_logs_button->isHidden() && dialog.ui.open_log_folder_button->isHidden());
        // Long texts, then the same again: nothing is rewritten, both views go to the end.
        QStringList lines;
        for (int i = 0; i < 200; ++i)
            lines << QStringLiteral("line %1").arg(i);
        status = {lines.join('\n'), lines.join('\n')};
        dialog._update_text_edits();
        dialog.ui.tab_holder->setCurrentIndex(1);
        for (QPlainTextEdit *pane : {dialog.ui.summary_text_edit, dialog.ui.details_text_edit})
            pane->verticalScrollBar()->setValue(0);
        QSignalSpy summary_changed(dialog.ui.summary_text_edit->document(), &QTextDocument::contentsChanged);
        QSignalSpy details_changed(dialog.ui.details_text_edit->document(), &QTextDocument::contentsChanged);
        dialog._update_text_edits();
        QCOMPARE(summary_changed.count(), 0);
        QCOMPARE(details_changed.count(), 0);
        for (QPlainTextEdit *pane : {dialog.ui.summary_text_edit, dialog.ui.details_text_edit}) {
            QVERIFY(pane->verticalScrollBar()->maximum() > 0);
            QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
        }
        // Empty again later: the views are emptied and show their placeholders.
        status = {QString(), QString()};
        dialog._update_text_edits();
        QVERIFY(dialog.ui.summary_text_edit->toPlainText().isEmpty());
        QVERIFY(dialog.ui.details_text_edit->toPlainText().isEmpty());
        // A page the dialog does not know is only logged.
        QStringList errors;
        {
            testsupport::LogCapture capture(errors, vantrelcore::LogLevel::ERROR_LEVEL);
            dialog.ui.tab_holder->addTab(new QWidget, QStringLiteral("extra"));
            dialog.ui.tab_holder->setCurrentIndex(2);
        }
        QCOMPARE(errors.filter(QStringLiteral("Unknown tab id")).size(), 1);
        QVERIFY(dialog.ui.save_logs_button->isVisible());
        // The timer's tick refreshes by itself: new log text reaches the view and its end.
        const int before_tick = calls;
        status.second = lines.join('\n') + QStringLiteral("\nfrom the tick");
        QTRY_VERIFY_WITH_TIMEOUT(calls > before_tick, 10000);
        QCOMPARE(dialog.ui.details_text_edit->toPlainText(), status.second);
        QCOMPARE(dialog.ui.details_text_edit->verticalScrollBar()->value(), dialog.ui.details_text_edit->verticalScrollBar()->maximum());
        // And it keeps refreshing while the dialog is open: later log text arrives by itself too.
        status.second += QStringLiteral("\nfrom a later tick");
        QTRY_COMPARE_WITH_TIMEOUT(dialog.ui.details_text_edit->toPlainText(), status.second, 10000);
        // Closed with the window's close button: no refresh any more.
        const int before = calls;
        dialog.close();
        QVERIFY(!dialog._update_text_edits_timer.isActive());
        QCOMPARE(calls, before);
    }

    // The two pages the dialog knows switch the log buttons and log nothing.
    void known_pages_log_nothing()
    {
        ModelStatusDialog dialog(nullptr, fixture.state.get(), [] { return std::pair<QString, QString>("s", "d"); });
        dialog.show();
        QStringList logged;
        {
            testsupport::LogCapture capture(logged, vantrelcore::LogLevel::WARNING);
            dialog.ui.tab_holder->setCurrentIndex(1);
            QVERIFY(dialog.ui.save_logs_button->isVisible() && dialog.ui.open_log_folder_button->isVisible());
            dialog.ui.tab_holder->setCurrentIndex(0);
            QVERIFY(dialog.ui.save_logs_button->isHidden() && dialog.ui.open_log_folder_button->isHidden());
        }
        QCOMPARE(logged, QStringList());
    }

    // Each refresh shows the whole text it was given, whatever the text showed before: a log
    // that grows by a part beginning with the line feed of a "\r\n" shows that break once.
    void status_views_show_each_text_whole_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");  // text blocks of the view
        QTest::newRow("grown by a line") << "line 1\n" << "line 1\nline 2\n" << "line 1\nline 2\n" << 3;
        QTest::newRow("grown across a \\r\\n") << "epoch 1\r" << "epoch 1\r\nepoch 2\n" << "epoch 1\nepoch 2\n" << 3;
        QTest::newRow("grown after a lone \\r") << "10%\r" << "10%\r20%\r" << "10%\n20%\n" << 3;
        QTest::newRow("started again") << "old run\nline 2\n" << "new run\n" << "new run\n" << 2;
    }
    void status_views_show_each_text_whole()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        std::pair<QString, QString> status{before, before};
        ModelStatusDialog dialog(nullptr, fixture.state.get(), [&status] { return status; });
        dialog.show();
        status = {after, after};
        dialog._update_text_edits();
        for (QPlainTextEdit *pane : {dialog.ui.summary_text_edit, dialog.ui.details_text_edit}) {
            QCOMPARE(pane->toPlainText(), shown);
            QCOMPARE(pane->document()->blockCount(), lines);
        }
        QCOMPARE(dialog.current_summary, after);
        QCOMPARE(dialog.current_details, after);
    }

    void save_log_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opens");  // whether the system accepts the file to open
        QTest::addColumn<QByteArray>("before");  // what the file held before the save; null: no file
        const QByteArray none;
        QTest::newRow("cancelled") << "" << "" << "" << true << none;
        QTest::newRow("log") << "out/build.log" << "out/build.log" << "Model build log saved to : " << true << none;
        QTest::newRow("suffix added") << "out/build.txt" << "out/build.txt.log" << "Model build log saved to : " << true << none;
        // A file that cannot be written is no message of the dialog's own: the error goes to the
        // handler of uncaught errors, with the path.
        QTest::newRow("unwritable") << "missing/dir/build.log" << "" << "Could not write the model build log to " << true << none;
        // Opening is a convenience: a refusal is ignored, no box, and the written file stays.
        QTest::newRow("open refused") << "out/build.log" << "out/build.log" << "" << false << none;
        // The proposed name is the same each time: a second save replaces the first log whole,
        // none of its longer text is left behind.
        QTest::newRow("over an earlier, longer log")
            << "out/model_build.log" << "out/model_build.log" << "Model build log saved to : " << true
            << QByteArray("an earlier build's log, much longer than this one\nand a second line\n");
    }

    void save_log()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QString, message);
        QFETCH(bool, opens);
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("out");
        if (!before.isNull()) {
            QFile earlier(dir.filePath(written));
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            QCOMPARE(earlier.write(before), before.size());
        }
        QStringList handed;
        vantrelcore::OSHelper::set_launcher([&](const QUrl &url) {
            handed << url.toLocalFile();
            return opens;
        });
        fixture.state->last_used_folder = dir.path();
        // Not plain ASCII, so that the file shows the text is written as UTF-8.
        const QString log = QStringLiteral("the log \u00e9\u20ac\n");
        ModelStatusDialog dialog(nullptr, fixture.state.get(), [&] { return std::pair<QString, QString>("s", log); });
        dialog.ui.tab_holder->setCurrentIndex(1);
        dialog.show();
        // While the save-file dialog is open the dialog already says it is saving: the build may
        // end meanwhile, and the opener must leave the dialog open.
        std::optional<bool> saving_while_asked;
        const auto asking = [&saving_while_asked, &dialog] { saving_while_asked = dialog.saving_logs; };
        if (answer.isEmpty())
            Prompt::queue_answer({.accepted = false, .while_open = asking});
        else
            Prompt::queue_answer({.value = dir.filePath(answer), .while_open = asking});
        // While a box of the save is open the dialog says it is saving, so that the opener
        // leaves it open; the boxes are recorded as the fixture records them.
        QList<bool> saving_while_box;
        MsgBox::set_test_handler([&](QMessageBox &box) {
            saving_while_box << dialog.saving_logs;
            fixture.boxes->titles << box.windowTitle();
            fixture.boxes->texts << box.text();
            fixture.boxes->details << box.detailedText();
            return QMessageBox::Ok;
        });
        QStringList reported;
        SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromUtf8(e.what());
            }
        });
        const auto unhook = qScopeGuard([] { SignalRegistry::set_exception_hook({}); });
        QStringList logged;
        {
            testsupport::LogCapture capture(logged, vantrelcore::LogLevel::DEBUG_LEVEL);
            QTest::mouseClick(dialog.ui.save_logs_button, Qt::LeftButton);
        }
        vantrelcore::OSHelper::set_launcher({});
        QVERIFY(!dialog.saving_logs);
        QCOMPARE(saving_while_asked, std::optional<bool>(true));
        QCOMPARE(saving_while_box, QList<bool>(fixture.boxes->texts.size(), true));
        // One click asks for one file.
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests().first().dir, dir.filePath("model_build.log"));
        QCOMPARE(Prompt::requests().first().title, QStringLiteral("Save Log File"));
        QCOMPARE(Prompt::requests().first().filter, QStringLiteral("Log (*.log)"));
        QCOMPARE(reported.size(), written.isEmpty() && !message.isEmpty() ? 1 : 0);
        if (written.isEmpty() && message.isEmpty()) {
            QVERIFY(fixture.boxes->texts.isEmpty());
            QCOMPARE(fixture.state->last_used_folder, dir.path());
            return;
        }
        if (written.isEmpty()) {
            QCOMPARE(reported.size(), 1);
            QVERIFY2(reported.first().startsWith(message + dir.filePath(answer)), qPrintable(reported.first()));
            QVERIFY(fixture.boxes->texts.isEmpty());
            QVERIFY(handed.isEmpty());
            // The folder was remembered before the write failed.
            QCOMPARE(fixture.state->last_used_folder, dir.filePath("missing/dir"));
            return;
        }
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), log.toUtf8());
        QCOMPARE(handed, QStringList{dir.filePath(written)});
        if (!opens) {
            // A refused hand-over ends the save in silence: no box and no log entry either.
            QCOMPARE(logged, QStringList());
            QVERIFY(fixture.boxes->texts.isEmpty());
            QCOMPARE(fixture.state->last_used_folder, dir.filePath("out"));
            return;
        }
        QCOMPARE(fixture.boxes->texts.size(), 1);
        QCOMPARE(fixture.boxes->texts.first(), "Model build log saved to : " + dir.filePath(written) + "\n\nOpening file.");
        // Only a message: the information box's own title and no details.
        QCOMPARE(fixture.boxes->titles, QStringList{QStringLiteral("Info")});
        QCOMPARE(fixture.boxes->details, QStringList{QString()});
        QCOMPARE(fixture.state->last_used_folder, dir.filePath("out"));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << " model build is completed in";
        QTest::newRow("45 s") << qint64(45) << " model build is completed in 45 seconds";
        QTest::newRow("60 s") << qint64(60) << " model build is completed in 1 minutes";
        QTest::newRow("125 s") << qint64(125) << " model build is completed in 2 minutes 5 seconds";
        QTest::newRow("one hour") << qint64(3600) << " model build is completed in 1 hours";
        QTest::newRow("hour and a second") << qint64(3601) << " model build is completed in 1 hours 1 seconds";
        QTest::newRow("over a day") << qint64(90000) << " model build is completed in 25 hours";
    }

    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, seconds);
        QCOMPARE(dialog.ui.model_summary_label->text(), "Churn" + text + ".");
    }

    void score_texts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<double>>("score");
        QTest::addColumn<std::optional<double>>("excel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("download");
        QTest::newRow("classification both") << "classification" << std::optional<double>(0.91234) << std::optional<double>(0.8)
            << "<b>Accuracy</b> of the full fledged model is <b>91.23%</b>, and the accuracy of the Excel model is <b>80%</b>."
            << "What is Accuracy%?" << true;
        QTest::newRow("classification full only") << "CLASSIFICATION" << std::optional<double>(0.5) << std::optional<double>()
            << "<b>Accuracy</b> of the model is <b>50%</b>." << "What is Accuracy%?" << false;
        QTest::newRow("regression excel only") << "REGRESSION" << std::optional<double>() << std::optional<double>(12.5)
            << "Mean Absolute Error (<b>MAE</b>) of the Excel model is <b>12.5</b>." << "What is MAE?" << true;
        QTest::newRow("classification excel only") << "classification" << std::optional<double>() << std::optional<double>(0.875)
            << "<b>Accuracy</b> of the Excel model is <b>87.5%</b>." << "What is Accuracy%?" << true;
        QTest::newRow("regression full only") << "Regression" << std::optional<double>(0.25) << std::optional<double>()
            << "Mean Absolute Error (<b>MAE</b>) of the model is <b>0.25</b>." << "What is MAE?" << false;
        QTest::newRow("regression both") << "regression" << std::optional<double>(3.25) << std::optional<double>(4.0)
            << "Mean Absolute Error (<b>MAE</b>) of the full fledged model is <b>3.25</b>, and the MAE for the Excel model is <b>4</b>."
            << "What is MAE?" << true;
        QTest::newRow("no scores") << "REGRESSION" << std::optional<double>() << std::optional<double>() << "" << "What is MAE?" << false;
        // Exact halves of a hundredth go to the even neighbour: 0.125 to 0.12, 0.375 to 0.38.
        QTest::newRow("classification halves") << "Classification" << std::optional<double>(0.00125) << std::optional<double>(0.00375)
            << "<b>Accuracy</b> of the full fledged model is <b>0.12%</b>, and the accuracy of the Excel model is <b>0.38%</b>."
            << "What is Accuracy%?" << true;
        // Near halves are no ties: 0.12345 times 100 is 12.3450000000000006 and 0.00005 times
        // 100 is 0.0050000000000000001, so both round up.
        QTest::newRow("classification near halves") << "Classification" << std::optional<double>(0.12345)
            << std::optional<double>(0.00005)
            << "<b>Accuracy</b> of the full fledged model is <b>12.35%</b>, and the accuracy of the Excel model is <b>0.01%</b>."
            << "What is Accuracy%?" << true;
    }

    void score_texts()
    {
        const QString classification_help = QStringLiteral(
            "Classification Accuracy % in plain English: \n\nLet's say you make predictions today and save the results. \nAfter the "
            "real event happens, you compare the actual classes and the predicted ones. Your model estimates that 'accuracy %' "
            "times out of 100, you prediction will be correct.\n\nHigh Accuracy % = better classification model.");
        const QString regression_help = QStringLiteral(
            "Regression MAE in plain English: \n\nLet's say you make several predictions today and save the results. \nAfter the "
            "real event happens, you compare the actual and the predicted values to get the errors (always as a positive value) "
            "in your prediction. Then you calculate the 'average' of these errors, which will give you the MAE.\n\nLow MAE = "
            "better regression model.");
        QFETCH(QString, type);
        QFETCH(std::optional<double>, score);
        QFETCH(std::optional<double>, excel);
        QFETCH(QString, text);
        QFETCH(QString, help);
        QFETCH(bool, download);
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.problem_type = type;
        config.score = score;
        config.excel_score = excel;
        // Experiments logged along with an Excel model, to see both ways of the MLflow boxes.
        config.log_experiments = download;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QCOMPARE(dialog.ui.model_summary_label_2->text(), text);
        // The bold parts are drawn bold, not shown as tags.
        if (!text.isEmpty())
            QVERIFY(!shows_text_as_it_stands(dialog.ui.model_summary_label_2));
        QCOMPARE(dialog.ui.help_button->text(), help);
        QCOMPARE(dialog.ui.download_xl_check->isVisible(), download);
        QCOMPARE(dialog.ui.mlflow_check->isVisible(), download);
        QCOMPARE(dialog.ui.mlflow_register_model_check->isVisible(), download);
        QVERIFY(!dialog.ui.predict_now_check->isVisible() && !dialog.ui.delete_all_check->isVisible());
        QTest::mouseClick(dialog.ui.help_button, Qt::LeftButton);
        QCOMPARE(fixture.boxes->titles, QStringList{"Help"});
        // An information box, not a warning: its picture tells the kind.
        QVERIFY(dialog.alertbox->information_pixmap && !dialog.alertbox->information_pixmap->isNull());
        QCOMPARE(fixture.boxes->pictures, QList<QImage>{dialog.alertbox->information_pixmap->toImage()});
        QCOMPARE(fixture.boxes->texts.first(), type.toUpper() == "CLASSIFICATION" ? classification_help : regression_help);
    }

    // The dialog keeps the form's window title, heading and box title, and every next step starts
    // unticked and enabled. With nothing ticked, OK accepts; Cancel, Escape and closing the
    // window reject; none of them asks anything.
    void result_dialog_opens_and_closes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << "ok" << int(QDialog::Accepted);
        QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("window closed") << "close" << int(QDialog::Rejected);
    }
    void result_dialog_opens_and_closes()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.problem_type = QStringLiteral("CLASSIFICATION");
        config.score = 0.5;
        config.excel_score = 0.25;
        config.log_experiments = true;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("AI/ML Model completed"));
        QCOMPARE(dialog.ui.header_label->text(), QStringLiteral("AI Model is ready"));
        QCOMPARE(dialog.ui.actions_group_box->title(), QStringLiteral("Next Steps:"));
        QCOMPARE(dialog.ui.looking_good_label->text(), QStringLiteral("Looking good? Optional next steps:"));
        const QList<QCheckBox *> checks = dialog.findChildren<QCheckBox *>();
        QCOMPARE(checks.size(), 6);
        for (const QCheckBox *check : checks) {
            QVERIFY2(!check->isChecked(), qPrintable(check->objectName()));
            QVERIFY2(check->isEnabled(), qPrintable(check->objectName()));
        }
        QSignalSpy finished(&dialog, &QDialog::finished);
        if (how == QLatin1String("ok"))
            press(&dialog, QDialogButtonBox::Ok);
        else if (how == QLatin1String("cancel"))
            press(&dialog, QDialogButtonBox::Cancel);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), result);
        QVERIFY(!dialog.isVisible());
        QVERIFY(fixture.boxes->texts.isEmpty());
    }

    // A problem type that is neither classification nor regression gets no score text and no
    // help text; the help button keeps the form's caption.
    void other_problem_type_shows_no_scores()
    {
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.problem_type = QStringLiteral("clustering");
        config.score = 0.5;
        config.excel_score = 0.25;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QDialog plain;
        vantrel::Ui_model_result_dialog form;
        form.setupUi(&plain);
        QCOMPARE(dialog.ui.help_button->text(), form.help_button->text());
        QCOMPARE(dialog.ui.model_summary_label_2->text(), QString());
        QVERIFY(dialog.help_text.isEmpty());
        QVERIFY(dialog.ui.download_xl_check->isVisible());
    }

    // The dialog opens with the download path row hidden and the removal row gone; the model's
    // name, which comes from the node, is shown as it stands, markup and all.
    void opens_with_the_path_row_hidden_and_the_name_as_it_stands()
    {
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("<b>Churn</b> &amp; co");
        config.problem_type = QStringLiteral("CLASSIFICATION");
        config.excel_score = 0.5;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 45);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.ui.download_xl_check->isVisible());
        QVERIFY(dialog.ui.xl_path_frame->isHidden());
        QVERIFY(dialog.ui.line->isHidden());
        QVERIFY(dialog.ui.not_good_enough_label->isHidden());
        QCOMPARE(dialog.ui.model_summary_label->text(),
                 QStringLiteral("<b>Churn</b> &amp; co model build is completed in 45 seconds."));
        QVERIFY(shows_text_as_it_stands(dialog.ui.model_summary_label));
    }

    // Ticking the removal unticks all four other steps, the registration included; unticking
    // the removal leaves every other box as it is.
    void removal_unticks_every_other_step()
    {
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.excel_score = 0.5;
        config.log_experiments = true;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        const QList<QCheckBox *> steps{dialog.ui.download_xl_check, dialog.ui.mlflow_check,
                                       dialog.ui.mlflow_register_model_check, dialog.ui.jupyter_check};
        for (QCheckBox *step : steps)
            QTest::mouseClick(step, Qt::LeftButton);
        dialog.ui.delete_all_check->click();
        for (QCheckBox *step : steps)
            QVERIFY2(!step->isChecked(), qPrintable(step->objectName()));
        QVERIFY(dialog.ui.xl_path_frame->isHidden());
        // Ticked again with the removal still ticked by hand: unticking the removal moves nothing.
        for (QCheckBox *step : steps)
            step->setChecked(true);
        dialog.ui.delete_all_check->setChecked(true);
        dialog.ui.delete_all_check->click();
        QVERIFY(!dialog.ui.delete_all_check->isChecked());
        for (QCheckBox *step : steps)
            QVERIFY2(step->isChecked(), qPrintable(step->objectName()));
    }

    // Removing all files excludes every other next step and the other way round; unticking
    // changes nothing else. The box is not offered, but its exchange stays consistent.
    void remove_all_excludes_the_other_steps()
    {
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.excel_score = 0.5;
        config.log_experiments = true;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QTest::mouseClick(dialog.ui.download_xl_check, Qt::LeftButton);
        QVERIFY(dialog.ui.xl_path_frame->isVisible());
        const QString path = dialog.ui.xl_path_edit->text();
        QTest::mouseClick(dialog.ui.mlflow_check, Qt::LeftButton);
        QTest::mouseClick(dialog.ui.jupyter_check, Qt::LeftButton);
        dialog.ui.delete_all_check->click();
        QVERIFY(dialog.ui.delete_all_check->isChecked());
        QVERIFY(!dialog.ui.download_xl_check->isChecked());
        QVERIFY(!dialog.ui.mlflow_check->isChecked() && !dialog.ui.jupyter_check->isChecked());
        QVERIFY(dialog.ui.xl_path_frame->isHidden());
        QTest::mouseClick(dialog.ui.download_xl_check, Qt::LeftButton);
        QVERIFY(dialog.ui.xl_path_frame->isVisible());
        QCOMPARE(dialog.ui.xl_path_edit->text(), path);
        QVERIFY(!dialog.ui.delete_all_check->isChecked());
        // Unticking: no other box moves.
        QTest::mouseClick(dialog.ui.mlflow_register_model_check, Qt::LeftButton);
        QTest::mouseClick(dialog.ui.download_xl_check, Qt::LeftButton);
        QVERIFY(!dialog.ui.download_xl_check->isChecked());
        QVERIFY(dialog.ui.mlflow_register_model_check->isChecked());
        QVERIFY(!dialog.ui.delete_all_check->isChecked());
        QTest::mouseClick(dialog.ui.mlflow_register_model_check, Qt::LeftButton);
        QVERIFY(!dialog.ui.mlflow_register_model_check->isChecked() && !dialog.ui.download_xl_check->isChecked());
    }

    // Ticking any of the MLflow and notebook steps after removing all files unticks the removal;
    // the other steps stay as they were.
    void next_steps_untick_the_removal_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("MLflow page") << "mlflow_check";
        QTest::newRow("register in MLflow") << "mlflow_register_model_check";
        QTest::newRow("notebook") << "jupyter_check";
    }
    void next_steps_untick_the_removal()
    {
        QFETCH(QString, box);
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.score = 0.5;
        config.log_experiments = true;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        dialog.ui.delete_all_check->click();
        QVERIFY(dialog.ui.delete_all_check->isChecked());
        auto *ticked = dialog.findChild<QCheckBox *>(box);
        QVERIFY(ticked);
        QTest::mouseClick(ticked, Qt::LeftButton);
        QVERIFY(ticked->isChecked());
        QVERIFY(!dialog.ui.delete_all_check->isChecked());
        for (QCheckBox *other : {dialog.ui.mlflow_check, dialog.ui.mlflow_register_model_check, dialog.ui.jupyter_check,
                                 dialog.ui.download_xl_check})
            if (other != ticked)
                QVERIFY2(!other->isChecked(), qPrintable(other->objectName()));
        // Unticking it again leaves the removal unticked.
        QTest::mouseClick(ticked, Qt::LeftButton);
        QVERIFY(!ticked->isChecked() && !dialog.ui.delete_all_check->isChecked());
    }

    // Without logged experiments both MLflow boxes are hidden and unticked.
    void mlflow_steps_need_logged_experiments()
    {
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.score = 0.5;
        config.log_experiments = false;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QVERIFY(dialog.ui.mlflow_check->isHidden() && dialog.ui.mlflow_register_model_check->isHidden());
        QVERIFY(!dialog.ui.mlflow_check->isChecked() && !dialog.ui.mlflow_register_model_check->isChecked());
        QVERIFY(dialog.ui.jupyter_check->isVisible());
        // The heading is one point larger than the form makes it; the picture fits 50 x 50.
        QDialog plain;
        vantrel::Ui_model_result_dialog form;
        form.setupUi(&plain);
        QCOMPARE(dialog.ui.header_label->font().pointSize(), form.header_label->font().pointSize() + 1);
        const QPixmap picture = dialog.ui.header_img_label->pixmap();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 50 && picture.height() <= 50 && (picture.width() == 50 || picture.height() == 50));
        QCOMPARE(picture.toImage(), crystal_ball());
    }

    // The dialog opens fitted to what it shows, not at the form's designed size, and stays
    // fitted through the exchange of the download and removal boxes: fitting it once more
    // changes nothing.
    void result_dialog_fits_its_contents_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::newRow("as opened") << QStringList{};
        QTest::newRow("download ticked") << QStringList{"download_xl_check"};
        QTest::newRow("removal after download") << QStringList{"download_xl_check", "delete_all_check"};
        QTest::newRow("download ticked again") << QStringList{"download_xl_check", "delete_all_check", "download_xl_check"};
    }
    void result_dialog_fits_its_contents()
    {
        QFETCH(QStringList, clicks);
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.problem_type = QStringLiteral("CLASSIFICATION");
        config.score = 0.5;
        config.excel_score = 0.25;
        config.log_experiments = true;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 125);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString &name : clicks) {
            auto *box = dialog.findChild<QCheckBox *>(name);
            QVERIFY2(box, qPrintable(name));
            // The removal box is not offered on screen; its click stands for the user's.
            if (box->isVisible())
                QTest::mouseClick(box, Qt::LeftButton);
            else
                box->click();
        }
        QCOMPARE(dialog.ui.xl_path_frame->isVisible(), dialog.ui.download_xl_check->isChecked());
        const QSize shown = dialog.size();
        dialog.adjustSize();
        QCOMPARE(shown, dialog.size());
    }

    // The Excel path picker starts in the last used folder; a choice moves that folder, a
    // cancel changes nothing.
    void excel_path_picker_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen elsewhere") << true;
        QTest::newRow("cancelled") << false;
    }

    void excel_path_picker()
    {
        QFETCH(bool, chosen);
        QTemporaryDir dir;
        fixture.state->last_used_folder = dir.path();
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.excel_score = 0.5;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        const QString offered = dialog.ui.xl_path_edit->text();
        const QString elsewhere = QDir(dir.path()).filePath(QStringLiteral("other/m.xlsx"));
        Prompt::queue_answer(chosen ? Prompt::Answer{.value = elsewhere} : Prompt::Answer{.accepted = false});
        QTest::mouseClick(dialog.ui.download_xl_check, Qt::LeftButton);
        QTest::mouseClick(dialog.ui.xl_path_button, Qt::LeftButton);
        const Prompt::Request asked = Prompt::requests().last();
        QCOMPARE(asked.title, QStringLiteral("Save Excel File"));
        // The file dialog stands over the result dialog.
        QCOMPARE(asked.parent, &dialog);
        QCOMPARE(asked.dir, QDir(dir.path()).filePath(QStringLiteral("model.xlsx")));
        QCOMPARE(dialog.ui.xl_path_edit->text(), chosen ? elsewhere : offered);
        QCOMPARE(fixture.state->last_used_folder, chosen ? QDir(dir.path()).filePath(QStringLiteral("other")) : dir.path());
    }

    void excel_paths_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("typed");
        QTest::newRow("picked without suffix") << "out/model" << "";
        QTest::newRow("picked with suffix") << "out/model.xlsx" << "";
        QTest::newRow("typed with suffix") << "" << "x/m.XLSX";
        QTest::newRow("typed without") << "" << "x/m";
        QTest::newRow("blank") << "" << " ";
        QTest::newRow("emptied") << "" << "";
    }

    // OK takes any path with the download ticked and leaves it as picked or typed: no suffix
    // added, no refusal (the worksheet checks the destination before it downloads).
    void excel_paths()
    {
        QFETCH(QString, picked);
        QFETCH(QString, typed);
        const QString result = picked.isEmpty() ? typed : picked;
        vantrelcore::ModelConfig config;
        config.model_name = QStringLiteral("Churn");
        config.short_model_name = QStringLiteral("../../etc/churn");
        config.version_name = QStringLiteral("v1:2");
        config.excel_score = 0.5;
        ModelResultDialog dialog(nullptr, fixture.state.get(), config, 10);
        dialog.show();
        QCOMPARE(QFileInfo(dialog.ui.xl_path_edit->text()).fileName(), "____etc_churn_v1_2_" + vantrelcore::CoreDef::XL_MODEL_FILE_NAME);
        QCOMPARE(QFileInfo(dialog.ui.xl_path_edit->text()).absolutePath(),
                 QFileInfo(QDir(vantrelcore::CoreDef::WORKING_DIR).filePath(QStringLiteral("models/excel/x"))).absolutePath());
        // The path row opens between the download box and the steps below it, which move down
        // to make room for it.
        const QPoint jupyter_at = dialog.ui.jupyter_check->mapTo(&dialog, QPoint(0, 0));
        QTest::mouseClick(dialog.ui.download_xl_check, Qt::LeftButton);
        QVERIFY(dialog.ui.xl_path_frame->isVisible());
        QTRY_VERIFY(dialog.ui.jupyter_check->mapTo(&dialog, QPoint(0, 0)).y() > jupyter_at.y());
        if (!picked.isEmpty()) {
            Prompt::queue_answer({.value = picked});
            QTest::mouseClick(dialog.ui.xl_path_button, Qt::LeftButton);
            QCOMPARE(Prompt::requests().first().filter, QStringLiteral("Excel (*.xlsx)"));
        } else {
            dialog.ui.xl_path_edit->setText(typed);
        }
        QCOMPARE(dialog.ui.xl_path_edit->text(), result);
        press(&dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.ui.xl_path_edit->text(), result);
        QVERIFY(dialog.ui.download_xl_check->isChecked());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(fixture.boxes->texts.isEmpty());
    }
};

QTEST_MAIN(TestModelBuildDialogs)
#include "tst_model_build_dialogs.moc"
