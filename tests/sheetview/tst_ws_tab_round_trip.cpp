// The spreadsheet round trip of a worksheet on a cloud node: Excel Prep exports the sample to a
// workbook, the user edits it (or writes a ".dp" command file), Excel Prep brings it back, the
// steps dialog shows the detected steps and OK appends them to the worksheet's steps.
#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringDecoder>

#include "browsebase/explore_task.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"

#include "modeldialogs/cloud_worker_config_dialog.h"
#include "prepdialogs/steps_dialog.h"
#include "prepdialogs/xl_prep_dialog.h"
#include "runtimecontext/app_state.h"
#include "support/zip_entries.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/util.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/steps/step.h"
#include "ws_tab_driving.h"

using vantrel::WSTab;
using vantrelcore::StepType;

namespace {

// While it lives, rejects a dialog of type D as soon as it is shown modally and remembers that
// one was; true when one was shown.
template <class D>
class RejectedWhenShown {
public:
    RejectedWhenShown()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                shown = true;
                dialog->reject();
            }
        });
        timer.start(5);
    }
    explicit operator bool() const { return shown; }

private:
    QTimer timer;
    bool shown = false;
};

// The node fixture with a default cloud configuration, which every spreadsheet command needs.
struct RoundTripFixture : NodeFixture {
    RoundTripFixture() : conf(dir.filePath(QStringLiteral("conf")))
    {
        conf.cloud_config_list = {QVariantMap{{QStringLiteral("cloud_name"), QStringLiteral("AWS")},
                                              {QStringLiteral("user_name"), QStringLiteral("analyst")},
                                              {QStringLiteral("region"), QStringLiteral("eu-north-1")}}};
        conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&conf);
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            launched << url.toLocalFile();
            return true;
        });
    }
    ~RoundTripFixture() { vantrelcore::OSHelper::set_launcher({}); }

    // Excel Prep, answered with one button of its dialog and the file chosen after it.
    void xl_prep(WSTab *tab, bool do_export, const QString &file)
    {
        queue({do_export ? QVariant(file) : QVariant(QStringList{file})});
        when_shown<vantrel::XLPrepDialog>([do_export](vantrel::XLPrepDialog *dialog) {
            QTest::mouseClick(do_export ? dialog->ui->exportPushButton : dialog->ui->importPushButton, Qt::LeftButton);
        });
        trigger(tab, QStringLiteral("xl_prep"));
    }

    vantrelcore::CoreConf conf;
    QStringList launched;
};

// The data sheet edited as in a spreadsheet program: a column renamed, a value changed
// everywhere it stands.
void edit_workbook(const QString &path)
{
    QByteArray data = testsupport::read_entry(path, "xl/worksheets/sheet1.xml");
    QVERIFY(data.contains(">qty<") && data.count(">Oslo<") == 2);
    data.replace(">qty<", ">units<");
    data.replace(">Oslo<", ">Bergen<");
    QVERIFY(testsupport::replace_entry(path, "xl/worksheets/sheet1.xml", data));
}

}  // namespace

class TestWSTabRoundTrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void edits_come_back_as_steps_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::newRow("edited workbook") << "sales.xlsx";
        QTest::newRow("command file") << "prep.dp";
    }
    void edits_come_back_as_steps()
    {
        QFETCH(QString, file_name);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->wsm->webs_client);
        const QString path = f.dir.filePath(file_name);
        if (file_name.endsWith(QLatin1String(".xlsx"))) {
            // Export; "open the file in Excel?" is answered Yes.
            f.xl_prep(tab, true, path);
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QCOMPARE(f.shown.size(), 1);
            QCOMPARE(f.shown[0].title, QStringLiteral("Export completed"));
            QCOMPARE(f.shown[0].text,
                     QStringLiteral("Export to sales.xlsx is completed.\n\nWould you like to open the file in Excel?"));
            QCOMPARE(f.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(f.shown[0].default_button, QMessageBox::Yes);
            QCOMPARE(f.launched, QStringList{path});
            QCOMPARE(steps_after_load(tab), 0);
            edit_workbook(path);
            f.shown.clear();
        } else {
            testsupport::write_file(path, "update_values column_name=\"city\" old_value=\"Oslo\" new_value=\"Bergen\"\n"
                                          "rename_column from_column_name=\"qty\" to_column_name=\"units\"\n");
        }

        QStringList reviewed;
        QString review_errors = QStringLiteral("unset");
        bool errors_button = true;
        when_shown<vantrel::StepsDialog>([&](vantrel::StepsDialog *dialog) {
            for (int i = 0; i < dialog->ui.stepsListWidget->count(); ++i)
                reviewed << dialog->ui.stepsListWidget->item(i)->text();
            review_errors = dialog->dp_errors;
            errors_button = dialog->ui.showDPErrorsPushButton->isVisible();
            press_ok(dialog);
        });
        // Every status bar message from here on, however briefly it stays.
        QSignalSpy status_messages(f.state->statusbar, &QStatusBar::messageChanged);
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        // A successful import is not reported: its success text shows nowhere.
        QStringList shown_status;
        for (const QList<QVariant> &message : std::as_const(status_messages))
            shown_status << message.first().toString();
        QVERIFY2(!shown_status.isEmpty(), "the steps' run reports in the status bar");
        QVERIFY2(std::none_of(shown_status.cbegin(), shown_status.cend(),
                              [](const QString &text) { return text.contains(QStringLiteral("Excel Prep completed")); }),
                 qPrintable(shown_status.join(QLatin1Char('|'))));
        QCOMPARE(reviewed.size(), 2);
        // The review opens with no error and warning text.
        QCOMPARE(review_errors, QString());
        QVERIFY(!errors_button);
        QCOMPARE(steps_after_load(tab), 2);
        const auto steps = tab->wsm->step_list();
        QCOMPARE(steps[1].step_type, StepType::UPDATE_VALUES);
        QCOMPARE(params_of(steps[1]),
                 (QVariantMap{{"COLUMN_NAME", "city"}, {"OLD_VALUE", "Oslo"}, {"NEW_VALUE", "Bergen"}}));
        QCOMPARE(steps[2].step_type, StepType::RENAME_COLUMN);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price", "units"}));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Bergen", "Rome", "Lima", "Bergen", "Nice"}));
        QCOMPARE(f.state->last_used_folder, QFileInfo(path).absolutePath());
    }

    // Excel Prep's other outcomes: what the user is told, which dialog opens, and whether the
    // folder of the chosen file becomes the last used one. The worksheet keeps its steps and
    // is ready afterwards.
    void xl_prep_outcomes_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::addColumn<bool>("do_export");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("content");  // written first unless null
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("first_text");  // a part of the first box's text
        QTest::addColumn<QString>("dialog");  // the dialog that opens after Excel Prep, if any
        QTest::addColumn<bool>("folder_taken");
        QTest::addColumn<QString>("status");  // how a status bar message of the run begins; empty: not checked
        QTest::newRow("export, file left unopened")
            << true << true << "sales.xlsx" << QByteArray() << int(QMessageBox::No) << QStringList{"Export completed"}
            << "Export to sales.xlsx is completed." << "" << true << "Excel export completed";
        QTest::newRow("export fails") << true << true << "missing/sales.xlsx" << QByteArray() << int(QMessageBox::Yes)
                                      << QStringList{"Error"} << "Could not export to Excel" << "" << true << "";
        QTest::newRow("workbook ending in capitals") << true << false << "sales.XLSX" << QByteArray("PK") << int(QMessageBox::Yes)
                                                     << QStringList{} << "" << "" << true << "";
        QTest::newRow("empty command file") << true << false << "prep.dp" << QByteArray("") << int(QMessageBox::Yes)
                                            << QStringList{} << "" << "" << true << "";
        QTest::newRow("command file ending in capitals")
            << true << false << "prep.DP" << QByteArray("rename_column from_column_name=\"qty\" to_column_name=\"units\"\n")
            << int(QMessageBox::Yes) << QStringList{} << "" << "" << true << "";
        QTest::newRow("import without a node: move to the cloud")
            << false << false << "sales.xlsx" << QByteArray() << int(QMessageBox::Yes)
            << QStringList{"Cloud node required"} << "" << "CloudWorkerConfigDialog" << false << "";
    }
    void xl_prep_outcomes()
    {
        QFETCH(bool, on_node);
        QFETCH(bool, do_export);
        QFETCH(QString, file_name);
        QFETCH(QByteArray, content);
        QFETCH(int, answer);
        QFETCH(QStringList, titles);
        QFETCH(QString, first_text);
        QFETCH(QString, dialog);
        QFETCH(bool, folder_taken);
        QFETCH(QString, status);
        RoundTripFixture f;
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(csv) : f.open_loaded(csv);
        const QString before = f.dir.filePath(QStringLiteral("before"));
        f.state->last_used_folder = before;
        const QString path = f.dir.filePath(file_name);
        if (!content.isNull())
            testsupport::write_file(path, content);
        f.answer = QMessageBox::StandardButton(answer);
        // Every message the status bar shows, however briefly it stays.
        QSignalSpy status_messages(f.state->statusbar, &QStatusBar::messageChanged);
        QStringList opened;
        const ModalWatch watch([&opened](QWidget *modal) {
            if (auto *worker = dynamic_cast<vantrel::CloudWorkerConfigDialog *>(modal); worker && worker->isVisible()) {
                opened << QStringLiteral("CloudWorkerConfigDialog");
                QCOMPARE(worker->task, vantrel::CloudWorkerConfigTask::UPLOAD_TO_CLOUD);
                worker->reject();
            } else if (auto *steps = dynamic_cast<vantrel::StepsDialog *>(modal); steps && steps->isVisible()) {
                opened << QStringLiteral("StepsDialog");
                steps->reject();
            }
        });
        f.xl_prep(tab, do_export, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.box_titles(), titles);
        if (!first_text.isEmpty())
            QVERIFY2(f.shown.first().text.contains(first_text), qPrintable(f.shown.first().text));
        QCOMPARE(opened, dialog.isEmpty() ? QStringList{} : QStringList{dialog});
        if (!status.isEmpty()) {
            QStringList shown_status;
            for (const QList<QVariant> &message : std::as_const(status_messages))
                shown_status << message.first().toString();
            QVERIFY2(std::any_of(shown_status.cbegin(), shown_status.cend(),
                                 [&status](const QString &text) { return text.startsWith(status); }),
                     qPrintable(shown_status.join(QLatin1Char('|'))));
        }
        QVERIFY(f.launched.isEmpty());
        QVERIFY(!tab->xl_import_thread);
        QCOMPARE(f.state->last_used_folder, folder_taken ? QFileInfo(path).absolutePath() : before);
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(tab->ready());
    }

    // An import that found commands and warnings (one of two cells holding Oslo changed, a
    // column renamed) opens the review at once, with no success message before it. The
    // review parses the commands again and shows its own parse's errors (the steps dialog's
    // rule), so the import's text handed to it is not visible from here.
    void import_with_warnings_opens_the_review()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("sales.xlsx"));
        f.answer = QMessageBox::No;
        f.xl_prep(tab, true, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QByteArray data = testsupport::read_entry(path, "xl/worksheets/sheet1.xml");
        QCOMPARE(data.count(">Oslo<"), 2);
        data.replace(">qty<", ">units<");
        const qsizetype first = data.indexOf(">Oslo<");
        data.replace(first, 6, ">Bergen<");
        QVERIFY(testsupport::replace_entry(path, "xl/worksheets/sheet1.xml", data));
        f.shown.clear();
        QString reviewed;
        when_shown<vantrel::StepsDialog>([&](vantrel::StepsDialog *dialog) {
            reviewed = dialog->dp_content;
            dialog->reject();
        });
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!reviewed.isEmpty());
        QVERIFY2(reviewed.contains(QStringLiteral("rename_column")), qPrintable(reviewed));
        QVERIFY(tab->xl_import_thread);
        QVERIFY(tab->xl_import_thread->dp_err_warning.value_or(QString()).contains(
            QStringLiteral("only some cells holding 'Oslo' were changed")));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 0);
    }

    // Without a default cloud configuration Excel Prep only offers to set one up: no dialog,
    // no job, the last used folder as it was.
    void xl_prep_needs_a_default_cloud_configuration()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString before = f.dir.filePath(QStringLiteral("before"));
        f.state->last_used_folder = before;
        f.answer = QMessageBox::No;
        RejectedWhenShown<vantrel::XLPrepDialog> opened;
        trigger(tab, QStringLiteral("xl_prep"));
        QCOMPARE(f.box_titles(), QStringList{"Cloud required"});
        QVERIFY(!opened);
        QVERIFY(!tab->xl_export_thread && !tab->xl_import_thread);
        QCOMPARE(f.state->last_used_folder, before);
        QVERIFY(tab->ready());
    }

    // A row count that is not a whole number, or a command file that cannot be read: the error
    // goes to the handler of uncaught errors before any job or dialog; the worksheet stays
    // ready and the last used folder keeps its value.
    void xl_prep_errors_reach_the_uncaught_handler_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("error_part");
        QTest::addColumn<QByteArray>("content");  // written first unless null
        QTest::newRow("row count not a number") << "export" << "sales.xlsx" << "12x" << "not a whole number" << QByteArray();
        QTest::newRow("command file that cannot be read") << "import" << "missing.dp" << "5" << "Could not read"
                                                          << QByteArray();
        // "q\xe9ty": a Latin-1 e acute, no UTF-8.
        QTest::newRow("command file not in the system's encoding")
            << "import" << "latin.dp" << "5" << "not text in the system's encoding"
            << QByteArray("rename_column from_column_name=\"q\xe9ty\" to_column_name=\"units\"\n");
    }
    void xl_prep_errors_reach_the_uncaught_handler()
    {
        QFETCH(QString, operation);
        QFETCH(QString, file_name);
        QFETCH(QString, rows);
        QFETCH(QString, error_part);
        QFETCH(QByteArray, content);
        if (!content.isNull()) {
            QStringDecoder system(QStringDecoder::System);
            const QString decoded = system(content);
            if (!system.hasError())
                QSKIP("The system's encoding reads these bytes as text");
        }
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString before = f.dir.filePath(QStringLiteral("before"));
        f.state->last_used_folder = before;
        QStringList reported;
        vantrel::SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << QString::fromUtf8(e.what());
            }
        });
        const auto restore = qScopeGuard([] { vantrel::SignalRegistry::set_exception_hook({}); });
        const QString path = f.dir.filePath(file_name);
        if (!content.isNull())
            testsupport::write_file(path, content);
        RejectedWhenShown<vantrel::StepsDialog> reviewed;
        when_shown<vantrel::XLPrepDialog>([&](vantrel::XLPrepDialog *dialog) {
            dialog->operation = operation;
            dialog->file_name = path;
            dialog->ui->numberofRowsLineEdit->setText(rows);
            dialog->accept();
        });
        trigger(tab, QStringLiteral("xl_prep"));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(error_part), qPrintable(reported.first()));
        QVERIFY(!reviewed);
        QVERIFY(!tab->xl_export_thread && !tab->xl_import_thread);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.state->last_used_folder, before);
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(tab->ready());
    }

    // An import that detects no command hands the empty text on with its error and warning
    // text: nothing to review, so the warnings are shown on their own (none for an unchanged
    // workbook), and the worksheet keeps its steps.
    void import_without_commands_data()
    {
        QTest::addColumn<bool>("change_one_cell");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("unchanged workbook") << false << QStringList{};
        QTest::newRow("only one of two cells changed") << true << QStringList{"Excel Data Prep"};
    }
    void import_without_commands()
    {
        QFETCH(bool, change_one_cell);
        QFETCH(QStringList, titles);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("sales.xlsx"));
        f.answer = QMessageBox::No;
        f.xl_prep(tab, true, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (change_one_cell) {
            QByteArray data = testsupport::read_entry(path, "xl/worksheets/sheet1.xml");
            const qsizetype first = data.indexOf(">Oslo<");
            QVERIFY(first >= 0);
            data.replace(first, 6, ">Bergen<");
            QVERIFY(testsupport::replace_entry(path, "xl/worksheets/sheet1.xml", data));
        }
        f.shown.clear();
        RejectedWhenShown<vantrel::StepsDialog> reviewed;
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.box_titles(), titles);
        QVERIFY(tab->xl_import_thread);
        QVERIFY(tab->xl_import_thread->op_result.success);
        QCOMPARE(tab->xl_import_thread->dp_content.value_or(QString()), QString());
        const QString warnings = tab->xl_import_thread->dp_err_warning.value_or(QString());
        if (change_one_cell) {
            QVERIFY(warnings.contains(QStringLiteral("only some cells holding 'Oslo' were changed")));
            QVERIFY2(f.shown.first().text.contains(warnings), qPrintable(f.shown.first().text));
        }
        QVERIFY(!reviewed);
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(tab->ready());
    }

    // The workbook is written, but no program on this computer opens it: a warning says so,
    // the export is not reported as failed and the worksheet is ready.
    void export_opened_by_no_program_is_still_saved()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrelcore::OSHelper::set_launcher([](const QUrl &) { return false; });
        const QString path = f.dir.filePath(QStringLiteral("sales.xlsx"));
        f.answer = QMessageBox::Yes;
        f.xl_prep(tab, true, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.box_titles(), (QStringList{"Export completed", "Could not open the file"}));
        QVERIFY2(f.shown.last().text.contains(QStringLiteral("The file is saved, but no program on this computer opened it:")),
                 qPrintable(f.shown.last().text));
        QVERIFY(f.shown.last().text.contains(path));
        QVERIFY(tab->xl_export_thread->op_result.success);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(tab->ready());
    }

    // The question names the exported file by Windows path rules on every system: a backslash
    // in the chosen name separates as a slash does. Yes opens the file by its full path.
    void export_question_names_the_file_by_windows_path_rules()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("q3\\sales.xlsx"));
        f.answer = QMessageBox::Yes;
        f.xl_prep(tab, true, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.box_titles(), QStringList{"Export completed"});
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("Export to sales.xlsx is completed.\n\nWould you like to open the file in Excel?"));
        QVERIFY(tab->xl_export_thread->op_result.success);
        QCOMPARE(tab->xl_export_thread->export_file_path, path);
        QCOMPARE(f.launched, QStringList{path});
    }

    // The workbook is written, named in the question and handed to the desktop with the ".xlsx"
    // ending, whatever name the save dialog returned; a name that has the ending keeps it.
    void export_always_ends_in_xlsx_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no ending") << "report" << "report.xlsx";
        QTest::newRow("another ending") << "report.html" << "report.html.xlsx";
        QTest::newRow("ending in capitals") << "REPORT.XLSX" << "REPORT.XLSX";
    }
    void export_always_ends_in_xlsx()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString chosen_path = f.dir.filePath(chosen);
        const QString written_path = f.dir.filePath(written);
        f.answer = QMessageBox::Yes;
        f.xl_prep(tab, true, chosen_path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.box_titles(), QStringList{"Export completed"});
        QCOMPARE(f.shown.first().text, QStringLiteral("Export to ") + written
                                           + QStringLiteral(" is completed.\n\nWould you like to open the file in Excel?"));
        QCOMPARE(tab->xl_export_thread->export_file_path, written_path);
        QVERIFY(QFileInfo::exists(written_path));
        QCOMPARE(QFileInfo::exists(chosen_path), chosen == written);
        QCOMPARE(f.launched, QStringList{written_path});
        QCOMPARE(f.state->last_used_folder, QFileInfo(chosen_path).absolutePath());
    }

    // The save dialog asked about the name it returned, not the lengthened one: a workbook
    // already under that name is replaced only when the user says so.
    void export_asks_before_replacing_the_lengthened_name_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void export_asks_before_replacing_the_lengthened_name()
    {
        QFETCH(bool, replace);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString written_path = f.dir.filePath(QStringLiteral("report.xlsx"));
        const QByteArray own = "the user's own workbook";
        {
            QFile file(written_path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(own);
        }
        f.answer = replace ? QMessageBox::Yes : QMessageBox::No;
        f.xl_prep(tab, true, f.dir.filePath(QStringLiteral("report")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QFile file(written_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (replace) {
            QTRY_COMPARE(f.box_titles(), (QStringList{"Replace file?", "Export completed"}));
            QVERIFY(file.readAll() != own);
        } else {
            QCOMPARE(f.box_titles(), QStringList{"Replace file?"});
            QCOMPARE(file.readAll(), own);
            QVERIFY(!tab->xl_export_thread);
            QVERIFY(tab->ready());
        }
        QCOMPARE(f.shown.first().text, written_path + QStringLiteral(" already exists.\n\nWould you like to replace it?"));
    }

    // Cancel leaves even the last used folder; an export of all rows still hands the row count
    // on, with the technique as the dialog names it.
    void xl_prep_cancel_and_all_rows()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString before = f.dir.filePath(QStringLiteral("before"));
        f.state->last_used_folder = before;
        when_shown<vantrel::XLPrepDialog>([](vantrel::XLPrepDialog *dialog) { dialog->reject(); });
        trigger(tab, QStringLiteral("xl_prep"));
        QCOMPARE(f.state->last_used_folder, before);
        QVERIFY(!tab->xl_export_thread && !tab->xl_import_thread);
        QVERIFY(f.shown.isEmpty());

        const QString path = f.dir.filePath(QStringLiteral("all.xlsx"));
        queue({path});
        QString rows_text;
        QWidget *dialog_parent = nullptr;
        when_shown<vantrel::XLPrepDialog>([&rows_text, &dialog_parent](vantrel::XLPrepDialog *dialog) {
            dialog_parent = dialog->parentWidget();
            QComboBox *combo = dialog->ui->samplingTechniqueComboBox;
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemText(i).toUpper().contains(QLatin1String("ALL")))
                    combo->setCurrentIndex(i);
            rows_text = dialog->ui->numberofRowsLineEdit->text();
            QTest::mouseClick(dialog->ui->exportPushButton, Qt::LeftButton);
        });
        f.answer = QMessageBox::No;
        trigger(tab, QStringLiteral("xl_prep"));
        // The save dialog proposes the worksheet's name in the last used folder.
        QCOMPARE(vantrel::Prompt::requests().last().kind, vantrel::Prompt::Kind::SaveFileName);
        QCOMPARE(vantrel::Prompt::requests().last().dir, before + QDir::separator() + QStringLiteral("sales.xlsx"));
        QCOMPARE(tab->tab_name(), QStringLiteral("sales"));
        // The dialog stands over the main window.
        QCOMPARE(dialog_parent, static_cast<QWidget *>(tab->mainframe()));
        QVERIFY(tab->xl_export_thread);
        QCOMPARE(tab->xl_export_thread->sampling_technique, QStringLiteral("ALL"));
        QCOMPARE(tab->xl_export_thread->sample_size, std::optional<qint64>(rows_text.toLongLong()));
        QCOMPARE(rows_text, QStringLiteral("5"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.state->last_used_folder, QFileInfo(path).absolutePath());
    }

    // The sampling and the number of rows the user sets in the dialog are what the export takes:
    // two of the five rows, from the top or from the bottom, and the workbook holds only those.
    void export_takes_the_rows_typed_in_the_dialog_data()
    {
        QTest::addColumn<QString>("technique");  // as the dialog lists it
        QTest::addColumn<QString>("method");  // as the export job receives it
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("left_out");
        QTest::newRow("top two") << "Top" << "TOP" << QStringList{"Oslo", "Rome"} << QStringList{"Lima", "Nice"};
        QTest::newRow("bottom two") << "Bottom" << "BOTTOM" << QStringList{"Oslo", "Nice"} << QStringList{"Rome", "Lima"};
    }
    void export_takes_the_rows_typed_in_the_dialog()
    {
        QFETCH(QString, technique);
        QFETCH(QString, method);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, left_out);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("sample.xlsx"));
        queue({path});
        bool typed = false;
        when_shown<vantrel::XLPrepDialog>([&technique, &typed](vantrel::XLPrepDialog *dialog) {
            QComboBox *combo = dialog->ui->samplingTechniqueComboBox;
            const int index = combo->findText(technique);
            QVERIFY2(index >= 0, qPrintable(technique));
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            QCOMPARE(combo->currentText(), technique);
            QLineEdit *rows = dialog->ui->numberofRowsLineEdit;
            QVERIFY(rows->isEnabled());
            rows->setFocus();
            rows->selectAll();
            QTest::keyClicks(rows, QStringLiteral("2"));
            QCOMPARE(rows->text(), QStringLiteral("2"));
            typed = true;
            QTest::mouseClick(dialog->ui->exportPushButton, Qt::LeftButton);
        });
        f.answer = QMessageBox::No;
        trigger(tab, QStringLiteral("xl_prep"));
        QVERIFY(typed);
        QVERIFY(tab->xl_export_thread);
        QCOMPARE(tab->xl_export_thread->sampling_technique, method);
        QCOMPARE(tab->xl_export_thread->sample_size, std::optional<qint64>(2));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->xl_export_thread->op_result.success);
        const QByteArray sheet = testsupport::read_entry(path, "xl/worksheets/sheet1.xml");
        for (const QString &city : kept)
            QVERIFY2(sheet.contains('>' + city.toUtf8() + '<'), qPrintable(city));
        for (const QString &city : left_out)
            QVERIFY2(!sheet.contains('>' + city.toUtf8() + '<'), qPrintable(city));
    }

    // Steps of a command file that run code are listed and confirmed before they run; No
    // leaves the worksheet's steps as they were.
    void command_file_code_is_confirmed_first()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("prep.dp"));
        testsupport::write_file(path, "rename_column from_column_name=\"qty\" to_column_name=\"units\"\n"
                                      "run_code code_block=\"def f(df):\\n    return df\"\n");
        int reviewed = 0;
        when_shown<vantrel::StepsDialog>([&reviewed](vantrel::StepsDialog *dialog) {
            reviewed = dialog->ui.stepsListWidget->count();
            press_ok(dialog);
        });
        f.answer = QMessageBox::No;
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(reviewed, 2);
        QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Run code from file?")});
        QVERIFY2(f.shown.first().text.startsWith(QLatin1String(
                     "The steps below come from a file and run code, SQL or user-defined functions on this computer:\n\n- ")),
                 qPrintable(f.shown.first().text));
        QVERIFY(f.shown.first().text.endsWith(QLatin1String("\n\nRun them?")));
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price", "qty"}));
        QVERIFY(tab->ready());
    }

    // A command file's lines may end in CR LF or in a carriage return alone: either way the
    // review gets one command a line, ended by a line feed, and its accepted commands are
    // appended like those of any other command file.
    void command_file_line_ends_data()
    {
        QTest::addColumn<QByteArray>("line_end");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("carriage return alone") << QByteArray("\r");
    }
    void command_file_line_ends()
    {
        QFETCH(QByteArray, line_end);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("prep.dp"));
        testsupport::write_file(path, "rename_column from_column_name=\"qty\" to_column_name=\"units\"" + line_end
                                          + "rename_column from_column_name=\"price\" to_column_name=\"cost\"" + line_end);
        QString reviewed_text;
        int reviewed = 0;
        when_shown<vantrel::StepsDialog>([&](vantrel::StepsDialog *dialog) {
            reviewed_text = dialog->dp_content;
            reviewed = dialog->ui.stepsListWidget->count();
            press_ok(dialog);
        });
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(reviewed_text, QStringLiteral("rename_column from_column_name=\"qty\" to_column_name=\"units\"\n"
                                               "rename_column from_column_name=\"price\" to_column_name=\"cost\"\n"));
        QCOMPARE(reviewed, 2);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(steps_after_load(tab), 2);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "cost", "units"}));
        QVERIFY(tab->ready());
    }

    // A loading step in the review gets a new source through a selection task, which hides the
    // review and so ends its modal run unaccepted: the worksheet applies nothing, and the end
    // of the selection shows the same review again with the new source in its first row.
    void command_review_comes_back_after_a_new_source()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("prep.dp"));
        testsupport::write_file(path, "rename_column from_column_name=\"qty\" to_column_name=\"units\"\n");
        vantrel::ExploreTaskPtr task;
        f.state->signals->connect_to_on_start_explore_task(f.window.get(),
                                                           [&task](const vantrel::ExploreTaskPtr &t) { task = t; });
        vantrel::StepThread *const last_run = tab->step_thread;
        QPointer<vantrel::StepsDialog> review;
        when_shown<vantrel::StepsDialog>([&review](vantrel::StepsDialog *dialog) {
            review = dialog;
            // The command parser leaves load lines out; the loading step is put in front of
            // the parsed list as a parser that kept them would.
            dialog->updated_step_list.prepend(vantrelcore::Step(
                StepType::LOAD, {{vantrelcore::StepParam::CONN_CONF,
                                  QVariant::fromValue(vantrelcore::ConnConfPtr(
                                      std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("/data/old.csv"))))}}));
            dialog->ui.stepsListWidget->insertItem(
                0, QStringLiteral("1) ") + dialog->updated_step_list.first().get_friendly_name());
            dialog->ui.stepsListWidget->setCurrentRow(0);
            QTest::mouseClick(dialog->ui.viewEditStepPushButton, Qt::LeftButton);
        });
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(task);
        QCOMPARE(task->tab_id, std::optional<int>());
        QVERIFY(review);
        QVERIFY(!review->isVisible());
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(steps_after_load(tab), 0);

        auto settings = std::make_shared<vantrelcore::SamplingSettings>();
        task->task_complete_handler(
            task, vantrel::ExploreResult::make(
                      {.conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("/data/new.csv")),
                       .sampling_settings = settings}));
        QVERIFY(review);
        QVERIFY(review->isVisible());
        QVERIFY(review->load_step_changed);
        QCOMPARE(review->sampling_settings, settings);
        QCOMPARE(review->ui.stepsListWidget->item(0)->text(), QStringLiteral("1) Load data from new.csv"));
        QCOMPARE(review->ui.stepsListWidget->item(0)->foreground().color(), QColor(0, 128, 0));
        // OK on the review shown again closes it and lets it go; the worksheet takes nothing.
        press_ok(review);
        QTRY_VERIFY_WITH_TIMEOUT(!review, 10000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(steps_after_load(tab), 0);
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"city", "price", "qty"}));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // The worksheet is busy from the start of an export or workbook import until its job has
    // ended (its commands disabled meanwhile), and ready again before the user is told anything
    // or the review opens. A command file starts no job: the worksheet stays ready throughout.
    void busy_while_the_spreadsheet_job_runs_data()
    {
        QTest::addColumn<bool>("do_export");
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QByteArray>("content");  // written first; null: the worksheet's own export, edited
        QTest::addColumn<bool>("busy_after_start");
        QTest::addColumn<QStringList>("told");  // the boxes' titles, or "review", in order
        QTest::newRow("export") << true << "sales.xlsx" << QByteArray("") << true << QStringList{"Export completed"};
        QTest::newRow("export fails") << true << "missing/sales.xlsx" << QByteArray("") << true << QStringList{"Error"};
        QTest::newRow("edited workbook") << false << "sales.xlsx" << QByteArray() << true << QStringList{"review"};
        QTest::newRow("damaged workbook") << false << "broken.xlsx" << QByteArray("not a workbook") << true
                                          << QStringList{"Error"};
        QTest::newRow("command file")
            << false << "prep.dp" << QByteArray("rename_column from_column_name=\"qty\" to_column_name=\"units\"\n")
            << false << QStringList{"review"};
    }
    void busy_while_the_spreadsheet_job_runs()
    {
        QFETCH(bool, do_export);
        QFETCH(QString, file_name);
        QFETCH(QByteArray, content);
        QFETCH(bool, busy_after_start);
        QFETCH(QStringList, told);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(file_name);
        if (content.isNull()) {
            f.answer = QMessageBox::No;
            f.xl_prep(tab, true, path);
            QVERIFY(SheetviewFixture::wait_idle(tab));
            edit_workbook(path);
        } else if (!content.isEmpty()) {
            testsupport::write_file(path, content);
        }
        QStringList seen;
        QList<bool> ready_when_seen;
        vantrel::MsgBox::set_test_handler([&](QMessageBox &box) {
            seen << box.windowTitle();
            ready_when_seen << tab->ready();
            return QMessageBox::No;
        });
        when_shown<vantrel::StepsDialog>([&](vantrel::StepsDialog *dialog) {
            seen << QStringLiteral("review");
            ready_when_seen << tab->ready();
            dialog->reject();
        });
        f.xl_prep(tab, do_export, path);
        // The job has started and cannot have reported yet: its end comes through this thread's events.
        QCOMPARE(!tab->ready(), busy_after_start);
        QCOMPARE(tab->_find_action(QStringLiteral("xl_prep"))->popup_action->isEnabled(), !busy_after_start);
        QTRY_COMPARE_WITH_TIMEOUT(seen, told, 20000);
        QCOMPARE(ready_when_seen, QList<bool>(told.size(), true));
        QVERIFY(tab->ready());
        QCOMPARE(steps_after_load(tab), 0);
    }

    // A workbook that cannot be read: the failure is reported, no steps dialog opens, the
    // worksheet keeps its steps and is ready again.
    void damaged_workbook_is_reported()
    {
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString path = f.dir.filePath(QStringLiteral("broken.xlsx"));
        testsupport::write_file(path, "not a workbook");
        bool reviewed = false;
        when_shown<vantrel::StepsDialog>([&reviewed](vantrel::StepsDialog *dialog) {
            reviewed = true;
            dialog->reject();
        });
        f.xl_prep(tab, false, path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not import from Excel")), qPrintable(f.shown.first().text));
        QVERIFY(!reviewed);
        QCOMPARE(steps_after_load(tab), 0);
        QVERIFY(tab->ready());
    }

    // The folder that file dialogs open in next is taken from the chosen name by Windows path
    // rules on every system: either slash separates, a drive stays with its folder, and a
    // drive's root keeps its separator. (A name with another ending is read by nobody, so only
    // the folder changes.)
    void chosen_folder_by_windows_path_rules_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("backslashes") << "C:\\Users\\me\\notes.txt" << "C:\\Users\\me";
        QTest::newRow("mixed slashes") << "C:\\Users/me\\notes.txt" << "C:\\Users/me";
        QTest::newRow("drive root") << "C:\\notes.txt" << "C:\\";
        QTest::newRow("drive without folder") << "C:notes.txt" << "C:";
        QTest::newRow("doubled separator") << "/data//notes.txt" << "/data";
        QTest::newRow("root") << "/notes.txt" << "/";
    }
    void chosen_folder_by_windows_path_rules()
    {
        QFETCH(QString, file_name);
        QFETCH(QString, folder);
        RoundTripFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.xl_prep(tab, false, file_name);
        QCOMPARE(f.state->last_used_folder, folder);
        QVERIFY(f.shown.isEmpty());
        QVERIFY(!tab->xl_import_thread);
        QVERIFY(tab->ready());
    }
};

QTEST_MAIN(TestWSTabRoundTrip)
#include "tst_ws_tab_round_trip.moc"
