// The worksheet tab's table view under the mouse (cell clicks and the cell menu, header right
// clicks, row numbers, scrolling), its open requests and busy notice, the question about a saved
// worksheet's original source, readiness and focus, its action table as built, run results,
// saving without a destination, undo with nothing recorded, and closing.
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QSemaphore>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>

#include "modeldialogs/cloud_worker_config_dialog.h"
#include "modeldialogs/save_dialog.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "runtimecontext/app_state.h"
#include "runtimecontext/thread_manager.h"
#include "sheetchrome/ws_tab_ui.h"
#include "sheetjobs/loader_thread.h"
#include "sheetview_fixture.h"
#include "tab/tab_action.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/node_request.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/stats/col_stats.h"
#include "vantrelcore/steps/step.h"
#include "ws_tab_driving.h"

using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

Step filter_step(const QString &expression)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}});
}

QMenu *menu_of(WSTab *tab, const QString &name) { return tab->_find_action(name)->popup_menu; }

// A right click on the column header, as the header reports it.
void right_click_header(QTableView *view, int section)
{
    QHeaderView *header = view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
}

void click_header_at(QHeaderView *header, const QPoint &at)
{
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void click_cell(QTableView *view, int row, int column)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(row, column)).center());
}

QByteArray numbered_csv(int rows)
{
    QByteArray text = "name,value\n";
    for (int i = 0; i < rows; ++i)
        text += "row" + QByteArray::number(i) + ',' + QByteArray::number(i) + '\n';
    return text;
}

// The rows of `column` the view shows selected, lowest and highest, and how many.
struct SelectedRows {
    int first = -1;
    int last = -1;
    int count = 0;
};

SelectedRows selected_rows(QTableView *view, int column)
{
    SelectedRows rows;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes()) {
        if (index.column() != column)
            continue;
        rows.first = rows.count == 0 ? index.row() : std::min(rows.first, index.row());
        rows.last = std::max(rows.last, index.row());
        ++rows.count;
    }
    return rows;
}

// A worksheet tab whose result report and column-view reset can be called directly.
class ReportingTab : public WSTab {
public:
    using WSTab::WSTab;
    using WSTab::_display_step_op_result;
    using WSTab::_load_finished;
    using WSTab::_reset_col_view_stat_if_needed;
    using WSTab::_update_tab;

    // When set, reading the selection fails, as a broken refresh would.
    bool selection_read_breaks = false;
    QStringList get_selected_columns(bool err_if_not_selected = true, bool visible_column_needed = true) override
    {
        if (selection_read_breaks)
            throw std::runtime_error("selection read broke");
        return WSTab::get_selected_columns(err_if_not_selected, visible_column_needed);
    }
};

// A worksheet tab on the sales sample whose load has run to its end; the load's handler is left
// for the caller to call. Fails the test when the load does not succeed.
void loaded_sales_tab(SheetviewFixture &f, int tab_id, ReportingTab *&tab, vantrel::LoaderThread *&job)
{
    const auto source = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
    auto created = vantrel::Tab::create<ReportingTab>(
        vantrel::WSTabArgs{.tab_id = tab_id, .tab_name = QStringLiteral("sales"), .runtimecontext = f.state.get(), .conn_conf = source});
    auto *made = created.release();
    f.window->tab_holder->addTab(made->tab_widget, made->tab_name());
    f.tabs.append(made);
    auto *loader = new vantrel::LoaderThread(nullptr, f.state.get(), made->wsm, source);
    loader->start();
    QVERIFY(loader->wait(20000));
    QVERIFY(loader->op_result.success);
    made->load_thread = loader;
    tab = made;
    job = loader;
}


// A reporting worksheet tab on the sample sales file, opened and loaded.
ReportingTab *open_reporting_tab(SheetviewFixture &f, int tab_id)
{
    auto created = vantrel::Tab::create<ReportingTab>(vantrel::WSTabArgs{
        .tab_id = tab_id,
        .tab_name = QStringLiteral("sales"),
        .runtimecontext = f.state.get(),
        .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV))});
    ReportingTab *tab = created.release();
    f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
    f.tabs.append(tab);
    tab->open();
    return tab;
}

}  // namespace

