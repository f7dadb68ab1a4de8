// The node road with the debug flag: the local test node serves Node File without a cloud
// question, its folder is listed, a folder click says nothing, and a CSV there opens into a
// worksheet on the node whose filter runs on the chosen engine and shows the right rows; its
// profile, made on the node, opens in a tab of its own; a node whose configuration names a Dask
// cluster runs a DASK worksheet on that cluster's workers.
#include "road_fixture.h"
#include "support/dask_cluster.h"

#include <QTextBrowser>

using roads::RoadFixture;

namespace {

const QByteArray PEOPLE_CSV = "name,age,city\n"
                              "Ada,36,Oslo\n"
                              "Bob,41,Lima\n"
                              "Cy,29,Oslo\n"
                              "Di,52,Nice\n";

// y is x squared with three gaps: one inside, one at the end.
const QByteArray SQUARES_CSV = "x,y\n"
                               "0,0\n"
                               "1,1\n"
                               "2,\n"
                               "3,9\n"
                               "4,\n"
                               "5,25\n"
                               "6,\n";

const QByteArray SALES_CSV = "item,day,price\n"
                             "Pen,2021-09-04,1.25\n"
                             "Ink,2021-09-05,2.5\n"
                             "Cap,2021-09-06,3.75\n";

// Opens the node file through Node File with the engine chosen in the advanced sampling
// settings (steps run locally and on the node) and waits for its worksheet.
void open_node_file(RoadFixture &f, const QString &name, const QString &engine)
{
    f.pick_conn_type(QStringLiteral("Node File"));
    QTreeView *tree = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                 && RoadFixture::find_row(tree, name).isValid(),
                             30000);
    RoadFixture::click_row(tree, RoadFixture::find_row(tree, name));
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<QTableView>(QStringLiteral("table_view"))
                                 && f.shown<QTableView>(QStringLiteral("table_view"))->model()->rowCount() > 0,
                             30000);
    QVERIFY(f.wait_quiet());
    RoadFixture::when_dialog(QStringLiteral("AdvancedSamplingSettingsDialogBase"), [&](QDialog *dialog) {
        RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("engine_combo_box")), engine);
        RoadFixture::press_ok(dialog);
    });
    QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("advanced_settings_push_button")), Qt::LeftButton);
    f.click_explore_ok();
    QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), name, 30000);
    QVERIFY(f.wait_quiet());
    QVERIFY(f.current_sheet()->node);
}

}  // namespace

class TestNodeRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void node_file_opens_into_a_worksheet_on_the_node_data()
    {
        QTest::addColumn<QString>("engine");     // as the advanced sampling settings list it
        QTest::addColumn<bool>("node_only");     // "Run steps only on the cloud node" ticked
        QTest::addColumn<bool>("double_click");  // quick load instead of OK
        QTest::newRow("pandas") << QStringLiteral("Pandas") << false << false;
        QTest::newRow("pandas, steps only on the node") << QStringLiteral("Pandas") << true << false;
        QTest::newRow("dask, steps only on the node") << QStringLiteral("DASK") << true << false;
        QTest::newRow("double click, steps only on the node") << QStringLiteral("Pandas") << true << true;
    }
    void node_file_opens_into_a_worksheet_on_the_node()
    {
        QFETCH(QString, engine);
        QFETCH(bool, node_only);
        QFETCH(bool, double_click);
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("people.csv"), PEOPLE_CSV);
        QVERIFY(QDir().mkpath(f.node_home + QStringLiteral("/archive")));
        f.start();

        f.pick_conn_type(QStringLiteral("Node File"));
        QTreeView *tree = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                     && RoadFixture::find_row(tree, QStringLiteral("people.csv")).isValid(),
                                 30000);
        QVERIFY(!f.box_titles().contains(QStringLiteral("Cloud required")));
        // The node folder's entries are the tree's top rows, folders first.
        QCOMPARE(RoadFixture::top_level_texts(tree), (QStringList{"archive", "people.csv"}));

        // A folder has no preview: nothing is said.
        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("archive")));
        QVERIFY(f.wait_quiet());
        QCOMPARE(f.box_texts().mid(boxes_before), QStringList());

        RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("people.csv")));
        QTRY_VERIFY_WITH_TIMEOUT(f.shown<QTableView>(QStringLiteral("table_view"))
                                     && f.shown<QTableView>(QStringLiteral("table_view"))->model()->rowCount() == 4,
                                 30000);
        QVERIFY(f.wait_quiet());
        RoadFixture::when_dialog(QStringLiteral("AdvancedSamplingSettingsDialogBase"), [&](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("engine_combo_box")), engine);
            auto *only = dialog->findChild<QCheckBox *>(QStringLiteral("run_steps_only_on_cloud_checkbox"));
            if (only->isChecked() != node_only)
                QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(4, only->height() / 2));
            RoadFixture::press_ok(dialog);
        });
        QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("advanced_settings_push_button")), Qt::LeftButton);

        if (double_click)
            RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("people.csv")), true);
        else
            f.click_explore_ok();
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("people.csv"), 30000);
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().mid(boxes_before).isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        // The worksheet is on the node: the file lies only in the node's folder.
        QVERIFY(f.current_sheet()->node);
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"name", "age", "city"}));
        QCOMPARE(column_texts(table, 0), (QStringList{"Ada", "Bob", "Cy", "Di"}));

        f.filter_through_dialog(QStringLiteral("col[age] > 35"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().mid(boxes_before).isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(column_texts(table, 0), (QStringList{"Ada", "Bob", "Di"}));
        QCOMPARE(column_texts(table, 2), (QStringList{"Oslo", "Lima", "Nice"}));
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 2);
        QVERIFY2(steps.at(1).contains(QStringLiteral("Filter")), qPrintable(steps.join(QLatin1Char('|'))));
    }

    // Missing values filled by polynomial interpolation on a worksheet on the node: chosen in
    // the Missing command's list for the selected column, the step runs on the node and the
    // gaps inside the column show the parabola's values; the one after the last value stays.
    void polynomial_interpolation_fills_the_gaps_on_the_node()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("squares.csv"), SQUARES_CSV);
        f.start();
        open_node_file(f, QStringLiteral("squares.csv"), QStringLiteral("Pandas"));
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        RoadFixture::click_header(table, 1);
        const qsizetype boxes_before = f.boxes.size();
        vantrel::Prompt::queue_answer(
            {.accepted = true, .value = QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")});
        f.pick_sheet_menu(QStringLiteral("missing"));
        QTRY_VERIFY_WITH_TIMEOUT(column_texts(table, 1).value(2) != QString(), 60000);
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().mid(boxes_before).isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(column_texts(table, 1), (QStringList{"0", "1", "4", "9", "16", "25", ""}));
        QCOMPARE(f.shown_steps().size(), 2);
        QVERIFY2(f.shown_steps().at(1).contains(QStringLiteral("issing")), qPrintable(f.shown_steps().join(QLatin1Char('|'))));
    }

    // Profile on a filtered worksheet: the user compares with the original data, and the tab
    // that opens shows the page the node made, with the columns and their statistics.
    void a_profile_made_on_the_node_is_shown()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("people.csv"), PEOPLE_CSV);
        f.start();
        open_node_file(f, QStringLiteral("people.csv"), QStringLiteral("Pandas"));
        f.filter_through_dialog(QStringLiteral("col[age] > 35"));
        QVERIFY(f.wait_quiet());
        const qsizetype boxes_before = f.boxes.size();
        f.answers.insert(QStringLiteral("Compare to Original?"), QMessageBox::Yes);
        f.pick_sheet_menu(QStringLiteral("profile"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("people.csv profile"), 60000);
        QCOMPARE(f.box_titles().mid(boxes_before), QStringList{QStringLiteral("Compare to Original?")});
        QTextBrowser *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = f.shown<QTextBrowser>(QStringLiteral("profile_text_browser")))
                                     && page->toPlainText().contains(QStringLiteral("people.csv Profile")),
                                 60000);
        const QString shown = page->toPlainText();
        for (const char *text : {"3 rows, 3 columns", "Compared with the original data", "Original: 4 rows, 3 columns",
                                 "age", "count: 3", "mean: 43", "max: 52", "city", "3 distinct values"})
            QVERIFY2(shown.contains(QLatin1String(text)), qPrintable(text + QStringLiteral(" in:\n") + shown));
        QVERIFY(page->isReadOnly());
        QCOMPARE(f.box_titles().mid(boxes_before), QStringList{QStringLiteral("Compare to Original?")});
    }

    // A step the DASK engine refuses (a formula function it lacks) is the user's error naming
    // the step, and leaves the worksheet as it was: its columns, its steps, and later steps
    // run. Dates keep the type the PANDAS engine reads.
    void a_step_dask_refuses_leaves_the_worksheet_as_it_was()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("sales.csv"), SALES_CSV);
        f.start();
        open_node_file(f, QStringLiteral("sales.csv"), QStringLiteral("DASK"));
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        const QStringList loaded{"item", "day", "price"};
        QCOMPARE(header_texts(table), loaded);
        QCOMPARE(column_texts(table, 1), (QStringList{"2021-09-04 00:00:00", "2021-09-05 00:00:00", "2021-09-06 00:00:00"}));

        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::when_dialog(QStringLiteral("FormulaDialog"), [](QDialog *dialog) {
            QTest::keyClicks(dialog->findChild<QTextEdit *>(QStringLiteral("formulaTextEdit")), QStringLiteral("ROUND(col[price], 0)"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("newColumnNameLineEdit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("rounded"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okPushButton")), Qt::LeftButton);
        });
        f.pick_sheet_menu(QStringLiteral("formula"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > boxes_before, 60000);
        QVERIFY(f.wait_quiet());
        const QStringList refusal = f.box_texts().mid(boxes_before);
        QCOMPARE(refusal.size(), 1);
        QVERIFY2(refusal.first().startsWith(QStringLiteral("An error occurred:"))
                     && refusal.first().contains(QStringLiteral("Step 1 (Formula: rounded = ROUND(col[price], 0)) failed:"))
                     && refusal.first().contains(QStringLiteral("PANDAS")),
                 qPrintable(refusal.first()));
        QCOMPARE(header_texts(table), loaded);
        QCOMPARE(f.shown_steps().size(), 1);

        f.filter_through_dialog(QStringLiteral("col[price] > 2"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_texts().size() == boxes_before + 1, qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(column_texts(table, 0), (QStringList{"Ink", "Cap"}));
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 2);
        QVERIFY2(steps.at(1).contains(QStringLiteral("Filter")), qPrintable(steps.join(QLatin1Char('|'))));
    }

    // A node whose configuration names a Dask cluster: a worksheet opened on DASK from the
    // Explore tab is read and filtered by the cluster's workers (their count of tasks run
    // grows) and shows what the file holds.
    void a_worksheet_runs_on_the_cluster_the_node_names()
    {
        if (const QString missing = testsupport::DaskCluster::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        testsupport::DaskCluster cluster;
        QVERIFY2(cluster.start(2), cluster.log().constData());
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("sales.csv"), SALES_CSV);
        f.write_node_file(QStringLiteral("node.conf"), "[dask]\nscheduler_address=" + cluster.address.toUtf8() + "\n");
        f.start();
        const qint64 before = cluster.tasks_done();
        const qsizetype boxes_before = f.boxes.size();
        open_node_file(f, QStringLiteral("sales.csv"), QStringLiteral("DASK"));
        QCOMPARE(f.current_sheet()->node_eng_conf->eng_type, vantrelcore::VTLEng::DASK);
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(column_texts(table, 0), (QStringList{"Pen", "Ink", "Cap"}));
        const qint64 loaded = cluster.tasks_done();
        f.filter_through_dialog(QStringLiteral("col[price] > 2"));
        QVERIFY(f.wait_quiet());
        QTRY_COMPARE_WITH_TIMEOUT(column_texts(table, 0), (QStringList{"Ink", "Cap"}), 60000);
        QCOMPARE(column_texts(table, 2), (QStringList{"2.5", "3.75"}));
        const qint64 filtered = cluster.tasks_done();
        QStringList said = f.box_titles().mid(boxes_before);
        said.removeAll(QStringLiteral("Tutorial"));
        QVERIFY2(said.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY2(before >= 0 && loaded > before && filtered > loaded,
                 qPrintable(QStringLiteral("tasks run by the workers: %1, %2, %3").arg(before).arg(loaded).arg(filtered)));
    }

    // Query on a node worksheet: the SQL tab applies the SQL step and says the engine becomes
    // DASK; the worksheet moved to DASK then runs all its steps there, and the SQL step's
    // result stays what the table showed.
    void sql_step_survives_a_reload_on_dask()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("sales.csv"), SALES_CSV);
        f.start();
        open_node_file(f, QStringLiteral("sales.csv"), QStringLiteral("Pandas"));
        const QString sheet = f.current_tab_name();
        const qsizetype boxes_before = f.boxes.size();
        // Boxes other than the start-up tutorial question (it may come at any time) and the
        // confirmation of the SQL step when the steps run anew.
        const auto other_boxes = [&] {
            QStringList said = f.box_titles().mid(boxes_before);
            said.removeAll(QStringLiteral("Tutorial"));
            said.removeAll(QStringLiteral("Run code from file?"));
            return said;
        };

        f.pick_sheet_menu(QStringLiteral("sql"));
        QPlainTextEdit *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = f.shown<QPlainTextEdit>(QStringLiteral("code_text_edit"))), 30000);
        auto *console = f.shown<QPlainTextEdit>(QStringLiteral("console_text_edit"));
        QVERIFY(console);
        QVERIFY2(console->toPlainText().contains(QStringLiteral("your cloud node engine will be converted to DASK")),
                 qPrintable(console->toPlainText()));
        // The sample names the worksheet's table; the user writes a query on it.
        const QString sample = editor->toPlainText();
        const qsizetype from = sample.indexOf(QStringLiteral("FROM"));
        QVERIFY2(from > 0, qPrintable(sample));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QStringLiteral("SELECT item, price * 2 AS twice ") + sample.mid(from).trimmed()
                                     + QStringLiteral(" WHERE price > 2 ORDER BY price DESC"));
        QTest::mouseClick(f.shown<QPushButton>(QStringLiteral("apply_button")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), sheet, 30000);
        QVERIFY(f.wait_quiet());
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QTRY_COMPARE_WITH_TIMEOUT(header_texts(table), (QStringList{"item", "twice"}), 60000);
        QCOMPARE(column_texts(table, 0), (QStringList{"Cap", "Ink"}));
        QVERIFY2(other_boxes().isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));

        // Change Data Engine to DASK: the worksheet is read again on DASK and its steps run there.
        RoadFixture::when_dialog(QStringLiteral("CloudWorkerConfigDialogBase"), [](QDialog *dialog) {
            RoadFixture::when_dialog(QStringLiteral("AdvancedSamplingSettingsDialogBase"), [](QDialog *advanced) {
                RoadFixture::choose(advanced->findChild<QComboBox *>(QStringLiteral("engine_combo_box")), QStringLiteral("DASK"));
                RoadFixture::press_ok(advanced);
            });
            auto *advanced = dialog->findChild<QPushButton *>(QStringLiteral("advanced_settings_push_button"));
            QVERIFY(advanced);
            QTest::mouseClick(advanced, Qt::LeftButton);
            RoadFixture::press_ok(dialog);
        });
        // The steps run anew there, and the user confirms the SQL among them.
        f.answers.insert(QStringLiteral("Run code from file?"), QMessageBox::Yes);
        f.pick_sheet_menu(QStringLiteral("change_engine"));
        QTRY_VERIFY_WITH_TIMEOUT(f.current_sheet() && f.current_sheet()->node && f.current_sheet()->node_eng_conf
                                     && f.current_sheet()->node_eng_conf->eng_type == vantrelcore::VTLEng::DASK
                                     && f.current_sheet()->ready(),
                                 60000);
        QVERIFY(f.wait_quiet());
        QVERIFY2(other_boxes().isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"item", "twice"}));
        QCOMPARE(column_texts(table, 0), (QStringList{"Cap", "Ink"}));
        QCOMPARE(column_texts(table, 1), (QStringList{"7.5", "5"}));
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 2);
        QVERIFY2(steps.at(1).contains(QStringLiteral("SQL")), qPrintable(steps.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestNodeRoad)
#include "tst_node.moc"
