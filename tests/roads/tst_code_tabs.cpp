// The code tab, the documentation and the transfer tab on the main road, driven as a user
// drives the window: File > Open a CSV, the worksheet's Code command, Test (the real Python
// child), Apply (the new column in the worksheet); Help opens our own start page (here in the
// system browser, which the fixture records: no embedded browser offscreen); the Explore tab's
// Upload copies a local file to the local test node through the transfer tab's Start, and the
// node's file list then shows it.
#include "road_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTabBar>

#include "vantrelcore/pyrun/python_runner.h"

using roads::RoadFixture;

class TestCodeTabsRoad : public QObject {
    Q_OBJECT

    QByteArray saved_no_webengine;

private Q_SLOTS:
    void initTestCase()
    {
        vantrelcore::PythonSettings::set_python_exe(QStringLiteral("/usr/bin/python3"));
        // No embedded browser offscreen: the program's own switch sends pages to the system browser.
        saved_no_webengine = qgetenv("VANTREL_NO_WEBENGINE");
        qputenv("VANTREL_NO_WEBENGINE", "1");
    }
    void cleanupTestCase()
    {
        if (saved_no_webengine.isNull())
            qunsetenv("VANTREL_NO_WEBENGINE");
        else
            qputenv("VANTREL_NO_WEBENGINE", saved_no_webengine);
    }

