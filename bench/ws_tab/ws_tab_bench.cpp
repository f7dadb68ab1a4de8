// Worksheet tab benchmark, offscreen: loads a CSV file (the engine benchmark's 1M-row x
// 20-column input: `engine_bench --generate FILE`) into a WSTab, then runs a filter and a
// two-key sort through the tab's step runner, and a formula, a type conversion, a quick filter
// and a group by through their command handlers, their dialogs and input boxes answered as a
// user would. While the filter runs, an auto-save copy of the loaded worksheet with its data
// is written on another thread. A 5 ms repeating timer measures how late the GUI thread's
// event loop turns from the start of the load to the end of the group by. After the load the
// worksheet, all its rows included, is saved with the tab's own Save (save_stall_ms= is the
// longest stall from the Save until the tab is ready again). The engine's own load of the same
// file is timed first, for comparison. Prints on its last line:
//   load_s= filter_s= sort_s= formula_s= convert_s= quick_filter_s= group_by_s= max_stall_ms= engine_load_s=
//   auto_save_s= save_s= followed by the longest stall of each phase (load_stall_ms= save_stall_ms= ...
//   group_by_stall_ms=)
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "modeldialogs/group_by_dialog.h"
#include "prepdialogs/formula_dialog.h"
#include "sheetview/ws_tab.h"
#include "support/fake_main_win.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/worksheet/worksheet_file.h"