class TestWSTabEvents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A left click on a cell while a column is selected only ends the column selection; the
    // next one opens the cell menu. A right click opens the menu at once and keeps the
    // selection and its statistics.
    void cell_clicks_while_a_column_is_selected_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("left click, one column") << false << QList<int>{2} << QStringList{"qty"};
        QTest::newRow("left click, two columns") << false << QList<int>{1, 2} << QStringList{"price", "qty"};
        QTest::newRow("right click, one column") << true << QList<int>{2} << QStringList{"qty"};
        QTest::newRow("right click, two columns") << true << QList<int>{1, 2} << QStringList{"price", "qty"};
    }
    void cell_clicks_while_a_column_is_selected()
    {
        QFETCH(bool, right);
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        QMenu *menu = menu_of(tab, QStringLiteral("cell_popup"));
        select_columns(f, tab, columns);
        // The statistics panel shows for a single selected column only.
        const bool stats = columns.size() == 1;
        if (stats)
            QTRY_VERIFY(tab->col_stats_shown);
        QTRY_VERIFY(f.state->thread_manager->running_threads().isEmpty());
        QCOMPARE(tab->get_selected_columns(false), selected);
        if (right) {
            Q_EMIT view->customContextMenuRequested(view->visualRect(view->model()->index(3, 0)).center());
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(tab->table_cell_click_row_index, 3);
            QCOMPARE(tab->table_cell_click_column_index, 0);
            QCOMPARE(tab->get_selected_columns(false), selected);
            QCOMPARE(tab->col_stats_shown, stats);
            menu->hide();
            return;
        }
        f.state->statusbar->floating_status_label->setText(QStringLiteral("before"));
        click_cell(view, 3, 0);
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
        QCOMPARE(f.state->statusbar->floating_status_label->text(), QString());
        QVERIFY(!menu->isVisible());
        QCOMPARE(tab->table_cell_click_row_index, 3);
        click_cell(view, 1, 2);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(tab->table_cell_click_row_index, 1);
        QCOMPARE(tab->table_cell_click_column_index, 2);
        menu->hide();
    }

    // The cell menu opens at the cursor, 10 pixels right and down, with its eight entries. Any
    // header event forgets the clicked cell; sections reported as -1 change no selection; a
    // right click on the empty area opens the menu with no cell recorded.
    void events_without_a_cell_or_section()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        QMenu *menu = menu_of(tab, QStringLiteral("cell_popup"));
        QCursor::setPos(QPoint(200, 150));
        QCOMPARE(QCursor::pos(), QPoint(200, 150));
        Q_EMIT view->clicked(view->model()->index(1, 0));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QPoint(210, 160));
        QStringList entries;
        for (const QAction *action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{"Change Values", "Filter to remove cell value", "Filter to keep cell value",
                                       "Filter to keep <", "Filter to keep <=", "Filter to keep >", "Filter to keep >=",
                                       "Filter menu"}));
        menu->hide();
        QCOMPARE(tab->table_cell_click_row_index, 1);
        QHeaderView *header = view->horizontalHeader();
        Q_EMIT header->sectionPressed(2);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);

        select_columns(f, tab, {2});
        Q_EMIT header->sectionPressed(-1);
        Q_EMIT header->sectionEntered(-1);
        Q_EMIT header->sectionClicked(-1);
        Q_EMIT view->verticalHeader()->sectionPressed(-1);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        QCOMPARE(tab->column_pressed, -1);
        QCOMPARE(tab->column_clicked, -1);

        const QPoint below(10, view->viewport()->height() - 2);
        QVERIFY(!view->indexAt(below).isValid());
        Q_EMIT view->customContextMenuRequested(below);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        menu->hide();
    }

    // Whatever happens on the headers or the scroll bar between a click on a cell and the choice
    // of a menu entry leaves the entry without a cell to act on.
    void events_between_a_cell_click_and_the_menu_forget_the_cell_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("header press") << "press";
        QTest::newRow("drag onto another header") << "enter";
        QTest::newRow("header click") << "click";
        QTest::newRow("click outside the headers") << "click outside";
        QTest::newRow("header right click") << "right click";
        QTest::newRow("row number press") << "row";
        QTest::newRow("scroll") << "scroll";
    }
    void events_between_a_cell_click_and_the_menu_forget_the_cell()
    {
        QFETCH(QString, event);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("numbers.csv"), numbered_csv(300)));
        QTableView *view = tab->ui->table_view;
        QHeaderView *header = view->horizontalHeader();
        right_click(tab, 3, 1);
        QCOMPARE(tab->table_cell_click_row_index, 3);
        QCOMPARE(tab->table_cell_click_column_index, 1);
        if (event == QLatin1String("press"))
            Q_EMIT header->sectionPressed(1);
        else if (event == QLatin1String("enter"))
            Q_EMIT header->sectionEntered(0);
        else if (event == QLatin1String("click"))
            Q_EMIT header->sectionClicked(1);
        else if (event == QLatin1String("click outside"))
            Q_EMIT header->sectionClicked(-1);
        else if (event == QLatin1String("right click"))
            right_click_header(view, 0);
        else if (event == QLatin1String("row"))
            Q_EMIT view->verticalHeader()->sectionPressed(5);
        else
            view->verticalScrollBar()->setValue(20);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
        menu_of(tab, QStringLiteral("data_prep"))->hide();
    }

    // A click that Qt reports outside every header section forgets the last clicked column, so
    // a Shift click afterwards has no column to extend a range from.
    void a_click_outside_the_headers_forgets_the_shift_anchor_data()
    {
        QTest::addColumn<bool>("outside_click");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("shift click after a column click") << false << QStringList{"a", "b", "c"};
        QTest::newRow("shift click after a click outside") << true << QStringList{"a"};
    }
    void a_click_outside_the_headers_forgets_the_shift_anchor()
    {
        QFETCH(bool, outside_click);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QHeaderView *header = tab->ui->table_view->horizontalHeader();
        const auto at = [header](int section) {
            return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        };
        click_header_at(header, at(0));
        QCOMPARE(tab->get_selected_columns(false), QStringList{"a"});
        if (outside_click)
            Q_EMIT header->sectionClicked(-1);
        f.state->shift_pressed = true;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2));
        f.state->shift_pressed = false;
        QCOMPARE(tab->get_selected_columns(false), selected);
    }

    // A right click on the header: a column outside the selection becomes the only one, a
    // column inside it keeps the selection, and the preparation menu opens; on a table without
    // rows nothing happens.
    void header_right_click_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("menu");
        QTest::newRow("outside the selection") << QList<int>{0, 1} << QString() << 2 << QStringList{"qty"} << true;
        QTest::newRow("inside a three-column selection")
            << QList<int>{0, 1, 2} << QString() << 1 << QStringList{"city", "price", "qty"} << true;
        QTest::newRow("table without rows") << QList<int>{} << QStringLiteral("col[price] > 1000") << 1 << QStringList{}
                                            << false;
    }
    void header_right_click()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QString, filter);
        QFETCH(int, clicked);
        QFETCH(QStringList, after);
        QFETCH(bool, menu);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (!filter.isEmpty()) {
            tab->_run_step(filter_step(filter));
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QCOMPARE(tab->ui->table_view->model()->rowCount(), 0);
        }
        select_columns(f, tab, selected);
        QCursor::setPos(QPoint(40, 30));
        right_click_header(tab->ui->table_view, clicked);
        QCOMPARE(tab->get_selected_columns(false), after);
        QMenu *prep = menu_of(tab, QStringLiteral("data_prep"));
        QTRY_COMPARE(prep->isVisible(), menu);
        // The menu opens at the cursor, 10 pixels right and down.
        if (menu)
            QCOMPARE(prep->pos(), QPoint(50, 40));
        QVERIFY(!menu_of(tab, QStringLiteral("cell_popup"))->isVisible());
        prep->hide();
    }

    // The menus are found by their command's name (and, for the cell menu, its place in the
    // pop-up): without such a command no menu opens and nothing is said, while the selection and
    // the clicked cell are still taken; every cell-menu command of the pop-up opens its menu.
    void menus_follow_the_commands_that_carry_them_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("prep_menu");
        QTest::addColumn<int>("cell_menus");
        QTest::newRow("as built") << "" << true << 1;
        QTest::newRow("no preparation command") << "rename data_prep" << false << 1;
        QTest::newRow("cell menu command not in the pop-up") << "move cell_popup" << true << 0;
        QTest::newRow("a second cell menu command") << "add cell_popup" << true << 2;
        // The header opens the first preparation menu only, where every cell menu opens.
        QTest::newRow("a second preparation command") << "add data_prep" << true << 1;
    }
    void menus_follow_the_commands_that_carry_them()
    {
        QFETCH(QString, change);
        QFETCH(bool, prep_menu);
        QFETCH(int, cell_menus);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        QMenu *prep = menu_of(tab, QStringLiteral("data_prep"));
        QList<QMenu *> cell_menus_built{menu_of(tab, QStringLiteral("cell_popup"))};
        vantrel::TabAction *prep_action = tab->_find_action(QStringLiteral("data_prep"));
        vantrel::TabAction *cell_action = tab->_find_action(QStringLiteral("cell_popup"));
        QMenu *second_prep = nullptr;
        const auto restore = qScopeGuard([&] {
            prep_action->name = QStringLiteral("data_prep");
            cell_action->location = QStringLiteral("popup");
            const auto &last = tab->tab_action_list.back();
            if ((last->name == QLatin1String("cell_popup") && last.get() != cell_action)
                || (last->name == QLatin1String("data_prep") && last.get() != prep_action))
                tab->tab_action_list.pop_back();
        });
        if (change == QLatin1String("rename data_prep")) {
            prep_action->name = QStringLiteral("data_prep_elsewhere");
        } else if (change == QLatin1String("move cell_popup")) {
            cell_action->location = QStringLiteral("toolbar");
        } else if (change == QLatin1String("add cell_popup")) {
            tab->tab_action_list.push_back(std::make_unique<vantrel::TabAction>(
                f.state.get(), tab->tab_id, QStringLiteral("cell_popup"),
                vantrel::TabActionOptions{.text = QStringLiteral("More"), .location = QStringLiteral("popup")}, tab));
            cell_menus_built << tab->tab_action_list.back()->popup_menu;
        } else if (change == QLatin1String("add data_prep")) {
            tab->tab_action_list.push_back(std::make_unique<vantrel::TabAction>(
                f.state.get(), tab->tab_id, QStringLiteral("data_prep"),
                vantrel::TabActionOptions{.text = QStringLiteral("More"), .location = QStringLiteral("popup")}, tab));
            second_prep = tab->tab_action_list.back()->popup_menu;
            QVERIFY(second_prep);
            // An entry of its own, so that the menu could show if it were opened.
            second_prep->addAction(QStringLiteral("Sort"));
        }
        const auto shown_cell_menus = [&cell_menus_built] {
            int shown = 0;
            for (QMenu *menu : std::as_const(cell_menus_built))
                shown += menu->isVisible() ? 1 : 0;
            return shown;
        };

        // Every menu that opened, whichever it is.
        const auto close_menus = [] {
            int closed = 0;
            while (QWidget *popup = QApplication::activePopupWidget()) {
                popup->hide();
                ++closed;
            }
            return closed;
        };

        right_click_header(view, 2);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        QCOMPARE(prep->isVisible(), prep_menu);
        if (second_prep)
            QVERIFY(!second_prep->isVisible());
        QCOMPARE(close_menus(), prep_menu ? 1 : 0);

        // With a column selected the first click only ends the selection; the second opens.
        click_cell(view, 1, 0);
        QCOMPARE(close_menus(), 0);
        click_cell(view, 2, 1);
        QCOMPARE(tab->table_cell_click_row_index, 2);
        QCOMPARE(tab->table_cell_click_column_index, 1);
        QCOMPARE(shown_cell_menus(), cell_menus);
        QCOMPARE(close_menus(), cell_menus);

        Q_EMIT view->customContextMenuRequested(view->visualRect(view->model()->index(3, 2)).center());
        QCOMPARE(tab->table_cell_click_row_index, 3);
        QCOMPARE(tab->table_cell_click_column_index, 2);
        QCOMPARE(shown_cell_menus(), cell_menus);
        QCOMPARE(close_menus(), cell_menus);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // The mouse on the table does not wait for the worksheet: while it is busy, header clicks
    // still select, a header right click still opens the preparation menu and a cell click
    // the cell menu, whose entries are disabled; no busy box is shown.
    void the_table_answers_the_mouse_while_busy()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        tab->set_ready(false);
        select_columns(f, tab, {0, 1});
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"city", "price"}));

        QMenu *prep = menu_of(tab, QStringLiteral("data_prep"));
        right_click_header(view, 2);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        QTRY_VERIFY(prep->isVisible());
        prep->hide();

        QMenu *cell = menu_of(tab, QStringLiteral("cell_popup"));
        click_cell(view, 1, 0);
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QVERIFY(!cell->isVisible());
        click_cell(view, 2, 1);
        QTRY_VERIFY(cell->isVisible());
        QCOMPARE(tab->table_cell_click_row_index, 2);
        QCOMPARE(tab->table_cell_click_column_index, 1);
        QVERIFY(!cell->actions().isEmpty());
        for (const QAction *entry : cell->actions())
            QVERIFY2(!entry->isEnabled(), qPrintable(entry->text()));
        cell->hide();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        tab->set_ready(true);
    }

    // A drag over the header selects the range it covers and follows the mouse back; released
    // away from the pressed section, the next plain click only ends the drag.
    void header_drag_selects_a_range()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QHeaderView *header = tab->ui->table_view->horizontalHeader();
        const auto at = [header](int section) {
            return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        };
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, at(4));
        for (int section : {3, 2, 1})
            QTest::mouseMove(header->viewport(), at(section));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"b", "c", "d", "e"}));
        QTest::mouseMove(header->viewport(), at(2));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"c", "d", "e"}));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, at(2));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"c", "d", "e"}));

        click_header_at(header, at(0));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"c", "d", "e"}));
        click_header_at(header, at(0));
        QCOMPARE(tab->get_selected_columns(false), QStringList{"a"});
    }

    // A header section reported as -1 ends what it stands for: a press outside the sections
    // drops the pending press, so moving onto a section afterwards drags nothing; an entered
    // section outside them forgets the last one entered.
    void sections_reported_outside_the_header_data()
    {
        QTest::addColumn<bool>("press_outside");  // else: enter outside during a drag
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("entered");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("press outside, then onto a section") << true << -1 << 2 << QStringList{};
        QTest::newRow("drag, then outside the sections") << false << 0 << -1 << QStringList{"a", "b", "c"};
    }
    void sections_reported_outside_the_header()
    {
        QFETCH(bool, press_outside);
        QFETCH(int, pressed);
        QFETCH(int, entered);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QHeaderView *header = tab->ui->table_view->horizontalHeader();
        Q_EMIT header->sectionPressed(0);
        QCOMPARE(tab->column_pressed, 0);
        if (press_outside) {
            Q_EMIT header->sectionPressed(-1);
            Q_EMIT header->sectionEntered(2);
        } else {
            Q_EMIT header->sectionEntered(2);
            QCOMPARE(tab->column_entered, 2);
            Q_EMIT header->sectionEntered(-1);
        }
        QCOMPARE(tab->column_pressed, pressed);
        QCOMPARE(tab->column_entered, entered);
        QCOMPARE(tab->column_clicked, -1);
        QCOMPARE(tab->get_selected_columns(false), selected);
    }

    // A right click on the header ends a press or a drag still pending there: moving onto
    // another section afterwards selects no range, and the right-clicked column stays the only
    // one selected.
    void a_header_right_click_ends_a_pending_drag_data()
    {
        QTest::addColumn<QList<int>>("entered_before");
        QTest::addColumn<QStringList>("selected_before");
        QTest::newRow("pressed only") << QList<int>{} << QStringList{};
        QTest::newRow("dragging") << QList<int>{1} << QStringList{"a", "b"};
    }
    void a_header_right_click_ends_a_pending_drag()
    {
        QFETCH(QList<int>, entered_before);
        QFETCH(QStringList, selected_before);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("five.csv"), "a,b,c,d,e\n1,2,3,4,5\n"));
        QTableView *view = tab->ui->table_view;
        QHeaderView *header = view->horizontalHeader();
        Q_EMIT header->sectionPressed(0);
        for (int section : entered_before)
            Q_EMIT header->sectionEntered(section);
        QCOMPARE(tab->get_selected_columns(false), selected_before);
        right_click_header(view, 3);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"d"});
        QCOMPARE(tab->column_pressed, -1);
        QCOMPARE(tab->column_entered, -1);
        QMenu *prep = menu_of(tab, QStringLiteral("data_prep"));
        QTRY_VERIFY(prep->isVisible());
        prep->hide();
        Q_EMIT header->sectionEntered(4);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"d"});
    }

    // A press on a row number selects that row and ends the column selection; the statistics
    // stay as they were.
    void row_number_press_selects_the_row()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QHeaderView *rows = view->verticalHeader();
        const QPoint at(rows->width() / 2, rows->sectionViewportPosition(3) + rows->sectionSize(3) / 2);
        QVERIFY(at.y() < rows->viewport()->height());
        QTest::mousePress(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QVERIFY(view->selectionModel()->isRowSelected(3, QModelIndex()));
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 3);
        QVERIFY(tab->col_stats_shown);
        QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectItems);
    }

    // Scrolling forgets the clicked cell and stores the top row; with a column selected the
    // highlight follows, 100 rows up and down from the top row.
    void scrolling_moves_the_highlight()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("numbers.csv"), numbered_csv(300)));
        QTableView *view = tab->ui->table_view;
        QMenu *menu = menu_of(tab, QStringLiteral("cell_popup"));
        click_cell(view, 1, 0);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        QCOMPARE(tab->table_cell_click_row_index, 1);
        const QModelIndexList before = view->selectionModel()->selectedIndexes();
        view->verticalScrollBar()->setValue(150);
        QCOMPARE(tab->last_displayed_row, 150);
        QCOMPARE(tab->table_cell_click_row_index, -1);
        QCOMPARE(tab->table_cell_click_column_index, -1);
        QCOMPARE(view->selectionModel()->selectedIndexes(), before);

        select_columns(f, tab, {1});
        SelectedRows shown = selected_rows(view, 1);
        QCOMPARE(shown.first, 50);
        QCOMPARE(shown.last, 250);
        QCOMPARE(shown.count, 201);
        QVERIFY(view->verticalScrollBar()->maximum() >= 240);
        view->verticalScrollBar()->setValue(240);
        shown = selected_rows(view, 1);
        QCOMPARE(shown.first, 140);
        QCOMPARE(shown.last, 299);
        QCOMPARE(shown.count, 160);
        QCOMPARE(selected_rows(view, 0).count, 0);
    }

    // Before the first scroll the highlight covers the 100 rows from the top, or the whole
    // table when it is shorter.
    void highlight_before_any_scroll_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("last");
        QTest::newRow("50 rows") << 50 << 49;
        QTest::newRow("150 rows") << 150 << 99;
    }
    void highlight_before_any_scroll()
    {
        QFETCH(int, rows);
        QFETCH(int, last);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("numbers.csv"), numbered_csv(rows)));
        QCOMPARE(tab->last_displayed_row, -1);
        select_columns(f, tab, {1});
        const SelectedRows shown = selected_rows(tab->ui->table_view, 1);
        QCOMPARE(shown.first, 0);
        QCOMPARE(shown.last, last);
        QCOMPARE(shown.count, last + 1);
    }

    // A load that outlasts the notice's wait shows "Loading " and the source in place of the
    // table until it ends; the table then comes back.
    void slow_load_shows_the_busy_notice()
    {
        SheetviewFixture f;
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("node-1");
        node->ready = true;
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        scripted->set_create_worker_result(vantrelcore::OPResult::ok());
        vantrelcore::APIManager::set_provider(scripted);
        auto no_provider = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        auto gate = std::make_shared<QSemaphore>();
        auto held = std::make_shared<QSemaphore>();
        scripted->set_handler(vantrelcore::LoadWSRequest::KIND,
                                [gate, held](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    held->release();
                                    gate->acquire();
                                    return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                                });
        auto release = qScopeGuard([gate] { gate->release(); });
        const QString path = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        auto created = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
            .tab_id = 5,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path),
            .node = node});
        WSTab *tab = created.release();
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.tabs.append(tab);
        tab->open();
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        // Both jobs belong to the main window, which outlives a tab closed during the load.
        QVERIFY(tab->mainframe());
        QVERIFY(tab->load_thread && tab->busy_notification_thread);
        QCOMPARE(tab->load_thread->parent(), static_cast<QObject *>(tab->mainframe()));
        QCOMPARE(tab->busy_notification_thread->parent(), static_cast<QObject *>(tab->mainframe()));
        QLabel *notice = tab->ui->tab_is_busy_label;
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(notice->text(), QStringLiteral("Loading ") + tab->conn_conf->friendly_desc());
        QVERIFY(!tab->ui->table_view->isVisible());
        release.dismiss();
        gate->release();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!notice->isVisible());
        QVERIFY(notice->text().isEmpty());
        QVERIFY(tab->ui->table_view->isVisible());
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
    }

    // A load that ends before the notice's wait never shows it, not even when a command keeps
    // the tab busy once the wait is over: the notice speaks of loading.
    void quick_load_shows_no_busy_notice()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->busy_notification_thread);
        tab->set_ready(false);
        QTRY_VERIFY_WITH_TIMEOUT(f.state->thread_manager->running_threads().isEmpty(), 10000);
        QCoreApplication::processEvents();
        QVERIFY(!tab->ui->tab_is_busy_label->isVisible());
        QVERIFY(tab->ui->tab_is_busy_label->text().isEmpty());
        QVERIFY(tab->ui->table_view->isVisible());
        tab->set_ready(true);
    }

    // A load that fails, or one that brings no rows: no table and no steps either way. The tab
    // manager hears of both ends of a replacement (a failed one, so that it drops the new tab).
    // The tab ends ready.
    void load_outcomes_without_a_table_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("failed load") << true;
        QTest::newRow("table without rows") << false;
    }
    void load_outcomes_without_a_table()
    {
        QFETCH(bool, fails);
        SheetviewFixture f;
        QList<QList<int>> events;
        f.signals->connect_to_on_replace_sheetview_finished(
            f.window.get(), [&events](int current, int replacing, bool success, bool replica) {
                events << QList<int>{current, replacing, int(success), int(replica)};
            });
        const QString path = fails ? f.dir.filePath(QStringLiteral("nowhere.csv"))
                                   : f.write_csv(QStringLiteral("empty.csv"), "price,city\n");
        WSTab *tab = f.make_tab(path);
        const auto steps = vantrel::StepListPtr(
            std::make_shared<QList<Step>>(QList<Step>{filter_step(QStringLiteral("col[price] > 5"))}));
        QVERIFY(tab->open(QVariantMap{{"replacing_current_tab_id", 7},
                                      {"replicate", true},
                                      {"initial_steps", QVariant::fromValue(steps)}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->ready());
        QCOMPARE(tab->state(), vantrel::TabState::READY);
        QVERIFY(!tab->load_thread);
        QVERIFY(!tab->step_thread);
        QVERIFY(!tab->ui->tab_is_busy_label->isVisible());
        // The steps were not handed to the runner.
        QVERIFY(tab->initial_steps);
        if (fails) {
            QCOMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.contains(QStringLiteral("Load failed")), qPrintable(f.shown.first().text));
            QCOMPARE(events, (QList<QList<int>>{{7, tab->tab_id, 0, 1}}));
            QVERIFY(!tab->replacing_current_tab_id);
            QVERIFY(!tab->replicate);
        } else {
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(events, (QList<QList<int>>{{7, tab->tab_id, 1, 1}}));
            QVERIFY(!tab->replacing_current_tab_id);
            QVERIFY(!tab->replicate);
            QCOMPARE(tab->wsm->step_list().size(), 1);
        }
    }

    // A failure while the loaded data is taken in skips the rest of the load's handler (no
    // steps, no report to the tab manager) and goes on to its caller; the closing steps still
    // run: the tab is ready, the notice hidden and the loader let go of.
    void a_failure_while_the_loaded_table_is_taken_in()
    {
        SheetviewFixture f;
        QList<QList<int>> events;
        f.signals->connect_to_on_replace_sheetview_finished(
            f.window.get(), [&events](int current, int replacing, bool success, bool replica) {
                events << QList<int>{current, replacing, int(success), int(replica)};
            });
        // The load itself, run to its end; its handler is called below by hand.
        ReportingTab *tab = nullptr;
        vantrel::LoaderThread *job = nullptr;
        loaded_sales_tab(f, 15, tab, job);
        QVERIFY(tab && job);
        tab->replacing_current_tab_id = 7;
        tab->initial_steps = QList<Step>{filter_step(QStringLiteral("col[price] > 5"))};
        tab->arr_prev_selected_columns_ordered = {QStringLiteral("price")};
        tab->selection_read_breaks = true;
        tab->set_ready(false);
        tab->show_tab_is_busy_msg(QStringLiteral("Loading sales.csv"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tab->_load_finished(job));
        tab->selection_read_breaks = false;
        QVERIFY(tab->ready());
        QVERIFY(tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        QVERIFY(!tab->load_thread);
        QVERIFY(tab->ui->tab_is_busy_label->isHidden());
        QVERIFY(!tab->ui->table_view->isHidden());
        QVERIFY(events.isEmpty());
        QCOMPARE(tab->replacing_current_tab_id, std::optional<int>(7));
        QVERIFY(tab->initial_steps);
        QVERIFY(!tab->step_thread);
    }

    // Steps handed over by the load run on this computer: when the load's handler is done the
    // tab still waits for their run, a command meanwhile gets the "Busy" box, and the run's end
    // makes the tab ready with the steps applied. The run's own handler can only come after the
    // load's, from the event loop, so the tab is looked at in between.
    void initial_steps_run_locally_keep_the_tab_busy()
    {
        SheetviewFixture f;
        ReportingTab *tab = nullptr;
        vantrel::LoaderThread *job = nullptr;
        loaded_sales_tab(f, 16, tab, job);
        QVERIFY(tab && job);
        tab->initial_steps = QList<Step>{filter_step(QStringLiteral("col[price] > 5"))};
        tab->set_ready(false);
        tab->_load_finished(job);
        QVERIFY(!tab->initial_steps);
        QVERIFY(!tab->load_thread);
        QVERIFY(tab->step_thread);
        QVERIFY(!tab->ready());
        QCOMPARE(tab->state(), vantrel::TabState::PROCESSING);
        tab->on_undo();
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->ready());
        QCOMPARE(tab->wsm->step_list().size(), 2);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
    }

    // What an open request carries: the steps to run once from the loaded data, and the tab
    // this one replaces, told when the load has finished.
    void open_requests_data()
    {
        QTest::addColumn<bool>("with_request");
        QTest::addColumn<QVariantMap>("request");
        QTest::addColumn<QList<int>>("finished");  // replaced id, success, replica; empty: no event
        QTest::addColumn<int>("steps_after_load");
        const auto steps = [](const QList<Step> &list) {
            return QVariant::fromValue(vantrel::StepListPtr(std::make_shared<QList<Step>>(list)));
        };
        QTest::newRow("no request") << false << QVariantMap{} << QList<int>{} << 0;
        QTest::newRow("none of its keys") << true << QVariantMap{{"replacing", 7}, {"steps", 1}} << QList<int>{} << 0;
        QTest::newRow("replica") << true << QVariantMap{{"replacing_current_tab_id", 7}, {"replicate", true}}
                                 << QList<int>{7, 1, 1} << 0;
        QTest::newRow("replacement with steps")
            << true
            << QVariantMap{{"replacing_current_tab_id", 4},
                           {"initial_steps", steps({filter_step(QStringLiteral("col[price] > 5"))})}}
            << QList<int>{4, 1, 0} << 1;
        QTest::newRow("empty step list") << true << QVariantMap{{"initial_steps", steps({})}} << QList<int>{} << 0;
    }
    void open_requests()
    {
        QFETCH(bool, with_request);
        QFETCH(QVariantMap, request);
        QFETCH(QList<int>, finished);
        QFETCH(int, steps_after_load);
        SheetviewFixture f;
        QList<QList<int>> events;
        f.signals->connect_to_on_replace_sheetview_finished(f.window.get(), [&events](int current, int replacing, bool success, bool replica) {
            events << QList<int>{current, replacing, int(success), int(replica)};
        });
        QStringList statuses;
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(), [&statuses](const QString &text) {
            if (!text.isEmpty())
                statuses << text;
        });
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->open(with_request ? std::optional<QVariantMap>(request) : std::nullopt));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // The load's success is told in the status bar, in the load's own words.
        QVERIFY(!statuses.isEmpty());
        QVERIFY2(statuses.first().startsWith(QStringLiteral("Load complete")), qPrintable(statuses.join(QLatin1Char('|'))));
        if (finished.isEmpty()) {
            QVERIFY(events.isEmpty());
        } else {
            QCOMPARE(events.size(), 1);
            QCOMPARE(events.first(), (QList<int>{finished[0], tab->tab_id, finished[1], finished[2]}));
        }
        QVERIFY(!tab->replacing_current_tab_id);
        QVERIFY(!tab->replicate);
        QVERIFY(!tab->initial_steps);
        QCOMPARE(tab->wsm->step_list().size(), 1 + steps_after_load);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), steps_after_load ? 4 : 5);
        QVERIFY(f.shown.isEmpty());
    }

    // A tab manager's handler that fails on the finished event: the failure goes to the
    // application's hook, and the tab has let go of the replacement all the same and ends ready.
    void a_failing_finished_handler_still_clears_the_replacement()
    {
        SheetviewFixture f;
        QStringList reported;
        vantrel::SignalRegistry::set_exception_hook([&reported](std::exception_ptr error, const QString &event) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                reported << event + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        });
        auto no_hook = qScopeGuard([] { vantrel::SignalRegistry::set_exception_hook({}); });
        int calls = 0;
        f.signals->connect_to_on_replace_sheetview_finished(f.window.get(), [&calls](int, int, bool, bool) {
            ++calls;
            throw std::runtime_error("tab manager broke");
        });
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->open(QVariantMap{{"replacing_current_tab_id", 7}, {"replicate", true}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(calls, 1);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(QStringLiteral("tab manager broke")), qPrintable(reported.first()));
        QVERIFY(!tab->replacing_current_tab_id);
        QVERIFY(!tab->replicate);
        QVERIFY(tab->ready());
        QVERIFY(!tab->load_thread);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
    }

    // Steps handed over by an open request that run code may come from a worksheet file whose
    // steps never ran here: they run only after the user agreed; declined, the tab holds the
    // loaded data alone and is ready.
    void initial_code_steps_are_confirmed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("agreed") << int(QMessageBox::Yes);
        QTest::newRow("declined") << int(QMessageBox::No);
    }
    void initial_code_steps_are_confirmed()
    {
        QFETCH(int, answer);
        SheetviewFixture f;
        f.answer = QMessageBox::StandardButton(answer);
        const Step code(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def f(df):\n    return df"))},
                                             {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->open(QVariantMap{
            {"initial_steps", QVariant::fromValue(vantrel::StepListPtr(std::make_shared<QList<Step>>(QList<Step>{code})))}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!f.box_titles().isEmpty());
        QCOMPARE(f.box_titles().first(), QStringLiteral("Run code from file?"));
        QVERIFY(!tab->initial_steps);
        if (answer == QMessageBox::Yes) {
            QVERIFY(tab->step_thread);
            QCOMPARE(tab->step_thread->step_list, QList<Step>{code});
            QVERIFY(tab->step_thread->reset_steps);
        } else {
            QVERIFY(!tab->step_thread);
            QCOMPARE(tab->wsm->step_list().size(), 1);
            QCOMPARE(f.box_titles(), QStringList{QStringLiteral("Run code from file?")});
        }
        QVERIFY(tab->ready());
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
    }

    // Code steps handed on to a new tab (a reload from the source, a change of worker) that the
    // user already agreed to, or that ran here, are not asked about again; a step whose code
    // differs is.
    void agreed_code_steps_are_not_asked_again_data()
    {
        QTest::addColumn<QString>("before");      // what the first tab did: "handed" (open request) or "ran"
        QTest::addColumn<bool>("same_code");      // the first tab's step is the one handed to the second
        QTest::addColumn<int>("first_answer");    // the answer to the first tab's question, if it asks
        QTest::addColumn<bool>("asked");
        QTest::newRow("agreed in another tab") << "handed" << true << int(QMessageBox::Yes) << false;
        QTest::newRow("declined in another tab") << "handed" << true << int(QMessageBox::No) << true;
        QTest::newRow("other code agreed") << "handed" << false << int(QMessageBox::Yes) << true;
        QTest::newRow("ran in another tab") << "ran" << true << int(QMessageBox::Yes) << false;
    }
    void agreed_code_steps_are_not_asked_again()
    {
        QFETCH(QString, before);
        QFETCH(bool, same_code);
        QFETCH(int, first_answer);
        QFETCH(bool, asked);
        SheetviewFixture f;
        const auto code_step = [](const QString &code) {
            return Step(StepType::RUN_CODE, {{StepParam::CODE_BLOCK, Step::encode_code(code)}, {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        };
        const auto handed = [](const Step &step) {
            return QVariantMap{{"initial_steps", QVariant::fromValue(vantrel::StepListPtr(std::make_shared<QList<Step>>(QList<Step>{step})))}};
        };
        const Step code = code_step(QStringLiteral("def f(df):\n    return df"));
        const Step first_code = same_code ? code : code_step(QStringLiteral("def g(df):\n    return df"));
        const QString csv = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        f.answer = QMessageBox::StandardButton(first_answer);
        if (before == QLatin1String("ran")) {
            WSTab *first = f.open_loaded(csv);
            QVERIFY(first->_run_step(first_code));
            QVERIFY(SheetviewFixture::wait_idle(first));
            QVERIFY(f.box_titles().isEmpty());
        } else {
            WSTab *first = f.make_tab(csv);
            QVERIFY(first->open(handed(first_code)));
            QVERIFY(SheetviewFixture::wait_idle(first));
            QCOMPARE(f.box_titles(), QStringList{"Run code from file?"});
        }
        const int boxes_before = f.box_titles().size();
        f.answer = QMessageBox::Yes;
        WSTab *second = f.make_tab(csv, QStringLiteral("second"));
        QVERIFY(second->open(handed(code)));
        QVERIFY(SheetviewFixture::wait_idle(second));
        QCOMPARE(f.box_titles().mid(boxes_before), asked ? QStringList{"Run code from file?"} : QStringList{});
        QVERIFY(second->step_thread);
        QCOMPARE(second->step_thread->step_list, QList<Step>{code});
    }

    // The steps of an open request start again from the loaded data: on a worksheet file that
    // carries steps of its own they take the place of those steps instead of following them.
    void initial_steps_replace_the_steps_of_a_worksheet_file()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString saved = f.dir.filePath(QStringLiteral("filtered.vtl"));
        tab->_save_ws(std::make_shared<vantrelcore::LocalFileConnConf>(saved));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        QVERIFY(SheetviewFixture::wait_idle(tab));

        WSTab *reopened = f.make_tab(saved, QStringLiteral("reopened"));
        const Step again = filter_step(QStringLiteral("col[qty] > 1"));
        QVERIFY(reopened->open(QVariantMap{
            {"initial_steps", QVariant::fromValue(vantrel::StepListPtr(std::make_shared<QList<Step>>(QList<Step>{again})))}}));
        QVERIFY(SheetviewFixture::wait_idle(reopened));
        const QList<Step> steps = reopened->wsm->step_list();
        QCOMPARE(steps.size(), 2);
        QVERIFY(vantrelcore::is_load_step(steps.first().step_type));
        QCOMPARE(steps.last(), again);
        // Of the five loaded rows, the four with a quantity above 1.
        QCOMPARE(column_texts(reopened->ui->table_view, 0), (QStringList{"Oslo", "Lima", "Oslo", "Nice"}));
        QVERIFY(!reopened->initial_steps);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    // A saved worksheet whose data came from a source this computer does not hold (a node
    // file, a bucket, a database) offers to load fresh data from there, Yes being the default:
    // Yes opens the worker dialog for that load, No leaves the worksheet as the file had it.
    // One made from a local file never asks. A file whose cached table has no rows asks all
    // the same. Fresh data re-applies the file's steps: when they run code, that is confirmed
    // first, and declined, the worksheet stays as the file had it.
    void saved_worksheet_asks_about_its_original_source_data()
    {
        QTest::addColumn<QString>("load_step_source");  // "local file", "node file", "s3" or "sqlite"
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("code_answer");  // NoButton: the file carries no code step
        const int no_code = int(QMessageBox::NoButton);
        QTest::newRow("node file source, No") << "node file" << int(QMessageBox::No) << SALES_CSV << 5 << no_code;
        QTest::newRow("node file source, Yes") << "node file" << int(QMessageBox::Yes) << SALES_CSV << 5 << no_code;
        QTest::newRow("local file source") << "local file" << int(QMessageBox::Yes) << SALES_CSV << 5 << no_code;
        QTest::newRow("node file source, no rows cached")
            << "node file" << int(QMessageBox::No) << QByteArray("city,price,qty\n") << 0 << no_code;
        QTest::newRow("bucket source, No") << "s3" << int(QMessageBox::No) << SALES_CSV << 5 << no_code;
        QTest::newRow("database source, Yes") << "sqlite" << int(QMessageBox::Yes) << SALES_CSV << 5 << no_code;
        QTest::newRow("code step, Yes, agreed")
            << "node file" << int(QMessageBox::Yes) << SALES_CSV << 5 << int(QMessageBox::Yes);
        QTest::newRow("code step, Yes, declined")
            << "node file" << int(QMessageBox::Yes) << SALES_CSV << 5 << int(QMessageBox::No);
        QTest::newRow("code step, No") << "node file" << int(QMessageBox::No) << SALES_CSV << 5 << int(QMessageBox::Yes);
    }
    void saved_worksheet_asks_about_its_original_source()
    {
        QFETCH(QString, load_step_source);
        QFETCH(int, answer);
        QFETCH(QByteArray, csv);
        QFETCH(int, rows);
        QFETCH(int, code_answer);
        const bool from_elsewhere = load_step_source != QLatin1String("local file");
        const bool with_code = code_answer != int(QMessageBox::NoButton);
        SheetviewFixture f;
        f.activate_cloud();
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), csv));
        if (with_code)
            tab->wsm->ws->step_list << Step(StepType::RUN_CODE,
                                            {{StepParam::CODE_BLOCK, Step::encode_code(QStringLiteral("def f(df):\n    return df"))},
                                             {StepParam::CODE_BLOCK_IS_ENCODED, true}});
        vantrelcore::ConnConfPtr source;
        if (load_step_source == QLatin1String("s3"))
            source = std::make_shared<vantrelcore::S3ConnConf>(vantrelcore::ConnConfArgs{
                .values = {{"s3_bucket", "sales-bucket"}, {"s3_keys", QStringList{"2024/sales.csv"}}},
                .bypass_validation = true});
        else if (load_step_source == QLatin1String("sqlite"))
            source = std::make_shared<vantrelcore::SqLiteConnConf>(vantrelcore::ConnConfArgs{
                .values = {{"sql_query", "select * from sales"}}, .bypass_validation = true});
        else
            source = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"));
        if (from_elsewhere)
            tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(source);
        const QString saved = f.dir.filePath(QStringLiteral("sales.vtl"));
        tab->_save_ws(std::make_shared<vantrelcore::LocalFileConnConf>(saved));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->save_ws_thread);
        QVERIFY(f.shown.isEmpty());

        f.answer = QMessageBox::StandardButton(answer);
        if (with_code)
            vantrel::MsgBox::set_test_handler([&f, answer, code_answer](QMessageBox &box) {
                f.shown.append({.title = box.windowTitle(),
                                .text = box.text(),
                                .default_button = box.defaultButton() ? box.standardButton(box.defaultButton())
                                                                      : QMessageBox::NoButton});
                return QMessageBox::StandardButton(box.windowTitle() == QLatin1String("Run code from file?") ? code_answer
                                                                                                            : answer);
            });
        // Any dialog the reopening brings is noted and closed, for this test only.
        std::optional<vantrel::CloudWorkerConfigTask> opened;
        ModalWatch watch([&opened](QWidget *shown) {
            if (auto *dialog = dynamic_cast<vantrel::CloudWorkerConfigDialog *>(shown))
                opened = dialog->task;
            if (auto *dialog = qobject_cast<QDialog *>(shown))
                dialog->reject();
        });
        WSTab *reopened = f.open_loaded(saved, QStringLiteral("reopened"));
        const vantrelcore::DataFramePtr cached = reopened->wsm->df();
        QVERIFY(cached);
        QCOMPARE(cached->row_count(), int64_t(rows));
        if (rows > 0)
            QCOMPARE(reopened->ui->table_view->model()->rowCount(), rows);
        if (!from_elsewhere) {
            QVERIFY(f.shown.isEmpty());
            QVERIFY(!opened);
            return;
        }
        const bool asks_for_code = with_code && answer == QMessageBox::Yes;
        const QStringList titles = asks_for_code
            ? QStringList{"Load data from its original source?", "Run code from file?"}
            : QStringList{"Load data from its original source?"};
        QCOMPARE(f.box_titles(), titles);
        QCOMPARE(f.shown.first().text,
                 QStringLiteral("Displaying cached data inside the saved worksheet file.\n\nWould you like to load fresh "
                                "data from the below data source and re-apply steps?\n\n")
                     + source->friendly_long_desc());
        QCOMPARE(f.shown.first().default_button, QMessageBox::Yes);
        if (asks_for_code) {
            QVERIFY2(f.shown.last().text.contains(QStringLiteral("\n\nRun them?")), qPrintable(f.shown.last().text));
            QCOMPARE(f.shown.last().default_button, QMessageBox::No);
        }
        // The dialog is opened inside the load's handler, which has ended by now.
        if (answer == QMessageBox::Yes && (!with_code || code_answer == QMessageBox::Yes)) {
            QTRY_VERIFY(opened);
            QCOMPARE(*opened, vantrel::CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE);
        } else {
            QVERIFY(!opened);
        }
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(reopened->ready());
        QCOMPARE(reopened->wsm->step_list().size(), with_code ? 2 : 1);
        if (with_code)
            QCOMPARE(reopened->wsm->step_list().last().step_type, StepType::RUN_CODE);
    }

    // Once a saved worksheet has loaded, the Worker menu follows what the file holds: data that
    // came from a node file is offered again from there, data from a local file for upload.
    void a_loaded_worksheet_offers_the_worker_entries_of_its_source_data()
    {
        QTest::addColumn<bool>("from_node_file");
        QTest::newRow("data from a node file") << true;
        QTest::newRow("data from a local file") << false;
    }
    void a_loaded_worksheet_offers_the_worker_entries_of_its_source()
    {
        QFETCH(bool, from_node_file);
        SheetviewFixture f;
        f.activate_cloud();
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (from_node_file)
            tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(
                vantrelcore::ConnConfPtr(std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"))));
        const QString saved = f.dir.filePath(QStringLiteral("sales.vtl"));
        tab->_save_ws(std::make_shared<vantrelcore::LocalFileConnConf>(saved));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->save_ws_thread);

        f.answer = QMessageBox::No;
        WSTab *reopened = f.add_on(saved, nullptr, QStringLiteral("reopened"));
        // Before its load the worksheet holds no steps: its data can only be uploaded.
        reopened->reset_toolbar_actions();
        QAction *upload = reopened->_find_action(QStringLiteral("upload_to_cloud"))->popup_action;
        QAction *fresh = reopened->_find_action(QStringLiteral("load_from_original"))->popup_action;
        QVERIFY(upload->isVisible());
        QVERIFY(!fresh->isVisible());
        reopened->open();
        QVERIFY(SheetviewFixture::wait_idle(reopened));
        QCOMPARE(reopened->ui->table_view->model()->rowCount(), 5);
        QCOMPARE(f.box_titles(), from_node_file ? QStringList{"Load data from its original source?"} : QStringList{});
        QCOMPARE(fresh->isVisible(), from_node_file);
        QCOMPARE(upload->isVisible(), !from_node_file);
        QVERIFY(!reopened->_find_action(QStringLiteral("refresh_from_cloud"))->popup_action->isVisible());
    }

    void readiness_leaves_worker_and_activity_alone_data()
    {
        QTest::addColumn<vantrel::TabState>("before");
        QTest::newRow("from ready") << vantrel::TabState::READY;
        QTest::newRow("from unknown") << vantrel::TabState::UNKNOWN;
        QTest::newRow("from loading") << vantrel::TabState::LOADING;
        QTest::newRow("from error") << vantrel::TabState::ERROR_STATE;
    }

    // The readiness switch leaves the worker and activity buttons as they were, and moves the
    // histogram's two filter entries with every other action, whatever state the tab was in.
    void readiness_leaves_worker_and_activity_alone()
    {
        QFETCH(vantrel::TabState, before);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->set_state(before);
        QAction *worker = tab->_find_action(QStringLiteral("cloud_worker_config"))->popup_action;
        QAction *activity = tab->_find_action(QStringLiteral("activity"))->popup_action;
        worker->setEnabled(false);
        tab->set_ready(false);
        QCOMPARE(tab->state(), vantrel::TabState::PROCESSING);
        QVERIFY(activity->isEnabled());
        QVERIFY(!tab->ui->action_filter_hist_show_low->isEnabled());
        QVERIFY(!tab->ui->action_filter_hist_show_high->isEnabled());
        QVERIFY(!tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        // The log and the panel's view entries go with the other commands; only the panel's
        // own open/close stays.
        for (const char *name : {"activity_log", "view_user_comments_only", "view_system_activities_only",
                                 "view_system_activity_errors_only", "view_all_activity_popup"})
            QVERIFY2(!tab->_find_action(QString::fromLatin1(name))->popup_action->isEnabled(), name);
        tab->set_state(before);
        tab->set_ready(true);
        QCOMPARE(tab->state(), vantrel::TabState::READY);
        QVERIFY(!worker->isEnabled());
        QVERIFY(tab->ui->action_filter_hist_show_low->isEnabled());
        QVERIFY(tab->ui->action_filter_hist_show_high->isEnabled());
        QVERIFY(tab->_find_action(QStringLiteral("model"))->popup_action->isEnabled());
        for (const char *name : {"activity_log", "view_user_comments_only", "view_all_activity_popup"})
            QVERIFY2(tab->_find_action(QString::fromLatin1(name))->popup_action->isEnabled(), name);
    }

    // Several results: the failed ones listed one per line in list order; an empty list: the
    // success in the status bar; no list: nothing told. A list holding a group-by resets the column view; other lists, or none, do not.
    // Two columns selected before a run are selected again without statistics.
    void results_listing_and_column_view_resets()
    {
        SheetviewFixture f;
        ReportingTab *tab = open_reporting_tab(f, 11);
        QVERIFY(SheetviewFixture::wait_idle(tab));

        tab->_display_step_op_result(std::nullopt);
        QVERIFY(f.shown.isEmpty());
        // No result at all: nothing failed, so the run is told as a success.
        f.state->statusbar->clearMessage();
        tab->_display_step_op_result(QList<vantrelcore::OPResult>{});
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.state->statusbar->currentMessage(), QStringLiteral("Steps completed successfully"));
        tab->_display_step_op_result(QList<vantrelcore::OPResult>{vantrelcore::OPResult::ok(),
                                                                   vantrelcore::OPResult::fail(QStringLiteral("first broke")),
                                                                   vantrelcore::OPResult::fail(QStringLiteral("second broke"))});
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.endsWith(QStringLiteral("Some of the steps failed. \n\nPlease see details below, or "
                                                              "check activity log for additional info.")),
                 qPrintable(f.shown.first().text));
        QCOMPARE(f.shown.first().details, QStringLiteral("- first broke\n- second broke\n"));

        const auto first_width = [tab] { return tab->wsm->col_view_stat_list().first().width; };
        auto stats = tab->wsm->col_view_stat_list();
        stats.first().width = 333;
        tab->wsm->set_col_view_stat_list(stats);
        tab->_reset_col_view_stat_if_needed({});
        tab->_reset_col_view_stat_if_needed({filter_step(QStringLiteral("col[price] > 5"))});
        QCOMPARE(first_width(), 333);
        tab->_reset_col_view_stat_if_needed(
            {filter_step(QStringLiteral("col[price] > 5")), Step(StepType::GROUP_BY, {}), Step(StepType::GROUP_BY, {})});
        QCOMPARE(first_width(), 100);

        select_columns(f, tab, {1, 2});
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"price", "qty"}));
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
    }

    // The selection remembered before a run is restored once: the refresh that ends the run
    // selects the column again and, the column being the only one, shows its statistics again;
    // a later refresh (the node's data arriving, say) leaves none selected. The stored widths
    // come back at every refresh.
    void the_remembered_selection_is_restored_once()
    {
        SheetviewFixture f;
        ReportingTab *tab = open_reporting_tab(f, 15);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(2, 230);
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        // The run puts the statistics away with the data they described.
        QVERIFY(!tab->col_stats_shown);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        QCOMPARE(view->columnWidth(2), 230);
        QTRY_VERIFY(tab->col_stats_shown);
        QVERIFY(tab->ui->mini_hist_action->isVisible());
        QCOMPARE(tab->last_hist_col_name, QStringLiteral("qty"));
        // The figures are those of the filtered data: four rows are left.
        QTRY_VERIFY2(f.state->statusbar->floating_status_label->text().startsWith(QStringLiteral(" Count: 4 ")),
                     qPrintable(f.state->statusbar->floating_status_label->text()));

        tab->_update_tab();
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QCOMPARE(selected_rows(view, 2).count, 0);
        QCOMPARE(view->columnWidth(2), 230);
        QCOMPARE(tab->state(), vantrel::TabState::READY);
    }

    // Only steps whose result has columns of its own (group-by, custom code, SQL on a node)
    // start the column view afresh, wherever they stand in the list.
    void column_view_reset_by_step_kind_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<bool>("reset");
        const auto kind = [](StepType type) { return int(type); };
        QTest::newRow("filter only") << QList<int>{kind(StepType::RUN_FILTER)} << false;
        QTest::newRow("sort and delete")
            << QList<int>{kind(StepType::SORT), kind(StepType::DELETE_COLUMNS)} << false;
        QTest::newRow("group-by last") << QList<int>{kind(StepType::RUN_FILTER), kind(StepType::GROUP_BY)} << true;
        QTest::newRow("custom code first") << QList<int>{kind(StepType::RUN_CODE), kind(StepType::RUN_FILTER)} << true;
        QTest::newRow("SQL on the node") << QList<int>{kind(StepType::NODE_RUN_SQL)} << true;
    }
    void column_view_reset_by_step_kind()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(bool, reset);
        SheetviewFixture f;
        ReportingTab *tab = open_reporting_tab(f, 14);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        auto stats = tab->wsm->col_view_stat_list();
        stats.first().width = 333;
        tab->wsm->set_col_view_stat_list(stats);
        QList<Step> steps;
        for (int type : std::as_const(kinds))
            steps << Step(StepType(type), {});
        tab->_reset_col_view_stat_if_needed(steps);
        QCOMPARE(tab->wsm->col_view_stat_list().first().width, reset ? 100 : 333);
    }

    // A refresh that fails half-way keeps what it did so far, leaves the tab ready and lets the
    // failure go on to its caller.
    void a_failing_refresh_leaves_the_tab_ready()
    {
        SheetviewFixture f;
        ReportingTab *tab = open_reporting_tab(f, 12);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->arr_prev_selected_columns_ordered = {QStringLiteral("price")};
        tab->set_ready(false);
        tab->selection_read_breaks = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, tab->_update_tab());
        tab->selection_read_breaks = false;
        QCOMPARE(tab->state(), vantrel::TabState::READY);
        // The column was selected again before the failure.
        QCOMPARE(tab->get_selected_columns(false), QStringList{"price"});
    }

    // The columns selected before a run that the run left are selected again and the selection
    // is handled: the view marks them, and the Ctrl and Shift flags of a finished click are let
    // go. When none is left, the selection is not handled: nothing marked, the flags stay.
    void selection_after_a_run_that_removes_columns_data()
    {
        QTest::addColumn<QStringList>("deleted");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("both left") << QStringList{"city"} << QStringList{"price", "qty"};
        QTest::newRow("one left") << QStringList{"qty"} << QStringList{"price"};
        QTest::newRow("none left") << QStringList{"price", "qty"} << QStringList{};
    }
    void selection_after_a_run_that_removes_columns()
    {
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, kept);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {1, 2});
        QTRY_VERIFY(f.state->thread_manager->running_threads().isEmpty());
        // The clicks are over: the Ctrl key is let go.
        QTest::keyRelease(tab->ui->table_view, Qt::Key_Control);
        QCOMPARE(QApplication::keyboardModifiers(), Qt::NoModifier);
        f.state->ctl_pressed = true;
        f.state->shift_pressed = true;
        tab->_run_step(Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QVariant(deleted)}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->get_selected_columns(false), kept);
        QCOMPARE(f.state->ctl_pressed, kept.isEmpty());
        QCOMPARE(f.state->shift_pressed, kept.isEmpty());
        QStringList marked;
        for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
            if (selected_rows(tab->ui->table_view, stat.view_index).count > 0)
                marked << stat.col_name;
        QCOMPARE(marked, kept);
    }

    // Only a READY tab passes the readiness check; any other state gets the "Busy" box.
    void readiness_check_by_state_data()
    {
        QTest::addColumn<vantrel::TabState>("state");
        QTest::addColumn<bool>("passes");
        QTest::newRow("unknown") << vantrel::TabState::UNKNOWN << false;
        QTest::newRow("loading") << vantrel::TabState::LOADING << false;
        QTest::newRow("processing") << vantrel::TabState::PROCESSING << false;
        QTest::newRow("ready") << vantrel::TabState::READY << true;
    }
    void readiness_check_by_state()
    {
        QFETCH(vantrel::TabState, state);
        QFETCH(bool, passes);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->set_state(state);
        QCOMPARE(tab->_ws_ready_check(), passes);
        if (passes) {
            QVERIFY(f.shown.isEmpty());
        } else {
            QCOMPARE(f.box_titles(), QStringList{"Busy"});
            QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        }
        QCOMPARE(tab->state(), state);
        tab->set_state(vantrel::TabState::READY);
    }

    // A tab never opened is not ready: a command gets the "Busy" box. The progress bar takes the
    // value and text it is given.
    void a_tab_never_opened_is_busy()
    {
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        tab->on_undo();
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        tab->update_progress_bar(40, QStringLiteral("Building 40%"));
        QCOMPARE(tab->ui->progress_bar->value(), 40);
        QCOMPARE(tab->ui->progress_bar->format(), QStringLiteral("Building 40%"));
    }

    // A model build keeps its action usable and its progress shown when the tab is focused
    // again, busy or not; without a build focus changes neither. Either way a hidden main
    // toolbar comes back.
    void focus_during_a_model_build_data()
    {
        QTest::addColumn<bool>("building");
        QTest::newRow("model build running") << true;
        QTest::newRow("no model build") << false;
    }
    void focus_during_a_model_build()
    {
        QFETCH(bool, building);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->ui->progress_bar->setVisible(false);
        tab->set_ready(false);
        tab->building_model = building;
        f.window->toolbar->hide();
        tab->gained_focus();
        QVERIFY(f.window->toolbar->isVisible());
        QCOMPARE(tab->_find_action(QStringLiteral("model"))->popup_action->isEnabled(), building);
        QCOMPARE(tab->ui->progress_bar->isVisible(), building);
        QVERIFY(!tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        tab->building_model = false;
        tab->set_ready(true);
    }

    // How a run's results are told: one result by itself, several in one box listing each
    // failure after "- " (the run stops at its first failure); the change is recorded either way.
    void step_results_are_reported_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("listed");  // empty: the single result's own report
        QTest::addColumn<int>("rows");
        QTest::newRow("one failing step") << QStringList{"col[nope] > 1"} << QStringList{} << 5;
        QTest::newRow("second of three failing")
            << QStringList{"col[price] > 5", "col[nope] > 1", "col[none] < 2"} << QStringList{"nope"} << 4;
    }
    void step_results_are_reported()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, listed);
        QFETCH(int, rows);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        view->setCurrentIndex(view->model()->index(1, 1));
        QList<Step> steps;
        for (const QString &filter : std::as_const(filters))
            steps << filter_step(filter);
        tab->_run_step_list(steps);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.shown.size(), 1);
        const ShownBox box = f.shown.first();
        if (listed.isEmpty()) {
            QVERIFY2(!box.text.contains(QStringLiteral("Some of the steps failed.")), qPrintable(box.text));
            QVERIFY2(box.text.contains(QStringLiteral("nope")) || box.details.contains(QStringLiteral("nope")),
                     qPrintable(box.text + box.details));
        } else {
            QVERIFY2(box.text.endsWith(QStringLiteral("Some of the steps failed. \n\nPlease see details below, or check "
                                                      "activity log for additional info.")),
                     qPrintable(box.text));
            const QStringList lines = box.details.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), listed.size());
            for (qsizetype i = 0; i < lines.size(); ++i)
                QVERIFY2(lines.at(i).startsWith(QStringLiteral("- ")) && lines.at(i).contains(listed.at(i)),
                         qPrintable(lines.at(i)));
        }
        QCOMPARE(view->model()->rowCount(), rows);
        // The rebuilt table has no current cell.
        QVERIFY(!view->currentIndex().isValid());
        QVERIFY(tab->has_changes());
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
    }

    // An OK that names no destination is refused, whatever the mode, and nothing starts.
    void save_outcome_without_a_destination_data()
    {
        QTest::addColumn<bool>("save_mode");
        QTest::newRow("save") << true;
        QTest::newRow("export data") << false;
    }
    void save_outcome_without_a_destination()
    {
        QFETCH(bool, save_mode);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = nullptr, .save_mode = save_mode, .export_data_mode = !save_mode});
        QCOMPARE(f.shown.size(), 1);
        // A plain error box of the tab: the system-error wording under the default title.
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nPlease select destination to save"));
        QVERIFY(!tab->save_ws_thread);
        QVERIFY(!tab->export_data_thread);
        QVERIFY(!tab->wsm->ws->export_data_step.has_value());
        QVERIFY(tab->ready());
    }

    // OK in the save dialog with no destination closes the dialog; the worksheet then says what is
    // missing, and nothing is written or exported.
    void ok_in_the_save_dialog_without_a_destination_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("save as, path emptied") << int(vantrel::SaveMode::SAVE_AS);
        QTest::newRow("export data, nothing typed") << int(vantrel::SaveMode::EXPORT_DATA);
    }
    void ok_in_the_save_dialog_without_a_destination()
    {
        QFETCH(int, mode);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        bool stayed_open = false;
        when_shown<vantrel::SaveDialog>([&stayed_open](vantrel::SaveDialog *dialog) {
            dialog->ui->output_conn_edit->selectAll();
            QTest::keyClick(dialog->ui->output_conn_edit, Qt::Key_Delete);
            press_ok(dialog);
            // A dialog that kept itself open would hold save() here: it is closed so the test goes on.
            stayed_open = dialog->isVisible();
            if (stayed_open)
                dialog->reject();
        });
        tab->save(static_cast<vantrel::SaveMode>(mode));
        QVERIFY(!stayed_open);
        QCOMPARE(f.box_texts(), QStringList{QStringLiteral("A system error occurred:\n\nPlease select destination to save")});
        QVERIFY(!tab->save_ws_thread);
        QVERIFY(!tab->export_data_thread);
        QVERIFY(!tab->wsm->ws->export_data_step.has_value());
        QVERIFY(tab->ready());
    }

    // The save dialog is told the larger of the current and the loaded row counts (5 loaded).
    void save_dialog_is_told_the_larger_row_count_data()
    {
        QTest::addColumn<int>("current_rows");  // -1: a filter leaves 3
        QTest::addColumn<qint64>("told_rows");
        QTest::newRow("current smaller") << -1 << qint64(5);
        QTest::newRow("current larger") << 8 << qint64(8);
        QTest::newRow("equal") << 5 << qint64(5);
    }
    void save_dialog_is_told_the_larger_row_count()
    {
        QFETCH(int, current_rows);
        QFETCH(qint64, told_rows);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (current_rows < 0) {
            tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QCOMPARE(tab->wsm->df()->row_count(), int64_t(3));
        } else {
            // The current data differs from what was loaded (the loaded 5 rows stay the original).
            QStringList cities;
            for (int i = 0; i < current_rows; ++i)
                cities << QStringLiteral("city%1").arg(i);
            tab->wsm->ws->df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings(cities)});
        }
        QVERIFY(tab->wsm->ws->original_df);
        QCOMPARE(tab->wsm->ws->original_df->row_count(), int64_t(5));
        qint64 told = -1;
        when_shown<vantrel::SaveDialog>([&told](vantrel::SaveDialog *dialog) {
            told = dialog->row_count;
            dialog->reject();
        });
        tab->save(vantrel::SaveMode::SAVE_AS);
        QCOMPARE(told, told_rows);
    }

    // The selection kept over a run comes back by name, numbered afresh in its old order; a
    // column the run removed is skipped.
    // The selection comes back by name, numbered from 0 in its order; a name that is gone is
    // not restored and the count of those restored is returned. A column renamed by a step is
    // such a name: a, b, c picked, b renamed, leaves a and c selected as 0 and 1.
    void selection_restored_by_name_skips_names_gone()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n5,6,7,8\n"));
        const auto orders = [tab] {
            QMap<QString, int> map;
            for (const auto &stat : tab->wsm->col_view_stat_list())
                if (stat.is_selected)
                    map[stat.col_name] = stat.select_order;
            return map;
        };
        tab->arr_prev_selected_columns_ordered = {QStringLiteral("a"), QStringLiteral("gone"), QStringLiteral("c")};
        QCOMPARE(tab->select_previously_selected_columns(), 2);
        QCOMPARE(orders(), (QMap<QString, int>{{"a", 0}, {"c", 1}}));
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());

        select_columns(f, tab, {0, 1, 2});
        tab->_run_step(Step(StepType::RENAME_COLUMN,
                            {{StepParam::FROM_COLUMN_NAME, QStringLiteral("b")}, {StepParam::TO_COLUMN_NAME, QStringLiteral("x")}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(header_texts(tab->ui->table_view), (QStringList{"a", "x", "c", "d"}));
        QCOMPARE(tab->get_selected_columns(), (QStringList{"a", "c"}));
        QCOMPARE(orders(), (QMap<QString, int>{{"a", 0}, {"c", 1}}));
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());
    }

    // The restored selection is numbered from 0 also after clicks have used up order numbers.
    void restored_selection_is_numbered_from_zero_after_clicks()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n5,6,7,8\n"));
        // Picked, then dropped again with Ctrl: nothing is selected, a number is used up.
        select_columns(f, tab, {3, 3});
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QCOMPARE(tab->select_order_last_used, 1);
        tab->arr_prev_selected_columns_ordered = {QStringLiteral("c"), QStringLiteral("a")};
        QCOMPARE(tab->select_previously_selected_columns(), 2);
        QMap<QString, int> orders;
        for (const auto &stat : tab->wsm->col_view_stat_list())
            if (stat.is_selected)
                orders[stat.col_name] = stat.select_order;
        QCOMPARE(orders, (QMap<QString, int>{{"c", 0}, {"a", 1}}));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"c", "a"}));
    }

    // The highlight of a selected column covers the rows around the top row, up to the last row.
    void highlight_window_ends_at_the_last_row_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("50 rows, never scrolled") << 50;
        QTest::newRow("exactly 100 rows at the top") << 100;
    }
    void highlight_window_ends_at_the_last_row()
    {
        QFETCH(int, rows);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("numbers.csv"), numbered_csv(rows)));
        QTableView *view = tab->ui->table_view;
        select_columns(f, tab, {1});
        const SelectedRows shown = selected_rows(view, 1);
        QCOMPARE(shown.first, 0);
        QCOMPARE(shown.last, rows - 1);
        QCOMPARE(shown.count, rows);
        QCOMPARE(selected_rows(view, 0).count, 0);
    }

    void selection_comes_back_by_name_after_a_run()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n5,6,7,8\n"));
        select_columns(f, tab, {2, 0, 1});
        QCOMPARE(tab->get_selected_columns(), (QStringList{"c", "a", "b"}));
        tab->_run_step(Step(StepType::DELETE_COLUMNS, {{StepParam::COLUMN_LIST, QStringList{"a"}}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(tab->get_selected_columns(), (QStringList{"c", "b"}));
        QMap<QString, int> orders;
        for (const auto &stat : tab->wsm->col_view_stat_list())
            if (stat.is_selected)
                orders[stat.col_name] = stat.select_order;
        QCOMPARE(orders, (QMap<QString, int>{{"c", 0}, {"b", 1}}));
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());
    }

    // Hidden columns that are selected stay selected over a step run, in their pick order,
    // while the commands still read only the visible ones.
    void hidden_selected_columns_come_back_after_a_run()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n5,6,7,8\n"));
        select_columns(f, tab, {1, 2});
        trigger(tab, QStringLiteral("toggle_visible_column"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QStringList hidden;
        for (const auto &stat : tab->wsm->col_view_stat_list())
            if (stat.is_hidden)
                hidden << stat.col_name;
        QCOMPARE(hidden, (QStringList{"b", "c"}));
        // A plain click on d, then Shift on a: the range takes the hidden b and c along.
        select_columns(f, tab, {3});
        QHeaderView *header = tab->ui->table_view->horizontalHeader();
        f.state->shift_pressed = true;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
        f.state->shift_pressed = false;
        QCOMPARE(tab->get_selected_columns(false, false), (QStringList{"d", "a", "b", "c"}));

        tab->_run_step(filter_step(QStringLiteral("col[a] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 1);
        QCOMPARE(tab->get_selected_columns(false, false), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"d", "a"}));
    }

    // Every entry of the action table as the user meets it: text, tool tip, shortcut, icon.
    void action_entries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("tool_tip");
        vantrel::IconManager &icons = vantrel::icons_glbl;
        icons.reset_icons();
        const auto row = [](const char *name, const char *text, const QIcon &icon, const char *shortcut,
                            const char *tool_tip) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text)
                                << icon.pixmap(QSize(16, 16)).toImage() << QString::fromLatin1(shortcut)
                                << QString::fromLatin1(tool_tip);
        };
        row("analyze", "Analyze", icons.analyze_icon(), "", "Statistical Analysis");
        row("profile", "Profile", icons.profile_icon(), "", "Advanced Data Profiling");
        row("graph", "Graph", icons.graph_icon(), "", "");
        row("groupby_columns_analyze", "Group By", icons.groupby_columns_icon(), "", "Group By (Summarize)");
        row("stats", "Quick Stats", icons.quick_stats_icon(), "", "Quick Statistics");
        row("pivot", "Quick Pivot", icons.quick_pivot_icon(), "", "Quick Pivot Table to groupby and summarize");
        row("data_prep", "Prepare", icons.data_prep_icon(), "", "Data preparation and cleaning menu");
        row("sort_column", "Sort", icons.sort_column_icon(), "", "");
        row("sort_asc", "Sort Ascending", icons.sort_asc_icon(), "Ctrl+Down", "");
        row("sort_desc", "Sort Descending", icons.sort_desc_icon(), "Ctrl+Up", "");
        row("filter_column", "Filter", icons.filter_column_icon(), "Ctrl+F", "");
        row("toggle_visible_column", "Show / Hide", icons.toggle_visible_column_icon(), "", "Show / Hide Columns");
        row("move_left_column", "Move Left", icons.move_left_column_icon(), "Ctrl+Left", "Move selected column(s) to left");
        row("move_right_column", "Move Right", icons.move_right_column_icon(), "Ctrl+Right", "Move selected column(s) to right");
        row("delete_column", "Delete", icons.delete_columns_icon(), "", "Delete selected column");
        row("rename_column", "Rename", icons.rename_columns_icon(), "Ctrl+R", "Rename selected column");
        row("split_column", "Split", icons.split_column_icon(), "", "Split Column using a certain character or text");
        row("convert_column_type", "Convert", icons.convert_column_type_icon(), "", "Convert Data Type");
        row("missing", "Missing", icons.missing_icon(), "", "Handle missing values");
        row("groupby_columns_data_prep", "Group By", icons.groupby_columns_icon(), "", "Group By (Summarize)");
        row("categorical_map", "Categorical", icons.categorical_map_icon(), "", "Map categorical values to index");
        row("one_hot", "One Hot", icons.one_hot_icon(), "", "One Hot Encoding for Categorical Columns");
        row("join", "Join", icons.join_icon(), "", "Join two Worksheets");
        row("xl_prep", "Excel Prep", icons.xl_prep_icon(), "", "Data preparation using Excel");
        row("advanced_main", "Advanced", icons.analyze_icon(), "", "");
        row("formula", "Formula", icons.formula_icon(), "Ctrl+X", "Add a Formula");
        row("sql", "Query", icons.sql_icon(), "", "Run SQL query");
        row("code", "Code", icons.code_icon(), "", "Run custom Python code");
        row("model", "Model", icons.model_icon(), "Ctrl+M", "Create AI/ML models to predict the unknown");
        row("predict", "Predict", icons.predict_icon(), "Ctrl+P", "Predict the unknown using AI/ML models");
        row("steps_main", "Steps", icons.steps_icon(), "", "");
        row("steps", "Steps", icons.steps_icon(), "", "View and update all the steps executed so far");
        row("undo", "Undo", icons.undo_icon(), "Ctrl+Z", "Undo last step");
        row("redo", "Redo", icons.redo_icon(), "Ctrl+Y", "Redo last step that was undone");
        row("activity_log", "Logs", icons.activity_log_icon(), "", "");
        row("activity_main", "Activity", icons.activity_icon(), "", "");
        row("activity", "Activity", icons.activity_icon(), "Ctrl+A", "Open / close activity pane to view system logs and messages from all users");
        row("view_user_comments_only", "View user comments only", icons.filter_to_show_icon(), "", "View user comments only, eliminating system activities");
        row("view_system_activities_only", "View system activities only", icons.filter_to_show_icon(), "", "View system activities only, eliminating user comments");
        row("view_system_activity_errors_only", "View system activity errors only", icons.filter_to_remove_icon(), "", "View system activities which are about errors only, eliminating all other activities");
        row("view_all_activity_popup", "View all activities", icons.activity_icon(), "", "View all activities without any filtering");
        row("cloud_worker_config_main", "Cloud Worker", icons.cloud_worker_config_icon(), "", "");
        row("cloud_worker_config", "Worker", icons.cloud_worker_config_icon(), "", "View and configure cloud node worker and sampling settings");
        row("upload_to_cloud", "Upload To Cloud", icons.upload_icon(), "", "Upload your local data to cloud and start using cloud features");
        row("load_from_original", "Load fresh data", icons.cloud_data_icon(), "", "Load fresh data from its original source and re-apply steps");
        row("refresh_from_cloud", "Reload", icons.reload_icon(), "F5", "Get fresh data from cloud node using sampling settings");
        row("replicate", "Replicate", icons.replicate_icon(), "", "Replicate this tab using the same or different cloud node and sampling settings");
        row("change_data_source", "Change Data Source", icons.cloud_data_icon(), "", "Change data source to read new data");
        row("change_sampling_settings", "Change Sampling", icons.sample_icon(), "", "Change sampling settings to reload fresh data and re-execute steps");
        row("change_engine", "Change Data Engine", icons.engine_icon(), "", "Change data processing engine to reload fresh data and re-execute steps");
        row("change_node", "Change Cloud Node", icons.cloud_icon, "", "Change cloud node to reload fresh data and re-execute steps");
        row("view_node_details", "View Cloud Node Details", icons.cloud_icon, "", "View cloud node instance, capacity and worker information");
        row("export_code", "Deploy", icons.deploy_icon(), "", "Export code to run on another system and deploy to production");
        row("change_value", "Change Values", icons.change_value_icon(), "", "Change this value to a new one for ALL cells in this column");
        row("filter_to_remove", "Filter to remove cell value", icons.filter_to_remove_icon(), "", "Filter and remove all rows with this value");
        row("filter_to_show", "Filter to keep cell value", icons.filter_to_show_icon(), "", "Filter to remove other values, and only show only this value");
        row("filter_to_show_l", "Filter to keep <", icons.filter_to_show_icon(), "", "Filter and only show rows less than this value");
        row("filter_to_show_le", "Filter to keep <=", icons.filter_to_show_icon(), "", "Filter and only show rows less than or equal to this value");
        row("filter_to_show_g", "Filter to keep >", icons.filter_to_show_icon(), "", "Filter and only show rows greater than this value");
        row("filter_to_show_ge", "Filter to keep >=", icons.filter_to_show_icon(), "", "Filter and only show rows greater than or equal to this value");
        row("filter_in_popup", "Filter menu", icons.filter_column_icon(), "", "Open filter menu");
    }
    void action_entries()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QImage, icon);
        QFETCH(QString, shortcut);
        QFETCH(QString, tool_tip);
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto *entry = tab->_find_action(name);
        QVERIFY(entry);
        QAction *action = entry->popup_action ? entry->popup_action.data() : entry->toolbar_action.data();
        if (!action) {
            // A menu of the menu bar only.
            QVERIFY(entry->main_menu);
            QCOMPARE(entry->main_menu->title(), text);
            return;
        }
        QCOMPARE(action->text(), text);
        QCOMPARE(action->icon().pixmap(QSize(16, 16)).toImage(), icon);
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        if (!tool_tip.isEmpty()) {
            QCOMPARE(action->toolTip(), tool_tip);
            if (entry->toolbar_action)
                QCOMPARE(entry->toolbar_action->toolTip(), tool_tip);
        } else {
            // No tip of its own: the entry and its button show their text, as Qt does by default.
            QVERIFY(!entry->tooltip);
            QCOMPARE(action->toolTip(), text);
            if (entry->toolbar_action)
                QCOMPARE(entry->toolbar_action->toolTip(), text);
        }
    }

    // What the table builds: the six menus with their entries, the first tool-bar level, the
    // drop-down menus, the second level of Analyze and Prepare and the way back.
    void menus_and_tool_bar_as_built()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto texts = [](const QList<QAction *> &actions) {
            QStringList list;
            for (const QAction *action : actions)
                list << action->text();
            return list;
        };
        const auto menu_texts = [&](const char *name) { return texts(tab->_find_action(QLatin1String(name))->main_menu->actions()); };
        const auto drop_down_texts = [&](const char *name) {
            return texts(tab->_find_action(QLatin1String(name))->popup_menu->actions());
        };
        QStringList menus;
        for (QAction *action : f.window->menubar->actions())
            for (const auto &entry : tab->tab_action_list)
                if (entry->main_menu && entry->main_menu->menuAction() == action)
                    menus << action->text();
        QCOMPARE(menus, (QStringList{"Analyze", "Prepare", "Advanced", "Steps", "Activity", "Cloud Worker"}));
        // Side by side between the window's own menus, just before its hidden place for tab
        // menus; the worksheet's tool-bar buttons likewise end just before the window's place
        // for tab buttons, with the window's own buttons around them.
        const QList<QAction *> bar = f.window->menubar->actions();
        const qsizetype first_menu = bar.indexOf(tab->_find_action(QStringLiteral("analyze"))->main_menu->menuAction());
        QVERIFY(first_menu > 0);
        QCOMPARE(bar.at(first_menu - 1), f.window->file_menu->menuAction());
        QStringList side_by_side;
        for (qsizetype n = first_menu; n < first_menu + menus.size() && n < bar.size(); ++n)
            side_by_side << bar.at(n)->text();
        QCOMPARE(side_by_side, menus);
        QVERIFY(first_menu + menus.size() + 1 < bar.size());
        QCOMPARE(bar.at(first_menu + menus.size()), f.window->menu_placeholder_for_tabs->menuAction());
        QCOMPARE(bar.at(first_menu + menus.size() + 1), f.window->help_menu->menuAction());
        const QList<QAction *> tools = f.window->toolbar->actions();
        const qsizetype anchor = tools.indexOf(f.window->action_placeholder_for_tabs);
        QVERIFY(anchor > 0 && anchor + 1 < tools.size());
        QCOMPARE(tools.at(anchor - 1), tab->_find_action(QStringLiteral("export_code"))->toolbar_action.data());
        QCOMPARE(tools.at(anchor + 1), f.window->action_settings);
        QVERIFY(tools.indexOf(f.window->action_explore) < tools.indexOf(tab->back_toolbar_action));
        QVERIFY(tools.indexOf(tab->back_toolbar_action)
                < tools.indexOf(tab->_find_action(QStringLiteral("analyze"))->toolbar_action.data()));
        QCOMPARE(menu_texts("analyze"), (QStringList{"Profile", "Graph", "Group By", "Quick Stats", "Quick Pivot"}));
        QCOMPARE(menu_texts("data_prep"),
                 (QStringList{"Sort", "Sort Ascending", "Sort Descending", "Filter", "Show / Hide", "Move Left",
                              "Move Right", "Delete", "Rename", "Split", "Convert", "Missing", "Group By",
                              "Categorical", "One Hot", "Join", "Excel Prep"}));
        QCOMPARE(menu_texts("advanced_main"), (QStringList{"Formula", "Query", "Code", "Model", "Predict"}));
        QCOMPARE(menu_texts("steps_main"), (QStringList{"Steps", "Undo", "Redo", "Logs", "Deploy"}));
        QCOMPARE(menu_texts("activity_main"),
                 (QStringList{"Activity", "View user comments only", "View system activities only",
                              "View system activity errors only", "View all activities"}));
        const QStringList worker_entries{"Upload To Cloud", "Load fresh data", "Reload", "Replicate", "Change Data Source",
                                         "Change Sampling", "Change Data Engine", "Change Cloud Node",
                                         "View Cloud Node Details"};
        QCOMPARE(menu_texts("cloud_worker_config_main"), QStringList{"Worker"} + worker_entries);

        QCOMPARE(drop_down_texts("analyze"), menu_texts("analyze"));
        QCOMPARE(drop_down_texts("data_prep"),
                 (QStringList{"Sort", "Filter", "Show / Hide", "Move Left", "Move Right", "Delete", "Rename", "Split",
                              "Convert", "Missing", "Group By", "Categorical", "One Hot", "Join"}));
        QCOMPARE(drop_down_texts("steps"), (QStringList{"Undo", "Redo", "Logs"}));
        QCOMPARE(drop_down_texts("activity"), menu_texts("activity_main").mid(1));
        QCOMPARE(drop_down_texts("cloud_worker_config"), worker_entries);

        const auto shown_buttons = [&] {
            QStringList names;
            if (tab->back_toolbar_action->isVisible())
                names << QStringLiteral("back");
            for (const auto &entry : tab->tab_action_list)
                if (entry->toolbar_action && entry->toolbar_action->isVisible())
                    names << entry->name;
            return names;
        };
        const QStringList first_level{"analyze", "data_prep", "xl_prep", "formula", "sql", "code", "model",
                                      "predict", "steps", "activity", "cloud_worker_config", "export_code"};
        QCOMPARE(shown_buttons(), first_level);
        tab->_find_action(QStringLiteral("analyze"))->toolbar_action->trigger();
        QCOMPARE(shown_buttons(), (QStringList{"back", "profile", "graph", "groupby_columns_analyze", "stats", "pivot"}));
        tab->back_toolbar_action->trigger();
        QCOMPARE(shown_buttons(), first_level);
        tab->_find_action(QStringLiteral("data_prep"))->toolbar_action->trigger();
        QCOMPARE(shown_buttons(),
                 (QStringList{"back", "sort_column", "filter_column", "toggle_visible_column", "move_left_column",
                              "move_right_column", "delete_column", "rename_column", "split_column", "convert_column_type",
                              "missing", "groupby_columns_data_prep", "categorical_map", "one_hot", "join"}));
        tab->back_toolbar_action->trigger();
        QCOMPARE(shown_buttons(), first_level);
        QVERIFY(f.shown.isEmpty());
    }

    // The openers of the two second levels do not look at the worksheet's state: reached while
    // it is busy, they switch the toolbar all the same, without the busy box.
    void sub_menu_openers_skip_the_busy_check_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QList<bool>>("main_buttons");
        QTest::newRow("analyze") << "analyze" << "stats" << QList<bool>{};
        QTest::newRow("data_prep") << "data_prep" << "sort_column" << QList<bool>{false};
    }
    void sub_menu_openers_skip_the_busy_check()
    {
        QFETCH(QString, opener);
        QFETCH(QString, child);
        QFETCH(QList<bool>, main_buttons);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QList<bool> told;
        f.state->signals->connect_to_on_mainframe_toggle_toolbar_action_visibility(
            f.state.get(), [&told](bool visible) { told << visible; });
        tab->set_ready(false);
        if (opener == QLatin1String("analyze"))
            tab->on_analyze();
        else
            tab->on_data_prep();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QVERIFY(tab->back_toolbar_action->isVisible());
        QVERIFY(tab->_find_action(child)->toolbar_action->isVisible());
        QVERIFY(!tab->_find_action(opener)->toolbar_action->isVisible());
        QCOMPARE(told, main_buttons);
        tab->set_ready(true);
    }

    // The Worker entries after a reset: a loadable original source offers only "Load fresh data"
    // (and no Reload, so F5 has no entry to fire), a node the seven node entries. Another user's
    // comment marks the Activity button, and the mark stays. The main window hides nothing.
    void worker_entries_and_the_activity_mark()
    {
        SheetviewFixture f;
        const QStringList node_entries{"refresh_from_cloud", "replicate",     "change_data_source",
                                       "change_node",        "change_engine", "change_sampling_settings",
                                       "view_node_details"};
        const auto shown = [](WSTab *tab) {
            QStringList names;
            for (const char *name : {"upload_to_cloud", "load_from_original", "refresh_from_cloud", "replicate",
                                     "change_data_source", "change_node", "change_engine", "change_sampling_settings",
                                     "view_node_details"})
                if (tab->_find_action(QString::fromLatin1(name))->popup_action->isVisible())
                    names << QString::fromLatin1(name);
            return names;
        };
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->get_mainframe_actions_to_hide().isEmpty());
        tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(
            vantrelcore::ConnConfPtr(std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"))));
        tab->reset_toolbar_actions();
        QCOMPARE(shown(tab), QStringList{"load_from_original"});
        // The Cloud Worker menu of the menu bar and the Worker drop-down show the same entries.
        const auto visible_texts = [](const QMenu *menu) {
            QStringList texts;
            for (const QAction *action : menu->actions())
                if (action->isVisible())
                    texts << action->text();
            return texts;
        };
        QCOMPARE(visible_texts(tab->_find_action(QStringLiteral("cloud_worker_config_main"))->main_menu),
                 (QStringList{"Worker", "Load fresh data"}));
        QCOMPARE(visible_texts(tab->_find_action(QStringLiteral("cloud_worker_config"))->popup_menu),
                 QStringList{"Load fresh data"});
        QCOMPARE(tab->_find_action(QStringLiteral("refresh_from_cloud"))->popup_action->shortcut(), QKeySequence(Qt::Key_F5));

        auto created = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
            .tab_id = 9,
            .tab_name = QStringLiteral("on node"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
            .node = std::make_shared<vantrelcore::CloudNode>()});
        WSTab *on_node = created.release();
        f.tabs.append(on_node);
        on_node->reset_toolbar_actions();
        QCOMPARE(shown(on_node), node_entries);
        QCOMPARE(visible_texts(on_node->_find_action(QStringLiteral("cloud_worker_config_main"))->main_menu),
                 (QStringList{"Worker", "Reload", "Replicate", "Change Data Source", "Change Sampling",
                              "Change Data Engine", "Change Cloud Node", "View Cloud Node Details"}));

        const auto activity_image = [tab] {
            return tab->_find_action(QStringLiteral("activity"))->toolbar_action->icon().pixmap(QSize(16, 16)).toImage();
        };
        const QImage plain = vantrel::icons_glbl.activity_icon().pixmap(QSize(16, 16)).toImage();
        const QImage marked = vantrel::icons_glbl.activity_icon_with_comment().pixmap(QSize(16, 16)).toImage();
        QVERIFY(plain != marked);
        tab->reset_toolbar_actions();
        QCOMPARE(activity_image(), plain);
        const QList<vantrelcore::ActivityLog> before = tab->wsm->ws->activity_log_list;
        tab->wsm->ws->activity_log_list.append(vantrelcore::ActivityLog{vantrelcore::ActivityLog::TYPE_COMMENT,
                                                                       QStringLiteral("hi"), QStringLiteral("someone-else"),
                                                                       QDateTime::currentDateTimeUtc()});
        tab->reset_toolbar_actions();
        QCOMPARE(activity_image(), marked);
        tab->wsm->ws->activity_log_list = before;
        tab->reset_toolbar_actions();
        QCOMPARE(activity_image(), marked);
    }

    // A worksheet opened the way the window opens one: through the tab manager, which puts
    // its page in the tab holder. Null when it did not open and settle.
    static WSTab *open_through_the_tab_manager(SheetviewFixture &f)
    {
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        f.signals->on_open_sheetview(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QString(), false);
        if (!QTest::qWaitFor([&f] { return f.tm_for_test->live_tab_count() == 1; }, 10000))
            return nullptr;
        auto *tab = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        return tab && SheetviewFixture::wait_idle(tab) ? tab : nullptr;
    }

    // The tab header of a worksheet shows the small table icon.
    void header_shows_the_table_icon()
    {
        SheetviewFixture f;
        WSTab *tab = open_through_the_tab_manager(f);
        QVERIFY(tab);
        const QIcon shown = f.window->tab_holder->tabIcon(f.window->tab_holder->indexOf(tab->tab_widget));
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixmap(QSize(16, 16)).toImage(),
                 vantrel::icons_glbl.table_mini_icon().pixmap(QSize(16, 16)).toImage());
    }

    // The title of a worksheet's tab offers the main window's Save, Save As and Rename and no
    // entries of the worksheet's own; the worksheet's menu is named "Worksheet".
    void tab_title_menu_offers_save_save_as_and_rename()
    {
        SheetviewFixture f;
        WSTab *tab = open_through_the_tab_manager(f);
        QVERIFY(tab);
        const int index = f.window->tab_holder->indexOf(tab->tab_widget);
        QVERIFY(index >= 0);
        const auto [names, own_entries] = f.tm_for_test->get_get_tab_name_right_click_actions(index);
        QCOMPARE(names, std::optional<QStringList>(QStringList{"save", "save_as", "rename"}));
        QVERIFY(!own_entries);
        QCOMPARE(WSTab::get_menu_name(), QStringLiteral("Worksheet"));
    }

    // A worksheet without any recorded step has nothing to undo: a system error, nothing run.
    void undo_without_steps_is_a_system_error()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->step_list.clear();
        tab->on_undo();
        QCOMPARE(f.box_texts(), QStringList{"A system error occurred:\n\nNo Steps found to undo."});
        QVERIFY(tab->undo_step_list.isEmpty());
        QVERIFY(!tab->step_thread);
    }

    // Closing lets go of the table at once: the model is emptied and goes, the view is left
    // without it, the statistics cache and the worksheet's data are dropped. A busy notice
    // hidden afterwards (a load ending late) leaves the view alone instead of reaching for it.
    void closing_lets_go_of_the_table_and_the_worksheet()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QPointer<vantrel::VTLTM> model = tab->gridmodel;
        QPointer<QTableView> view = tab->ui->table_view.data();
        QVERIFY(model && view);
        QCOMPARE(view->model(), static_cast<QAbstractItemModel *>(model.data()));
        QVERIFY(model->rowCount() > 0);
        vantrelcore::ColStats cached;
        cached.col_name = QStringLiteral("amount");
        tab->col_stats_cache_list << cached;
        tab->show_tab_is_busy_msg(QStringLiteral("Loading"));
        QVERIFY(view->isHidden());
        f.tabs.removeAll(tab);
        tab->delete_();
        QVERIFY(!tab->gridmodel);
        QVERIFY(model);  // goes once the event loop runs, emptied already
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(model->columnCount(), 0);
        QVERIFY(!tab->ui->table_view);
        QVERIFY(view);
        QVERIFY(!view->model());
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        QVERIFY(!tab->wsm->df());
        QVERIFY(tab->wsm->step_list().isEmpty());
        tab->hide_tab_is_busy_msg();
        QVERIFY(tab->ui->tab_is_busy_label->isHidden());
        QVERIFY(tab->ui->tab_is_busy_label->text().isEmpty());
        QVERIFY(view->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!model, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->_find_action(QStringLiteral("upload_to_cloud"))->popup_action->isVisible(), 10000);
        delete tab->tab_widget;
        delete tab;
    }

    // Closing a worksheet ends its worker on the node; a clean-up that fails is only logged.
    void closing_cleans_up_the_node_worker_data()
    {
        QTest::addColumn<bool>("with_worker");
        QTest::newRow("no node") << false;
        QTest::newRow("worker on an unreachable node") << true;
    }
    void closing_cleans_up_the_node_worker()
    {
        QFETCH(bool, with_worker);
        NodeFixture f;
        f.scripted->set_result(QStringLiteral("alpha"), vantrelcore::OPResult::fail(QStringLiteral("node unreachable")));
        QStringList warnings;
        vantrelcore::Logger &log = vantrelcore::log_manager_glbl.get_logger();
        log.set_listener([&warnings](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::WARNING)
                warnings << text;
        });
        auto stop_listening = qScopeGuard([&log] { log.set_listener({}); });
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (with_worker) {
            auto node = std::make_shared<vantrelcore::CloudNode>();
            node->name = QStringLiteral("alpha");
            tab->wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(node, QStringLiteral("w-1"));
        }
        QAction *upload = tab->_find_action(QStringLiteral("upload_to_cloud"))->popup_action;
        QVERIFY(upload->isVisible());
        f.tabs.removeAll(tab);
        tab->delete_();
        // The tab's own closing runs once the clean-up has ended: its actions go.
        QTRY_VERIFY_WITH_TIMEOUT(!upload->isVisible(), 10000);
        if (with_worker) {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warnings.first().startsWith(QStringLiteral("Could not clean up node after worksheet is closed. Msg: ")),
                     qPrintable(warnings.first()));
            QVERIFY2(warnings.first().endsWith(QStringLiteral("node unreachable")), qPrintable(warnings.first()));
        } else {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
        }
        const auto kills = f.scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(kills.size(), with_worker ? 1 : 0);
        if (with_worker)
            QCOMPARE(kills.first().worker_id_list, QStringList{"w-1"});
        QVERIFY(f.shown.isEmpty());
        delete tab->tab_widget;
        delete tab;
    }
    // A Save of a worksheet without a file, and Save As, Export Data or Apply Steps of one that has a file,
    // open the save dialog on the operation asked for; nothing is written until its OK.
    void save_requests_that_ask_first_data()
    {
        QTest::addColumn<bool>("has_file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("operation");  // shown in the dialog
        QTest::addColumn<QString>("box");        // what the dialog itself tells, if anything
        QTest::newRow("save, no file yet") << false << int(vantrel::SaveMode::SAVE) << "Save Worksheet" << "";
        QTest::newRow("save as, saved before") << true << int(vantrel::SaveMode::SAVE_AS) << "Save Worksheet As" << "";
        QTest::newRow("export data, saved before") << true << int(vantrel::SaveMode::EXPORT_DATA) << "Export Data" << "";
        // A worksheet on this computer is told by the dialog that steps run on a cloud node.
        QTest::newRow("apply steps, saved before") << true << int(vantrel::SaveMode::APPLY_STEPS)
                                                   << "Apply Steps to another Data Source"
                                                   << "Please upload data to a cloud node and try again";
    }
    void save_requests_that_ask_first()
    {
        QFETCH(bool, has_file);
        QFETCH(int, mode);
        QFETCH(QString, operation);
        QFETCH(QString, box);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString file = f.dir.filePath(QStringLiteral("kept.vtl"));
        if (has_file)
            tab->save_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(file);
        QString operation_shown;
        bool dialog_seen = false;
        when_shown<vantrel::SaveDialog>([&](vantrel::SaveDialog *dialog) {
            dialog_seen = true;
            operation_shown = dialog->ui->operation_combo->currentText();
            dialog->reject();
        });
        tab->save(static_cast<vantrel::SaveMode>(mode));
        QVERIFY(dialog_seen);
        QCOMPARE(operation_shown, operation);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!tab->save_ws_thread);
        QVERIFY(!QFile::exists(file));
        const QString told = f.box_texts().join(QLatin1Char('|'));
        if (box.isEmpty())
            QVERIFY2(f.shown.isEmpty(), qPrintable(told));
        else
            QVERIFY2(f.shown.size() == 1 && told.contains(box), qPrintable(told));
    }
};

QTEST_MAIN(TestWSTabEvents)
#include "tst_ws_tab_events.moc"
