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
};

QTEST_MAIN(TestNodeRoad)
#include "tst_node.moc"
