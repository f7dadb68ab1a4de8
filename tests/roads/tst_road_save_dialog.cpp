// Saving through the save dialog, driven from the window's File menu: a worksheet saved under
// another name as a worksheet file and its data exported to a CSV file, on the local road and
// on the node road (the export's destination picked in the Explore tab on the local test node).
// The files written hold the rows the table shows. Apply Steps runs a node worksheet's steps on
// another node file picked the same way.
#include "road_fixture.h"

#include <QLabel>

#include "vantrelcore/worksheet/worksheet_file.h"

using roads::RoadFixture;

namespace {

const QByteArray SALES_CSV = "city,price,qty\nOslo,12.5,3\nRome,8,1\nLima,20,7\n";

// The data lines of a CSV file, its header first.
QStringList csv_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The file holds the header and, line by line, the rows whose first cells the table shows.
void check_csv_holds(const QString &path, const QStringList &shown)
{
    const QStringList lines = csv_lines(path);
    QCOMPARE(lines.size(), shown.size() + 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("city,price,qty")), qPrintable(lines.first()));
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(lines.at(i + 1).startsWith(shown.at(i) + QLatin1Char(',')), qPrintable(lines.at(i + 1)));
}

// Save As: the dialog offers a path in the application folder named after the tab; the user
// types `saved` instead.
// The worksheet file holds as many rows as the table shows.
void save_as_through_the_dialog(RoadFixture &f, const QString &saved, qsizetype shown_rows)
{
    const QString offered_name = f.current_tab_name() + QStringLiteral(".vtl");
    QString offered;
    RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [&](QDialog *dialog) {
        auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("output_conn_edit"));
        offered = path->text();
        path->selectAll();
        QTest::keyClicks(path, saved);
        RoadFixture::press_ok(dialog);
    });
    f.pick_file_menu(QStringLiteral("save_as"));
    QVERIFY2(offered.endsWith(QLatin1Char('/') + offered_name), qPrintable(offered));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 30000);
    QVERIFY(f.wait_quiet());
    QTRY_COMPARE(f.current_tab_name(), QFileInfo(saved).fileName());
    const vantrelcore::WorksheetFileContent content = vantrelcore::WorksheetFile::read(saved);
    QVERIFY(content.df);
    QCOMPARE(content.df->row_count(), int64_t(shown_rows));
}

// Explore → Node File → sales.csv → OK: the worksheet opened on the local test node.
void open_node_sales(RoadFixture &f)
{
    f.pick_conn_type(QStringLiteral("Node File"));
    QTreeView *tree = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                 && RoadFixture::find_row(tree, QStringLiteral("sales.csv")).isValid(),
                             30000);
    RoadFixture::click_row(tree, RoadFixture::find_row(tree, QStringLiteral("sales.csv")));
    QTRY_VERIFY_WITH_TIMEOUT(f.shown<QTableView>(QStringLiteral("table_view"))
                                 && f.shown<QTableView>(QStringLiteral("table_view"))->model()->rowCount() == 3,
                             30000);
    QVERIFY(f.wait_quiet());
    f.click_explore_ok();
    QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("sales.csv"), 30000);
    QVERIFY(f.wait_quiet());
}

// In an Explore tab opened for the save dialog: `name` clicked in the tree once listed; `key`
// is then the line holding its key, which the user may edit.
void click_in_explore(RoadFixture &f, const QString &name, QLineEdit *&key)
{
    QTreeView *tree = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tree = f.shown<QTreeView>(QStringLiteral("navigate_tree_view")))
                                 && RoadFixture::find_row(tree, name).isValid(),
                             30000);
    QVERIFY(f.wait_quiet());
    RoadFixture::click_row(tree, RoadFixture::find_row(tree, name));
    key = f.shown<QLineEdit>(QStringLiteral("selected_key_line_edit"));
    QVERIFY(key);
    QTRY_VERIFY_WITH_TIMEOUT(key->text().endsWith(name), 30000);
    QVERIFY(f.wait_quiet());
}

