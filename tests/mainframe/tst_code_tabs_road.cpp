// The code tab and the documentation on the main road, driven as a user drives the window:
// File > Open a CSV, the worksheet's Code command, Test (the real Python child), Apply (the
// new column in the worksheet); Help opens our own start page (here in the system browser,
// which the test records: no embedded browser offscreen).
#include "main_win_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "browserpane/web_engine_probe.h"
#include "scriptpane/code_tab.h"
#include "sheetview/ws_tab.h"
#include "support/file_test_util.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

using namespace vantrel;
using namespace vantrel::test;

// Runs two scenarios against a real main window with its outside contacts replaced: file prompts
// take queued answers, message boxes are recorded, and URLs meant for the desktop land in a list.
// The test framework calls the setup before each scenario and the teardown after it, so the
// process-wide hooks are in place only while a scenario runs. Both scenarios share one test
// object, so what the recorders hold must be emptied in between. Work that finishes later is
// awaited with timeouts that keep the event loop turning.
class TestCodeTabsRoad : public QObject {
    Q_OBJECT
    RecordingStarter starter;
    BoxAnswers boxes;
    QTemporaryDir dir;
    QStringList launched;

private Q_SLOTS:
    void init()
    {
        vantrelcore::PythonSettings::set_python_exe(QStringLiteral("/usr/bin/python3"));
        Prompt::set_test_mode(true);
        boxes.seen.clear();
        boxes.install();
        WebEngineProbe::set_probe([] { return false; });
        launched.clear();
        // Returning true reports the URL as opened. The lambda holds this object's pointer, so the
        // launcher must be reset before the object goes away.
        vantrelcore::OSHelper::set_launcher([this](const QUrl &url) {
            launched << url.toString();
            return true;
        });
    }
    void cleanup()
    {
        // A failed check returns early from the test function, but this still runs, so no hook
        // leaks into the next test.
        vantrelcore::OSHelper::set_launcher({});
        WebEngineProbe::set_probe({});
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    void code_tested_and_applied_to_a_worksheet()
    {
        const QString path = dir.filePath(QStringLiteral("orders.csv"));
        testsupport::write_file(path, "region,qty\nEast,3\nWest,4\nEast,5\n");
        auto window = make_main_win(&starter);
        window->show();
        // The answer must be queued before the trigger, because the prompt is answered while the
        // command runs. The value is a list of paths, here with one entry.
        Prompt::queue_answer({.value = QStringList{path}});
        window->action_open->trigger();
        auto *sheet = qobject_cast<WSTab *>(window->pagekeeper->get_current_tab());
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->ready() && sheet->wsm->ws->df, 20000);

        sheet->_find_action(QStringLiteral("code"))->toolbar_action->trigger();
        auto *code = qobject_cast<CodeTab *>(window->pagekeeper->get_current_tab());
        QVERIFY(code);
        QCOMPARE(window->tab_holder->tabText(window->tab_holder->currentIndex()), QStringLiteral("orders code"));
        QTest::mouseClick(code->test_button, Qt::LeftButton);
        // An enabled button is taken as the end of the run, so this relies on the click having
        // disabled it before returning.
        QTRY_VERIFY_WITH_TIMEOUT(code->test_button->isEnabled(), 60000);
        QVERIFY2(code->console_text_edit->toPlainText().startsWith(QStringLiteral(
                     "Completed running code, displaying new data in table..\nConsole Output:\nhello\n")),
                 qPrintable(code->console_text_edit->toPlainText()));
        // Columns count from 0: region is 0, qty is 1, so the computed column is 2.
        QCOMPARE(code->code_result_table_view->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("qty x 2"));

        QTest::mouseClick(code->apply_button, Qt::LeftButton);
        // Comparing pointers shows that Apply returns to the same worksheet tab, not to a new one.
        QCOMPARE(window->pagekeeper->get_current_tab(), sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->ready() && sheet->wsm->ws->df->column_names().contains(QStringLiteral("qty x 2")),
                                 60000);
        QCOMPARE(sheet->wsm->ws->df->column_names(), (QStringList{"region", "qty", "qty x 2"}));
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.titles().join(QLatin1Char(','))));
    }

    void help_opens_our_start_page()
    {
        auto window = make_main_win(&starter);
        window->show();
        window->action_help->trigger();
        QCOMPARE(launched.size(), 1);
        // Only the prefix is compared, since the port may differ between runs.
        QVERIFY2(launched.first().startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(launched.first()));
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(launched.first())));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(QString::fromUtf8(reply->readAll()).contains(QStringLiteral("Vantrel AI Documentation")));
        reply->deleteLater();
    }
};

QTEST_MAIN(TestCodeTabsRoad)
#include "tst_code_tabs_road.moc"
