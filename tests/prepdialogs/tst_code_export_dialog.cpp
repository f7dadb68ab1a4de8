// The code export dialog driven as a user: engine and template choices, the export options
// read back, and the confirmation before cloud credentials go into the code.
#include <QtTest>

#include "prepdialogs/code_export_dialog.h"
#include "prepdialogs/internal_error.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"

using namespace vantrel;
using vantrelcore::VTLEng;

namespace {

// Clicks through CodeExportDialog and compares the check boxes of its two groups, engines and
// templates, with expected lists. The two helpers turn each group into a list of flags in a fixed
// order, and the data tables and index arithmetic further down rely on that order. Message boxes
// raised by the dialog get their reply from a BoxAnswers object that is renewed for each run,
// while the application state is shared by the whole class. Unknown engines and templates are
// expected to surface as InternalError.
QList<bool> engine_states(const CodeExportDialog &d)
{
    return {d.ui->pandasCheckBox->isChecked(), d.ui->daskCheckBox->isChecked(), d.ui->rapidsCheckBox->isChecked(),
            d.ui->rapidsDaskCheckBox->isChecked(), d.ui->sparkCheckBox->isChecked()};
}

// Order is Jupyter, library, Airflow, so index 2 is the template that a new dialog starts with.
// The templates array in every_widget_selects_its_row must keep the same order.
QList<bool> template_states(const CodeExportDialog &d)
{
    return {d.ui->jupyterCheckBox->isChecked(), d.ui->pythonLibCheckBox->isChecked(), d.ui->airflowCheckBox->isChecked()};
}

}  // namespace

class TestCodeExportDialog : public QObject {
    Q_OBJECT
private:
    // One object for all tests of the class, unlike the boxes below; a test that changed it would
    // affect those running after it.
    runtimecontext::AppState state;
    std::unique_ptr<testsupport::BoxAnswers> boxes;

private Q_SLOTS:
    void init()
    {
        // A new object for each run, so neither the recorded titles nor a reply set by one data
        // row carries over to the next.
        boxes = std::make_unique<testsupport::BoxAnswers>();
    }
    // Destroyed here rather than by the next assignment, which would construct the new object
    // while the old one was still alive.
    void cleanup() { boxes.reset(); }

    void opens_with_the_default_choices()
    {
        // The asterisk shows that the name reaches the edit field unchanged, even with a character
        // that many file systems refuse.
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("sales*prep"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Code and Deploy to Production"));
        QCOMPARE(engine_states(dialog), (QList<bool>{true, false, false, false, false}));
        QCOMPARE(template_states(dialog), (QList<bool>{false, false, true}));
        QCOMPARE(dialog.ui->export_name_edit->text(), QStringLiteral("sales*prep"));
        QVERIFY(dialog.ui->view_exported_code_check->isChecked());
        QVERIFY(dialog.ui->save_conn_to_file_check->isChecked());
        QVERIFY(!dialog.ui->save_cloud_credentials_check->isChecked());
        QCOMPARE(dialog.ui->title_label->text(),
                 QStringLiteral("Export code to quickly deploy to production, \nor to experiment further using another platform."));
        QCOMPARE(dialog.ui->airflowPushButton->toolTip(), dialog.ui->pythonLibPushButton->toolTip());
        QCOMPARE(dialog.ui->pythonLibPushButton->text(), QStringLiteral("  Python Library "));
        // The header picture, scaled to fit 50 x 50 with its proportions kept.
        const QPixmap picture = dialog.ui->header_img_label->pixmap();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() <= 50 && picture.height() <= 50);
        // Together with the check above, this demands that the longer side is exactly 50, so a
        // picture left smaller than the frame fails too.
        QVERIFY(picture.width() == 50 || picture.height() == 50);
        // It is the deploy picture, smoothly scaled, not some other image of that size.
        const QPixmap deploy(QStringLiteral(":/rc/img/toolbar/deploy.png"));
        QVERIFY(!deploy.isNull());
        // Compares the pixels, so a picture of the right size made with another scaling mode would
        // not match.
        QCOMPARE(picture.toImage(),
                 deploy.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation).toImage());

