// The spreadsheet round-trip dialog: sampling choices and row counts, export with its save
// dialog, import with and without a cloud node.
#include <QtTest>

#include "alertbox/prompt.h"
#include "glyphstore/icon_manager.h"
#include "prepdialogs/internal_error.h"
#include "prepdialogs/xl_prep_dialog.h"
#include "runtimecontext/app_state.h"
#include "support/box_answers.h"
#include "vantrelcore/core_def.h"

#include <QDir>
#include <QPushButton>

using namespace vantrel;
using vantrelcore::CoreDef;

// Drives the real dialog through its own widgets and reads the outcome from sampling_technique,
// operation, file_name and result(). No modal window waits for a user: file dialogs are answered
// from the queue in Prompt and logged in Prompt::requests(), while message boxes are answered and
// logged through BoxAnswers. An answer has to be queued before the click that needs it, because
// click() returns only after the dialog has handled it. Both logs are counted from zero, so
// nothing may carry over from one data row to the next.
class TestXLPrepDialog : public QObject {
    Q_OBJECT
private:
    // One state serves all tests, and a successful import changes its last used folder, so init()
    // sets that folder again each time.
    runtimecontext::AppState state;
    // Held by pointer so that every run gets a new recorder with empty lists.
    std::unique_ptr<testsupport::BoxAnswers> boxes;

private Q_SLOTS:
    // QTest calls this before each test function and before each row of a data-driven one, not
    // just once for the class.
    void init()
    {
        boxes = std::make_unique<testsupport::BoxAnswers>();
        state.last_used_folder = QStringLiteral("/data");
        Prompt::set_test_mode(true);
    }
    // Runs after a failed test too, so a QCOMPARE that returns early does not leave the test mode
    // switched on.
    void cleanup()
    {
        Prompt::set_test_mode(false);
        boxes.reset();
    }