    void code_tested_and_applied_to_a_worksheet()
    {
        RoadFixture f;
        const QString path = f.write_sample(QStringLiteral("orders.csv"), "region,qty\nEast,3\nWest,4\nEast,5\n");
        f.start();
        const qsizetype boxes_before = f.boxes.size();  // the start-up questions
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{path}});
        f.pick_file_menu(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders"), 30000);
        QVERIFY(f.wait_quiet());

        f.pick_sheet_menu(QStringLiteral("code"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders code"), 30000);
        auto *test_button = f.shown<QPushButton>(QStringLiteral("test_button"));
        QVERIFY(test_button);
        QTest::mouseClick(test_button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(test_button->isEnabled(), 60000);
        QVERIFY(f.wait_quiet());
        auto *console = f.shown<QPlainTextEdit>(QStringLiteral("console_text_edit"));
        QVERIFY(console);
        QVERIFY2(console->toPlainText().startsWith(QStringLiteral(
                     "Completed running code, displaying new data in table..\nConsole Output:\nhello\n")),
                 qPrintable(console->toPlainText()));
        auto *result = f.shown<QTableView>(QStringLiteral("code_result_table_view"));
        QVERIFY(result);
        QCOMPARE(header_texts(result), (QStringList{"region", "qty", "qty x 2"}));

        QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("apply_button")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders"), 30000);
        QVERIFY(f.wait_quiet());
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QTRY_COMPARE_WITH_TIMEOUT(header_texts(table), (QStringList{"region", "qty", "qty x 2"}), 60000);
        QCOMPARE(column_texts(table, 2), (QStringList{"6", "8", "10"}));
        QVERIFY2(f.box_titles().mid(boxes_before).isEmpty(), qPrintable(f.box_titles().join(QLatin1Char(','))));
    }

    // The worksheet closed from its tab while its code tab stays open: Test and Apply in the
    // code tab say why nothing can run, and the code tab stays, with the user's code.
    void code_tab_after_its_worksheet_closed_says_so()
    {
        RoadFixture f;
        // A name of its own: auto-save copies live in the home folder the process started with,
        // and a copy left there under a common name would make this worksheet look unsaved.
        const QString name = QStringLiteral("orphaned_%1").arg(QCoreApplication::applicationPid());
        const QString path = f.write_sample(name + QStringLiteral(".csv"), "region,qty\nEast,3\nWest,4\n");
        f.start();
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{path}});
        f.pick_file_menu(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), name, 30000);
        QVERIFY(f.wait_quiet());
        f.pick_sheet_menu(QStringLiteral("code"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), name + QStringLiteral(" code"), 30000);

        // A middle click on the worksheet's tab closes it (it holds no unsaved work).
        QTabBar *bar = f.tab_holder()->tabBar();
        const int sheet = f.tab_names().indexOf(name);
        QVERIFY(sheet >= 0);
        QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(sheet).center());
        QTRY_VERIFY2_WITH_TIMEOUT(!f.tab_names().contains(name), qPrintable(f.box_texts().join(QLatin1Char('|'))), 30000);
        QCOMPARE(f.current_tab_name(), name + QStringLiteral(" code"));

        const qsizetype boxes_before = f.boxes.size();
        QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("test_button")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.size(), boxes_before + 1, 30000);
        QVERIFY2(f.box_texts().last().contains(QStringLiteral("Cannot test code since the parent worksheet tab is removed.")),
                 qPrintable(f.box_texts().last()));
        QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("apply_button")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.boxes.size(), boxes_before + 2, 30000);
        QVERIFY2(f.box_texts().last().contains(QStringLiteral("Cannot apply code to removed worksheet tab.")),
                 qPrintable(f.box_texts().last()));
        QCOMPARE(f.current_tab_name(), name + QStringLiteral(" code"));
    }

    void help_opens_our_start_page()
    {
        RoadFixture f;
        f.start();
        QAction *help = f.window->findChild<QAction *>(QStringLiteral("action_main_help_0"));
        QVERIFY(help && help->isEnabled());
        QVERIFY(f.window->menu_help->actions().contains(help));
        help->trigger();
        QCOMPARE(f.opened_urls.size(), 1);
        const QUrl page = f.opened_urls.first();
        QVERIFY2(page.toString().startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(page.toString()));
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(page));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(QString::fromUtf8(reply->readAll()).contains(QStringLiteral("Vantrel AI Documentation")));
        reply->deleteLater();
    }

    void upload_copies_a_local_file_to_the_node()
    {
        RoadFixture f({.with_node = true});
        const QByteArray bytes = "id,score\n1,0.5\n2,0.75\n";
        const QString local = f.write_sample(QStringLiteral("scores.csv"), bytes);
        QVERIFY(QDir().mkpath(f.node_home + QStringLiteral("/inbox")));
        f.write_node_file(QStringLiteral("people.csv"), "name\nAda\n");
        f.start();

        f.pick_conn_type(QStringLiteral("Node File"));
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && RoadFixture::find_row(tree, QStringLiteral("inbox")).isValid(),
                                 30000);
        const QString explore_tab = f.current_tab_name();
        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("inbox")));
        QVERIFY(f.wait_quiet());

        // Upload: the file dialog answers with the local file; the transfer tab lists it.
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{local}});
        f.pick_tab_menu(QStringLiteral("upload"));
        QPushButton *start = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((start = f.shown<QPushButton>(QStringLiteral("start_transfer_button")))
                                     && start->isEnabled(),
                                 30000);
        QVERIFY(f.current_tab_name() != explore_tab);
        auto *listed = f.shown<QTreeView>(QStringLiteral("file_transfer_tree_view"));
        QVERIFY(listed);
        QCOMPARE(listed->model()->rowCount(), 1);
        QVERIFY2(listed->model()->index(0, 0).data().toString().endsWith(QLatin1String("scores.csv")),
                 qPrintable(listed->model()->index(0, 0).data().toString()));
        QVERIFY(!QFile::exists(f.node_home + QStringLiteral("/inbox/scores.csv")));

        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(start->text(), QStringLiteral("File transfer completed - close tab"), 30000);
        QVERIFY(f.wait_quiet());
        QCOMPARE(testsupport::read_file(f.node_home + QStringLiteral("/inbox/scores.csv")), bytes);
        QVERIFY2(f.box_texts().mid(boxes_before).isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));

        // The finished transfer's button closes its tab; back in Explore the user reloads and
        // opens the folder, which now lists the file.
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), explore_tab, 30000);
        f.pick_tab_menu(QStringLiteral("reload"));
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && RoadFixture::find_row(tree, QStringLiteral("inbox")).isValid(),
                                 30000);
        QVERIFY(f.wait_quiet());
        const QModelIndex inbox = RoadFixture::find_row(tree, QStringLiteral("inbox"));
        RoadFixture::click_row(tree, inbox);
        QTest::keyClick(tree, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(RoadFixture::find_row(tree, QStringLiteral("scores.csv")).isValid(), 30000);
        QCOMPARE(RoadFixture::find_row(tree, QStringLiteral("scores.csv")).parent().data().toString(),
                 QStringLiteral("inbox"));
    }
};

QTEST_MAIN(TestCodeTabsRoad)
#include "tst_code_tabs.moc"
