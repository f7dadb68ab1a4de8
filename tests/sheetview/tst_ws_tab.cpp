// The worksheet tab: loading a CSV file, column selection by click, Shift and Ctrl, steps, undo
// and redo, the busy refusal, the action table, saving (in its job) and reopening, unreadable
// sources and closing with unsaved work.
#include "support/job_ended.h"
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QStatusBar>
#include <QToolBar>

#include "commonwidgets/vtl_status_bar.h"
#include "glyphstore/icon_manager.h"
#include "gridmodel/vtltm.h"
#include "pagekeeper/tab_manager.h"
#include "sheetchrome/ws_colab_widget.h"
#include "runtimecontext/app_state.h"
#include "modeldialogs/save_dialog.h"
#include "sheetjobs/create_and_check_model_thread.h"
#include "sheetjobs/is_airflow_dag_active_thread.h"
#include "sheetjobs/quick_pivot_thread.h"
#include "sheetjobs/quick_stat_thread.h"
#include "sheetjobs/register_model_thread.h"
#include "sheetjobs/step_on_node_thread.h"
#include "sheetjobs/xl_export_thread.h"
#include "sheetjobs/xl_import_thread.h"
#include "sheetview_fixture.h"
#include "vantrelcore/util.h"
#include "ws_tab_driving.h"
#include "support/log_capture.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/worksheet_file.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QSemaphore>
#include <atomic>

using vantrel::WSTab;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

Step filter_step(const QString &expression)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}});
}

Step sort_step(const QStringList &columns, const QVariantList &ascending)
{
    return Step(StepType::SORT, {{StepParam::COLUMN_LIST, QVariant(columns)}, {StepParam::ASCENDING_LIST, ascending}});
}

// The texts of one view column, top to bottom.
void click_header(QTableView *view, int section, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QHeaderView *header = view->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
}

// Holds the first write of a save job that reaches the point just before its file replaces
// the old one, until released; counts the save jobs' writes that reach that point. Auto-save
// copies pass.
class HeldWrite {
public:
    HeldWrite()
    {
        vantrelcore::WorksheetFile::set_interrupt_hook([state = _state](const QString &stage) {
            if (stage != QLatin1String("written") || !dynamic_cast<vantrel::SaveWSThread *>(QThread::currentThread()))
                return;
            if (state->writes.fetch_add(1) == 0) {
                state->holding.release();
                state->gate.acquire();
            }
        });
    }
    ~HeldWrite()
    {
        release();
        vantrelcore::WorksheetFile::set_interrupt_hook({});
    }
    // Turns the event loop until the write is held.
    bool wait_held() { return QTest::qWaitFor([this] { return _state->holding.tryAcquire(); }, 20000); }
    void release()
    {
        if (!std::exchange(_released, true))
            _state->gate.release();
    }
    int writes() const { return _state->writes; }

private:
    struct State {
        std::atomic<int> writes{0};
        QSemaphore holding;
        QSemaphore gate;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
    bool _released = false;
};

// A job of the given kind that runs until it is asked to stop.
template <class Job>
class UntilStopped : public Job {
public:
    using Job::Job;

protected:
    void _run() override
    {
        while (!this->isInterruptionRequested())
            QThread::msleep(5);
    }
};

// Save As through the dialog, typing `target`.
void save_as(WSTab *tab, const QString &target, vantrel::SaveMode mode = vantrel::SaveMode::SAVE_AS)
{
    when_shown<vantrel::SaveDialog>([target](vantrel::SaveDialog *dialog) {
        dialog->ui->output_conn_edit->selectAll();
        QTest::keyClicks(dialog->ui->output_conn_edit, target);
        press_ok(dialog);
    });
    tab->save(mode);
}

int saved_step_count(const QString &path)
{
    return int(vantrelcore::WorksheetFile::read(path).step_dicts.size());
}

}  // namespace

class TestWSTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void load_shows_rows_and_is_ready()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->ready());
        QTableView *view = tab->ui->table_view;
        QVERIFY(view->isVisible());
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(view->model()->columnCount(), 3);
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Oslo", "Nice"}));
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales"));
        QVERIFY(!tab->has_changes());
    }

    // Freshly loaded data starts with no column selected, also when the tab still remembers
    // columns picked before: those were picked on other data.
    void a_loaded_table_starts_without_a_selection()
    {
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->arr_prev_selected_columns_ordered = {QStringLiteral("price")};
        QVERIFY(tab->open());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->state(), vantrel::TabState::READY);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
        QVERIFY(tab->get_selected_columns(false, false).isEmpty());
    }

    // Every rebuild of the table (the load, each finished run) shows each column's type in its
    // title.
    void rebuilt_tables_show_type_icons()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        const auto icon_keys = [view] {
            QList<qint64> keys;
            for (int c = 0; c < view->model()->columnCount(); ++c)
                keys << view->model()->headerData(c, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().cacheKey();
            return keys;
        };
        const QList<qint64> expected{vantrel::icons_glbl.txt_icon.cacheKey(), vantrel::icons_glbl.float_icon.cacheKey(),
                                     vantrel::icons_glbl.int_icon.cacheKey()};
        QCOMPARE(icon_keys(), expected);
        for (const QIcon &icon : {vantrel::icons_glbl.txt_icon, vantrel::icons_glbl.float_icon, vantrel::icons_glbl.int_icon})
            QVERIFY(!icon.isNull());
        for (const QString &expression : {QStringLiteral("col[price] > 5"), QStringLiteral("col[qty] > 1")}) {
            tab->_run_step(filter_step(expression));
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QCOMPARE(icon_keys(), expected);
        }
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Lima", "Nice"}));
    }

    void header_clicks_select_in_click_order()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;

        click_header(view, 2);
        QCOMPARE(tab->get_selected_columns(), QStringList{"qty"});
        // Ctrl adds in click order.
        f.state->ctl_pressed = true;
        click_header(view, 0, Qt::ControlModifier);
        QCOMPARE(tab->get_selected_columns(), (QStringList{"qty", "city"}));
        f.state->ctl_pressed = false;
        // Shift extends from the last clicked column, numbering the new ones left to right.
        click_header(view, 2);
        f.state->shift_pressed = true;
        click_header(view, 0, Qt::ShiftModifier);
        QCOMPARE(tab->get_selected_columns(), (QStringList{"qty", "city", "price"}));
        f.state->shift_pressed = false;
        // A plain click without modifiers clears stale flags and selects one column.
        f.state->ctl_pressed = true;
        click_header(view, 1);
        QCOMPARE(tab->get_selected_columns(), QStringList{"price"});
        // The selection is highlighted in the view around the top row.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 5);
    }

    // Header clicks in turn ("2" plain, "^2" with Ctrl, "+2" with Shift) and the columns read out
    // in select order: Shift needs a selected anchor, and re-selects what its range covers as
    // the newest picks.
    void header_click_sequences_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("ctrl on the only selected column") << QStringList{"1", "^1"} << QStringList{};
        QTest::newRow("shift as the first click") << QStringList{"+1"} << QStringList{};
        QTest::newRow("shift from a deselected anchor") << QStringList{"^0", "^0", "+2"} << QStringList{};
        QTest::newRow("shift from the new anchor") << QStringList{"^0", "^0", "+1", "^1", "+2"} << QStringList{"price", "qty"};
        QTest::newRow("plain, then shift to the right") << QStringList{"0", "+2"} << QStringList{"city", "price", "qty"};
        QTest::newRow("plain, then shift to the left") << QStringList{"2", "+0"} << QStringList{"qty", "city", "price"};
        QTest::newRow("shift re-selects its range last")
            << QStringList{"0", "^2", "+0"} << QStringList{"qty", "city", "price"};
    }
    void header_click_sequences()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        for (const QString &click : std::as_const(clicks)) {
            const bool ctrl = click.startsWith(QLatin1Char('^'));
            const bool shift = click.startsWith(QLatin1Char('+'));
            f.state->ctl_pressed = ctrl;
            f.state->shift_pressed = shift;
            click_header(view, click.right(1).toInt(),
                         ctrl ? Qt::ControlModifier : (shift ? Qt::ShiftModifier : Qt::NoModifier));
        }
        f.state->ctl_pressed = false;
        f.state->shift_pressed = false;
        QCOMPARE(tab->get_selected_columns(false), selected);
    }

    // A Ctrl or Shift flag still set from a key released while the window had no focus stops
    // counting at the next header click made without a modifier key: that click selects its
    // column alone, and the flag is off afterwards.
    void stale_modifier_flags_are_dropped_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("ctrl left set") << true;
        QTest::newRow("shift left set") << false;
    }
    void stale_modifier_flags_are_dropped()
    {
        QFETCH(bool, ctrl);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n"));
        QTableView *view = tab->ui->table_view;
        click_header(view, 0);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"a"});
        (ctrl ? f.state->ctl_pressed : f.state->shift_pressed) = true;
        click_header(view, 2);
        QCOMPARE(tab->get_selected_columns(false), QStringList{"c"});
        QVERIFY(!f.state->ctl_pressed);
        QVERIFY(!f.state->shift_pressed);
        const QModelIndexList highlighted = view->selectionModel()->selectedIndexes();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.first().column(), 2);
    }

    // A Shift click extends from its anchor without picking the anchor again: the anchor keeps
    // its earlier place in the read-out, before the columns the extension re-selects.
    void shift_leaves_the_anchor_in_its_place_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("to the right") << QStringList{"3", "+0", "+1"} << QStringList{"d", "a", "c", "b"};
        QTest::newRow("to the left") << QStringList{"0", "+3", "+2"} << QStringList{"a", "b", "d", "c"};
    }
    void shift_leaves_the_anchor_in_its_place()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("four.csv"), "a,b,c,d\n1,2,3,4\n"));
        QTableView *view = tab->ui->table_view;
        for (const QString &click : std::as_const(clicks)) {
            const bool shift = click.startsWith(QLatin1Char('+'));
            f.state->shift_pressed = shift;
            click_header(view, click.right(1).toInt(), shift ? Qt::ShiftModifier : Qt::NoModifier);
        }
        f.state->shift_pressed = false;
        QCOMPARE(tab->get_selected_columns(false), selected);
    }

    // A pending header index that matches no column selects nothing: a right click or a plain
    // click there empties the selection, a Ctrl or Shift click leaves it as it was. The index is
    // consumed either way.
    void pending_index_without_a_column_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("right click") << QStringLiteral("right") << QStringList{};
        QTest::newRow("plain click") << QStringLiteral("plain") << QStringList{};
        QTest::newRow("ctrl click") << QStringLiteral("ctrl") << QStringList{"city", "qty"};
        QTest::newRow("shift click") << QStringLiteral("shift") << QStringList{"city", "qty"};
    }
    void pending_index_without_a_column()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, selected);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        select_columns(f, tab, {0, 2});
        QCOMPARE(tab->get_selected_columns(false), (QStringList{"city", "qty"}));
        QCOMPARE(tab->previous_column_clicked, 2);
        const int nowhere = 7;
        if (kind == QLatin1String("right"))
            tab->column_right_clicked = nowhere;
        else
            tab->column_clicked = nowhere;
        f.state->ctl_pressed = kind == QLatin1String("ctrl");
        f.state->shift_pressed = kind == QLatin1String("shift");
        tab->_handle_column_selection();
        f.state->ctl_pressed = false;
        f.state->shift_pressed = false;
        QCOMPARE(tab->get_selected_columns(false), selected);
        QCOMPARE(tab->column_clicked, -1);
        QCOMPARE(tab->column_right_clicked, -1);
        for (const auto &stat : tab->wsm->col_view_stat_list())
            QCOMPARE(stat.select_order == -1, !stat.is_selected);
    }

    // Selected columns that are all hidden: the commands' read-out is empty and its message names
    // visible columns; read without that need they are there. The message without the need names
    // plain columns.
    void only_hidden_columns_selected()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        auto stats = tab->wsm->col_view_stat_list();
        QCOMPARE(stats[1].col_name, QStringLiteral("price"));
        stats[1].is_hidden = true;
        stats[1].is_selected = true;
        stats[1].select_order = 0;
        tab->wsm->set_col_view_stat_list(stats);
        QVERIFY(tab->get_selected_columns().isEmpty());
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nPlease select visible column(s) for this step."));
        QCOMPARE(tab->get_selected_columns(true, false), QStringList{"price"});
        QCOMPARE(f.shown.size(), 1);
        stats[1].is_selected = false;
        stats[1].select_order = -1;
        tab->wsm->set_col_view_stat_list(stats);
        QVERIFY(tab->get_selected_columns(true, false).isEmpty());
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nPlease select column(s) for this step."));
    }

    // Ctrl-clicking the only selected column leaves nothing selected and the statistics hidden.
    void ctrl_deselecting_the_only_column_hides_its_statistics()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        click_header(view, 1);
        QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
        f.state->ctl_pressed = true;
        click_header(view, 1, Qt::ControlModifier);
        f.state->ctl_pressed = false;
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QVERIFY(!tab->ui->mini_hist_action->isVisible());
    }

    // A column's statistics drawn on the toolbar of a wide window: the mini histogram stays
    // within 300 by 52 pixels, and the quick pivot summary beside it stays hidden with the
    // texts it was built with.
    void shown_statistics_keep_the_strip_small_and_the_pivot_summary_hidden()
    {
        SheetviewFixture f;
        f.window->resize(1800, 700);
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        click_header(tab->ui->table_view, 1);
        QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
        vantrel::MiniHist *hist = tab->ui->mini_hist;
        QTRY_VERIFY(hist->isVisible());
        QVERIFY(!hist->vtl_stats_chart_view->bin_edges.isEmpty());
        QVERIFY2(hist->maximumWidth() <= 300 && hist->maximumHeight() <= 52,
                 qPrintable(QStringLiteral("%1 x %2").arg(hist->maximumWidth()).arg(hist->maximumHeight())));
        QVERIFY2(hist->width() <= 300 && hist->height() <= 52,
                 qPrintable(QStringLiteral("%1 x %2").arg(hist->width()).arg(hist->height())));
        QVERIFY(f.window->toolbar->actions().contains(tab->ui->pivot_summary_frame_action.data()));
        QVERIFY(!tab->ui->pivot_summary_frame_action->isVisible());
        QVERIFY(!tab->ui->pivotSummaryFrame->isVisible());
        QCOMPARE((QStringList{tab->ui->quickPivotHeaderLabel->text(), tab->ui->quickPivotColLabel->text(),
                              tab->ui->quickPivotCellSummaryLabel->text()}),
                 (QStringList{"Quick Pivot Summary", "Column ", "Avg of "}));
    }

    // Once nothing is selected the highlight is left alone: the view keeps the cells it showed,
    // both when a Ctrl click drops the only column and when a plain click lands on no column.
    void an_emptied_selection_keeps_the_last_highlight_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::newRow("ctrl click on the only column") << true;
        QTest::newRow("plain click on no column") << false;
    }
    void an_emptied_selection_keeps_the_last_highlight()
    {
        QFETCH(bool, ctrl);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        click_header(view, 1);
        const QModelIndexList highlighted = view->selectionModel()->selectedIndexes();
        QCOMPARE(highlighted.size(), 5);
        for (const QModelIndex &index : highlighted)
            QCOMPARE(index.column(), 1);
        if (ctrl) {
            f.state->ctl_pressed = true;
            click_header(view, 1, Qt::ControlModifier);
            f.state->ctl_pressed = false;
        } else {
            tab->column_clicked = 7;
            tab->_handle_column_selection();
        }
        QVERIFY(tab->get_selected_columns(false).isEmpty());
        QCOMPARE(view->selectionModel()->selectedIndexes(), highlighted);
    }

    void nothing_selected_names_visible_columns()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->get_selected_columns().isEmpty());
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nPlease select visible column(s) for this step."));
    }

    void filter_sort_undo_redo()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(1, 240);
        click_header(view, 1);

        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(!tab->ready());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Nice"}));
        tab->_run_step(sort_step({QStringLiteral("city"), QStringLiteral("price")}, {true, false}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), (QStringList{"Lima", "Nice", "Oslo", "Rome"}));
        // Widths and the selection survive the runs; the title shows unsaved work.
        QCOMPARE(view->columnWidth(1), 240);
        QCOMPARE(tab->get_selected_columns(), QStringList{"price"});
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
        QVERIFY(tab->has_changes());

        tab->on_undo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), (QStringList{"Oslo", "Rome", "Lima", "Nice"}));
        tab->on_undo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(tab->undo_step_list.size(), 2);
        // Nothing left after the load: an empty replay, reported as a success.
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Steps completed successfully"));
        tab->on_redo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(view->model()->rowCount(), 4);
        tab->on_redo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), (QStringList{"Lima", "Nice", "Oslo", "Rome"}));
        tab->on_redo();
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nNo Steps found to redo."));
        // Each request is recorded as a successful system entry, not as a failure.
        QStringList log;
        for (const vantrelcore::ActivityLog &entry : tab->wsm->activity_log_list())
            log << entry.log_type + QLatin1Char(' ') + entry.text;
        const QString success = vantrelcore::ActivityLog::TYPE_SYS_SUCCESS + QLatin1Char(' ');
        QCOMPARE(log.count(success + QStringLiteral("Undo step requested, applying all steps from start")), 2);
        QCOMPARE(log.count(success + QStringLiteral("Redo step requested")), 2);
        QVERIFY(log.filter(QStringLiteral(" step requested")).size() == 4);
        // A new step after an undo leaves nothing to redo.
        tab->on_undo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->undo_step_list.isEmpty());
        const QStringList shown_rows = column_texts(view, 0);
        const qsizetype boxes = f.box_texts().size();
        tab->on_redo();
        QCOMPARE(f.box_texts().size(), boxes + 1);
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nNo Steps found to redo."));
        QVERIFY(tab->ready());
        QCOMPARE(column_texts(view, 0), shown_rows);
    }

    // A worksheet whose sampling asks for steps on the cloud only, without a node: every step is
    // refused with the node-only box, and the undo history stays for a redo.
    void steps_only_on_the_cloud_without_a_node_are_refused()
    {
        SheetviewFixture f;
        auto settings = std::make_shared<vantrelcore::SamplingSettings>();
        settings->run_steps_only_on_cloud = true;
        auto created = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
            .tab_id = 3,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV)),
            .sampling_settings = settings});
        WSTab *tab = created.release();
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.tabs.append(tab);
        tab->open();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const auto steps = tab->wsm->step_list();
        tab->undo_step_list = {filter_step(QStringLiteral("col[qty] > 1"))};
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(2, 230);
        click_header(view, 2);
        QTRY_VERIFY(tab->ui->mini_hist_action->isVisible());
        const auto widths = [tab] {
            QList<int> list;
            for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
                list << stat.width;
            return list;
        };
        const QList<int> stored_widths = widths();
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QCOMPARE(f.box_titles(), QStringList{"Node only step"});
        QCOMPARE(f.shown.first().text, QStringLiteral("A system error occurred:\n\nThis advanced step can only run on a cloud "
                                                      "node.\nPlease start a new cloud node or use an existing one to run "
                                                      "this step."));
        QVERIFY(tab->ready());
        QVERIFY(!tab->step_thread);
        QCOMPARE(tab->wsm->step_list(), steps);
        QCOMPARE(tab->undo_step_list.size(), 1);
        // Nothing was prepared for a refresh: selection, stored widths and statistics stay.
        QCOMPARE(tab->get_selected_columns(false), QStringList{"qty"});
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());
        QCOMPARE(widths(), stored_widths);
        QCOMPARE(view->columnWidth(2), 230);
        QVERIFY(tab->ui->mini_hist_action->isVisible());
    }

    void undo_of_the_load_alone_is_refused()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->on_undo();
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nCannot undo first data loading step."));
        QVERIFY(tab->undo_step_list.isEmpty());
        QVERIFY(!tab->step_thread);
        QVERIFY(tab->ready());
        // Nothing was undone, so there is nothing to redo either.
        tab->on_redo();
        QCOMPARE(f.box_texts().size(), 2);
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nNo Steps found to redo."));
        QVERIFY(!tab->step_thread);
    }

    // Only a lone load step is kept from undo: a worksheet whose one step is an ordinary step
    // undoes it like any other, replaying nothing, and can redo it.
    void undo_of_a_lone_ordinary_step_is_done()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const Step lone = filter_step(QStringLiteral("col[price] > 5"));
        tab->wsm->ws->step_list = {lone};
        tab->on_undo();
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->undo_step_list, QList<Step>{lone});
        QVERIFY(tab->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
        QStringList log;
        for (const vantrelcore::ActivityLog &entry : tab->wsm->activity_log_list())
            log << entry.text;
        QCOMPARE(log.count(QStringLiteral("Undo step requested, applying all steps from start")), 1);

        tab->on_redo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->undo_step_list.isEmpty());
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);
    }

    // An undo or redo whose run the step runner refuses (a node-only step, no node) changes
    // nothing: the step undone stays in the worksheet and off the redo list, so that a redo
    // cannot run it twice; the step to redo stays on the list for a later try.
    void refused_undo_and_redo_keep_the_history()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const Step load = tab->wsm->step_list().first();
        Step on_node = filter_step(QStringLiteral("col[price] > 5"));
        on_node.run_on_node = true;
        const Step last = filter_step(QStringLiteral("col[qty] > 1"));
        const QList<Step> steps{load, on_node, last};
        tab->wsm->ws->step_list = steps;
        vantrel::StepThread *const last_run = tab->step_thread;

        tab->on_undo();
        QCOMPARE(f.box_titles(), QStringList{"Node only step"});
        QVERIFY(tab->undo_step_list.isEmpty());
        QCOMPARE(tab->wsm->step_list(), steps);
        QCOMPARE(tab->step_thread.data(), last_run);
        QVERIFY(tab->ready());
        tab->on_redo();
        QCOMPARE(f.box_texts().last(), QStringLiteral("An error occurred:\n\nNo Steps found to redo."));
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(tab->wsm->step_list(), steps);

        tab->undo_step_list = {on_node};
        tab->on_redo();
        QCOMPARE(f.box_titles().last(), QStringLiteral("Node only step"));
        QCOMPARE(tab->undo_step_list, QList<Step>{on_node});
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(tab->wsm->step_list(), steps);
        QVERIFY(tab->ready());
    }

    // An undo whose re-run fails (a remaining step no longer runs on the loaded data) is told
    // like any failed run; the step it took off stays on the redo list, and the redo then runs.
    void failed_undo_rerun_keeps_the_step_for_redo()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const Step load = tab->wsm->step_list().first();
        const Step broken = filter_step(QStringLiteral("col[nope] > 1"));
        const Step last = filter_step(QStringLiteral("col[price] > 5"));
        tab->wsm->ws->step_list = {load, broken, last};

        tab->on_undo();
        QVERIFY(tab->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("nope")) || f.shown.first().details.contains(QStringLiteral("nope")),
                 qPrintable(f.shown.first().text + f.shown.first().details));
        QCOMPARE(tab->undo_step_list, QList<Step>{last});
        QVERIFY(tab->ready());

        tab->on_redo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->undo_step_list.isEmpty());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Rome", "Lima", "Nice"}));
    }

    void failed_step_is_listed_and_table_kept()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString copy = tab->_get_autosave_path();
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales"));
        tab->_run_step_list({filter_step(QStringLiteral("col[price] > 5")), filter_step(QStringLiteral("col[nope] > 1"))});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);
        QVERIFY(f.shown.last().text.contains(QStringLiteral("Some of the steps failed.")));
        QCOMPARE(f.shown.last().details.count(QStringLiteral("- ")), 1);
        // A partly failed list is still a change of the worksheet: auto-saved, title marked.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy) && !tab->auto_save_thread, 10000);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
    }

    // The end of a local run is told once the tab is ready again and the table shows the run's
    // result: the error box of a partly failed list, or the status-bar text of a successful
    // one, comes over a worksheet the user can go on with.
    void a_runs_end_is_told_over_the_rebuilt_table_data()
    {
        QTest::addColumn<QString>("second_filter");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("rows");
        QTest::newRow("one step fails") << "col[nope] > 1" << "Some of the steps failed." << 4;
        QTest::newRow("every step runs") << "col[qty] > 1" << "Steps completed successfully" << 3;
    }
    void a_runs_end_is_told_over_the_rebuilt_table()
    {
        QFETCH(QString, second_filter);
        QFETCH(QString, told);
        QFETCH(int, rows);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        // Ready as the user sees it: the worksheet's commands can be used again.
        QAction *undo = tab->_find_action(QStringLiteral("undo"))->popup_action;
        QList<bool> ready_when_told;
        QList<int> rows_when_told;
        const auto note = [&ready_when_told, &rows_when_told, tab, undo] {
            ready_when_told << (tab->ready() && undo->isEnabled());
            rows_when_told << tab->ui->table_view->model()->rowCount();
        };
        vantrel::MsgBox::set_test_handler([&f, &note, &told](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            if (box.text().contains(told))
                note();
            return QMessageBox::Ok;
        });
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, tab, [&note, &told](const QString &text) {
            if (text == told)
                note();
        });
        tab->_run_step_list({filter_step(QStringLiteral("col[price] > 5")), filter_step(second_filter)});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(ready_when_told, QList<bool>{true});
        QCOMPARE(rows_when_told, QList<int>{rows});
    }

    // A busy worksheet refuses with the busy box alone: the cloud commands ask nothing of the
    // cloud first (no cloud is set up here, so its question would show).
    void busy_tab_refuses_commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("undo") << "undo";
        QTest::newRow("redo") << "redo";
        QTest::newRow("profile") << "profile";
        QTest::newRow("predict") << "predict";
        QTest::newRow("export_code") << "export_code";
        QTest::newRow("sql") << "sql";
    }
    void busy_tab_refuses_commands()
    {
        QFETCH(QString, command);
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->open();
        QVERIFY(!tab->ready());
        // Something to redo: a refused command leaves the undo history as it was.
        tab->undo_step_list = {filter_step(QStringLiteral("col[qty] > 1"))};
        const QHash<QString, std::function<void()>> commands{{"undo", [tab] { tab->on_undo(); }},
                                                             {"redo", [tab] { tab->on_redo(); }},
                                                             {"profile", [tab] { tab->on_profile(); }},
                                                             {"predict", [tab] { tab->on_predict(); }},
                                                             {"export_code", [tab] { tab->on_export_code(); }},
                                                             {"sql", [tab] { tab->on_sql(); }}};
        commands.value(command)();
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Busy"));
        QCOMPARE(f.shown.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        QCOMPARE(tab->undo_step_list.size(), 1);
        QVERIFY(SheetviewFixture::wait_idle(tab));
    }

    void action_table_and_readiness()
    {
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(int(tab->tab_action_list.size()), 62);
        QStringList names;
        QStringList shortcuts;
        for (const auto &action : tab->tab_action_list) {
            names << action->name;
            if (action->shortcut)
                shortcuts << *action->shortcut;
        }
        QCOMPARE(names.first(), QStringLiteral("analyze"));
        QCOMPARE(names.at(32), QStringLiteral("undo"));
        QCOMPARE(names.last(), QStringLiteral("filter_in_popup"));
        // The whole creation order, group by group.
        const QStringList in_order{
            // Analyze.
            "analyze", "profile", "graph", "groupby_columns_analyze", "stats", "pivot",
            // Prepare.
            "data_prep", "sort_column", "sort_asc", "sort_desc", "filter_column", "toggle_visible_column",
            "move_left_column", "move_right_column", "delete_column", "rename_column", "split_column",
            "convert_column_type", "missing", "groupby_columns_data_prep", "categorical_map", "one_hot", "join", "xl_prep",
            // Advanced.
            "advanced_main", "formula", "sql", "code", "model", "predict",
            // Steps.
            "steps_main", "steps", "undo", "redo", "activity_log",
            // Activity.
            "activity_main", "activity", "view_user_comments_only", "view_system_activities_only",
            "view_system_activity_errors_only", "view_all_activity_popup",
            // Cloud worker.
            "cloud_worker_config_main", "cloud_worker_config", "upload_to_cloud", "load_from_original",
            "refresh_from_cloud", "replicate", "change_data_source", "change_sampling_settings", "change_engine",
            "change_node", "view_node_details",
            // Deployment, then the cell menu.
            "export_code", "cell_popup", "change_value", "filter_to_remove", "filter_to_show", "filter_to_show_l",
            "filter_to_show_le", "filter_to_show_g", "filter_to_show_ge", "filter_in_popup"};
        QCOMPARE(names, in_order);
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 62);
        QCOMPARE(shortcuts.size(), 13);
        QCOMPARE(QSet<QString>(shortcuts.cbegin(), shortcuts.cend()),
                 (QSet<QString>{"Ctrl+Down", "Ctrl+Up", "Ctrl+F", "Ctrl+Left", "Ctrl+Right", "Ctrl+R", "Ctrl+X",
                                "Ctrl+M", "Ctrl+P", "Ctrl+Z", "Ctrl+Y", "Ctrl+A", "F5"}));
        // Every shortcut works through its action's menu entry.
        for (const auto &action : tab->tab_action_list)
            if (action->shortcut)
                QVERIFY2(action->menu_parent_name && !action->menu_parent_name->isEmpty(), qPrintable(action->name));

        // Busy: everything but the worker and activity buttons is disabled.
        tab->set_ready(false);
        QVERIFY(!tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        QVERIFY(!tab->_find_action(QStringLiteral("filter_to_show"))->popup_action->isEnabled());
        // The activity log and the activity view entries go with the other commands.
        for (const char *name : {"activity_log", "view_user_comments_only", "view_system_activities_only",
                                 "view_system_activity_errors_only", "view_all_activity_popup"})
            QVERIFY2(!tab->_find_action(QString::fromLatin1(name))->popup_action->isEnabled(), name);
        QVERIFY(tab->_find_action(WSTab::CLOUD_WORKER_CONFIG)->toolbar_action->isEnabled());
        QVERIFY(tab->_find_action(WSTab::ACTIVITY)->toolbar_action->isEnabled());
        tab->set_ready(true);
        QVERIFY(tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());

        // A local worksheet offers the upload and none of the node entries.
        tab->reset_toolbar_actions();
        QVERIFY(tab->_find_action(QStringLiteral("upload_to_cloud"))->popup_action->isVisible());
        for (const char *name : {"load_from_original", "refresh_from_cloud", "replicate", "view_node_details"})
            QVERIFY2(!tab->_find_action(QString::fromLatin1(name))->popup_action->isVisible(), name);
        // The menu bar holds the six menus.
        QStringList menus;
        for (QAction *action : f.window->menubar->actions())
            menus << action->text();
        for (const char *menu : {"Analyze", "Prepare", "Advanced", "Steps", "Activity", "Cloud Worker"})
            QVERIFY2(menus.contains(QString::fromLatin1(menu)), menu);
    }

    // While a step runs, the sub-menu openers and the tab launchers are disabled with the other
    // worksheet commands, on the toolbar and in the menus, and come back when the run has ended.
    void launchers_are_disabled_while_steps_run_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened_first");  // the sub-menu the user opens to reach the button
        QTest::newRow("analyze") << "analyze" << "";
        QTest::newRow("data_prep") << "data_prep" << "";
        QTest::newRow("graph") << "graph" << "analyze";
        QTest::newRow("sql") << "sql" << "";
        QTest::newRow("code") << "code" << "";
    }
    void launchers_are_disabled_while_steps_run()
    {
        QFETCH(QString, name);
        QFETCH(QString, opened_first);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        if (!opened_first.isEmpty())
            tab->_find_action(opened_first)->toolbar_action->trigger();
        vantrel::TabAction *action = tab->_find_action(name);
        QVERIFY(action);
        // The toolbar button and, where the command has one, its menu entry. (A hidden button
        // always reads as disabled in Qt, so the button is checked where the user sees it.)
        QList<QAction *> entries{action->toolbar_action.data()};
        if (action->popup_action)
            entries << action->popup_action.data();
        for (QAction *entry : std::as_const(entries)) {
            QVERIFY(entry->isVisible());
            QVERIFY(entry->isEnabled());
        }
        // The run's end comes through the event loop: until then the step is running.
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        QVERIFY(!tab->ready());
        for (QAction *entry : std::as_const(entries))
            QVERIFY(!entry->isEnabled());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        for (QAction *entry : std::as_const(entries))
            QVERIFY(entry->isEnabled());
    }

    // Which sources a worksheet can be made over without a node, and which of them save back
    // to the file they came from without asking.
    void construction_by_source_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("with_node");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("saves_to_source");
        QTest::newRow("csv file") << "sales.csv" << false << true << false;
        QTest::newRow("worksheet file") << "sales.vtl" << false << true << true;
        QTest::newRow("worksheet file, other case") << "sales.VTL" << false << true << false;
        QTest::newRow("in-memory table") << "memory" << false << true << false;
        QTest::newRow("node file, no node") << "node" << false << false << false;
        QTest::newRow("database, no node") << "sqlite" << false << false << false;
        QTest::newRow("node file on a node") << "node" << true << true << false;
        // Data read from a database or a bucket has no file of its own to save back to.
        QTest::newRow("database on a node") << "sqlite" << true << true << false;
        QTest::newRow("S3 object on a node") << "s3" << true << true << false;
        QTest::newRow("no connection, on a node") << "none" << true << false << false;
    }
    void construction_by_source()
    {
        QFETCH(QString, source);
        QFETCH(bool, with_node);
        QFETCH(bool, made);
        QFETCH(bool, saves_to_source);
        SheetviewFixture f;
        vantrel::ConnConfPtr conn;
        if (source == QLatin1String("memory"))
            conn = std::make_shared<vantrelcore::InMemoryConnConf>(vantrelcore::DataFrame::make(
                {QStringLiteral("a")}, {vantrelcore::Column::from_qstrings({QStringLiteral("x")})}));
        else if (source == QLatin1String("node"))
            conn = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv"));
        else if (source == QLatin1String("sqlite"))
            conn = std::make_shared<vantrelcore::SqLiteConnConf>();
        else if (source == QLatin1String("s3"))
            conn = std::make_shared<vantrelcore::S3ConnConf>();
        else if (source != QLatin1String("none"))
            conn = std::make_shared<vantrelcore::LocalFileConnConf>(f.dir.filePath(source));
        vantrel::CloudNodePtr node;
        if (with_node)
            node = std::make_shared<vantrelcore::CloudNode>();
        std::unique_ptr<WSTab> tab;
        QString refusal;
        try {
            tab = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
                .tab_id = 1, .tab_name = QStringLiteral("sales"), .runtimecontext = f.state.get(), .conn_conf = conn, .node = node});
        } catch (const std::invalid_argument &error) {
            refusal = QString::fromUtf8(error.what());
        }
        QCOMPARE(bool(tab), made);
        // A refused worksheet leaves nothing of itself under the window: neither its page nor its
        // Back action (with its Ctrl+B) stays behind. A tab that is made has both.
        QCOMPARE(bool(f.state->tab_holder->findChild<QWidget *>(QStringLiteral("tabwidget_1"))), made);
        QCOMPARE(bool(f.state->toolbar->findChild<QAction *>(QStringLiteral("action_tab_1__back"))), made);
        if (!made) {
            QCOMPARE(refusal, conn ? QStringLiteral("Node is mandatory while creating a WSTab if ConnConf is not "
                                                    "LocalFileConnConf or InMemoryConnConf")
                                   : QStringLiteral("ConnConf is mandatory while creating a WSTab"));
            return;
        }
        QCOMPARE(bool(tab->save_conn_conf), saves_to_source);
        if (saves_to_source)
            QCOMPARE(tab->save_conn_conf.get(), conn.get());
        // Built without an engine configuration, sampling settings or a state: none, and the
        // unknown state.
        QCOMPARE(tab->state(), vantrel::TabState::UNKNOWN);
        QCOMPARE(tab->node.get(), node.get());
        QVERIFY(!tab->node_eng_conf);
        // Without sampling settings the worksheet keeps its own empty ones until it is loaded:
        // no technique, no sizes, nothing reserved for the cloud.
        const std::optional<vantrelcore::SamplingSettings> sampling = tab->sampling_settings();
        QVERIFY(sampling);
        QCOMPARE(sampling->sampling_technique, QString());
        QVERIFY(!sampling->sample_size_app && !sampling->sample_size_node && !sampling->total_rows);
        QVERIFY(!sampling->run_steps_only_on_cloud);
        f.tabs.append(tab.release());
    }

    // A new tab hands its node, the application's cloud manager and its sampling settings to its
    // worksheet engine, loads nothing and starts with nothing pressed, clicked, scrolled,
    // selected or cached, with no model on its table.
    void a_new_tab_as_built_data()
    {
        QTest::addColumn<bool>("with_node");
        QTest::addColumn<bool>("with_settings");
        QTest::newRow("local, no settings") << false << false;
        QTest::newRow("local, with settings") << false << true;
        QTest::newRow("on a node, with settings") << true << true;
    }
    void a_new_tab_as_built()
    {
        QFETCH(bool, with_node);
        QFETCH(bool, with_settings);
        SheetviewFixture f;
        vantrel::CloudNodePtr node = with_node ? std::make_shared<vantrelcore::CloudNode>() : nullptr;
        vantrel::SamplingSettingsPtr settings;
        if (with_settings) {
            settings = std::make_shared<vantrelcore::SamplingSettings>(qint64(900), qint64(300));
            settings->sampling_technique = QStringLiteral("random");
        }
        auto tab = vantrel::Tab::create<WSTab>(vantrel::WSTabArgs{
            .tab_id = 4,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("s.csv"), SALES_CSV)),
            .node = node,
            .sampling_settings = settings});
        QCOMPARE(tab->wsm->node.get(), node.get());
        QCOMPARE(tab->wsm->api_manager->cloud_manager.get(), f.state->cloud_manager.get());
        QVERIFY(f.state->cloud_manager);
        QCOMPARE(tab->wsm->tab_name, QStringLiteral("sales"));
        const std::optional<vantrelcore::SamplingSettings> sampling = tab->sampling_settings();
        QVERIFY(sampling);
        QCOMPARE(sampling->sampling_technique, with_settings ? QStringLiteral("random") : QString());
        QCOMPARE(sampling->total_rows, with_settings ? std::optional<qint64>(900) : std::nullopt);
        QCOMPARE(sampling->sample_size_app, with_settings ? std::optional<qint64>(300) : std::nullopt);

        // Nothing is loaded yet.
        QVERIFY(!tab->wsm->df());
        QVERIFY(!tab->gridmodel);
        QVERIFY(!tab->ui->table_view->model());
        QVERIFY(!tab->load_thread && !tab->clean_up_thread && !tab->step_thread && !tab->get_df_thread);
        // Every header and cell marker reads "none".
        const QList<std::pair<const char *, int>> markers{
            {"column_pressed", tab->column_pressed}, {"column_entered", tab->column_entered},
            {"column_clicked", tab->column_clicked}, {"column_right_clicked", tab->column_right_clicked},
            {"previous_column_clicked", tab->previous_column_clicked},
            {"table_cell_click_row_index", tab->table_cell_click_row_index},
            {"table_cell_click_column_index", tab->table_cell_click_column_index},
            {"last_displayed_row", tab->last_displayed_row}};
        for (const auto &[name, value] : markers)
            QVERIFY2(value == -1, name);
        QCOMPARE(tab->select_order_last_used, 0);
        QVERIFY(!tab->drag_selecting);
        QVERIFY(!tab->replicate);
        QVERIFY(!tab->building_model);
        QVERIFY(!tab->initial_steps);
        QVERIFY(!tab->replacing_current_tab_id);
        QVERIFY(!tab->model_build_start_time);
        QVERIFY(tab->model_build_status_prepdialogs.isNull());
        QVERIFY(tab->cloud_worker_config_prepdialogs.isNull());
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        QCOMPARE(tab->last_hist_col_name, QString());
        QVERIFY(tab->undo_step_list.isEmpty());
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());
        QVERIFY(tab->number_format_util);
        QCOMPARE(tab->tool_tip, QString());
        f.tabs.append(tab.release());
    }

    // A long name is shortened on the tab only; the worksheet keeps it whole.
    void long_name_is_shortened_on_the_tab_only()
    {
        SheetviewFixture f;
        const QString name = QStringLiteral("quarterly_sales_by_region_and_city_2024");
        QCOMPARE(name.size(), 39);
        const QString longer = name + QLatin1Char('x');
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), longer);
        QCOMPARE(tab->tab_name(), longer);
        QCOMPARE(tab->wsm->tab_name, longer);
        const QString renamed = QStringLiteral("renamed_") + longer.left(32);
        QCOMPARE(renamed.size(), 40);
        tab->set_tab_name(renamed);
        QCOMPARE(tab->wsm->tab_name, renamed);
        QCOMPARE(tab->tab_name(), renamed.left(18) + QStringLiteral("..") + renamed.right(10));
        // Setting the name leaves the header as it was: the tab manager updates that itself.
        QCOMPARE(f.window->tab_holder->tabText(f.window->tab_holder->indexOf(tab->tab_widget)), longer);
    }

    // The unsaved-changes marker is on the header only: the tab's name and the worksheet's keep
    // no " *", so the auto-save copy is named without it. The header shows the name as the tab
    // stores it: whole as given at opening, shortened after a rename.
    void the_marker_stays_off_the_name_data()
    {
        QTest::addColumn<QString>("opened_as");
        QTest::addColumn<QString>("renamed_to");
        QTest::addColumn<QString>("header");
        const QString long_name = QStringLiteral("quarterly_sales_by_region_and_city_2024x");
        const QString long_rename = QStringLiteral("renamed_quarterly_sales_by_region_2024");
        QTest::newRow("short name") << "sales" << QString() << "sales *";
        QTest::newRow("long name as opened") << long_name << QString() << long_name + QStringLiteral(" *");
        QTest::newRow("long name after a rename")
            << "sales" << long_rename << long_rename.left(18) + QStringLiteral("..") + long_rename.right(10) + QStringLiteral(" *");
    }
    void the_marker_stays_off_the_name()
    {
        QFETCH(QString, opened_as);
        QFETCH(QString, renamed_to);
        QFETCH(QString, header);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), opened_as);
        const QString full_name = renamed_to.isEmpty() ? opened_as : renamed_to;
        if (!renamed_to.isEmpty())
            tab->set_tab_name(renamed_to);
        const QString stored_name = tab->tab_name();
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        QCOMPARE(f.window->tab_holder->tabText(f.window->tab_holder->indexOf(tab->tab_widget)), header);
        QCOMPARE(tab->tab_name(), stored_name);
        QCOMPARE(tab->wsm->tab_name, full_name);
        const QString copy = tab->_get_autosave_path();
        QVERIFY(QFile::exists(copy));
        QVERIFY2(!QFileInfo(copy).fileName().contains(QLatin1Char('*')), qPrintable(copy));
        // A second change marks the header once, not twice.
        tab->_run_step(filter_step(QStringLiteral("col[price] > 6")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.window->tab_holder->tabText(f.window->tab_holder->indexOf(tab->tab_widget)), header);
        QCOMPARE(tab->wsm->tab_name, full_name);
    }

    void save_and_reopen()
    {
        QFETCH(bool, failing);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->has_changes());
        const QString copy = tab->_get_autosave_path();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy) && !tab->auto_save_thread, 10000);
        QStringList renamed;
        f.signals->connect_to_on_rename_tab(f.window.get(), [&renamed](int, const QString &name) { renamed << name; });
        // Every message the status bar is given, whether or not it is still up when looked at.
        QStringList status;
        QObject::connect(f.state->statusbar, &QStatusBar::messageChanged, f.window.get(),
                         [&status](const QString &message) { status << message; });

        const QString target = failing ? f.dir.filePath(QStringLiteral("missing/q1.vtl")) : f.dir.filePath(QStringLiteral("q1.vtl"));
        // The save dialog offers a path in the application folder; the user types another.
        when_shown<vantrel::SaveDialog>([&target](vantrel::SaveDialog *dialog) {
            QVERIFY(dialog->ui->output_conn_edit->text().endsWith(QLatin1String("sales.vtl")));
            dialog->ui->output_conn_edit->selectAll();
            QTest::keyClicks(dialog->ui->output_conn_edit, target);
            press_ok(dialog);
        });
        tab->save(vantrel::SaveMode::SAVE);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (failing) {
            // The failure is shown; the tab keeps no target, its name and its mark.
            QVERIFY(!f.shown.isEmpty());
            QVERIFY(!tab->save_conn_conf);
            QVERIFY(tab->has_changes());
            QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
            QCOMPARE(renamed.size(), 0);
            QVERIFY(tab->ready());
            QVERIFY(QFile::exists(copy));
            QVERIFY(status.filter(QStringLiteral("Saved worksheet")).isEmpty());
            return;
        }
        QVERIFY(!QFile::exists(copy));
        QVERIFY(f.shown.isEmpty());
        // A written file is reported in the status bar, not in a box.
        QVERIFY2(status.contains(QStringLiteral("Saved worksheet to q1.vtl")), qPrintable(status.join(QLatin1Char('|'))));
        const QString saved = target;
        QVERIFY(QFile::exists(saved));
        QCOMPARE(tab->save_conn_conf->file_path(), saved);
        QVERIFY(!tab->has_changes());
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.first(), QStringLiteral("q1.vtl"));

        // A plain save of a saved worksheet writes at once, without asking; save() without a
        // mode is that plain save. A dialog that opens all the same is noted and closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.window->findChildren<vantrel::SaveDialog *>().isEmpty());
        tab->_run_step(filter_step(QStringLiteral("col[price] < 20")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->has_changes());
        {
            QStringList asked;
            const ModalWatch watch([&asked](QWidget *shown) {
                asked << QString::fromLatin1(shown->metaObject()->className());
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
            });
            tab->save();
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QCOMPARE(asked, QStringList());
        }
        QVERIFY(!tab->has_changes());
        QCOMPARE(saved_step_count(saved), 3);

        WSTab *reopened = f.open_loaded(saved, QStringLiteral("q1.vtl"));
        QCOMPARE(reopened->save_conn_conf->file_path(), saved);
        QCOMPARE(column_texts(reopened->ui->table_view, 0), (QStringList{"Oslo", "Nice"}));
        QCOMPARE(reopened->wsm->step_list().size(), 3);
    }
    void save_and_reopen_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("saved") << false;
        QTest::newRow("failing") << true;
    }

    // A database password goes into the saved worksheet only when the user ticks the box.
    void saved_secrets_follow_the_tick()
    {
        QFETCH(bool, ticked);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto db = std::make_shared<vantrelcore::PostgreSQLConnConf>(vantrelcore::ConnConfArgs{
            .values = {{QStringLiteral("host"), QStringLiteral("db.example")}, {QStringLiteral("password"), QStringLiteral("s3cret-pw")}},
            .bypass_validation = true});
        tab->wsm->ws->step_list << vantrelcore::Step(vantrelcore::StepType::SAVE,
                                                     {{vantrelcore::StepParam::CONN_CONF, QVariant::fromValue(vantrelcore::ConnConfPtr(db))}});
        const QString target = f.dir.filePath(QStringLiteral("with_db.vtl"));
        when_shown<vantrel::SaveDialog>([&target, ticked](vantrel::SaveDialog *dialog) {
            dialog->ui->output_conn_edit->selectAll();
            QTest::keyClicks(dialog->ui->output_conn_edit, target);
            if (ticked) {
                dialog->ui->save_secrets_check->setFocus();
                QTest::keyClick(dialog->ui->save_secrets_check, Qt::Key_Space);
            }
            press_ok(dialog);
        });
        tab->save(vantrel::SaveMode::SAVE_AS);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.shown.isEmpty());
        const vantrelcore::WorksheetFileContent saved = vantrelcore::WorksheetFile::read(target);
        const QByteArray steps = QJsonDocument::fromVariant(saved.step_dicts).toJson();
        QVERIFY(steps.contains("db.example"));
        QCOMPARE(steps.contains("s3cret-pw"), ticked);
    }
    void saved_secrets_follow_the_tick_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("unticked") << false;
        QTest::newRow("ticked") << true;
    }

    // Save As keeps the data in the file only when the user leaves it included in the dialog's
    // advanced options; the steps are saved either way.
    void save_as_follows_the_include_data_choice_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("rows");  // -1: no data in the file
        QTest::newRow("all rows included") << "Include All" << 3;
        QTest::newRow("no data included") << "Do not include data" << -1;
    }
    void save_as_follows_the_include_data_choice()
    {
        QFETCH(QString, choice);
        QFETCH(int, rows);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString target = f.dir.filePath(QStringLiteral("choice.vtl"));
        bool chosen = false;
        when_shown<vantrel::SaveDialog>([&target, &choice, &chosen](vantrel::SaveDialog *dialog) {
            dialog->ui->output_conn_edit->selectAll();
            QTest::keyClicks(dialog->ui->output_conn_edit, target);
            QTest::mouseClick(dialog->ui->advanced_button, Qt::LeftButton);
            QComboBox *combo = dialog->ui->include_data_sampling_combo;
            const int index = combo->findText(choice);
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Home);
            for (int i = 0; i < index; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            chosen = index >= 0 && combo->currentText() == choice;
            press_ok(dialog);
        });
        tab->save(vantrel::SaveMode::SAVE_AS);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(chosen);
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        const vantrelcore::WorksheetFileContent saved = vantrelcore::WorksheetFile::read(target);
        QCOMPARE(saved.step_dicts.size(), 2);
        QCOMPARE(bool(saved.df), rows >= 0);
        if (saved.df)
            QCOMPARE(int(saved.df->row_count()), rows);
    }

    // The write runs in a job: while it is held the window keeps turning, the tab is busy and
    // says so, and another Save is refused; once it ends the file holds the change, the title
    // loses its mark and the auto-save copy is gone.
    void save_runs_in_a_job_and_refuses_a_second()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString target = f.dir.filePath(QStringLiteral("q1.vtl"));
        save_as(tab, target);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(saved_step_count(target), 1);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString copy = tab->_get_autosave_path();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy) && !tab->auto_save_thread, 10000);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));

        HeldWrite held;
        tab->save(vantrel::SaveMode::SAVE);
        QVERIFY(!tab->ready());
        QVERIFY(!tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Saving worksheet to q1.vtl.."));
        bool turned = false;
        QTimer::singleShot(0, f.window.get(), [&turned] { turned = true; });
        QVERIFY(held.wait_held());
        QTRY_VERIFY(turned);
        QCOMPARE(saved_step_count(target), 1);

        // Neither Save nor Save As starts a second writer of the file; no dialog opens.
        tab->save(vantrel::SaveMode::SAVE);
        tab->save(vantrel::SaveMode::SAVE_AS);
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown.last().text,
                 QStringLiteral("An error occurred:\n\nThe worksheet is still being saved.\n\nPlease wait for the save to finish."));
        for (const vantrel::SaveDialog *dialog : f.window->findChildren<vantrel::SaveDialog *>())
            QVERIFY(!dialog->isVisible());
        // A command that changes the worksheet is refused while the write runs.
        tab->on_undo();
        QCOMPARE(f.shown.last().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));

        held.release();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(held.writes(), 1);
        QCOMPARE(saved_step_count(target), 2);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales"));
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!tab->has_changes());
        QCOMPARE(f.shown.size(), 3);
        QVERIFY(tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
    }

    // The save keeps the tab busy on top of its other jobs: one that ends during the write
    // leaves the tab ready only once the write has ended; one still running keeps it busy.
    void save_keeps_the_tab_busy_over_other_jobs()
    {
        QFETCH(bool, job_ended);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        HeldWrite held;
        tab->set_ready(false);
        save_as(tab, f.dir.filePath(QStringLiteral("q1.vtl")));
        QVERIFY(held.wait_held());
        // What the other job's finish handler does.
        if (job_ended)
            tab->set_ready(true);
        QVERIFY(!tab->ready());
        QVERIFY(!tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 20000);
        QCOMPARE(tab->ready(), job_ended);
        QCOMPARE(tab->_find_action(QStringLiteral("undo"))->popup_action->isEnabled(), job_ended);
        QVERIFY(f.shown.isEmpty());
    }
    void save_keeps_the_tab_busy_over_other_jobs_data()
    {
        QTest::addColumn<bool>("job_ended");
        QTest::newRow("the other job ends during the save") << true;
        QTest::newRow("the other job outlasts the save") << false;
    }

    // A comment typed in the activity panel while the write runs may miss the file: the worksheet
    // stays marked unsaved, its auto-save copy follows the save, and the next Save holds it.
    void a_comment_during_a_save_keeps_the_worksheet_unsaved()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString target = f.dir.filePath(QStringLiteral("q1.vtl"));
        save_as(tab, target);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!tab->has_changes());

        HeldWrite held;
        tab->save(vantrel::SaveMode::SAVE);
        QVERIFY(held.wait_held());
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("activity"))->toolbar_action->trigger();
        QVERIFY(panel->isVisible());
        QTest::keyClicks(panel->ui.msg_text_edit, QStringLiteral("checked"));
        QTest::mouseClick(panel->ui.add_msg_tool_button, Qt::LeftButton);
        QVERIFY(!tab->auto_save_thread);
        held.release();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->has_changes());
        QVERIFY(tab->dirty);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tab->_get_autosave_path()) && !tab->auto_save_thread, 10000);
        QVERIFY(f.window->tab_holder->tabText(0).endsWith(QStringLiteral(" *")));

        tab->save(vantrel::SaveMode::SAVE);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(!tab->has_changes());
        const auto comments = [&target] {
            QStringList texts;
            for (const vantrelcore::ActivityLog &entry : vantrelcore::WorksheetFile::read(target).activity_log_list)
                if (entry.is_comment())
                    texts << entry.text;
            return texts;
        };
        QCOMPARE(comments(), QStringList{QStringLiteral("checked")});
        QVERIFY(f.shown.isEmpty());
    }

    void failed_save_keeps_target_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain save, folder gone") << true;
        QTest::newRow("save as under a file") << false;
    }
    // A write that fails shows the error, keeps the save target, the name and the mark, and
    // leaves the tab ready.
    void failed_save_keeps_target()
    {
        QFETCH(bool, plain);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("reports")));
        const QString target = f.dir.filePath(QStringLiteral("reports/q1.vtl"));
        save_as(tab, target);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(QFile::exists(target));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        QVERIFY(f.shown.isEmpty());
        const QString copy = tab->_get_autosave_path();
        QVERIFY(QFile::exists(copy));

        if (plain) {
            QVERIFY(QDir(f.dir.path()).rename(QStringLiteral("reports"), QStringLiteral("moved")));
            tab->save(vantrel::SaveMode::SAVE);
        } else {
            save_as(tab, f.write_csv(QStringLiteral("plain.csv"), SALES_CSV) + QStringLiteral("/q2.vtl"));
        }
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not save the worksheet")), qPrintable(f.shown.first().text));
        QCOMPARE(tab->save_conn_conf->file_path(), target);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
        QVERIFY(tab->has_changes());
        QVERIFY(tab->ready());
        // The copy of the worksheet as it stands stays beside its file (the plain save's folder
        // was moved away with it).
        if (!plain)
            QVERIFY(QFile::exists(copy));
    }

    // Closing the tab while its save is held: the save still ends with the whole file, the
    // worksheet stays whole for it meanwhile, and nothing reports to the closed tab.
    void closing_during_a_save_leaves_the_whole_file()
    {
        SheetviewFixture f;
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        f.signals->on_open_sheetview(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 10000);
        QPointer<WSTab> tab = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(tab);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const std::shared_ptr<vantrelcore::WorksheetManager> wsm = tab->wsm;

        HeldWrite held;
        const QString target = f.dir.filePath(QStringLiteral("closing.vtl"));
        save_as(tab, target);
        QVERIFY(held.wait_held());
        QPointer<vantrel::SaveWSThread> job = tab->save_ws_thread.data();
        QVERIFY(job);
        f.tm_for_test->close_tab({.tab = tab});
        QCOMPARE(f.tm_for_test->live_tab_count(), 0);
        QVERIFY(wsm->df());
        const int shown_before = int(f.shown.size());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!job || testsupport::job_ended(job), 20000);
        const vantrelcore::WorksheetFileContent saved = vantrelcore::WorksheetFile::read(target);
        QCOMPARE(saved.step_dicts.size(), 2);
        QVERIFY(saved.df);
        QCOMPARE(saved.df->row_count(), int64_t(3));
        QCOMPARE(QDir(f.dir.path()).entryList({QStringLiteral(".closing*")}, QDir::Files | QDir::Hidden).size(), 0);
        QCOMPARE(int(f.shown.size()), shown_before);
    }

    // Deleting a tab stops every job it holds, so none goes on reading the worksheet after it.
    void deleting_the_tab_stops_its_jobs_data()
    {
        QTest::addColumn<QString>("member");
        for (const char *member : {"step_node_thread", "quick_stat_thread", "quick_pivot_thread", "xl_export_thread",
                                   "xl_import_thread", "create_and_check_model_thread", "register_model_thread"})
            QTest::newRow(member) << QString::fromLatin1(member);
    }

    void deleting_the_tab_stops_its_jobs()
    {
        QFETCH(QString, member);
        SheetviewFixture f;
        QPointer<WSTab> tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        auto *ctx = f.state.get();
        const auto wsm = tab->wsm;
        std::unique_ptr<QThread> job;
        if (member == QLatin1String("step_node_thread")) {
            auto *j = new UntilStopped<vantrel::StepOnNodeThread>(nullptr, ctx, wsm);
            tab->step_node_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("quick_stat_thread")) {
            auto *j = new UntilStopped<vantrel::QuickStatThread>(nullptr, ctx, wsm);
            tab->quick_stat_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("quick_pivot_thread")) {
            auto *j = new UntilStopped<vantrel::QuickPivotThread>(nullptr, ctx, wsm, QStringLiteral("qty"),
                                                                  QStringList{QStringLiteral("city")}, std::nullopt,
                                                                  QStringLiteral("Sum of qty"));
            tab->quick_pivot_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("xl_export_thread")) {
            auto *j = new UntilStopped<vantrel::XLExportThread>(nullptr, ctx, wsm, f.dir.filePath(QStringLiteral("x.xlsx")));
            tab->xl_export_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("xl_import_thread")) {
            auto *j = new UntilStopped<vantrel::XLImportThread>(nullptr, ctx, wsm, f.dir.filePath(QStringLiteral("x.xlsx")));
            tab->xl_import_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("create_and_check_model_thread")) {
            auto *j = new UntilStopped<vantrel::CreateAndCheckModelThread>(nullptr, ctx, wsm, vantrelcore::ModelConfig{});
            tab->create_and_check_model_thread = j;
            job.reset(j);
        } else {
            auto *j = new UntilStopped<vantrel::RegisterModelThread>(nullptr, ctx, wsm, vantrelcore::ModelConfig{});
            tab->register_model_thread = j;
            job.reset(j);
        }
        job->start();
        QTRY_VERIFY_WITH_TIMEOUT(job->isRunning(), 10000);
        const auto stop = qScopeGuard([&job] {
            job->requestInterruption();
            job->wait();
        });
        tab->delete_();
        // Stopped and waited for by the deletion itself.
        QVERIFY(job->isFinished());
    }

    // The Airflow wait is not one of the tab's job members: closing the tab leaves it running,
    // while a node step job running beside it is stopped.
    void deleting_the_tab_leaves_the_airflow_wait_running()
    {
        SheetviewFixture f;
        QPointer<WSTab> tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        auto *ctx = f.state.get();
        auto wait = std::make_unique<UntilStopped<vantrel::IsAirflowDagActiveThread>>(
            nullptr, ctx, QStringLiteral("http://127.0.0.1:1"), QStringLiteral("sales_flow"));
        auto node_steps = std::make_unique<UntilStopped<vantrel::StepOnNodeThread>>(nullptr, ctx, tab->wsm);
        tab->is_airflow_dag_active = wait.get();
        tab->step_node_thread = node_steps.get();
        const auto stop = qScopeGuard([&wait, &node_steps] {
            for (QThread *job : {static_cast<QThread *>(wait.get()), static_cast<QThread *>(node_steps.get())}) {
                job->requestInterruption();
                job->wait();
            }
        });
        wait->start();
        node_steps->start();
        QTRY_VERIFY_WITH_TIMEOUT(wait->isRunning() && node_steps->isRunning(), 10000);
        tab->delete_();
        QVERIFY(node_steps->isFinished());
        QVERIFY(wait->isRunning());
        QVERIFY(!wait->isInterruptionRequested());
    }

    // The end of the clean-up after closing stops every job the tab still holds in a job slot,
    // also one that started after the close itself (its kinds are not stopped on the way).
    void the_end_of_the_clean_up_stops_the_remaining_jobs_data()
    {
        QTest::addColumn<QString>("member");
        for (const char *member : {"reconfigure_worksheet_thread", "refresh_memory_stat_thread", "create_profile_thread",
                                   "export_code_thread", "xl_model_thread", "download_files_thread"})
            QTest::newRow(member) << QString::fromLatin1(member);
    }
    void the_end_of_the_clean_up_stops_the_remaining_jobs()
    {
        QFETCH(QString, member);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        auto *ctx = f.state.get();
        const auto wsm = tab->wsm;
        QAction *upload = tab->_find_action(QStringLiteral("upload_to_cloud"))->popup_action;
        QVERIFY(upload->isVisible());
        f.tabs.removeAll(tab);
        tab->delete_();
        // Placed in its slot after the close, before the clean-up has reported its end.
        std::unique_ptr<QThread> job;
        if (member == QLatin1String("reconfigure_worksheet_thread")) {
            auto *j = new UntilStopped<vantrel::ReconfigureWorksheetThread>(nullptr, ctx, tab->conn_conf,
                                                                             vantrelcore::SamplingSettings(), tab->tab_id,
                                                                             QStringLiteral("sales"), false);
            tab->reconfigure_worksheet_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("refresh_memory_stat_thread")) {
            auto *j = new UntilStopped<vantrel::RefreshMemoryStatThread>(nullptr, ctx, wsm);
            tab->refresh_memory_stat_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("create_profile_thread")) {
            auto *j = new UntilStopped<vantrel::CreateProfileThread>(nullptr, ctx, wsm, QStringLiteral("sales profile"),
                                                                      QStringLiteral("sales"));
            tab->create_profile_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("export_code_thread")) {
            auto *j = new UntilStopped<vantrel::ExportCodeThread>(nullptr, ctx, QList{wsm}, QStringList{}, QStringList{},
                                                                   QStringLiteral("sales_code"));
            tab->export_code_thread = j;
            job.reset(j);
        } else if (member == QLatin1String("xl_model_thread")) {
            auto *j = new UntilStopped<vantrel::XLModelThread>(nullptr, ctx, wsm, QStringLiteral("model.json"),
                                                                f.dir.filePath(QStringLiteral("m.xlsx")), qint64(10));
            tab->xl_model_thread = j;
            job.reset(j);
        } else {
            auto *j = new UntilStopped<vantrel::DownloadFilesThread>(nullptr, ctx, wsm, QStringList{}, f.dir.path(),
                                                                      QString());
            tab->download_files_thread = j;
            job.reset(j);
        }
        job->start();
        const auto stop = qScopeGuard([&job] {
            job->requestInterruption();
            job->wait();
        });
        // The tab's own closing runs once the clean-up has ended: its actions go, its jobs stop.
        QTRY_VERIFY_WITH_TIMEOUT(!upload->isVisible(), 10000);
        QVERIFY(job->isFinished());
        delete tab->tab_widget;
        delete tab;
    }

    void unreadable_source_leaves_no_tab_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("user_error");
        QTest::newRow("missing") << QStringLiteral("nowhere.csv") << "File not found" << true;
        QTest::newRow("folder") << QStringLiteral("a_folder") << "is a folder" << true;
        QTest::newRow("empty") << QStringLiteral("empty.csv") << "the file is empty" << true;
        QTest::newRow("binary bytes") << QStringLiteral("picture.csv") << "line 1: invalid UTF-8" << true;
        QTest::newRow("long row") << QStringLiteral("long.csv") << "line 3: this row has 3 fields, the header has 2" << true;
        QTest::newRow("damaged worksheet") << QStringLiteral("damaged.vtl") << "damaged" << true;
    }
    // A file the user chose that cannot be read is their error, with the reason in the message
    // itself; no half-open tab stays.
    void unreadable_source_leaves_no_tab()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(bool, user_error);
        SheetviewFixture f;
        QDir(f.dir.path()).mkdir(QStringLiteral("a_folder"));
        testsupport::write_file(f.dir.filePath(QStringLiteral("empty.csv")), QByteArray());
        testsupport::write_file(f.dir.filePath(QStringLiteral("picture.csv")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff", 16));
        testsupport::write_file(f.dir.filePath(QStringLiteral("long.csv")), QByteArray("a,b\n1,2\n3,4,5\n"));
        testsupport::write_file(f.dir.filePath(QStringLiteral("damaged.vtl")), QByteArray("not a zip at all"));
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        f.signals->on_open_sheetview(f.dir.filePath(file), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 0, 10000);
        QCOMPARE(f.shown.size(), 1);
        const QString text = f.shown.first().text;
        QVERIFY2(text.contains(file) || f.shown.first().details.contains(file), qPrintable(text + f.shown.first().details));
        QVERIFY2(text.startsWith(user_error ? QStringLiteral("An error occurred:\n\nLoad failed: ")
                                            : QStringLiteral("A system error occurred:\n\nLoad failed: ")),
                 qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    // A worksheet opened from the window carries the small table picture in its tab header, in
    // the light and in the dark set of pictures.
    void worksheet_header_shows_the_table_picture_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void worksheet_header_shows_the_table_picture()
    {
        QFETCH(bool, dark);
        SheetviewFixture f;
        const bool was_dark = vantrel::icons_glbl.is_dark_mode;
        vantrel::icons_glbl.is_dark_mode = dark;
        vantrel::icons_glbl.reset_icons();
        const auto restore = qScopeGuard([was_dark] {
            vantrel::icons_glbl.is_dark_mode = was_dark;
            vantrel::icons_glbl.reset_icons();
        });
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        f.signals->on_open_sheetview(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 10000);
        auto *tab = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(tab);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const int index = f.window->tab_holder->indexOf(tab->tab_widget);
        QVERIFY(index >= 0);
        const QIcon expected = vantrel::icons_glbl.table_mini_icon();
        QVERIFY(!expected.isNull());
        const QSize size(16, 16);
        const QImage shown = f.window->tab_holder->tabIcon(index).pixmap(size).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, expected.pixmap(size).toImage());
        QCOMPARE(shown, QIcon(dark ? QStringLiteral(":/rc/img/mini/table_white.png")
                                   : QStringLiteral(":/rc/img/mini/table_black.png")).pixmap(size).toImage());
    }

    void close_with_unsaved_work_asks_and_drops_copy()
    {
        SheetviewFixture f;
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        const QString source = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        f.signals->on_open_sheetview(source, QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 10000);
        auto *tab = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(tab);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString copy = tab->_get_autosave_path();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 10000);
        QVERIFY(copy.startsWith(vantrelcore::CoreDef::AUTOSAVE_PATH));

        f.answer = QMessageBox::No;
        f.tm_for_test->close_tab({.tab = tab});
        QCOMPARE(f.tm_for_test->live_tab_count(), 1);
        QCOMPARE(f.shown.size(), 1);
        f.answer = QMessageBox::Yes;
        f.tm_for_test->close_tab({.tab = tab});
        QCOMPARE(f.tm_for_test->live_tab_count(), 0);
        QVERIFY(!QFile::exists(copy));

        // The same source opens again without the unsaved-changes marker.
        f.signals->on_open_sheetview(source, QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 10000);
        auto *again = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(again);
        QVERIFY(SheetviewFixture::wait_idle(again));
        QCOMPARE(again->_get_autosave_path(), copy);
        QVERIFY(!again->has_changes());
        QCOMPARE(f.window->tab_holder->tabText(f.window->tab_holder->indexOf(again->tab_widget)), QStringLiteral("sales"));
    }

    // Puts a folder with a file in it in the place of a worksheet's auto-save copy, so that the
    // copy cannot be removed.
    static bool block_autosave_copy(const QString &copy)
    {
        if (!QDir().mkpath(copy))
            return false;
        testsupport::write_file(QDir(copy).filePath(QStringLiteral("inside.txt")), "x");
        return true;
    }

    // Closing a worksheet whose copy cannot be removed (a folder holds its place) still closes
    // it, and says so in the log instead of leaving the failure unnoticed.
    void closing_with_a_copy_that_cannot_go_is_logged()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("stuck"));
        const QString copy = tab->_get_autosave_path();
        QVERIFY(block_autosave_copy(copy));
        const auto remove_copy = qScopeGuard([&copy] { QDir(copy).removeRecursively(); });
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING, testsupport::Stderr::UNCHANGED);
        f.tabs.removeAll(tab);
        tab->delete_();
        QCOMPARE(log.lines, QStringList{QStringLiteral("Could not remove the auto-save copy ") + copy});
        QVERIFY(!tab->wsm->df());
        QVERIFY(f.shown.isEmpty());
        QVERIFY(QTest::qWaitFor([tab] { return !tab->clean_up_thread || testsupport::job_ended(tab->clean_up_thread); }, 5000));
        delete tab->tab_widget;
        delete tab;
    }

    // A save whose old copy cannot be removed (a folder holds its place) still takes the new
    // file as its target, and says so in the log.
    void saving_with_a_copy_that_cannot_go_is_logged()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("stuck on save"));
        const QString copy = tab->_get_autosave_path();
        QVERIFY(block_autosave_copy(copy));
        const auto remove_copy = qScopeGuard([&copy] { QDir(copy).removeRecursively(); });
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING, testsupport::Stderr::UNCHANGED);
        const QString target = f.dir.filePath(QStringLiteral("kept.vtl"));
        tab->_save_ws(std::make_shared<vantrelcore::LocalFileConnConf>(target));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        QCOMPARE(log.lines, QStringList{QStringLiteral("Could not remove the auto-save copy ") + copy});
        QVERIFY(QFile::exists(target));
        QVERIFY(tab->save_conn_conf);
        QCOMPARE(tab->save_conn_conf->file_path(), target);
        QVERIFY(f.shown.isEmpty());
    }

    // An empty table holds no unsaved work, even beside an auto-save copy.
    void an_empty_table_has_no_unsaved_changes()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("empty.csv"), "price,city\n"), QStringLiteral("empty"));
        QVERIFY(tab->ready());
        QVERIFY(tab->wsm->df());
        QCOMPARE(tab->wsm->df()->row_count(), 0);
        const QString copy = tab->_get_autosave_path();
        QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
        testsupport::write_file(copy, "copy");
        const auto remove_copy = qScopeGuard([&copy] { QFile::remove(copy); });
        QVERIFY(QFile::exists(copy));
        QVERIFY(!tab->has_changes());
    }

    // The copy is written by a job: a burst of changes ends with the latest state in it, and a
    // save made while a copy is being written leaves no copy behind.
    void auto_save_ends_with_latest_state_and_save_drops_it()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("burst"));
        const QString copy = tab->_get_autosave_path();
        for (const char *expression : {"col[price] > 1", "col[price] > 2", "col[price] > 3"}) {
            tab->_run_step(filter_step(QString::fromLatin1(expression)));
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        tab->ws_changed();
        tab->ws_changed();
        QVERIFY(tab->auto_save_thread);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread && !tab->auto_save_pending, 10000);
        const vantrelcore::WorksheetFileContent saved = vantrelcore::WorksheetFile::read(copy);
        QCOMPARE(saved.step_dicts.size(), tab->wsm->ws->step_list.size());
        QVERIFY(QJsonDocument::fromVariant(saved.step_dicts.last()).toJson().contains("col[price] > 3"));
        // The copy keeps the steps, not the data.
        QVERIFY(!saved.df);

        tab->ws_changed();
        tab->ws_changed();
        QVERIFY(tab->auto_save_thread && tab->auto_save_pending);
        tab->_save_ws(std::make_shared<vantrelcore::LocalFileConnConf>(f.dir.filePath(QStringLiteral("burst.vtl"))));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(f.shown.isEmpty());
        QVERIFY(!QFile::exists(copy));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        QVERIFY(!tab->auto_save_pending);
        QVERIFY(!QFile::exists(copy));
        QVERIFY(!tab->has_changes());
    }

    void failed_auto_save_still_counts_as_unsaved()
    {
        SheetviewFixture f;
        // A tab name that cannot become a file: the copy cannot be written.
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("sales"));
        QDir().mkpath(tab->_get_autosave_path());
        QStringList errors;
        vantrelcore::Logger &log = vantrelcore::log_manager_glbl.get_logger();
        log.set_listener([&errors](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::ERROR_LEVEL)
                errors << text;
        });
        auto stop_listening = qScopeGuard([&log] { log.set_listener({}); });
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        // The failed copy leaves one error in the log and nothing on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Could not auto save worksheet")), qPrintable(errors.first()));
        QVERIFY(tab->has_changes());
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
        QVERIFY(f.shown.isEmpty());
        QDir(tab->_get_autosave_path()).removeRecursively();
    }

    // Beside a saved worksheet the copy is hidden by its leading dot and carries the user's
    // name; only one trailing worksheet extension leaves the stem. The login name comes from the
    // environment: a separator or ".." in it is cleaned, so the copy stays beside its file.
    void auto_save_copy_beside_its_target_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("copy");
        QTest::newRow("other extension") << "notes.txt" << "ann" << ".notes.txt.ann.vtl";
        QTest::newRow("worksheet file") << "q1.vtl" << "ann" << ".q1.ann.vtl";
        QTest::newRow("extension twice") << "q1.vtl.vtl" << "ann" << ".q1.vtl.ann.vtl";
        QTest::newRow("user name with a folder") << "q1.vtl" << "corp/ann" << ".q1.corp_ann.vtl";
        QTest::newRow("user name climbing out") << "q1.vtl" << "../../ann" << ".q1.____ann.vtl";
        QTest::newRow("user name with a backslash") << "q1.vtl" << "CORP\\ann" << ".q1.CORP_ann.vtl";
    }
    void auto_save_copy_beside_its_target()
    {
        QFETCH(QString, target);
        QFETCH(QString, user);
        QFETCH(QString, copy);
        SheetviewFixture f;
        const QString saved_user = vantrelcore::core_conf_glbl.current_username;
        auto restore = qScopeGuard([saved_user] { vantrelcore::core_conf_glbl.current_username = saved_user; });
        vantrelcore::core_conf_glbl.current_username = user;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString folder = f.dir.filePath(QStringLiteral("docs"));
        tab->save_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QDir(folder).filePath(target));
        const QString path = tab->_get_autosave_path();
        QCOMPARE(path, QDir(folder).filePath(copy));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
    }

    // Every auto-save copy, in the auto-save folder or beside a saved worksheet, is given to the
    // system to be hidden once it is written.
    void auto_save_copies_are_hidden_once_written()
    {
        SheetviewFixture f;
        QStringList hidden;
        vantrelcore::OSHelper::set_file_hider([&hidden](const QString &path) {
            hidden << path;
            return true;
        });
        const auto restore = qScopeGuard([] { vantrelcore::OSHelper::set_file_hider({}); });
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(hidden.isEmpty());
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        const QString in_folder = tab->_get_autosave_path();
        QVERIFY(in_folder.startsWith(vantrelcore::CoreDef::AUTOSAVE_PATH));
        QCOMPARE(hidden, QStringList{in_folder});

        save_as(tab, f.dir.filePath(QStringLiteral("q1.vtl")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 11")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        const QString beside = tab->_get_autosave_path();
        QVERIFY(QFileInfo(beside).fileName().startsWith(QLatin1Char('.')));
        QVERIFY(QFile::exists(beside));
        QCOMPARE(hidden.last(), beside);
    }

    // Calls that leave their defaults out: save() is a plain Save, which writes a worksheet with
    // a file at once and with its data; _mark_data_tab_name_changed() changes nothing.
    void calls_without_their_defaults()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QString target = f.dir.filePath(QStringLiteral("plain.vtl"));
        tab->save_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(target);
        tab->save();
        QVERIFY(f.window->findChildren<vantrel::SaveDialog *>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const vantrelcore::WorksheetFileContent saved = vantrelcore::WorksheetFile::read(target);
        QVERIFY(saved.df);
        QCOMPARE(saved.df->row_count(), 5);

        const QString title = f.window->tab_holder->tabText(0);
        const QString name = tab->tab_name();
        const bool changed = tab->has_changes();
        const auto steps = tab->wsm->step_list();
        tab->_mark_data_tab_name_changed();
        QCOMPARE(f.window->tab_holder->tabText(0), title);
        QCOMPARE(tab->tab_name(), name);
        QCOMPARE(tab->has_changes(), changed);
        QCOMPARE(tab->wsm->step_list(), steps);
        QVERIFY(tab->ready());

        // A step or a list run without options is a new command on top of the current data:
        // the undo history goes and the steps follow the recorded ones.
        QVERIFY(!tab->node && !tab->node_eng_conf);
        // Neither gives its job a success text: the run reports the default one.
        tab->undo_step_list = {filter_step(QStringLiteral("col[qty] > 1"))};
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(tab->step_thread);
        QVERIFY(tab->step_thread->success_msg.isEmpty());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->undo_step_list.isEmpty());
        QCOMPARE(tab->wsm->step_list().size(), steps.size() + 1);
        tab->undo_step_list = {filter_step(QStringLiteral("col[qty] > 1"))};
        vantrel::StepThread *const first_run = tab->step_thread;
        tab->_run_step_list({filter_step(QStringLiteral("col[price] > 6"))});
        QVERIFY(tab->step_thread && tab->step_thread.data() != first_run);
        QVERIFY(tab->step_thread->success_msg.isEmpty());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->undo_step_list.isEmpty());
        QCOMPARE(tab->wsm->step_list().size(), steps.size() + 2);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);

        // Command text handed over without its errors and warnings has none: an empty text
        // leaves nothing to review and nothing to tell, so no box opens and nothing runs.
        vantrel::StepThread *const last_run = tab->step_thread;
        tab->_handle_dp_file(QString());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        QCOMPARE(tab->step_thread.data(), last_run);
        QCOMPARE(tab->wsm->step_list().size(), steps.size() + 2);
        QVERIFY(tab->ready());
    }

    // A reconfiguration asked for with only a source and a sampling hands the new tab no node
    // and no steps to run again, and is no replica.
    void reconfiguration_without_node_or_steps()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        struct Asked {
            int tab_id = -1;
            bool has_node = true;
            bool has_steps = true;
            bool replicate = true;
        };
        QList<Asked> asked;
        f.signals->connect_on_replace_sheetview(
            f.window.get(), [&asked](int tab_id, const vantrel::CloudNodePtr &node, const vantrel::ConnConfPtr &,
                                     const vantrel::EngConfPtr &, const vantrel::SamplingSettingsPtr &,
                                     const vantrel::StepListPtr &steps, bool replicate) {
                asked << Asked{tab_id, bool(node), bool(steps), replicate};
            });
        tab->_start_reconfigure_worksheet_thread(tab->conn_conf->clone(), vantrelcore::SamplingSettings());
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
        QCOMPARE(asked.first().tab_id, tab->tab_id);
        QVERIFY(!asked.first().has_node);
        QVERIFY(!asked.first().has_steps);
        QVERIFY(!asked.first().replicate);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->reconfigure_worksheet_thread, 10000);
    }

    // Without a save target the copy is the tab's name plus the worksheet extension in the
    // auto-save folder, whatever the name ends with.
    void auto_save_copy_is_named_after_the_tab()
    {
        SheetviewFixture f;
        const QString expected =
            QDir(vantrelcore::CoreDef::AUTOSAVE_PATH).filePath(QStringLiteral("sales.csv") + vantrelcore::CoreDef::APP_FILE_TYPE);
        QFile::remove(expected);
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("sales.csv"));
        QCOMPARE(tab->_get_autosave_path(), expected);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(expected), 10000);
    }

    // The auto-save folder gone (a fresh home, or removed while the program runs): asking for
    // the copy's path makes it again, together with the program's folder above it when that is
    // gone too, and the next change writes its copy there. Whatever the folder that goes held is
    // moved aside for the test and put back afterwards.
    void auto_save_folder_is_made_again_when_missing_data()
    {
        QTest::addColumn<bool>("parent_gone");
        QTest::newRow("the auto-save folder gone") << false;
        QTest::newRow("its parent gone too") << true;
    }
    void auto_save_folder_is_made_again_when_missing()
    {
        QFETCH(bool, parent_gone);
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("towns.csv"), SALES_CSV), QStringLiteral("towns"));
        // No copy is being written while the folder moves.
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        const QString folder = vantrelcore::CoreDef::AUTOSAVE_PATH;
        const QString gone = parent_gone ? QFileInfo(folder).path() : folder;
        const QString aside = gone + QStringLiteral(".aside-%1").arg(QCoreApplication::applicationPid());
        // There to go, also when this test runs first in a fresh home.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!QFileInfo::exists(aside));
        QVERIFY(QDir().rename(gone, aside));
        const auto put_back = qScopeGuard([gone, aside] {
            QDir(gone).removeRecursively();
            QDir().rename(aside, gone);
        });
        QVERIFY(!QDir(gone).exists());

        const QString copy = tab->_get_autosave_path();
        QVERIFY(QDir(folder).exists());
        QCOMPARE(copy, QDir(folder).filePath(QStringLiteral("towns") + vantrelcore::CoreDef::APP_FILE_TYPE));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy) && !tab->auto_save_thread, 10000);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("towns *"));
    }

    // A successful save drops the copy of the worksheet's earlier identity; the title keeps its
    // mark only when a copy already stands beside the new file (left there by an earlier
    // session), which the save leaves alone.
    void save_beside_an_existing_copy_keeps_the_mark_data()
    {
        QTest::addColumn<bool>("copy_beside");
        QTest::addColumn<QString>("title");
        QTest::newRow("no copy beside the file") << false << "sales";
        QTest::newRow("a copy beside the file") << true << "sales *";
    }
    void save_beside_an_existing_copy_keeps_the_mark()
    {
        QFETCH(bool, copy_beside);
        QFETCH(QString, title);
        SheetviewFixture f;
        const QString user = vantrelcore::core_conf_glbl.current_username;
        auto restore = qScopeGuard([user] { vantrelcore::core_conf_glbl.current_username = user; });
        vantrelcore::core_conf_glbl.current_username = QStringLiteral("ann");
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString earlier_copy = tab->_get_autosave_path();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(earlier_copy) && !tab->auto_save_thread, 10000);
        const QString beside = f.dir.filePath(QStringLiteral(".q1.ann") + vantrelcore::CoreDef::APP_FILE_TYPE);
        if (copy_beside)
            testsupport::write_file(beside, "an earlier session's copy");

        save_as(tab, f.dir.filePath(QStringLiteral("q1") + vantrelcore::CoreDef::APP_FILE_TYPE));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->save_ws_thread, 10000);
        QVERIFY(f.shown.isEmpty());
        QCOMPARE(tab->_get_autosave_path(), beside);
        QVERIFY(!QFile::exists(earlier_copy));
        QCOMPARE(QFile::exists(beside), copy_beside);
        QCOMPARE(f.window->tab_holder->tabText(0), title);
    }

    // Without a save target the copy follows the tab's name: once the tab is renamed, the next
    // change writes a copy under the new name and the copy under the old name stays; closing
    // the tab removes only the copy of its current name.
    void auto_save_copy_follows_a_rename()
    {
        SheetviewFixture f;
        f.tm_for_test = std::make_unique<vantrel::TabManager>(f.state.get());
        f.signals->on_open_sheetview(f.write_csv(QStringLiteral("towns.csv"), SALES_CSV), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(f.tm_for_test->live_tab_count(), 1, 10000);
        auto *tab = qobject_cast<WSTab *>(f.tm_for_test->get_current_tab());
        QVERIFY(tab);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString old_copy = tab->_get_autosave_path();
        const auto remove_old = qScopeGuard([&old_copy] { QFile::remove(old_copy); });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(old_copy) && !tab->auto_save_thread, 10000);

        f.signals->on_rename_tab(tab->tab_id, QStringLiteral("renamed towns"));
        QCOMPARE(tab->tab_name(), QStringLiteral("renamed towns"));
        const QString new_copy = tab->_get_autosave_path();
        QCOMPARE(new_copy, QDir(vantrelcore::CoreDef::AUTOSAVE_PATH)
                               .filePath(QStringLiteral("renamed towns") + vantrelcore::CoreDef::APP_FILE_TYPE));
        QVERIFY(!QFile::exists(new_copy));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 2")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(new_copy) && !tab->auto_save_thread, 10000);
        QVERIFY(QFile::exists(old_copy));

        f.answer = QMessageBox::Yes;
        f.tm_for_test->close_tab({.tab = tab});
        QCOMPARE(f.tm_for_test->live_tab_count(), 0);
        QVERIFY(!QFile::exists(new_copy));
        QVERIFY(QFile::exists(old_copy));
    }

    void auto_save_name_stays_inside_its_folder()
    {
        SheetviewFixture f;
        WSTab *tab = f.make_tab(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV), QStringLiteral("../../etc/x"));
        const QString path = tab->_get_autosave_path();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(vantrelcore::CoreDef::AUTOSAVE_PATH).absolutePath());
        QVERIFY(!QFileInfo(path).fileName().contains(QLatin1Char('/')));
        QVERIFY(!QFileInfo(path).fileName().contains(QStringLiteral("..")));
    }

    void cell_click_opens_cell_menu_when_nothing_selected()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QTableView *view = tab->ui->table_view;
        QMenu *menu = tab->_find_action(QStringLiteral("cell_popup"))->popup_menu;
        QCOMPARE(menu->actions().size(), 8);
        const QRect cell = view->visualRect(view->model()->index(2, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(tab->table_cell_click_row_index, 2);
        QCOMPARE(tab->table_cell_click_column_index, 1);
        menu->hide();
        // The quick filter keeps rows equal to the clicked value.
        tab->_quick_filter(QStringLiteral("=="));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), QStringList{"Lima"});
    }
};

QTEST_MAIN(TestWSTab)
#include "tst_ws_tab.moc"
