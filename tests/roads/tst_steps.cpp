// Steps on the local road: a grouping undone after the worksheet was saved and opened again, and
// a step removed in the Steps dialog and brought back with Ctrl+Z, each leaving the columns in the
// order the user had them; a join of a worksheet saved under a name longer than its tab shows.
#include "road_fixture.h"

#include <QHeaderView>
#include <QListWidget>

using roads::ORDERS_CSV;
using roads::RoadFixture;

namespace {

const QStringList COLUMNS{"id", "city", "qty", "price"};
// The user's order: price moved before qty.
const QStringList ARRANGED{"id", "city", "price", "qty"};

void group_by_city(const RoadFixture &f)
{
    RoadFixture::when_dialog(QStringLiteral("GroupByDialog"), [](QDialog *dialog) {
        RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("groupBy1ComboBox")), QStringLiteral("city"));
        RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("summary1ComboBox")), QStringLiteral("qty"));
        RoadFixture::press_ok(dialog);
    });
    f.pick_sheet_menu(QStringLiteral("groupby_columns_data_prep"));
    QVERIFY(f.wait_quiet());
}

// The Steps menu's Undo or Redo, the entry that Ctrl+Z or Ctrl+Y picks.
void pick_undo_redo(const RoadFixture &f, const QString &name, const QString &keys)
{
    const vantrel::WSTab *tab = f.current_sheet();
    QVERIFY(tab);
    QAction *action = f.window->findChild<QAction *>(QStringLiteral("popup_action_tab_%1_both__%2").arg(tab->tab_id).arg(name));
    QVERIFY(action);
    QCOMPARE(action->shortcut(), QKeySequence(keys));
    f.pick_sheet_menu(name);
}

// A click on the title of the tab named `name`.
void go_to_tab(const RoadFixture &f, const QString &name)
{
    QTabBar *bar = f.tab_holder()->tabBar();
    const int index = f.tab_names().indexOf(name);
    QVERIFY2(index >= 0, qPrintable(f.tab_names().join(QLatin1Char('|'))));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QTRY_COMPARE(f.current_tab_name(), name);
    // What the page lists again on coming back is listed before the user picks from it.
    QVERIFY(f.wait_quiet());
}

}  // namespace

class TestStepsRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void removed_and_undone_steps_keep_the_column_order()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        QTableView *table = f.sheet_table();
        QCOMPARE(header_texts(table), COLUMNS);
        RoadFixture::click_header(table, 3);
        f.pick_sheet_menu(QStringLiteral("move_left_column"));
        QCOMPARE(header_texts(table), ARRANGED);

        // Grouped on a column that is not the first, saved, closed and opened again.
        group_by_city(f);
        QCOMPARE(header_texts(f.sheet_table()).first(), QStringLiteral("city"));
        const QString saved = f.home + QStringLiteral("/work/orders_grouped") + vantrelcore::CoreDef::APP_FILE_TYPE;
        QVERIFY(QDir().mkpath(f.home + QStringLiteral("/work")));
        f.save_through_dialog(saved);
        QVERIFY(f.wait_quiet());
        QVERIFY(QFileInfo(saved).isFile());
        f.pick_file_menu(QStringLiteral("close"));
        QTRY_VERIFY(!f.tab_names().contains(QStringLiteral("orders_grouped")));
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{saved}});
        f.click_toolbar(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders_grouped"), 20000);
        QVERIFY(f.wait_quiet());
        table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table).first(), QStringLiteral("city"));
        // Whatever the reopen asked, nothing below may ask or complain.
        const qsizetype boxes_before = f.boxes.size();

        // Undone after the reopen: the columns stand where they stood before the grouping.
        f.pick_sheet_menu(QStringLiteral("undo"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), ARRANGED);
        QCOMPARE(column_texts(table, 0), (QStringList{"1", "2", "3", "4", "5"}));

        // Filtered and grouped; the grouping removed in the Steps dialog.
        f.filter_through_dialog(QStringLiteral("col[qty] > 1"));
        QVERIFY(f.wait_quiet());
        group_by_city(f);
        const QStringList grouped = header_texts(table);
        QCOMPARE(grouped.first(), QStringLiteral("city"));
        QCOMPARE(table->model()->rowCount(), 3);
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 3);
        RoadFixture::when_dialog(QStringLiteral("StepsDialog"), [](QDialog *dialog) {
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("stepsListWidget"));
            QVERIFY(list && list->count() == 3);
            list->setCurrentRow(2);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("removeStep")), Qt::LeftButton);
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("steps"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), ARRANGED);
        QCOMPARE(column_texts(table, 0), (QStringList{"1", "3", "4", "5"}));
        QCOMPARE(f.shown_steps(), steps.mid(0, 2));

        // Ctrl+Z right after brings the removed grouping back, not the filter's rows.
        pick_undo_redo(f, QStringLiteral("undo"), QStringLiteral("Ctrl+Z"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(f.shown_steps(), steps);
        QCOMPARE(header_texts(table), grouped);
        QCOMPARE(table->model()->rowCount(), 3);
        const QStringList new_boxes = f.box_texts().mid(boxes_before);
        QVERIFY2(new_boxes.isEmpty(), qPrintable(new_boxes.join(QLatin1Char('|'))));

        // Ctrl+Y takes the removal up again; with nothing more to redo it says so as the
        // user's error and changes nothing.
        pick_undo_redo(f, QStringLiteral("redo"), QStringLiteral("Ctrl+Y"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(f.shown_steps(), steps.mid(0, 2));
        QCOMPARE(header_texts(table), ARRANGED);
        pick_undo_redo(f, QStringLiteral("redo"), QStringLiteral("Ctrl+Y"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(f.box_texts().mid(boxes_before), QStringList{QStringLiteral("An error occurred:\n\nNo Steps found to redo.")});
        QCOMPARE(f.shown_steps(), steps.mid(0, 2));
    }

    // A worksheet saved under a name longer than its tab shows, joined on the column clicked: the
    // dialog offers its columns as keys and not itself as the other worksheet, and the other
    // worksheet's column arrives on every row.
    void join_of_a_worksheet_named_longer_than_its_tab()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("regions.csv"), "city,region\nOslo,North\nLima,West\nNice,South\n");
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.start();
        const QStringList start_tabs = f.tab_names();
        QVERIFY(f.load_sample(QStringLiteral("regions.csv"), QStringLiteral("regions")));
        go_to_tab(f, start_tabs.first());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        // Saved under a long name: the worksheet takes it, the tab shows it shortened.
        QVERIFY(QDir().mkpath(f.home + QStringLiteral("/work")));
        const QString saved = f.home + QStringLiteral("/work/orders_of_the_northern_region_2026") + vantrelcore::CoreDef::APP_FILE_TYPE;
        f.save_through_dialog(saved, QStringLiteral("save_as"));
        QVERIFY(f.wait_quiet());
        // The worksheet is named after the file, extension and all.
        const QString shortened = QStringLiteral("orders_of_the_nort..n_2026") + vantrelcore::CoreDef::APP_FILE_TYPE;
        QTRY_COMPARE(f.current_tab_name(), shortened);
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        RoadFixture::click_header(table, 1);
        const qsizetype boxes_before = f.boxes.size();
        QStringList left_keys;
        QStringList right_sheets;
        QString preset;
        RoadFixture::when_dialog(QStringLiteral("join_dialog"), [&](QDialog *dialog) {
            auto *left = dialog->findChild<QComboBox *>(QStringLiteral("left_col_combo"));
            auto *right_ws = dialog->findChild<QComboBox *>(QStringLiteral("right_ws_combo"));
            QVERIFY(left && right_ws);
            preset = left->currentText();
            for (int i = 0; i < left->count(); ++i)
                left_keys << left->itemText(i);
            for (int i = 0; i < right_ws->count(); ++i)
                right_sheets << right_ws->itemText(i);
            RoadFixture::choose(right_ws, QStringLiteral("regions"));
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("right_col_combo")), QStringLiteral("city"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("join"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(preset, QStringLiteral("city"));
        QVERIFY2(left_keys.contains(QStringLiteral("id")) && left_keys.contains(QStringLiteral("price")),
                 qPrintable(left_keys.join(QLatin1Char('|'))));
        QVERIFY2(right_sheets.contains(QStringLiteral("regions")) && !right_sheets.contains(shortened)
                     && !right_sheets.contains(QFileInfo(saved).fileName()),
                 qPrintable(right_sheets.join(QLatin1Char('|'))));
        table = f.sheet_table();
        QVERIFY(table);
        QVERIFY2(header_texts(table).contains(QStringLiteral("region")), qPrintable(header_texts(table).join(QLatin1Char('|'))));
        QCOMPARE(table->model()->rowCount(), 5);
        const int region = header_texts(table).indexOf(QStringLiteral("region"));
        QCOMPARE(column_texts(table, region), (QStringList{"North", "West", "North", "South", "West"}));
        const QStringList new_boxes = f.box_texts().mid(boxes_before);
        QVERIFY2(new_boxes.isEmpty(), qPrintable(new_boxes.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestStepsRoad)
#include "tst_steps.moc"