    // The threshold lies between the first two rows: 1000 rows still open on "Save All" with the
    // field disabled, while 1001 open on "Top" with 1000 proposed in an enabled field.
    void opening_state_follows_the_row_count_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("technique");
        // The row field is as wide as the row count with two digits more.
        QTest::addColumn<QString>("widest");
        QTest::newRow("1000") << qint64(1000) << "Save All" << "1000" << false << "ALL" << "100000";
        QTest::newRow("1001") << qint64(1001) << "Top" << "1000" << true << "TOP" << "100100";
        // With no rows the count is "0", and two more digits make the widest text "000".
        QTest::newRow("empty") << qint64(0) << "Save All" << "0" << false << "ALL" << "000";
    }
    void opening_state_follows_the_row_count()
    {
        QFETCH(qint64, rows);
        QFETCH(QString, shown);
        QFETCH(QString, field);
        QFETCH(bool, enabled);
        QFETCH(QString, technique);
        QFETCH(QString, widest);
        // The last argument says whether a cloud node is present. It matters to the import button,
        // so the sampling and export tests all pass true.
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("sales"), rows, true);
        // The width is measured with the field's own font, so the expected value follows the
        // platform's font instead of a fixed number of pixels.
        QCOMPARE(dialog.ui->numberofRowsLineEdit->maximumWidth(),
                 QFontMetrics(dialog.ui->numberofRowsLineEdit->font()).horizontalAdvance(widest));
        QCOMPARE(dialog.ui->samplingTechniqueComboBox->currentText(), shown);
        QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), field);
        QCOMPARE(dialog.ui->numberofRowsLineEdit->isEnabled(), enabled);
        QCOMPARE(dialog.sampling_technique, technique);
        // The opening state changes only which entry is selected; all four are offered even for an
        // empty sheet.
        QCOMPARE(dialog.ui->samplingTechniqueComboBox->count(), 4);
    }

    // The three step headings are one point larger and of medium weight; both action buttons
    // get the same padding.
    void headings_and_buttons_as_built()
    {
        // The program builds its plain icons once at start-up, before any dialog opens.
        icons_glbl.reset_icons();
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("sales"), 10, true);
        // The same form set up on a bare dialog gives the fonts and the size as designed.
        // Comparing against it keeps the test independent of the platform's default font.
        QDialog plain;
        SpreadsheetLayout form;
        form.setupUi(&plain);
        for (const auto &[shown, plain_label] : {std::pair{dialog.ui->label_10, form.label_10},
                                                 std::pair{dialog.ui->label_5, form.label_5},
                                                 std::pair{dialog.ui->label_9, form.label_9}}) {
            QCOMPARE(shown->font().pointSize(), plain_label->font().pointSize() + 1);
            QCOMPARE(shown->font().weight(), QFont::Medium);
        }
        const QString padding =
            QStringLiteral("padding-left: 10px; padding-right: 10px; padding-top: 5px; padding-bottom:5px;");
        QCOMPARE(dialog.ui->exportPushButton->styleSheet(), padding);
        QCOMPARE(dialog.ui->importPushButton->styleSheet(), padding);
        // The added entries carry the sampling pictures; the form's "Save All" has none.
        QComboBox *combo = dialog.ui->samplingTechniqueComboBox;
        // The order matters beyond this test: sample_entry_after_save_all steps through the list
        // with the arrow keys and counts on "Top" being one step below "Save All".
        QCOMPARE(combo->itemText(0), QStringLiteral("Save All"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Top"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Random"));
        QCOMPARE(combo->itemText(3), QStringLiteral("Bottom"));
        QVERIFY(combo->itemIcon(0).isNull());
        const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
        // Rules out a comparison of two null images, which would count as equal.
        QVERIFY(!image(combo->itemIcon(1)).isNull());
        QCOMPARE(image(combo->itemIcon(1)), image(icons_glbl.sampling_top_icon));
        QCOMPARE(image(combo->itemIcon(2)), image(icons_glbl.sampling_random_icon));
        QCOMPARE(image(combo->itemIcon(3)), image(icons_glbl.sampling_bottom_icon));
        // Fitted to its contents once the headings are set: the form's own size is replaced.
        QVERIFY(dialog.size() != plain.size());
        // Fitting may shrink the dialog but not make it larger than the form; on failure the
        // message shows the size it got.
        QVERIFY2(dialog.width() <= plain.width() && dialog.height() <= plain.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
    }

    // Covers both sides of the limit when "Save All" is chosen by hand. One row below the limit is
    // accepted, while a sheet with exactly the limit is already refused.
    void save_all_beyond_the_sheet_limit_falls_back_to_random()
    {
        XLPrepDialog below(nullptr, &state, QStringLiteral("big"), CoreDef::MAX_EXCEL_ROWS - 1, true);
        // A sheet this large opens on "Top", so this is a real change of entry and the dialog's
        // handler runs.
        below.ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Save All"));
        QVERIFY(boxes->texts.isEmpty());
        QCOMPARE(below.sampling_technique, QStringLiteral("ALL"));
        QCOMPARE(below.ui->numberofRowsLineEdit->text(), QString::number(CoreDef::MAX_EXCEL_ROWS - 1));
        QVERIFY(!below.ui->numberofRowsLineEdit->isEnabled());
        // Another choice enables the field and leaves the count in it.
        below.ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Bottom"));
        QCOMPARE(below.sampling_technique, QStringLiteral("BOTTOM"));
        QCOMPARE(below.ui->numberofRowsLineEdit->text(), QString::number(CoreDef::MAX_EXCEL_ROWS - 1));
        QVERIFY(below.ui->numberofRowsLineEdit->isEnabled());

        // Exactly at the limit "Save All" is refused, although a typed count of the same size can
        // be exported, as export_beyond_the_sheet_limit shows.
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("big"), CoreDef::MAX_EXCEL_ROWS, true);
        dialog.ui->samplingTechniqueComboBox->setCurrentText(QStringLiteral("Save All"));
        // A system error, not a user error.
        QCOMPARE(boxes->texts,
                 QStringList{QStringLiteral("A system error occurred:\n\nExcel doesn't support more than %1 rows in a single "
                                            "sheet. \n\nPlease select a sampling technique and number of rows to export")
                                 .arg(CoreDef::MAX_EXCEL_ROWS)});
        QCOMPARE(boxes->titles[0], QStringLiteral("Error"));
        // After the message the dialog is usable again: "Random" with 1000 rows in an enabled
        // field, whatever was selected before.
        QCOMPARE(dialog.sampling_technique, QStringLiteral("RANDOM"));
        QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), QStringLiteral("1000"));
        QVERIFY(dialog.ui->numberofRowsLineEdit->isEnabled());
    }

    // Every row runs on a sheet of 3000 rows. The column "chosen" is the file the save dialog
    // returns, and an empty one stands for a cancelled dialog.
    void export_checks_the_count_then_asks_for_a_file_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("technique");
        QTest::addColumn<int>("save_dialogs");
        // A file is queued although no save dialog is expected, so a dialog opened by mistake
        // would end in an export and fail the row.
        QTest::newRow("letters") << "12a" << "/tmp/x.xlsx" << "" << "TOP" << 0;
        QTest::newRow("empty") << "" << "/tmp/x.xlsx" << "" << "TOP" << 0;
        QTest::newRow("cancelled") << "200" << "" << "" << "TOP" << 1;
        QTest::newRow("chosen") << "200" << "/tmp/x.xlsx" << "export" << "TOP" << 1;
        // 5000 is greater than 3000, so the dialog switches to "Save All", shows 3000 and goes on
        // to the save dialog without a message.
        QTest::newRow("more than the sheet") << "5000" << "/tmp/x.xlsx" << "export" << "ALL" << 1;
        // The count is lowered only when it is greater than the sheet's rows.
        QTest::newRow("as many as the sheet") << "3000" << "/tmp/x.xlsx" << "export" << "TOP" << 1;
        QTest::newRow("one more than the sheet") << "3001" << "/tmp/x.xlsx" << "export" << "ALL" << 1;
        // Blanks around the number are accepted, and the row still exports with "Top".
        QTest::newRow("blanks around") << " 200 " << "/tmp/x.xlsx" << "export" << "TOP" << 1;
        // Lowered to the sheet's rows first, so the spreadsheet limit is no longer exceeded.
        QTest::newRow("beyond the limit, more than the sheet")
            << QString::number(CoreDef::MAX_EXCEL_ROWS + 1) << "/tmp/x.xlsx" << "export" << "ALL" << 1;
        // Zero and negative numbers are numbers and not greater than 3000, so they pass both
        // checks and reach the save dialog with "Top" unchanged.
        QTest::newRow("zero") << "0" << "/tmp/x.xlsx" << "export" << "TOP" << 1;
        QTest::newRow("negative") << "-5" << "/tmp/x.xlsx" << "export" << "TOP" << 1;
        QTest::newRow("plus sign") << "+200" << "/tmp/x.xlsx" << "export" << "TOP" << 1;
    }
    void export_checks_the_count_then_asks_for_a_file()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, operation);
        QFETCH(QString, technique);
        QFETCH(int, save_dialogs);
        // 3000 rows are more than 1000, so the dialog opens on "Top" with the field enabled, and
        // the field can take the typed keys.
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("sales"), 3000, true);
        dialog.ui->numberofRowsLineEdit->clear();
        // Typed key by key rather than set, so the text passes through the field's own input
        // handling as it would for a user.
        QTest::keyClicks(dialog.ui->numberofRowsLineEdit, typed);
        // With nothing queued the save dialog counts as cancelled, which is how the "cancelled"
        // row works.
        if (!chosen.isEmpty())
            Prompt::queue_answer({.value = chosen});
        dialog.ui->exportPushButton->click();
        QCOMPARE(Prompt::requests().size(), save_dialogs);
        // The first request may be read only when there is one; the other branch covers the rows
        // that stop at the error message.
        if (save_dialogs) {
            QCOMPARE(Prompt::requests()[0].title, QStringLiteral("Excel for Data Prep"));
            QCOMPARE(Prompt::requests()[0].dir, QStringLiteral("/data") + QDir::separator() + QStringLiteral("sales.xlsx"));
            QCOMPARE(Prompt::requests()[0].filter, QStringLiteral("Excel (*.xlsx)"));
            // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
            QCOMPARE(Prompt::requests()[0].parent, static_cast<QWidget *>(&dialog));
        } else {
            // A user error; the typed text and the choice stay as they were.
            QCOMPARE(boxes->texts, QStringList{QStringLiteral("An error occurred:\n\nPlease enter a number for rows.")});
            QCOMPARE(boxes->titles[0], QStringLiteral("Error"));
            QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), typed);
            QCOMPARE(dialog.ui->samplingTechniqueComboBox->currentText(), QStringLiteral("Top"));
        }
        QCOMPARE(dialog.operation, operation);
        QCOMPARE(dialog.sampling_technique, technique);
        // The file name is stored only together with an operation, so a cancelled save dialog
        // leaves both empty.
        QCOMPARE(dialog.file_name, operation.isEmpty() ? QString() : chosen);
        if (technique == QLatin1String("ALL")) {
            // Lowered to the sheet's rows with "Save All", silently.
            QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), QStringLiteral("3000"));
            QCOMPARE(dialog.ui->samplingTechniqueComboBox->currentText(), QStringLiteral("Save All"));
            QVERIFY(!dialog.ui->numberofRowsLineEdit->isEnabled());
            QVERIFY(boxes->texts.isEmpty());
        }
        // A new dialog's result is 0, the same value as Rejected, so the rows without an export
        // expect Rejected even though nothing closed the dialog.
        QCOMPARE(dialog.result(), operation.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // The export goes to /tmp, yet the last used folder stays as it was; a successful import
        // does change it.
        QCOMPARE(state.last_used_folder, QStringLiteral("/data"));
    }

    // A tab name the user gave is made a file name before it is proposed: separators, ".." and
    // reserved or control characters cannot point the save dialog at another folder.
    void export_proposes_a_safe_file_name_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("proposed");
        // Both kinds of slash become an underscore, whichever one the platform itself uses.
        QTest::newRow("folder separators") << "2024/q1\\sales" << "2024_q1_sales";
        // Each ".." turns into one underscore and so does each slash: two of either make the four
        // in front of "home".
        QTest::newRow("parent folder") << "../../home" << "____home";
        // Every replaced character gets its own underscore and runs are not merged: "?", the tab
        // and the opening quote give the three before "d".
        QTest::newRow("reserved and control characters") << "a:b*c?\t\"d\"" << "a_b_c___d_";
    }
    void export_proposes_a_safe_file_name()
    {
        QFETCH(QString, tab);
        QFETCH(QString, proposed);
        // Ten rows open on "Save All" with a valid count, so the export button leads straight to
        // the save dialog.
        XLPrepDialog dialog(nullptr, &state, tab, 10, true);
        // No answer is queued: the request is logged, which is all this test needs, and the dialog
        // counts as cancelled.
        dialog.ui->exportPushButton->click();
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests()[0].dir, QStringLiteral("/data") + QDir::separator() + proposed + QStringLiteral(".xlsx"));
        // The dialog keeps the tab's own name.
        QCOMPARE(dialog.tab_name, tab);
    }

    // A sheet larger than a spreadsheet can hold: the count is checked against the limit.
    void export_beyond_the_sheet_limit_data()
    {
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("save_dialogs");
        // A typed count equal to the limit is still allowed, so only a greater one is refused.
        QTest::newRow("at the limit") << CoreDef::MAX_EXCEL_ROWS << 0 << 1;
        QTest::newRow("one more") << CoreDef::MAX_EXCEL_ROWS + 1 << 1 << 0;
        // The sheet has ten rows more than the limit, so this count exceeds both. Lowering it
        // means "Save All", which a sheet of this size refuses, and the same message is shown
        // twice before the export is given up.
        QTest::newRow("more than the sheet") << CoreDef::MAX_EXCEL_ROWS + 50 << 2 << 0;
    }
    void export_beyond_the_sheet_limit()
    {
        QFETCH(qint64, typed);
        QFETCH(int, errors);
        QFETCH(int, save_dialogs);
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("big"), CoreDef::MAX_EXCEL_ROWS + 10, true);
        dialog.ui->numberofRowsLineEdit->setText(QString::number(typed));
        // Queued for every row, so a save dialog opened after an error would set the operation and
        // be noticed.
        Prompt::queue_answer({.value = QStringLiteral("/tmp/big.xlsx")});
        dialog.ui->exportPushButton->click();
        QCOMPARE(boxes->texts.size(), errors);
        // Checks every message, because the last row expects two and both must have the same
        // wording.
        for (const QString &text : std::as_const(boxes->texts))
            QVERIFY2(text == (QStringLiteral("A system error occurred:\n\nExcel doesn't support more than %1 rows in a single sheet. "
                                                  "\n\nPlease select a sampling technique and number of rows to export")
                                       .arg(CoreDef::MAX_EXCEL_ROWS)),
                     qPrintable(text));
        QCOMPARE(Prompt::requests().size(), save_dialogs);
        if (errors) {
            // After a refusal the dialog is left as after a refused "Save All": "Random" with 1000
            // rows, and no operation set.
            QCOMPARE(dialog.sampling_technique, QStringLiteral("RANDOM"));
            QCOMPARE(dialog.ui->samplingTechniqueComboBox->currentText(), QStringLiteral("Random"));
            QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), QStringLiteral("1000"));
            QVERIFY(dialog.operation.isEmpty());
        } else {
            QCOMPARE(dialog.operation, QStringLiteral("export"));
        }
    }

    // A small sheet opens on "Save All" with its row count in a disabled field; picking a
    // sample entry enables the field and leaves the row count in it for the user to change.
    void sample_entry_after_save_all_data()
    {
        // The number of steps down from "Save All", which is the first entry.
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("technique");
        QTest::newRow("Top") << 1 << "Top" << "TOP";
        QTest::newRow("Random") << 2 << "Random" << "RANDOM";
        QTest::newRow("Bottom") << 3 << "Bottom" << "BOTTOM";
    }
    void sample_entry_after_save_all()
    {
        QFETCH(int, downs);
        QFETCH(QString, shown);
        QFETCH(QString, technique);
        // 250 rows are below the threshold of 1000, so the dialog opens on "Save All" and the
        // first key press starts from there.
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("sales"), 250, true);
        QComboBox *combo = dialog.ui->samplingTechniqueComboBox;
        QVERIFY(!dialog.ui->numberofRowsLineEdit->isEnabled());
        // Each key press selects the next entry and runs the dialog's handler. On the way to
        // "Bottom" the test therefore passes through "Top" and "Random", and neither may change
        // the 250.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), shown);
        QCOMPARE(dialog.sampling_technique, technique);
        QVERIFY(dialog.ui->numberofRowsLineEdit->isEnabled());
        QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), QStringLiteral("250"));
        QVERIFY(boxes->texts.isEmpty());
        // Back on "Save All": the count shown again and the field disabled.
        dialog.ui->numberofRowsLineEdit->clear();
        // A number other than the row count is typed, so the 250 found after going back must have
        // been written again by "Save All".
        QTest::keyClicks(dialog.ui->numberofRowsLineEdit, QStringLiteral("20"));
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(dialog.sampling_technique, QStringLiteral("ALL"));
        QCOMPARE(dialog.ui->numberofRowsLineEdit->text(), QStringLiteral("250"));
        QVERIFY(!dialog.ui->numberofRowsLineEdit->isEnabled());
    }

    // An entry other than the four can only come from outside the dialog; it is an internal
    // error that names the upper-cased text, and the technique stays as it was.
    void a_foreign_sampling_entry_is_an_internal_error()
    {
        // 5000 rows open on "Top", the technique that has to survive the error.
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("s"), 5000, true);
        QComboBox *combo = dialog.ui->samplingTechniqueComboBox;
        {
            // Keeps the combo box silent while the entry is added and selected. Otherwise the
            // handler would run from inside the signal, and Qt does not support exceptions thrown
            // through signal delivery.
            const QSignalBlocker blocker(combo);
            combo->addItem(QStringLiteral("Sample"));
            combo->setCurrentText(QStringLiteral("Sample"));
        }
        try {
            // Called directly, so the exception travels straight to the catch below.
            dialog._sampling_technique_text_changed();
            QFAIL("no error");
        } catch (const InternalError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unknown sampling technique SAMPLE"));
        }
        QCOMPARE(dialog.sampling_technique, QStringLiteral("TOP"));
    }

    void cancel_right_after_opening()
    {
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("s"), 10, true);
        // The dialog is shown because the next step is a real mouse click on its button, not a
        // call to click().
        dialog.show();
        QTest::mouseClick(dialog.ui->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.operation.isEmpty());
        QVERIFY(boxes->texts.isEmpty());
    }

    // Goes through the three possible sizes of a selection in turn: two files and none change
    // nothing, and one file is imported.
    void import_with_a_node_takes_one_file()
    {
        // Two files are turned down without any message, and the dialog stays without an
        // operation.
        XLPrepDialog two(nullptr, &state, QStringLiteral("s"), 10, true);
        Prompt::queue_answer({.value = QStringList{"/in/a.xlsx", "/in/b.dp"}});
        two.ui->importPushButton->click();
        QVERIFY(two.operation.isEmpty());
        QVERIFY(boxes->texts.isEmpty());

        // Checked before the other dialogs are built, while the log still holds just the request
        // of the first one.
        QCOMPARE(Prompt::requests().size(), 1);
        QCOMPARE(Prompt::requests()[0].title, QStringLiteral("Open Excel or Vantrel AI Data Prep File"));
        // Opening proposes only the folder, whereas the save dialog also gets a file name made
        // from the tab.
        QCOMPARE(Prompt::requests()[0].dir, QStringLiteral("/data"));
        QCOMPARE(Prompt::requests()[0].filter, QStringLiteral("Excel or Vantrel AI Data Prep files (*.xlsx *.dp)"));
        QCOMPARE(Prompt::requests()[0].parent, static_cast<QWidget *>(&two));

        XLPrepDialog none(nullptr, &state, QStringLiteral("s"), 10, true);
        Prompt::queue_answer({.value = QStringList{}});  // cancelled
        none.ui->importPushButton->click();
        QVERIFY(none.operation.isEmpty());
        QVERIFY(none.file_name.isEmpty());
        // Neither the selection of two files nor the cancelled one has moved the last used folder.
        QCOMPARE(state.last_used_folder, QStringLiteral("/data"));

        XLPrepDialog one(nullptr, &state, QStringLiteral("s"), 10, true);
        Prompt::queue_answer({.value = QStringList{"/in/steps.dp"}});
        one.ui->importPushButton->click();
        QCOMPARE(one.operation, QStringLiteral("import"));
        QCOMPARE(one.file_name, QStringLiteral("/in/steps.dp"));
        // The folder is taken from the chosen file: "/in/steps.dp" leaves "/in" for the next
        // dialog.
        QCOMPARE(state.last_used_folder, QStringLiteral("/in"));
        QCOMPARE(one.result(), int(QDialog::Accepted));
    }

    void import_without_a_node_offers_the_upload_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("operation");
        // The worksheet acts only on an accepted dialog: Yes closes it as accepted, No leaves it
        // open and undecided (-1: neither accepted nor rejected).
        QTest::addColumn<int>("result");
        // The buttons and results are stored as int, because the columns are declared as int and
        // QTest requires the cell's type to match.
        QTest::newRow("no") << int(QMessageBox::No) << "" << -1;
        QTest::newRow("yes") << int(QMessageBox::Yes) << "move_to_cloud" << int(QDialog::Accepted);
    }
    void import_without_a_node_offers_the_upload()
    {
        QFETCH(int, reply);
        QFETCH(QString, operation);
        QFETCH(int, result);
        boxes->answer = QMessageBox::StandardButton(reply);
        XLPrepDialog dialog(nullptr, &state, QStringLiteral("s"), 10, false);
        // A new dialog already reports 0, which equals Rejected. Setting -1 first makes it visible
        // whether the dialog was closed at all.
        dialog.setResult(-1);
        // The question shows the cloud picture.
        QImage shown;
        // Takes over from the recorder's own handler in order to reach the picture as well, so it
        // has to fill the recorder's lists itself for the checks below. It writes to a local by
        // reference and is meant to be called only during the click in this row.
        vantrel::MsgBox::set_test_handler([this, &shown, reply](QMessageBox &box) {
            boxes->titles << box.windowTitle();
            boxes->texts << box.text();
            boxes->buttons << box.standardButtons();
            // The box returns its default button as a pointer; standardButton() turns it into the
            // enum value that can be compared.
            boxes->defaults << box.standardButton(box.defaultButton());
            shown = box.iconPixmap().toImage();
            return QMessageBox::StandardButton(reply);
        });
        dialog.ui->importPushButton->click();
        // Both a missing picture and a resource that failed to load would give a null image, and
        // the two would then compare equal.
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, QPixmap(QStringLiteral(":/rc/img/toolbar/cloud.png")).toImage());
        QCOMPARE(boxes->texts.size(), 1);
        QCOMPARE(boxes->texts[0], QStringLiteral("This operation requires a Vantrel AI cloud node.\n\nWould you like to "
                                                 "upload your data to a cloud node?"));
        QCOMPARE(boxes->titles[0], QStringLiteral("Cloud node required"));
        QCOMPARE(boxes->buttons[0], QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes->defaults[0], QMessageBox::Yes);
        QCOMPARE(dialog.operation, operation);
        // "No" must leave the -1 untouched, which shows the dialog is still open, while "Yes"
        // closes it as accepted.
        QCOMPARE(dialog.result(), result);
        QVERIFY(dialog.file_name.isEmpty());
        // Without a node no file dialog is opened, not even after "Yes": the operation alone tells
        // the caller what was chosen.
        QVERIFY(Prompt::requests().isEmpty());
    }
};

// Generates main(), which creates the application object before the test class and its AppState
// are constructed.
QTEST_MAIN(TestXLPrepDialog)
#include "tst_xl_prep_dialog.moc"