        // An empty name has to leave the field empty, with no default name put in its place.
        CodeExportDialog unnamed(nullptr, &state, QString());
        QCOMPARE(unnamed.ui->export_name_edit->text(), QString());
    }

    // The title is one point larger than the form makes it; the two group headings one point
    // larger and of medium weight.
    void headings_are_enlarged()
    {
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"));
        QDialog plain;
        ScriptoutLayout form;
        // Setting up the same form on a bare QDialog gives the fonts before the dialog's own
        // changes, so the expected sizes follow the form and the platform font instead of fixed
        // numbers.
        form.setupUi(&plain);
        QCOMPARE(dialog.ui->title_label->font().pointSize(), form.title_label->font().pointSize() + 1);
        QCOMPARE(dialog.ui->title_label->font().weight(), form.title_label->font().weight());
        // Pairs each heading of the dialog with the same label of the bare form; only the size is
        // compared with the form, as the weight has to be Medium whatever the form sets.
        for (const auto &[shown, plain_label] : {std::pair{dialog.ui->data_platform_label, form.data_platform_label},
                                                 std::pair{dialog.ui->code_template_label, form.code_template_label}}) {
            QCOMPARE(shown->font().pointSize(), plain_label->font().pointSize() + 1);
            QCOMPARE(shown->font().weight(), QFont::Medium);
        }
    }

    // The dialog fits its contents instead of keeping the form's drawn size.
    void fits_its_contents()
    {
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"));
        QDialog drawn;
        ScriptoutLayout form;
        form.setupUi(&drawn);
        // Only a drawn size that differs from the fitted one tells the two apart.
        if (drawn.size() == dialog.sizeHint())
            QSKIP("the form is drawn at the size its contents need");
        QCOMPARE(dialog.size(), dialog.sizeHint());
    }

    void default_engine_is_the_only_checked_box()
    {
        // Starts from an engine other than the Pandas default, so the argument has to both check
        // its own box and leave the Pandas one clear.
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"), VTLEng::RAPIDS_DASK);
        QCOMPARE(engine_states(dialog), (QList<bool>{false, false, false, true, false}));
    }

    void clicks_keep_one_box_per_group_data()
    {
        // Holds the object name from the form, which findChild looks up; a renamed widget
        // therefore fails at the QVERIFY on the button, not at compile time.
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QList<bool>>("engines");
        QTest::addColumn<QList<bool>>("templates");
        const QList<bool> pandas{true, false, false, false, false};
        const QList<bool> airflow{false, false, true};
        QTest::newRow("spark logo") << "sparkPushButton" << QList<bool>{false, false, false, false, true} << airflow;
        QTest::newRow("dask box") << "daskCheckBox" << QList<bool>{false, true, false, false, false} << airflow;
        // A click on a checked box would by itself uncheck it and leave the group empty; the
        // dialog has to end with the box checked again.
        QTest::newRow("checked pandas box again") << "pandasCheckBox" << pandas << airflow;
        QTest::newRow("multi-gpu box") << "rapidsDaskCheckBox" << QList<bool>{false, false, false, true, false} << airflow;
        QTest::newRow("jupyter button") << "jupyterPushButton" << pandas << QList<bool>{true, false, false};
        QTest::newRow("library box") << "pythonLibCheckBox" << pandas << QList<bool>{false, true, false};
        QTest::newRow("checked airflow box again") << "airflowCheckBox" << pandas << airflow;
    }
    void clicks_keep_one_box_per_group()
    {
        QFETCH(QString, widget);
        QFETCH(QList<bool>, engines);
        QFETCH(QList<bool>, templates);
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"));
        auto *button = dialog.findChild<QAbstractButton *>(widget);
        QVERIFY(button);
        button->click();
        QCOMPARE(engine_states(dialog), engines);
        QCOMPARE(template_states(dialog), templates);
    }

    // Whichever engine was chosen before, a click leaves only the clicked engine's box checked.
    void a_click_clears_the_engine_chosen_before_data()
    {
        // Spark has no row because it is the engine being clicked; starting there would leave no
        // earlier choice to clear.
        QTest::addColumn<int>("before");
        QTest::newRow("pandas") << int(VTLEng::PANDAS);
        QTest::newRow("dask") << int(VTLEng::DASK);
        QTest::newRow("rapids") << int(VTLEng::RAPIDS);
        QTest::newRow("rapids with dask") << int(VTLEng::RAPIDS_DASK);
    }
    void a_click_clears_the_engine_chosen_before()
    {
        QFETCH(int, before);
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"), VTLEng(before));
        dialog.show();
        QTest::mouseClick(dialog.ui->sparkPushButton, Qt::LeftButton);
        QCOMPARE(engine_states(dialog), (QList<bool>{false, false, false, false, true}));
    }

    // Each of the fifteen widgets selects its own row, starting from another choice in its
    // group so that a widget left unwired would show: engine rows start on Spark (Pandas for
    // the Spark widgets), template rows on the library (Jupyter for the library widgets).
    void every_widget_selects_its_row_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("engine");    // index into the engine boxes; -1: a template widget
        QTest::addColumn<int>("template_"); // index into the template boxes; -1: an engine widget
        // Nine engine rows and six template rows. Index 3, RAPIDS with Dask, appears once, with a
        // check box and no push button. Each row has -1 in exactly one column, which tells the
        // test whose group must stay untouched.
        const QList<std::tuple<const char *, int, int>> rows{
            {"pandasPushButton", 0, -1},   {"daskPushButton", 1, -1},      {"rapidsPushButton", 2, -1},
            {"sparkPushButton", 4, -1},    {"pandasCheckBox", 0, -1},      {"daskCheckBox", 1, -1},
            {"rapidsCheckBox", 2, -1},     {"rapidsDaskCheckBox", 3, -1},  {"sparkCheckBox", 4, -1},
            {"jupyterPushButton", -1, 0},  {"pythonLibPushButton", -1, 1}, {"airflowPushButton", -1, 2},
            {"jupyterCheckBox", -1, 0},    {"pythonLibCheckBox", -1, 1},   {"airflowCheckBox", -1, 2},
        };
        for (const auto &[widget, engine, template_] : rows)
            QTest::newRow(widget) << QString::fromLatin1(widget) << engine << template_;
    }
    void every_widget_selects_its_row()
    {
        QFETCH(QString, widget);
        QFETCH(int, engine);
        QFETCH(int, template_);
        // The start must differ from the target, or a dead widget would pass. For daskCheckBox,
        // engine 1 starts on 4 (Spark); for sparkCheckBox, engine 4 starts on 0 (Pandas); a
        // template widget, -1, also starts on 4.
        const int start_engine = engine == 4 ? 0 : 4;
        const int start_template = template_ == 1 ? 0 : 1;
        // Indexed by the same numbers as engine_states, so both orders have to change together.
        const VTLEng engines[] = {VTLEng::PANDAS, VTLEng::DASK, VTLEng::RAPIDS, VTLEng::RAPIDS_DASK, VTLEng::SPARK};
        const QString templates[] = {CodeExportDialog::JUPYTER, CodeExportDialog::PYTHON_LIB, CodeExportDialog::AIRFLOW};
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"), engines[start_engine]);
        // Called directly because the constructor calls here choose only an engine; without it the
        // dialog would start on Airflow, and the Airflow rows would prove nothing.
        dialog._handle_data_template_selection(templates[start_template]);
        dialog.show();
        auto *button = dialog.findChild<QAbstractButton *>(widget);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QList<bool> expected_engines(5, false);
        // For jupyterPushButton the engine is -1, so the expected box is start_engine, 4: Spark
        // must survive a click in the other group. For daskCheckBox it is 1, and Spark must be
        // cleared.
        expected_engines[engine >= 0 ? engine : start_engine] = true;
        QList<bool> expected_templates(3, false);
        expected_templates[template_ >= 0 ? template_ : start_template] = true;
        QCOMPARE(engine_states(dialog), expected_engines);
        QCOMPARE(template_states(dialog), expected_templates);
    }

    void unknown_values_are_internal_errors()
    {
        try {
            CodeExportDialog unknown(nullptr, &state, QStringLiteral("x"), VTLEng(42));
            // Reached only if the constructor accepted the value.
            QFAIL("no error");
        } catch (const InternalError &error) {
            // Only the beginning is compared, so the way the unknown value is written after it
            // stays open.
            QVERIFY2(error.message().startsWith(QLatin1String("Unknown engine ")), qPrintable(error.message()));
        }
        // Begins with Dask checked, so the all-false list expected below proves that the old
        // choice was cleared before the error was thrown.
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"), VTLEng::DASK);
        // On a built dialog an unknown engine leaves no data platform chosen at all, and the
        // template group as it was.
        try {
            dialog._handle_data_engine_selection(VTLEng(42));
            QFAIL("no error");
        } catch (const InternalError &error) {
            QVERIFY2(error.message().startsWith(QLatin1String("Unknown engine ")), qPrintable(error.message()));
        }
        QCOMPARE(engine_states(dialog), (QList<bool>{false, false, false, false, false}));
        QCOMPARE(template_states(dialog), (QList<bool>{false, false, true}));
        try {
            // Template names are matched exactly: this lower-case spelling is not the JUPYTER
            // constant and has to be refused.
            dialog._handle_data_template_selection(QStringLiteral("jupyter"));
            QFAIL("no error");
        } catch (const InternalError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unknown template jupyter"));
        }
        // The Airflow box, still checked after the engine error, is now cleared as well: a refused
        // template leaves its own group without a choice.
        QCOMPARE(template_states(dialog), (QList<bool>{false, false, false}));
    }

    void cloud_credentials_need_a_confirmation_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("checked");
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    }
    void cloud_credentials_need_a_confirmation()
    {
        QFETCH(int, reply);
        QFETCH(bool, checked);
        // Must be set before the click, since click() runs the dialog's handler, and with it the
        // question, before it returns.
        boxes->answer = QMessageBox::StandardButton(reply);
        CodeExportDialog dialog(nullptr, &state, QStringLiteral("x"));
        dialog.ui->save_cloud_credentials_check->click();
        QCOMPARE(boxes->titles, QStringList{QStringLiteral("Include cloud credentials?")});
        // After "No" the box has to be unchecked again, although the click itself had checked it.
        QCOMPARE(dialog.ui->save_cloud_credentials_check->isChecked(), checked);
        // Turning it off asks nothing.
        if (checked) {
            dialog.ui->save_cloud_credentials_check->click();
            // Still the one title from switching it on; a second question would make it 2.
            QCOMPARE(boxes->titles.size(), 1);
            QVERIFY(!dialog.ui->save_cloud_credentials_check->isChecked());
        }
    }

    void ok_and_cancel_end_the_dialog()
    {
        CodeExportDialog accepted(nullptr, &state, QStringLiteral("x"));
        // The dialog is neither shown nor executed: the button box's signal alone ends it, and
        // result() keeps the outcome for reading afterwards.
        accepted.ui->buttonBox->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(accepted.result(), int(QDialog::Accepted));
        CodeExportDialog rejected(nullptr, &state, QStringLiteral("x"));
        rejected.ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(rejected.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestCodeExportDialog)
#include "tst_code_export_dialog.moc"