namespace {

class BenchWin : public testsupport::FakeMainWinBase {
public:
    BenchWin() { toolbar->addAction(action_placeholder_for_tabs); }
};

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// Turns the event loop until `done` holds.
void wait_for(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Answers the next modal dialog of type D with `fill`, then its OK button.
template <class D>
void answer_dialog(std::function<void(D *)> fill)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fill] {
        auto *dialog = dynamic_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        fill(dialog);
        for (QDialogButtonBox *box : dialog->template findChildren<QDialogButtonBox *>())
            if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) {
                ok->click();
                return;
            }
        dialog->accept();
    });
    timer->start();
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: ws_tab_bench FILE.csv\n");
        return 2;
    }
    QElapsedTimer t;
    t.start();
    vantrelcore::CsvReader::read_file(args[1]);
    const double engine_load = seconds(t);

    vantrel::icons_glbl.reset_icons();
    testsupport::AppStateFixture<BenchWin> fixture;
    fixture.window->show();
    auto tab = vantrel::Tab::create<vantrel::WSTab>(vantrel::WSTabArgs{
        .tab_id = 1,
        .tab_name = QStringLiteral("bench"),
        .runtimecontext = fixture.state.get(),
        .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(args[1])});
    fixture.window->tab_holder->addTab(tab->tab_widget, QStringLiteral("bench"));

    // The stall meter: how much later than due the 5 ms timer fires, overall and per phase.
    qint64 max_stall_ms = 0;
    qint64 phase_stall_ms = 0;
    QElapsedTimer since_tick;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    qint64 ticks = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 late = since_tick.restart() - 5;
        max_stall_ms = std::max(max_stall_ms, late);
        phase_stall_ms = std::max(phase_stall_ms, late);
        ++ticks;
    });
    // Ends a phase: its time and its longest stall. The tick after the phase's last handler
    // still belongs to the phase: a stall in that handler shows only when the tick comes.
    QStringList phase_stalls;
    const auto end_phase = [&](const char *name) {
        const double elapsed = seconds(t);
        const qint64 ticks_before = ticks;
        wait_for([&] { return ticks != ticks_before; });
        phase_stalls << QStringLiteral("%1_stall_ms=%2").arg(QLatin1String(name)).arg(phase_stall_ms);
        phase_stall_ms = 0;
        return elapsed;
    };
    since_tick.start();
    meter.start();

    const auto idle = [&] { return tab->ready() && !tab->load_thread && !(tab->step_thread && tab->step_thread->isRunning()); };
    t.restart();
    tab->open();
    wait_for(idle);
    const double load = end_phase("load");

    // An explicit Save of the loaded worksheet to a file it already has: no dialog.
    QTemporaryDir save_dir;
    const QString saved_path = save_dir.filePath(QStringLiteral("bench.vtl"));
    tab->save_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(saved_path);
    t.restart();
    tab->save(vantrel::SaveMode::SAVE);
    wait_for([&] { return tab->ready() && QFile::exists(saved_path); });
    const double save = end_phase("save");

    // The auto-save copy of the loaded data, written while the filter runs.
    vantrelcore::WorksheetFileContent saved;
    saved.df = tab->wsm->df();
    saved.original_df = saved.df;
    std::atomic<bool> saved_done{false};
    double auto_save = 0;
    QThread *saver = QThread::create([&] {
        QElapsedTimer save_timer;
        save_timer.start();
        try {
            vantrelcore::WorksheetFile::write(save_dir.filePath(QStringLiteral("auto.vtl")), saved);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "auto-save failed: %s\n", e.what());
        }
        auto_save = seconds(save_timer);
        saved_done = true;
    });

    t.restart();
    saver->start();
    tab->_run_step(vantrelcore::Step(vantrelcore::StepType::RUN_FILTER,
                                     {{vantrelcore::StepParam::FILTER_EXPRESSION,
                                       QStringLiteral("col[price] > 50 and col[cat] != 'cat_3'")}}));
    wait_for(idle);
    const double filter = seconds(t);
    // The save's stalls count in the filter phase, however long it lasts.
    wait_for([&] { return bool(saved_done); });
    end_phase("filter");
    saver->wait();
    delete saver;

    t.restart();
    tab->_run_step(vantrelcore::Step(vantrelcore::StepType::SORT,
                                     {{vantrelcore::StepParam::COLUMN_LIST, QStringList{"region", "price"}},
                                      {vantrelcore::StepParam::ASCENDING_LIST, QVariantList{true, false}}}));
    wait_for(idle);
    const double sort = end_phase("sort");

    // Every question a command asks is answered Yes; input boxes take the queued answers.
    vantrel::MsgBox::set_test_handler([](QMessageBox &) { return QMessageBox::Yes; });
    vantrel::Prompt::set_test_mode(true);

    t.restart();
    answer_dialog<vantrel::FormulaDialog>([](vantrel::FormulaDialog *dialog) {
        dialog->ui->newColumnNameLineEdit->setText(QStringLiteral("price2"));
        dialog->ui->formulaTextEdit->setPlainText(QStringLiteral("col[price] * 2"));
    });
    tab->on_formula();
    wait_for(idle);
    const double formula = end_phase("formula");

    const auto select_only = [&](const QString &column) {
        vantrelcore::ColViewStatList list = tab->wsm->col_view_stat_list();
        for (vantrelcore::ColViewStat &stat : list) {
            stat.is_selected = stat.col_name == column;
            stat.select_order = stat.is_selected ? 0 : -1;
        }
        tab->wsm->set_col_view_stat_list(list);
    };
    t.restart();
    select_only(QStringLiteral("qty"));
    vantrel::Prompt::queue_answer({.accepted = true, .value = QStringLiteral("Decimal (123.45)")});
    tab->on_convert_column_type();
    wait_for(idle);
    const double convert = end_phase("convert");

    t.restart();
    for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
        if (stat.col_name == QLatin1String("region"))
            tab->table_cell_click_column_index = stat.view_index;
    tab->table_cell_click_row_index = 0;
    tab->_quick_filter(QStringLiteral("=="));
    wait_for(idle);
    const double quick_filter = end_phase("quick_filter");

    t.restart();
    answer_dialog<vantrel::GroupByDialog>([](vantrel::GroupByDialog *dialog) {
        dialog->ui->groupBy1ComboBox->setCurrentText(QStringLiteral("cat"));
        dialog->ui->summary1ComboBox->setCurrentText(QStringLiteral("price"));
    });
    tab->on_group_by();
    wait_for(idle);
    const double group_by = end_phase("group_by");
    meter.stop();
    vantrel::Prompt::set_test_mode(false);
    vantrel::MsgBox::set_test_handler({});

    std::printf("rows=%lld\n", static_cast<long long>(tab->wsm->df() ? tab->wsm->df()->row_count() : 0));
    std::printf("load_s=%.3f filter_s=%.3f sort_s=%.3f formula_s=%.3f convert_s=%.3f quick_filter_s=%.3f "
                "group_by_s=%.3f max_stall_ms=%lld engine_load_s=%.3f auto_save_s=%.3f save_s=%.3f %s\n",
                load, filter, sort, formula, convert, quick_filter, group_by, static_cast<long long>(max_stall_ms),
                engine_load, auto_save, save, qPrintable(phase_stalls.join(QLatin1Char(' '))));
    tab->delete_();
    wait_for([&] { return !tab->clean_up_thread || tab->clean_up_thread->isFinished(); });
    delete tab->tab_widget;
    tab.reset();
    return 0;
}
