// The local road as a user walks it: a sample CSV chosen in Explore and loaded, filtered,
// given a formula column, grouped and the grouping undone, saved, closed and opened again; and
// files that cannot be read (or read only in part) told to the user as such.
#include "road_fixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTabBar>

using roads::ORDERS_CSV;
using roads::RoadFixture;

namespace {

// A CSV whose 12th line has one field more than the header.
QByteArray long_row_csv()
{
    QByteArray csv = "a,b,c,d\n";
    for (int i = 2; i <= 11; ++i)
        csv += QByteArray::number(i) + ",x,y,z\n";
    csv += "12,x,y,z,extra\n13,x,y,z\n";
    return csv;
}

// The orders sample loaded in the real window, the window active for keys, and one column
// picked by a click on its header; null when any of that did not happen.
QTableView *orders_with_column_picked(RoadFixture &f, int column)
{
    f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
    f.start();
    if (!f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")))
        return nullptr;
    QTableView *table = f.sheet_table();
    if (!table)
        return nullptr;
    f.window->activateWindow();
    if (!QTest::qWaitForWindowActive(f.window.get()))
        return nullptr;
    RoadFixture::click_header(table, column);
    return table;
}

}  // namespace

class TestLocalRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void load_prepare_save_and_reopen()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"id", "city", "qty", "price"}));
        QCOMPARE(column_texts(table, 1), (QStringList{"Oslo", "Lima", "Oslo", "Nice", "Lima"}));

        f.filter_through_dialog(QStringLiteral("col[qty] > 1"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(table, 0), (QStringList{"1", "3", "4", "5"}));

        RoadFixture::when_dialog(QStringLiteral("FormulaDialog"), [](QDialog *dialog) {
            QTest::keyClicks(dialog->findChild<QTextEdit *>(QStringLiteral("formulaTextEdit")), QStringLiteral("col[qty] * col[price]"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("newColumnNameLineEdit"));
            name->clear();
            QTest::keyClicks(name, QStringLiteral("total"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okPushButton")), Qt::LeftButton);
        });
        f.pick_sheet_menu(QStringLiteral("formula"));
        QVERIFY(f.wait_quiet());
        const QStringList after_formula{"id", "city", "qty", "price", "total"};
        QCOMPARE(header_texts(table), after_formula);
        QCOMPARE(column_texts(table, 4), (QStringList{"7.5", "10.5", "6", "8"}));

        RoadFixture::when_dialog(QStringLiteral("GroupByDialog"), [](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("groupBy1ComboBox")), QStringLiteral("city"));
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("summary1ComboBox")), QStringLiteral("qty"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("groupby_columns_data_prep"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(header_texts(table).first(), QStringLiteral("city"));

        // Undo gives back the rows and the column order from before the grouping.
        f.pick_sheet_menu(QStringLiteral("undo"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(table, 0), (QStringList{"1", "3", "4", "5"}));
        QCOMPARE(header_texts(table), after_formula);
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 3);
        QVERIFY2(steps.at(1).contains(QStringLiteral("Filter")) && steps.at(2).contains(QStringLiteral("Formula")),
                 qPrintable(steps.join(QLatin1Char('|'))));

        const QString saved = f.home + QStringLiteral("/work/orders_prepared") + vantrelcore::CoreDef::APP_FILE_TYPE;
        QVERIFY(QDir().mkpath(f.home + QStringLiteral("/work")));
        f.save_through_dialog(saved);
        QVERIFY(f.wait_quiet());
        QVERIFY(QFileInfo(saved).isFile());

        f.pick_file_menu(QStringLiteral("close"));
        QTRY_VERIFY(!f.tab_names().contains(QStringLiteral("orders_prepared")) && !f.tab_names().contains(QStringLiteral("orders")));

        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringList{saved}});
        f.click_toolbar(QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders_prepared"), 20000);
        QVERIFY(f.wait_quiet());
        table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), after_formula);
        QCOMPARE(column_texts(table, 0), (QStringList{"1", "3", "4", "5"}));
        QCOMPARE(column_texts(table, 4), (QStringList{"7.5", "10.5", "6", "8"}));
        QCOMPARE(f.shown_steps(), steps);
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // A cell's right-click menu, as the user opens it over the table: "Filter to keep >=" on a
    // decimal keeps the rows from that value on, and the step names the value as the worksheet
    // writes it.
    void cell_menu_filters_from_the_clicked_value()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("prices.csv"), "city,price\nParis,3.0\nRome,2.5\nOslo,3.0\nLima,1000000.0\n");
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("prices.csv"), QStringLiteral("prices")));
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        const QModelIndex lima = table->model()->index(3, 1);
        QCOMPARE(lima.data().toString(), QStringLiteral("1000000"));
        const QPoint at = table->visualRect(lima).center();
        QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &right_click);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        QAction *keep_from = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Filter to keep >="))
                keep_from = action;
        QVERIFY(keep_from);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(keep_from).center());
        QVERIFY(f.wait_quiet());
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Lima"));
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 2);
        QVERIFY2(steps.at(1).endsWith(QStringLiteral("Filter: col[price] >= 1000000.0")), qPrintable(steps.at(1)));
    }

    // With a column picked, the cell menu's "Filter menu" and a filter that takes the clicked
    // cell's row away; then Filter again from the menu: the Filter dialog opens (Escape leaves
    // it) with no error box; Ctrl+Down then sorts the picked column on the filtered rows as one
    // more step.
    void filter_again_after_the_clicked_row_is_gone_then_sort()
    {
        RoadFixture f;
        QTableView *table = orders_with_column_picked(f, 2);
        QVERIFY(table);
        const QModelIndex last = table->model()->index(4, 2);
        QCOMPARE(last.data().toString(), QStringLiteral("4"));
        const QPoint at = table->visualRect(last).center();
        QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &right_click);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        QAction *filter_menu = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Filter menu"))
                filter_menu = action;
        QVERIFY(filter_menu);
        RoadFixture::when_dialog(QStringLiteral("FilterDialog"), [](QDialog *dialog) {
            auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("filterTextEdit"));
            text->clear();
            QTest::keyClicks(text, QStringLiteral("col[qty] < 4"));
            RoadFixture::press_ok(dialog);
        });
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(filter_menu).center());
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(table, 1), (QStringList{"Oslo", "Lima", "Nice"}));

        bool filter_dialog_shown = false;
        RoadFixture::when_dialog(QStringLiteral("FilterDialog"), [&](QDialog *dialog) {
            filter_dialog_shown = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        f.pick_sheet_menu(QStringLiteral("filter_column"));
        QTRY_VERIFY(filter_dialog_shown);
        QVERIFY(f.wait_quiet());
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));

        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        RoadFixture::click_header(table, 2);
        QTest::keyClick(f.window.get(), Qt::Key_Down, Qt::ControlModifier);
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(table, 2), (QStringList{"1", "2", "3"}));
        QCOMPARE(column_texts(table, 1), (QStringList{"Lima", "Nice", "Oslo"}));
        QCOMPARE(f.shown_steps().size(), 3);
        QVERIFY2(!f.box_titles().contains(QStringLiteral("Error")), qPrintable(f.box_titles().join(QLatin1Char('|'))));
    }

    // A column hidden, another widened by dragging its header's edge, then Show / Hide with no
    // column picked: Yes to making every column visible brings the hidden one back and the
    // widened one keeps the width the user gave it.
    void show_all_columns_keeps_a_width_given_after_hiding()
    {
        RoadFixture f;
        QTableView *table = orders_with_column_picked(f, 2);
        QVERIFY(table);
        f.pick_sheet_menu(QStringLiteral("toggle_visible_column"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), (QStringList{"id", "city", "price"}));

        QHeaderView *header = table->horizontalHeader();
        const int before = header->sectionSize(1);
        const int edge = header->sectionViewportPosition(1) + before - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 90, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 90, y));
        const int widened = header->sectionSize(1);
        QVERIFY2(widened > before + 50, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(widened)));

        f.answers.insert(QStringLiteral("Make all columns visible?"), QMessageBox::Yes);
        f.pick_sheet_menu(QStringLiteral("toggle_visible_column"));
        QVERIFY(f.wait_quiet());
        QVERIFY2(f.box_titles().contains(QStringLiteral("Make all columns visible?")), qPrintable(f.box_titles().join(QLatin1Char('|'))));
        QCOMPARE(header_texts(table), (QStringList{"id", "city", "qty", "price"}));
        QCOMPARE(header->sectionSize(1), widened);
        QCOMPARE(column_texts(table, 2), (QStringList{"3", "1", "7", "2", "4"}));
    }

    // File > Application Log on a screen smaller than the viewer's form: the viewer opens inside
    // the screen, with its OK and Save buttons where a click reaches them.
    void application_log_opens_within_a_small_screen()
    {
        RoadFixture f;
        // The program's log has lines in it.
        f.keep_log_in_home();
        f.start();
        vantrelcore::log_manager_glbl.get_logger().info(QStringLiteral("A line for the viewer"));
        QRect free;
        QRect frame;
        QStringList buttons_off_screen;
        bool shown = false;
        RoadFixture::when_dialog(QStringLiteral("ActivityLogDialog"), [&](QDialog *dialog) {
            shown = true;
            free = dialog->screen()->availableGeometry();
            frame = dialog->frameGeometry();
            auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            for (QAbstractButton *button : box->buttons()) {
                const QRect on_screen(button->mapToGlobal(QPoint(0, 0)), button->size());
                if (!free.contains(on_screen))
                    buttons_off_screen << button->text();
            }
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        f.pick_file_menu(QStringLiteral("app_log"));
        QTRY_VERIFY_WITH_TIMEOUT(shown, 20000);
        QVERIFY2(free.width() < 1370, "the screen is not smaller than the viewer's form");
        QVERIFY2(free.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY2(buttons_off_screen.isEmpty(), qPrintable(buttons_off_screen.join(QLatin1Char(' '))));
        QVERIFY(f.wait_quiet());
    }

    // The Filter dialog's value picker, as the user reaches it: the column chosen, "Is in List"
    // (which opens the picker at once) or "..." pressed, the worksheet's own values listed in
    // order, some ticked; OK writes them into the condition and the worksheet keeps their rows.
    void value_picker_fills_the_condition_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("listed");  // the picker's rows after "Select All"
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("texts, in list") << "city" << "Is in List" << QStringList{"Lima", "Oslo"}
                                        << QStringList{"Lima", "Nice", "Oslo"}
                                        << "Filter: col[city] == ['Lima', 'Oslo']" << QStringList{"1", "2", "3", "5"};
        QTest::newRow("number, by the button") << "qty" << "== Equals" << QStringList{"7"}
                                               << QStringList{"1", "2", "3", "4", "7"} << "Filter: col[qty] == 7"
                                               << QStringList{"3"};
    }
    void value_picker_fills_the_condition()
    {
        QFETCH(QString, column);
        QFETCH(QString, condition);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, listed);
        QFETCH(QString, step);
        QFETCH(QStringList, ids);
        RoadFixture f;
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        QTableView *table = f.sheet_table();
        QVERIFY(table);

        QStringList shown;
        QString value_written;
        bool picked = false;
        RoadFixture::when_dialog(QStringLiteral("FilterDialog"), [&](QDialog *dialog) {
            RoadFixture::when_dialog(QStringLiteral("PickValuesDialog"), [&](QDialog *picker) {
                auto *list = picker->findChild<QListWidget *>(QStringLiteral("listWidget"));
                // The values come from a worker thread; until then the list says it is busy.
                const bool filled = list && QTest::qWaitFor([&] {
                    return list->count() > 1 && list->item(0)->text() != QStringLiteral("Calculating unique values");
                }, 20000);
                if (filled) {
                    for (int row = 1; row < list->count(); ++row) {
                        QListWidgetItem *item = list->item(row);
                        shown << item->text();
                        if (ticked.contains(item->text()))
                            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                              list->visualItemRect(item).topLeft() + QPoint(9, list->visualItemRect(item).height() / 2));
                    }
                    picked = true;
                }
                RoadFixture::press_ok(picker);
            });
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("columnNameComboBox")), column);
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("filterConditionComboBox")), condition);
            if (!condition.startsWith(QStringLiteral("Is in List")))
                QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("pickValueToolButton")), Qt::LeftButton);
            value_written = dialog->findChild<QLineEdit *>(QStringLiteral("filterValueLineEdit"))->text();
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("filter_column"));
        QVERIFY(f.wait_quiet());
        QVERIFY(picked);
        QCOMPARE(shown, listed);
        QVERIFY2(step.endsWith(value_written), qPrintable(value_written));
        const QStringList steps = f.shown_steps();
        QCOMPARE(steps.size(), 2);
        QVERIFY2(steps.at(1).endsWith(step), qPrintable(steps.at(1)));
        QCOMPARE(column_texts(table, 0), ids);
    }

    // The save dialog takes any typed path. A folder that is not there is named as such, not as
    // one the user may not write to; a file that is not a worksheet file (the worksheet's own
    // data file among them) is not overwritten. Either way the target stays as it was, the user
    // is told why, and the next step's auto-save does not write there either.
    void refused_saves_leave_the_target_as_it_was_data()
    {
        QTest::addColumn<QString>("target");  // below the sample folder, which holds notes.txt
        QTest::addColumn<QString>("reason");
        const QString worksheet = QStringLiteral("orders") + vantrelcore::CoreDef::APP_FILE_TYPE;
        QTest::newRow("into no such folder") << QStringLiteral("no such folder/") + worksheet << QStringLiteral("the folder does not exist");
        QTest::newRow("into a file where the folder should be") << QStringLiteral("notes.txt/") + worksheet
                                                                << QStringLiteral("the folder does not exist");
        QTest::newRow("over the data file the worksheet loads") << QStringLiteral("orders.csv") << QStringLiteral("is not a worksheet file");
        QTest::newRow("over another file") << QStringLiteral("notes.txt") << QStringLiteral("is not a worksheet file");
    }
    void refused_saves_leave_the_target_as_it_was()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        RoadFixture f;
        const QString source = f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.write_sample(QStringLiteral("notes.txt"), "keep me\n");
        const QString path = f.samples + QLatin1Char('/') + target;
        const bool existed = QFileInfo::exists(path);
        const QByteArray before = existed ? testsupport::read_file(path) : QByteArray();
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        const qsizetype boxes_before = f.boxes.size();
        f.save_through_dialog(path);
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > boxes_before, 20000);
        QVERIFY(f.wait_quiet());
        const QString text = f.boxes.last().text;
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("not writable")), qPrintable(text));
        const auto unchanged = [&] {
            QCOMPARE(QFileInfo::exists(path), existed);
            if (existed)
                QCOMPARE(testsupport::read_file(path), before);
            QCOMPARE(testsupport::read_file(source), ORDERS_CSV);
        };
        unchanged();
        f.filter_through_dialog(QStringLiteral("col[qty] > 1"));
        QVERIFY(f.wait_quiet());
        unchanged();
        QCOMPARE(column_texts(f.sheet_table(), 0), (QStringList{"1", "3", "4", "5"}));
    }

    void unreadable_files_are_the_users_errors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // What the message itself must say; empty: some reason after the file's name.
        QTest::addColumn<QString>("reason");
        static const char png_start[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";
        QTest::newRow("binary bytes named .csv") << QByteArray(png_start, sizeof(png_start) - 1)
                                                 << QString();
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("empty");
        QTest::newRow("row longer than the header") << long_row_csv() << QStringLiteral("line 12: this row has 5 fields, the header has 4");
    }
    void unreadable_files_are_the_users_errors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        RoadFixture f;
        f.write_sample(QStringLiteral("bad.csv"), bytes);
        f.start();
        f.select_sample(QStringLiteral("bad.csv"), false);
        QVERIFY(f.wait_quiet());
        const QStringList tabs_before = f.tab_names();
        const qsizetype boxes_before = f.boxes.size();
        f.click_explore_ok();
        QTRY_VERIFY_WITH_TIMEOUT(f.boxes.size() > boxes_before, 20000);
        QVERIFY(f.wait_quiet());
        const QString text = f.boxes.last().text;
        QVERIFY2(text.startsWith(QStringLiteral("An error occurred:\n\n")), qPrintable(text));
        if (reason.isEmpty()) {
            const qsizetype named = text.lastIndexOf(QStringLiteral("bad.csv"));
            QVERIFY2(named >= 0 && text.mid(named + 7).trimmed().size() > 2, qPrintable(text));
        } else {
            QVERIFY2(text.contains(reason, Qt::CaseInsensitive), qPrintable(text));
        }
        // No worksheet is left half-open.
        QTRY_COMPARE(f.tab_names(), tabs_before);
    }

    void short_rows_load_with_their_missing_fields_empty()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("releases.csv"), "name,version,date,notes\n"
                                                       "alpha,1.0,2026-01-02,first\n"
                                                       "beta,1.1\n"
                                                       "gamma,2.0,2026-03-04\n");
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("releases.csv"), QStringLiteral("releases")));
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"name", "version", "date", "notes"}));
        QCOMPARE(column_texts(table, 0), (QStringList{"alpha", "beta", "gamma"}));
        QCOMPARE(column_texts(table, 3), (QStringList{"first", "", ""}));
        QCOMPARE(column_texts(table, 2).at(1), QString());
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }
    // Delete and Backspace in the window remove the selected columns of the current worksheet,
    // one step a press.
    void delete_keys_remove_the_selected_columns_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Delete") << int(Qt::Key_Delete);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    }
    void delete_keys_remove_the_selected_columns()
    {
        QFETCH(int, key);
        RoadFixture f;
        QTableView *table = orders_with_column_picked(f, 1);
        QVERIFY(table);
        QTest::keyClick(f.window.get(), Qt::Key(key));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), (QStringList{"id", "qty", "price"}));
        QCOMPARE(f.shown_steps().size(), 2);
    }

    // Ctrl+R on a selected column asks for its new name; the column takes it and stays selected
    // under it, as the user left it.
    void rename_keeps_the_column_selected()
    {
        RoadFixture f;
        QTableView *table = orders_with_column_picked(f, 1);
        QVERIFY(table);
        vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("town")});
        QTest::keyClick(f.window.get(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), (QStringList{"id", "town", "qty", "price"}));
        QVERIFY(table->selectionModel()->isColumnSelected(1, QModelIndex()));
        QVERIFY(!table->selectionModel()->isColumnSelected(0, QModelIndex()));
        QCOMPARE(f.shown_steps().size(), 2);
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // Undo of a step that took a column away shows the column where it stood before, again
    // after a redo and a second undo.
    void undo_puts_a_taken_column_back_in_its_place_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("without");
        QTest::newRow("first column") << 0 << QStringList{"city", "qty", "price"};
        QTest::newRow("inner column") << 1 << QStringList{"id", "qty", "price"};
        QTest::newRow("last column") << 3 << QStringList{"id", "city", "qty"};
    }
    void undo_puts_a_taken_column_back_in_its_place()
    {
        QFETCH(int, column);
        QFETCH(QStringList, without);
        RoadFixture f;
        QTableView *table = orders_with_column_picked(f, column);
        QVERIFY(table);
        const QStringList all{"id", "city", "qty", "price"};
        QTest::keyClick(f.window.get(), Qt::Key_Delete);
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), without);

        f.pick_sheet_menu(QStringLiteral("undo"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), all);
        QCOMPARE(column_texts(table, 1), (QStringList{"Oslo", "Lima", "Oslo", "Nice", "Lima"}));

        f.pick_sheet_menu(QStringLiteral("redo"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), without);
        f.pick_sheet_menu(QStringLiteral("undo"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(header_texts(table), all);
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // Quick Stats and Quick Pivot leave the worksheet as it was and open what they computed as
    // worksheets of their own, named after it: a second run gets the next free name, the pivot's
    // log holds its summary, and the new worksheets take commands like any other.
    void quick_results_open_as_worksheets_of_their_own()
    {
        RoadFixture f;
        f.write_sample(QStringLiteral("orders.csv"), ORDERS_CSV);
        f.start();
        QVERIFY(f.load_sample(QStringLiteral("orders.csv"), QStringLiteral("orders")));
        const QStringList source_steps = f.shown_steps();
        QCOMPARE(source_steps.size(), 1);
        const auto back_to = [&f](const QString &name) {
            QTabBar *bar = f.tab_holder()->tabBar();
            const int index = f.tab_names().indexOf(name);
            QVERIFY2(index >= 0, qPrintable(name));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
            QTRY_COMPARE(f.current_tab_name(), name);
        };
        const auto log_text = [&f] {
            QString text;
            RoadFixture::when_dialog(QStringLiteral("ActivityLogDialog"), [&text](QDialog *dialog) {
                text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("activityLogsTextEdit"))->toPlainText();
                dialog->reject();
            });
            f.pick_sheet_menu(QStringLiteral("activity_log"));
            return text;
        };
        const QStringList statistics{"count", "mean", "std", "min", "25%", "50%", "75%", "max"};

        f.pick_sheet_menu(QStringLiteral("stats"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders stats"), 20000);
        QVERIFY(f.wait_quiet());
        QTableView *table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"statistic", "id", "qty", "price"}));
        QCOMPARE(column_texts(table, 0), statistics);
        QCOMPARE(column_texts(table, 2).last(), QStringLiteral("7"));
        // Its own steps: one load, of the table held in memory.
        const QStringList stats_steps = f.shown_steps();
        QCOMPARE(stats_steps.size(), 1);
        QVERIFY2(stats_steps.first().contains(QStringLiteral("In-memory data")), qPrintable(stats_steps.first()));
        QVERIFY2(!log_text().contains(QStringLiteral("Quick pivot summary")), "statistics carry no summary");
        // A command on the new worksheet works on the statistics.
        f.filter_through_dialog(QStringLiteral("col[qty] > 3"));
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(table, 0), (QStringList{"count", "mean", "75%", "max"}));

        back_to(QStringLiteral("orders"));
        f.pick_sheet_menu(QStringLiteral("stats"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders stats 2"), 20000);
        QVERIFY(f.wait_quiet());
        QCOMPARE(column_texts(f.sheet_table(), 0), statistics);

        back_to(QStringLiteral("orders"));
        RoadFixture::when_dialog(QStringLiteral("QuickPivotDialog"), [](QDialog *dialog) {
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("summaryColumnComboBox")), QStringLiteral("qty"));
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("groupByL1ComboBox")), QStringLiteral("city"));
            RoadFixture::choose(dialog->findChild<QComboBox *>(QStringLiteral("summaryMethodComboBox")), QStringLiteral("Sum"));
            RoadFixture::press_ok(dialog);
        });
        f.pick_sheet_menu(QStringLiteral("pivot"));
        QTRY_COMPARE_WITH_TIMEOUT(f.current_tab_name(), QStringLiteral("orders pivot"), 20000);
        QVERIFY(f.wait_quiet());
        table = f.sheet_table();
        QVERIFY(table);
        QCOMPARE(header_texts(table), (QStringList{"city", "Sum of qty"}));
        QCOMPARE(column_texts(table, 0), (QStringList{"Lima", "Nice", "Oslo"}));
        QCOMPARE(column_texts(table, 1), (QStringList{"5", "2", "10"}));
        QCOMPARE(f.shown_steps().size(), 1);
        const QString pivot_log = log_text();
        QVERIFY2(pivot_log.contains(QStringLiteral("[Activity] Quick pivot summary: \nColumn: None \nCells: Sum of qty "
                                                   "\nGroup by: ['city'] ")),
                 qPrintable(pivot_log));

        // The worksheet they came from is unchanged: its rows and its one step.
        back_to(QStringLiteral("orders"));
        QCOMPARE(column_texts(f.sheet_table(), 1), (QStringList{"Oslo", "Lima", "Oslo", "Nice", "Lima"}));
        QCOMPARE(f.shown_steps(), source_steps);
        // The filtered statistics worksheet is marked as changed.
        QCOMPARE(f.tab_names().mid(f.tab_names().indexOf(QStringLiteral("orders"))),
                 (QStringList{"orders", "orders stats *", "orders stats 2", "orders pivot"}));
        QVERIFY2(!f.box_texts().join(QLatin1Char('|')).contains(QStringLiteral("error occurred")),
                 qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestLocalRoad)
#include "tst_local.moc"