// The Explore tab's OK takes the destination typed there back to the save dialog, which names
// `file` as it shows again; the user presses OK there and the worksheet `sheet_tab` comes back.
void ok_with_destination(RoadFixture &f, const QString &file, const QString &sheet_tab)
{
    // Shared with the watch for the dialog, which outlives this call when the dialog never shows.
    const auto destination_shown = std::make_shared<QString>();
    RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [destination_shown](QDialog *dialog) {
        *destination_shown = dialog->findChild<QLabel *>(QStringLiteral("output_conn_summary_label"))->text();
        RoadFixture::press_ok(dialog);
    });
    f.click_explore_ok();
    QTRY_VERIFY_WITH_TIMEOUT(!destination_shown->isEmpty(), 30000);
    QVERIFY2(destination_shown->contains(file), qPrintable(*destination_shown));
    QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), sheet_tab, 30000);
}

}  // namespace

class TestRoadSaveDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void save_as_and_export_through_the_save_dialog()
    {
        RoadFixture f;
        const QString csv = f.write_sample(QStringLiteral("sales.csv"), SALES_CSV);
        f.start();

        // Open: the file dialog answers with the CSV file.
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{csv}});
        f.pick_file_menu(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("sales"), 30000);
        QVERIFY(f.wait_quiet());
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        const QStringList shown = column_texts(table, 0);
        QCOMPARE(shown, (QStringList{"Oslo", "Rome", "Lima"}));

        save_as_through_the_dialog(f, f.home + QStringLiteral("/kept.vtl"), shown.size());
        if (QTest::currentTestFailed())
            return;

        // Export Data: the local file is preselected; the user browses to a CSV file.
        const QString exported = f.home + QStringLiteral("/exported.csv");
        const qsizetype boxes_before = f.boxes.size();
        RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [&](QDialog *dialog) {
            vantrel::Prompt::queue_answer({.accepted = true, .value = exported});
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("output_conn_browse_button")), Qt::LeftButton);
            RoadFixture::press_ok(dialog);
        });
        f.pick_file_menu(QStringLiteral("export_data"));
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > boxes_before, 30000);
        QVERIFY(f.wait_quiet());
        check_csv_holds(exported, shown);
    }

    // A worksheet opened on the local test node (Explore → Node File → the CSV → OK): its data
    // exported to a node file picked in the Explore tab, and the worksheet saved to a local file.
    void node_worksheet_exported_to_a_node_file_and_saved_locally()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("sales.csv"), SALES_CSV);
        f.start();

        open_node_sales(f);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.current_sheet()->node);
        const QString sheet_tab = f.current_tab_name();
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        const QStringList shown = column_texts(table, 0);
        QCOMPARE(shown, (QStringList{"Oslo", "Rome", "Lima"}));

        // Export Data: the user picks Node File as destination; the Explore tab opens on the node.
        RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("output_data_combo")),
                                QStringLiteral("Node File"));
        });
        f.pick_file_menu(QStringLiteral("export_data"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("Output destination"), 30000);
        // The user clicks the file there and names the new one beside it.
        QLineEdit *key = nullptr;
        click_in_explore(f, QStringLiteral("sales.csv"), key);
        if (QTest::currentTestFailed())
            return;
        const QString picked = key->text();
        key->selectAll();
        QTest::keyClicks(key, picked.left(picked.size() - QStringLiteral("sales.csv").size()) + QStringLiteral("exported.csv"));
        // Back in the save dialog, which shows the chosen file, the user presses OK.
        ok_with_destination(f, QStringLiteral("exported.csv"), sheet_tab);
        if (QTest::currentTestFailed())
            return;
        const QString exported = f.node_home + QStringLiteral("/exported.csv");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(exported), 30000);
        QVERIFY(f.wait_quiet());
        check_csv_holds(exported, shown);
        if (QTest::currentTestFailed())
            return;

        // Save As: the node worksheet goes to a local worksheet file.
        save_as_through_the_dialog(f, f.home + QStringLiteral("/kept.vtl"), shown.size());
    }

    // Apply Steps to Other Data from the File menu: the filter of a worksheet opened on the local
    // test node run on another node file, the source and the destination each picked in the
    // Explore tab from the save dialog. The destination holds the other file's rows that pass
    // the filter; the worksheet keeps its own rows.
    void node_worksheet_steps_applied_to_another_node_file()
    {
        RoadFixture f({.with_node = true});
        f.write_node_file(QStringLiteral("sales.csv"), SALES_CSV);
        f.write_node_file(QStringLiteral("more.csv"), "city,price,qty\nNice,30,2\nKiev,5,9\nBern,11,4\n");
        f.start();

        open_node_sales(f);
        if (QTest::currentTestFailed())
            return;
        f.filter_through_dialog(QStringLiteral("col[price] > 10"));
        QVERIFY(f.wait_quiet());
        QTRY_COMPARE(column_texts(f.sheet_table(), 0), (QStringList{"Oslo", "Lima"}));
        // The title marks the worksheet changed.
        const QString sheet_tab = f.current_tab_name();

        // The dialog opens in its Apply Steps mode; picking Node File as the source opens the
        // Explore tab on the node.
        QString title;
        RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [&title](QDialog *dialog) {
            title = dialog->windowTitle();
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("input_data_combo")),
                                QStringLiteral("Node File"));
        });
        f.pick_file_menu(QStringLiteral("apply_steps"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("Input"), 30000);
        QCOMPARE(title, QStringLiteral("Apply Steps"));
        QLineEdit *key = nullptr;
        click_in_explore(f, QStringLiteral("more.csv"), key);
        if (QTest::currentTestFailed())
            return;
        const QString folder = key->text().chopped(QStringLiteral("more.csv").size());

        // Back in the dialog, which names the source, the user picks Node File as destination.
        QString source_shown;
        RoadFixture::when_dialog(QStringLiteral("SaveDialog"), [&source_shown](QDialog *dialog) {
            source_shown = dialog->findChild<QLabel *>(QStringLiteral("input_conn_summary_label"))->text();
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("output_data_combo")),
                                QStringLiteral("Node File"));
        });
        f.click_explore_ok();
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("Output destination"), 30000);
        QVERIFY2(source_shown.contains(QLatin1String("more.csv")), qPrintable(source_shown));
        // The user clicks the source there too and names the new file beside it.
        click_in_explore(f, QStringLiteral("more.csv"), key);
        if (QTest::currentTestFailed())
            return;
        key->selectAll();
        QTest::keyClicks(key, folder + QStringLiteral("applied.csv"));

        // The dialog names both files; OK runs the steps on a worker of their own.
        const qsizetype boxes_before = f.boxes.size();
        ok_with_destination(f, QStringLiteral("applied.csv"), sheet_tab);
        if (QTest::currentTestFailed())
            return;
        // The job's success, then the worksheet's state taken again from the node.
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() >= boxes_before + 2, 60000);
        QVERIFY(f.wait_quiet());
        const QStringList texts = f.box_texts().mid(boxes_before);
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts.first().startsWith(QLatin1String("Completed applying steps to a new data source")), qPrintable(texts.first()));
        QVERIFY2(texts.last().startsWith(QLatin1String("Completed exporting data.")), qPrintable(texts.last()));
        const QStringList lines = csv_lines(f.node_home + QStringLiteral("/applied.csv"));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).startsWith(QLatin1String("city,price,qty")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).startsWith(QLatin1String("Nice,")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).startsWith(QLatin1String("Bern,")), qPrintable(lines.at(2)));
        // The worksheet keeps its own filtered rows.
        QCOMPARE(column_texts(f.sheet_table(), 0), (QStringList{"Oslo", "Lima"}));
    }
};

QTEST_MAIN(TestRoadSaveDialog)
#include "tst_road_save_dialog.moc"
