// The node road with the debug flag: the local test node serves Node File without a cloud
// question, its folder is listed, a folder click says nothing, and a CSV there opens into a
// worksheet on the node whose filter runs on the chosen engine and shows the right rows.
#include "road_fixture.h"

using roads::RoadFixture;

namespace {

const QByteArray PEOPLE_CSV = "name,age,city\n"
                              "Ada,36,Oslo\n"
                              "Bob,41,Lima\n"
                              "Cy,29,Oslo\n"
                              "Di,52,Nice\n";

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
        // The node's folder is the top row; its files are under it.
        QCOMPARE(RoadFixture::top_level_texts(tree), QStringList{QFileInfo(f.node_home).canonicalFilePath()});
        const QModelIndex root = tree->model()->index(0, 0);
        QStringList listed;
        for (int row = 0; row < tree->model()->rowCount(root); ++row)
            listed << tree->model()->index(row, 0, root).data().toString();
        listed.sort();
        QCOMPARE(listed, (QStringList{"archive", "people.csv"}));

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
};

QTEST_MAIN(TestNodeRoad)
#include "tst_node.moc"
