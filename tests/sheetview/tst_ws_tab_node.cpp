// A worksheet attached to a cloud node, against the scripted node request provider: a step
// that only the node can run brings the node's data back; a failed node batch is reported and
// the next batch resends the whole list.
#include "support/job_ended.h"
#include "support/log_capture.h"
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QFile>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>

#include <QScopeGuard>
#include <QSemaphore>
#include <atomic>

#include "commonwidgets/vtl_status_bar.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "modeldialogs/group_by_dialog.h"
#include "sheetchrome/ws_colab_entry_widget.h"
#include "sheetchrome/ws_colab_widget.h"
#include "sheetjobs/get_ws_state_thread.h"
#include "sheetview_fixture.h"
#include "ws_tab_driving.h"
#include "support/view_texts.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/op_result_json.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

using vantrel::WSTab;
using vantrelcore::NodeResponse;
using vantrelcore::OPResult;
using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;

namespace {

Step filter_step(const QString &expression, bool run_on_node = false)
{
    return Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, expression}}, run_on_node);
}

// A worksheet tab whose load and node-state handlers can be called with a job made by the test.
class StateHandlingTab : public WSTab {
public:
    using WSTab::WSTab;
    using WSTab::_get_ws_state_finished;
    using WSTab::_get_df_finished;
    using WSTab::_load_finished;
};

// A "sales" worksheet on the fixture's node, listed in its window and opened.
StateHandlingTab *open_state_handling_tab(NodeFixture &f, int tab_id)
{
    auto created = vantrel::Tab::create<StateHandlingTab>(vantrel::WSTabArgs{
        .tab_id = tab_id,
        .tab_name = QStringLiteral("sales"),
        .runtimecontext = f.state.get(),
        .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV)),
        .node = f.node});
    StateHandlingTab *tab = created.release();
    f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
    f.tabs.append(tab);
    tab->open();
    return tab;
}

// A "sales" worksheet on the fixture's node, listed in its window (not yet opened).
WSTab *add_sales_tab_on_node(NodeFixture &f, int tab_id, vantrelcore::SamplingSettingsPtr settings = {})
{
    return f.add_tab({.tab_id = tab_id,
                      .tab_name = QStringLiteral("sales"),
                      .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV)),
                      .node = f.node,
                      .sampling_settings = std::move(settings)});
}

// A node's step batches as `install` scripts them: the first one waits at `gate` (after
// releasing `held`) until the test lets it go; `batches` counts the batches the node was sent.
struct FirstBatchHeld {
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> held = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic<int>> batches = std::make_shared<std::atomic<int>>(0);

    void install(vantrelcore::ScriptedNodeRequestProvider &scripted) const
    {
        scripted.set_handler(vantrelcore::RunStepListRequest::KIND,
                             [gate = gate, held = held, batches = batches](const vantrelcore::CloudNode &, const QString &,
                                                                           const vantrelcore::NodeRequest &) {
                                 if (batches->fetch_add(1) == 0) {
                                     held->release();
                                     gate->acquire();
                                 }
                                 return NodeResponse{.op_result = OPResult::ok()};
                             });
    }
};

// The node answers that its worksheet is free and, asked for its data, sends one column "city".
void node_is_free_and_sends(vantrelcore::ScriptedNodeRequestProvider &scripted, const QStringList &cities)
{
    NodeResponse state{.op_result = OPResult::ok()};
    vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
    scripted.set_response(vantrelcore::GetWSStateRequest::KIND, state);
    scripted.set_response(vantrelcore::GetDFRequest::KIND,
                          NodeResponse{.op_result = OPResult::ok(),
                                       .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                                          {vantrelcore::Column::from_qstrings(cities)})});
}

// A ready node "node-1" whose provider makes workers and holds the first step batch until the
// test lets it go; installed while the fixture lives, and the batch is let go at its end.
struct HeldBatchFixture : SheetviewFixture {
    HeldBatchFixture()
    {
        node->name = QStringLiteral("node-1");
        node->ready = true;
        scripted->set_create_worker_result(OPResult::ok());
        node_batches.install(*scripted);
        vantrelcore::APIManager::set_provider(scripted);
    }
    ~HeldBatchFixture()
    {
        node_batches.gate->release();
        vantrelcore::APIManager::set_provider(nullptr);
    }
    // The node's data, when asked for: one row, Rome.
    void node_sends_rome() const
    {
        scripted->set_response(vantrelcore::GetDFRequest::KIND,
                               NodeResponse{.op_result = OPResult::ok(),
                                            .df = vantrelcore::DataFrame::make(
                                                {QStringLiteral("city")}, {vantrelcore::Column::from_qstrings({"Rome"})})});
    }
    WSTab *open_sales() { return open_on(write_csv(QStringLiteral("sales.csv"), SALES_CSV), node); }

    std::shared_ptr<vantrelcore::CloudNode> node = std::make_shared<vantrelcore::CloudNode>();
    std::shared_ptr<vantrelcore::ScriptedNodeRequestProvider> scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
    const FirstBatchHeld node_batches;
};

// The first column of `tab` made 333 pixels wide in its column view, a width no reset gives.
void widen_first_column(WSTab *tab)
{
    auto stats = tab->wsm->col_view_stat_list();
    stats.first().width = 333;
    tab->wsm->set_col_view_stat_list(stats);
}

// How many entries of the activity log of `tab` tell of a finished node step run.
qsizetype node_step_entries(WSTab *tab)
{
    const auto log = tab->wsm->activity_log_list();
    return std::count_if(log.cbegin(), log.cend(), [](const vantrelcore::ActivityLog &entry) {
        return entry.text == QLatin1String("Finished running step on cloud node");
    });
}

}  // namespace

class TestWSTabNode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void node_only_step_brings_back_the_nodes_rows()
    {
        NodeFixture f;
        // The node answers that its worksheet is free and sends its data: two rows.
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
        // The activity panel stays open on the comments alone.
        vantrel::WSColabWidget *panel = tab->ui->colab_widget;
        tab->_find_action(QStringLiteral("view_user_comments_only"))->popup_action->trigger();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->widgets.isEmpty());

        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(!tab->ready());
        QVERIFY(!tab->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 2);
        // The node run was followed by a state job that asked for the node's data.
        QVERIFY(tab->get_ws_state_thread);
        QVERIFY(tab->get_ws_state_thread->refresh_df_when_ready);
        QCOMPARE(tab->get_ws_state_thread->prev_req_had_node_only_step, std::optional<bool>(true));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).size(), 1);
        const auto df_requests = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND);
        QCOMPARE(df_requests.size(), 1);
        QVERIFY(f.shown.isEmpty());
        // The fetch's success is told after the node's own introduction.
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Completed running steps on cloud node"));
        QVERIFY(node_step_entries(tab) > 0);
        const auto log = tab->wsm->activity_log_list();
        // The open panel is back on every entry and already ends with the fetch's own.
        QCOMPARE(panel->task, vantrel::ColabTask::VIEW_ALL);
        QCOMPARE(panel->widgets.size(), log.size());
        QVERIFY(!panel->widgets.isEmpty());
        QTextDocument shown;
        shown.setHtml(panel->widgets.last()->content_label()->text());
        QCOMPARE(shown.toPlainText(), QStringLiteral("Finished running step on cloud node"));
    }

    // A fetch of the node's data asked for without its arguments follows no node-only step and
    // brings no success text of its own.
    void node_data_fetch_without_its_defaults()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo"});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_start_get_df_thread();
        QVERIFY(tab->get_df_thread);
        QCOMPARE(tab->get_df_thread->prev_req_had_node_only_step, std::optional<bool>(false));
        QVERIFY(tab->get_df_thread->success_msg.isEmpty());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Oslo"});
        QVERIFY(f.shown.isEmpty());
    }

    // The user's reload asks the node with the worksheet's sampling; its data is recorded in the
    // activity log like a node step's, but the column layout the user set is kept: only a
    // node-only step resets it.
    void a_reload_keeps_the_column_view_and_logs_the_fetch()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        WSTab *tab = add_sales_tab_on_node(f, 15);
        tab->open();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        widen_first_column(tab);
        const auto entries_before = node_step_entries(tab);
        tab->_find_action(QStringLiteral("refresh_from_cloud"))->popup_action->trigger();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->ready());
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Nice"}));
        const auto fetches = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND);
        QCOMPARE(fetches.size(), 1);
        const auto fetch = vantrelcore::GetDFRequest::from_request({fetches.first().kind, fetches.first().fields});
        QCOMPARE(fetch.sample_size_app, tab->sampling_settings()->sample_size_app);
        QCOMPARE(fetch.sampling_method, tab->sampling_settings()->sampling_technique);
        QCOMPARE(node_step_entries(tab), entries_before + 1);
        QCOMPARE(tab->wsm->col_view_stat_list().first().width, 333);
        QVERIFY(f.shown.isEmpty());
    }

    // The node's data taking the place of the sample is a change like a local run: the
    // worksheet is auto-saved and its title marked as edited.
    void the_nodes_data_is_recorded_as_an_unsaved_change()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const int page = f.window->tab_holder->indexOf(tab->tab_widget);
        QCOMPARE(f.window->tab_holder->tabText(page), QStringLiteral("sales"));
        // The suite's home folder outlives a run: no copy of an earlier one may count here.
        const QString copy = tab->_get_autosave_path();
        QFile::remove(copy);
        QVERIFY(!tab->has_changes());

        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(!tab->step_thread);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->auto_save_thread, 10000);
        QVERIFY(QFile::exists(copy));
        QVERIFY(tab->has_changes());
        QCOMPARE(f.window->tab_holder->tabText(page), QStringLiteral("sales *"));
        QVERIFY(f.shown.isEmpty());
    }

    // A worksheet whose sampling asks for steps on the cloud only runs every step on its node:
    // no local run, the tab busy until the node's data is back.
    void steps_only_on_the_cloud_run_on_the_node()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Lima"});
        auto settings = std::make_shared<vantrelcore::SamplingSettings>();
        settings->run_steps_only_on_cloud = true;
        WSTab *tab = add_sales_tab_on_node(f, 4, settings);
        tab->open();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);

        tab->_run_step(filter_step(QStringLiteral("col[price] > 10")));
        QVERIFY(!tab->step_thread);
        QVERIFY(!tab->ready());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).size(), 1);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), 1);
        QCOMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Lima"});
        QVERIFY(f.shown.isEmpty());
    }

    // A node run that succeeds without a text of its own is told with the text the command gave
    // its list, whichever of the local and the node run ends last.
    void node_run_success_is_told_with_the_commands_text()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QStringList told;
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(),
                         [&told](const QString &text) { told << text; });
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")), false, QStringLiteral("Filtered prices"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        QTRY_VERIFY2(told.contains(QStringLiteral("Filtered prices")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(f.shown.isEmpty());
        // Without a node-only step the node's data is not asked for.
        QVERIFY(!tab->get_ws_state_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).isEmpty());
        QVERIFY(tab->ready());
    }

    // A node-only request that joins a node job still running leaves the tab ready and goes
    // with the job's next batch; the job keeps the success text of the request that made it.
    void node_only_request_joins_the_running_node_job()
    {
        HeldBatchFixture f;
        node_is_free_and_sends(*f.scripted, {QStringLiteral("Rome")});
        const auto &[gate, held, batches] = f.node_batches;
        WSTab *tab = f.open_sales();
        QVERIFY(tab->ready());
        QStringList told;
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(),
                         [&told](const QString &text) { told << text; });

        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")), false, QStringLiteral("first text"));
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(tab->ready(), 10000);
        QVERIFY(tab->step_node_thread->isRunning());
        const QPointer<vantrel::StepThread> local_job = tab->step_thread.data();

        tab->_run_step(filter_step(QStringLiteral("col[qty] > 100"), true), false, QStringLiteral("second text"));
        QVERIFY(tab->ready());
        QCOMPARE(tab->step_thread.data(), local_job.data());
        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(batches->load(), 2, 10000);
        // The tab stays ready while the node works: wait for the node's rows instead.
        QTRY_COMPARE_WITH_TIMEOUT(column_texts(tab->ui->table_view, 0), QStringList{"Rome"}, 20000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY2(told.contains(QStringLiteral("first text")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY2(!told.join(QLatin1Char('|')).contains(QStringLiteral("second text")), qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(f.shown.isEmpty());
    }

    // A node-only list that joined the running node job leaves the tab ready, so an ordinary
    // list may follow it before the run ends. The node's rows still come back once the node
    // has run both: the later list does not make the tab forget the node-only one.
    void a_node_only_list_followed_by_another_still_brings_the_nodes_rows()
    {
        HeldBatchFixture f;
        node_is_free_and_sends(*f.scripted, {QStringLiteral("Rome")});
        const auto &[gate, held, batches] = f.node_batches;
        WSTab *tab = f.open_sales();
        QVERIFY(tab->ready());

        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(tab->ready(), 10000);
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 100"), true));
        QVERIFY(tab->ready());
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        const QPointer<vantrel::StepThread> local_job = tab->step_thread.data();
        QVERIFY(local_job);
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(local_job), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(tab->ready(), 10000);
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Lima", "Nice"}));

        gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(batches->load(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(column_texts(tab->ui->table_view, 0), QStringList{"Rome"}, 20000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), 1);
        QVERIFY(f.shown.isEmpty());
    }

    // A node-only list that joined a running node job left the tab ready. Once the node has run
    // it, the tab waits for the node's state and data: a command is refused until the rows came.
    void a_joined_node_only_list_waits_for_the_nodes_rows()
    {
        HeldBatchFixture f;
        f.node_sends_rome();
        const auto &[gate, held, batches] = f.node_batches;
        WSTab *tab = f.open_sales();
        QVERIFY(tab->ready());
        // From here on the node's state answer waits until the test lets it go.
        auto state_gate = std::make_shared<QSemaphore>();
        auto state_held = std::make_shared<QSemaphore>();
        auto state_asked = std::make_shared<std::atomic<int>>(0);
        f.scripted->set_handler(vantrelcore::GetWSStateRequest::KIND,
                                [state_gate, state_held, state_asked](const vantrelcore::CloudNode &, const QString &,
                                                                      const vantrelcore::NodeRequest &) {
                                    if (state_asked->fetch_add(1) == 0) {
                                        state_held->release();
                                        state_gate->acquire();
                                    }
                                    NodeResponse state{.op_result = OPResult::ok()};
                                    vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
                                    return state;
                                });
        auto release_state = qScopeGuard([state_gate] { state_gate->release(); });

        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(tab->ready(), 10000);
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 100"), true));
        QVERIFY(tab->ready());
        gate->release();
        // The node ran the joined list; its state is being asked for.
        QVERIFY(QTest::qWaitFor([state_held] { return state_held->tryAcquire(); }, 10000));
        QVERIFY(!tab->ready());
        QAction *undo = tab->_find_action(QStringLiteral("undo"))->popup_action;
        QVERIFY(!undo->isEnabled());
        tab->on_undo();
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        release_state.dismiss();
        state_gate->release();
        QTRY_COMPARE_WITH_TIMEOUT(column_texts(tab->ui->table_view, 0), QStringList{"Rome"}, 20000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(undo->isEnabled());
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
    }

    // A tab that waits for a node-only run gets its commands back when that run ends, also when
    // a list without node-only steps ran locally meanwhile and joined the node job: the job's
    // last list then had no node-only step, but the node-only one never ran locally, so the
    // node's rows are fetched all the same before the commands come back. They come back once,
    // at the end, also when the node job has ended before the local run's end reaches the tab.
    void a_tab_waiting_for_the_node_gets_its_commands_back_data()
    {
        QTest::addColumn<bool>("node_ends_first");
        QTest::newRow("local end told first") << false;
        QTest::newRow("node job ended before the local end is told") << true;
    }
    void a_tab_waiting_for_the_node_gets_its_commands_back()
    {
        QFETCH(bool, node_ends_first);
        HeldBatchFixture f;
        node_is_free_and_sends(*f.scripted, {QStringLiteral("Rome")});
        const auto &[gate, held, batches] = f.node_batches;
        WSTab *tab = f.open_sales();
        QVERIFY(tab->ready());
        QAction *undo = tab->_find_action(QStringLiteral("undo"))->popup_action;

        tab->_run_step(filter_step(QStringLiteral("col[price] > 5"), true));
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        QVERIFY(!tab->ready());
        QList<bool> undo_enabled;
        QObject::connect(undo, &QAction::changed, tab, [&undo_enabled, undo] {
            if (undo_enabled.isEmpty() || undo_enabled.last() != undo->isEnabled())
                undo_enabled << undo->isEnabled();
        });
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        const QPointer<vantrel::StepThread> local_job = tab->step_thread.data();
        QVERIFY(local_job);
        vantrel::StepOnNodeThread *node_job = tab->step_node_thread;
        // Waits that deliver no events: the ends of both jobs stay queued, the local one first.
        const auto ended_without_events = [](QThread *job) {
            const QDeadlineTimer deadline(10000);
            while (!testsupport::job_ended(job) && !deadline.hasExpired())
                QThread::msleep(1);
            return testsupport::job_ended(job);
        };
        if (node_ends_first) {
            QVERIFY(ended_without_events(local_job));
        } else {
            // The local end is told (the table shows the local run) before the node goes on.
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(local_job), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Lima", "Oslo", "Nice"}), 10000);
            QVERIFY(!tab->ready());
        }

        gate->release();
        if (node_ends_first)
            QVERIFY(ended_without_events(node_job));
        QTRY_COMPARE_WITH_TIMEOUT(batches->load(), 2, 10000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Rome"});
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), 1);
        // The commands can be used again, and were not given back before the node's rows came.
        QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled(), 10000);
        QCOMPARE(undo_enabled, QList<bool>{true});
        QVERIFY(tab->_find_action(QStringLiteral("filter_to_show"))->popup_action->isEnabled());
    }

    // A list appended to the node job after its last look at its queue (the runner found the
    // job still running and left the list to it) goes out all the same: the job's finish
    // handler starts the job again, and the node receives that list as a batch of its own.
    // So does a reset without steps (the undo of the only step): the node starts again from
    // its loaded data.
    void a_list_left_behind_by_the_ending_node_job_is_sent_data()
    {
        QTest::addColumn<bool>("empty_reset");
        QTest::newRow("a step") << false;
        QTest::newRow("a reset without steps") << true;
    }
    void a_list_left_behind_by_the_ending_node_job_is_sent()
    {
        QFETCH(bool, empty_reset);
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QStringList ends;
        testsupport::LogCapture log(ends, vantrelcore::LogLevel::DEBUG_LEVEL);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString kind = vantrelcore::RunStepListRequest::KIND;
        vantrel::StepOnNodeThread *job = tab->step_node_thread;
        QVERIFY(job);
        // The run's own end has reached the tab, with nothing left in the queue: the list
        // appended below is one the job's last look missed.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(QStringLiteral("Finished running step on node")), 1, 10000);
        QCOMPARE(f.scripted->requests_of_kind(kind).size(), 1);
        QVERIFY(!job->isRunning());
        // What the runner does while the job still runs: append the list and start nothing.
        if (empty_reset)
            job->add_request({}, true, false, {});
        else
            job->add_request({filter_step(QStringLiteral("col[qty] > 1"))}, false, false, {});
        // Then the job's finish reaches the tab.
        QVERIFY(job->on_finished_handler);
        job->on_finished_handler();
        QTRY_COMPARE_WITH_TIMEOUT(f.scripted->requests_of_kind(kind).size(), 2, 10000);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(QStringLiteral("Finished running step on node")), 3, 10000);
        // The late list went out as a batch of its own, and nothing more was sent.
        const auto batches = f.scripted->requests_of_kind(kind);
        QCOMPARE(batches.size(), 2);
        const auto late = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QCOMPARE(late.reset_steps, empty_reset);
        QCOMPARE(late.step_dict_list.size(), empty_reset ? 0 : 1);
        QVERIFY(f.shown.isEmpty());
    }

    // The node's end of a list without node-only steps leaves the tab's readiness to the local
    // run: when that run has not ended yet, the tab stays busy; no node state is asked for.
    void a_node_run_ending_first_leaves_the_tab_busy()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")), false, QStringLiteral("Filtered prices"));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        vantrel::StepOnNodeThread *job = tab->step_node_thread;
        QTRY_VERIFY(job && testsupport::job_ended(job));
        // As the runner leaves the tab while the local run of the next list goes on.
        tab->set_ready(false);
        QVERIFY(job->on_finished_handler);
        job->on_finished_handler();
        QVERIFY(!tab->ready());
        QVERIFY(!tab->get_ws_state_thread);
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Filtered prices"));
        QVERIFY(f.shown.isEmpty());
        tab->set_ready(true);
    }

    // A list queued for the node job while a failing run ended is not sent by that end: it
    // waits in the queue and goes out with the next command's list, in one batch.
    void a_list_queued_at_a_failed_node_run_waits_for_the_next_command()
    {
        NodeFixture f;
        const QString kind = vantrelcore::RunStepListRequest::KIND;
        // The first batch fails; a second one would wait at the gate, so a job started by the
        // failing end would still be running when the test looks.
        auto gate = std::make_shared<QSemaphore>();
        auto batches = std::make_shared<std::atomic<int>>(0);
        const auto release = qScopeGuard([gate] { gate->release(100); });
        // The fixture's provider answers every batch with success: this node gets its own.
        f.scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        f.scripted->set_create_worker_result(OPResult::ok());
        f.scripted->set_response(vantrelcore::LoadWSRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        vantrelcore::APIManager::set_provider(f.scripted);
        f.scripted->set_handler(kind, [gate, batches](const vantrelcore::CloudNode &, const QString &,
                                                      const vantrelcore::NodeRequest &) {
            const int n = batches->fetch_add(1);
            if (n == 0)
                return NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker lost the batch"))};
            if (n == 1)
                gate->acquire();
            return NodeResponse{.op_result = OPResult::ok()};
        });
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        vantrel::StepOnNodeThread *job = tab->step_node_thread;
        QTRY_VERIFY(job && testsupport::job_ended(job));
        QTRY_COMPARE(f.shown.size(), 1);
        QCOMPARE(batches->load(), 1);

        // What the runner does while the job still runs: append the list and start nothing.
        job->add_request({filter_step(QStringLiteral("col[qty] > 1"))}, false, false, {});
        job->on_finished_handler();
        QVERIFY(!job->isRunning());
        {
            QMutexLocker lock(&job->step_mutex);
            QCOMPARE(job->step_list.size(), 1);
        }
        QVERIFY(tab->ready());
        QCOMPARE(batches->load(), 1);

        // The next command's list takes the queued one with it.
        gate->release();
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 2")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(testsupport::job_ended(job));
        QCOMPARE(batches->load(), 2);
        QCOMPARE(f.scripted->requests_of_kind(kind).size(), 2);
        {
            QMutexLocker lock(&job->step_mutex);
            QVERIFY(job->step_list.isEmpty());
        }
    }

    // A list the node refuses (the user's error, an invalid input) is taken back from the node:
    // its steps and rows replace the local ones, but only once the local run of the same list
    // has ended, whichever of the two runs ends first. A failure that is no refusal, and a
    // refused list that was to replace the steps, leave the local result as it is.
    void a_list_the_node_refuses_is_taken_back_from_the_node_data()
    {
        using Code = vantrelcore::OPResultErrorCode;
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("node_ends_first");
        QTest::addColumn<bool>("taken_back");
        QTest::newRow("refused after the local run ended") << int(Code::USER_ERROR) << false << false << true;
        QTest::newRow("invalid input") << int(Code::INVALID_INPUT) << false << false << true;
        QTest::newRow("refused while the local run goes on") << int(Code::USER_ERROR) << false << true << true;
        QTest::newRow("node not reached") << int(Code::UNKNOWN) << false << false << false;
        QTest::newRow("refused replacing list") << int(Code::USER_ERROR) << true << false << false;
    }
    void a_list_the_node_refuses_is_taken_back_from_the_node()
    {
        QFETCH(int, code);
        QFETCH(bool, replacing);
        QFETCH(bool, node_ends_first);
        QFETCH(bool, taken_back);
        NodeFixture f;
        // The fixture's provider answers every batch with success: this node gets its own.
        f.scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        f.scripted->set_create_worker_result(OPResult::ok());
        f.scripted->set_response(vantrelcore::LoadWSRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        vantrelcore::APIManager::set_provider(f.scripted);
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QList<Step> loaded = tab->wsm->step_list();
        // The node's worksheet as the refusal left it: the loaded steps, and rows of its own.
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{.busy = false, .step_dict_list = Step::list_to_dicts(loaded)}.write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(vantrelcore::GetDFRequest::KIND,
                                 NodeResponse{.op_result = OPResult::ok(),
                                              .df = vantrelcore::DataFrame::make(
                                                  {QStringLiteral("city")}, {vantrelcore::Column::from_qstrings({"Oslo", "Nice"})})});
        const qsizetype states_before = f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size();
        // The batch waits until the test lets it go, then fails.
        auto gate = std::make_shared<QSemaphore>();
        const auto release = qScopeGuard([gate] { gate->release(100); });
        f.scripted->set_handler(vantrelcore::RunStepListRequest::KIND,
                                [gate, code](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                    gate->acquire();
                                    return NodeResponse{.op_result = OPResult::fail(QStringLiteral("the node refused the step"), {},
                                                                                    vantrelcore::OPResultErrorCode(code))};
                                });
        const Step filter = filter_step(QStringLiteral("col[price] > 5"));
        if (replacing)
            tab->_run_step_list(QList<Step>(loaded) << filter, {.reset_steps = true});
        else
            tab->_run_step(filter);
        QTRY_VERIFY(tab->step_thread && testsupport::job_ended(tab->step_thread) && !tab->_local_run_going);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 4);
        if (node_ends_first) {
            // The tab as it stands while the local run of the list still goes.
            tab->_local_run_going = true;
            tab->set_ready(false);
        }
        gate->release();
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not run steps on cloud node")),
                 qPrintable(f.shown.first().text));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        if (node_ends_first) {
            // Nothing is taken from the node while the local run could still overwrite it.
            QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size(), states_before);
            QVERIFY(!tab->get_ws_state_thread);
            QVERIFY(!tab->ready());
            tab->step_thread->on_finished_handler();
        }
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size() - states_before,
                 qsizetype(taken_back ? 1 : 0));
        QCOMPARE(tab->wsm->step_list().size(), loaded.size() + (taken_back ? 0 : 1));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), taken_back ? 2 : 4);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY(tab->ready());
    }

    // The commands whose step runs on the node only: the polynomial interpolation of missing
    // values, and a group by while the node works on more rows than the application holds.
    void commands_that_send_their_step_to_the_node_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<qint64>("node_rows");
        QTest::addColumn<bool>("node_only");
        QTest::addColumn<int>("rows_shown");
        QTest::addColumn<bool>("waiting_told");
        QTest::newRow("polynomial interpolation") << "missing" << qint64(500) << true << 2 << false;
        QTest::newRow("group by, more rows on the node") << "group by" << qint64(501) << true << 2 << true;
        QTest::newRow("group by, as many rows on the node") << "group by" << qint64(500) << false << 4 << false;
    }
    void commands_that_send_their_step_to_the_node()
    {
        QFETCH(QString, command);
        QFETCH(qint64, node_rows);
        QFETCH(bool, node_only);
        QFETCH(int, rows_shown);
        QFETCH(bool, waiting_told);
        NodeFixture f;
        f.activate_cloud();
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->wsm->ws->sampling_settings.sample_size_app = 500;
        tab->wsm->ws->sampling_settings.sample_size_node = node_rows;
        const qsizetype batches_before = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).size();
        QSignalSpy told(f.state->statusbar, &QStatusBar::messageChanged);
        const QDateTime before = QDateTime::currentDateTime();
        if (command == QLatin1String("missing")) {
            select_columns(f, tab, {1});
            queue({QStringLiteral("Polynomial interpolation (needs to be sorted in natural order)")});
            trigger(tab, QStringLiteral("missing"));
        } else {
            when_shown<vantrel::GroupByDialog>([](vantrel::GroupByDialog *dialog) {
                set_combo(dialog->ui->groupBy1ComboBox, QStringLiteral("city"));
                set_combo(dialog->ui->summary1ComboBox, QStringLiteral("qty"));
                press_ok(dialog);
            });
            trigger(tab, QStringLiteral("groupby_columns_analyze"));
        }
        if (waiting_told) {
            // The waiting message stays for as long as a message of its length stays by itself.
            const QDateTime after = QDateTime::currentDateTime();
            const int shown_for =
                int(QStringLiteral("Waiting for group by result from cloud node since it has more rows..").size())
                * vantrel::AppDef::STATUS_DISPLAY_LETTER_PER_MSEC;
            QVERIFY(f.state->statusbar->time_to_hide >= before.addMSecs(shown_for));
            QVERIFY(f.state->statusbar->time_to_hide <= after.addMSecs(shown_for));
        }
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread || !tab->step_node_thread->isRunning());
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), batches_before + 1);
        const auto sent = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QCOMPARE(sent.step_dict_list.last().toMap().value(QStringLiteral("run_on_node")).toBool(), node_only);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), rows_shown);
        bool waiting = false;
        for (const QList<QVariant> &message : std::as_const(told))
            waiting = waiting
                || message.first().toString()
                       == QLatin1String("Waiting for group by result from cloud node since it has more rows..");
        QCOMPARE(waiting, waiting_told);
    }

    void node_only_step_without_node_is_refused()
    {
        SheetviewFixture f;
        WSTab *tab = f.open_loaded(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(tab->ready());
        QCOMPARE(f.shown.size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Node only step"));
    }

    // A request that runs on the node alone still prepares the table for the data that comes
    // back: before its steps leave, the selection and the widths the user set are remembered and
    // the figures of the data before it are dropped with their panel.
    void node_only_run_prepares_the_table_refresh()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {QStringLiteral("Rome")});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(2, 230);
        select_columns(f, tab, {2});
        QTRY_VERIFY(tab->col_stats_shown);
        QCOMPARE(tab->col_stats_cache_list.size(), 1);
        QVERIFY(tab->arr_prev_selected_columns_ordered.isEmpty());
        const auto stored_width = [tab](const QString &name) {
            for (const vantrelcore::ColViewStat &stat : tab->wsm->col_view_stat_list())
                if (stat.col_name == name)
                    return stat.width;
            return -1;
        };
        QVERIFY(stored_width(QStringLiteral("qty")) != 230);

        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        // Checked before the node's answer can come back: nothing ran locally.
        QVERIFY(!tab->step_thread);
        QVERIFY(!tab->ready());
        QVERIFY(tab->col_stats_cache_list.isEmpty());
        QVERIFY(!tab->col_stats_shown);
        QCOMPARE(tab->arr_prev_selected_columns_ordered, QStringList{"qty"});
        QCOMPARE(stored_width(QStringLiteral("qty")), 230);

        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(view, 0), QStringList{"Rome"});
        QVERIFY2(f.shown.isEmpty(), qPrintable(f.box_texts().join(QLatin1Char('|'))));
    }

    void failed_node_batch_is_reported_and_list_resent()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND,
                                 NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker lost the batch"))});
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("worker lost the batch")));
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not run steps on cloud node")));
        QVERIFY(tab->ready());

        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        tab->_run_step(filter_step(QStringLiteral("col[qty] > 1")));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), 2);
        const auto resent = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QVERIFY(resent.reset_steps);
        QCOMPARE(resent.step_dict_list.size(), 2);
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 3);
    }

    // A list with a step that fails locally is still taken into the tab: the failed step alone
    // is listed, the table shows what the local run left and the change is recorded. With a
    // node the same list goes to the node too, and its success is told afterwards with the
    // command's text; without one no node job is made and no node is asked anything.
    void a_local_failure_is_told_and_recorded_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::newRow("without a node") << false;
        QTest::newRow("with a node whose run succeeds") << true;
    }
    void a_local_failure_is_told_and_recorded()
    {
        QFETCH(bool, on_node);
        NodeFixture f;
        const QString path = f.write_csv(QStringLiteral("sales.csv"), SALES_CSV);
        WSTab *tab = on_node ? f.open_on_node(path) : f.open_loaded(path);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString copy = tab->_get_autosave_path();
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales"));
        QStringList told;
        QObject::connect(f.window->statusbar, &QStatusBar::messageChanged, f.window.get(),
                         [&told](const QString &text) { told << text; });
        tab->_run_step_list({filter_step(QStringLiteral("col[price] > 5")), filter_step(QStringLiteral("col[nope] > 1"))},
                            {.success_msg = QStringLiteral("Filtered prices")});
        QVERIFY(SheetviewFixture::wait_idle(tab));
        const QString kind = vantrelcore::RunStepListRequest::KIND;
        if (on_node) {
            QVERIFY(tab->step_node_thread);
            QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(tab->step_node_thread), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(told.contains(QStringLiteral("Filtered prices")), qPrintable(told.join(QLatin1Char('|'))),
                                      10000);
            QCOMPARE(f.scripted->requests_of_kind(kind).size(), 1);
        } else {
            QVERIFY(!tab->step_node_thread);
            QVERIFY(f.scripted->requests_of_kind(kind).isEmpty());
            QVERIFY(!told.contains(QStringLiteral("Filtered prices")));
        }
        QVERIFY(!tab->get_ws_state_thread);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Some of the steps failed.")), qPrintable(f.shown.first().text));
        QCOMPARE(f.shown.first().details.count(QStringLiteral("- ")), 1);
        QVERIFY2(f.shown.first().details.contains(QStringLiteral("nope")), qPrintable(f.shown.first().details));
        QCOMPARE(column_texts(tab->ui->table_view, 0), (QStringList{"Oslo", "Rome", "Lima", "Nice"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy) && !tab->auto_save_thread, 10000);
        QCOMPARE(f.window->tab_holder->tabText(0), QStringLiteral("sales *"));
        QVERIFY(tab->ready());
    }

    // A list that only the node runs (a node-only step, or a sampling that runs every step on the
    // cloud) keeps the tab busy for the node alone: when the node's run fails, the failure is
    // told and the tab gets its commands back, with no node state asked for and no data fetched.
    void a_failed_node_only_run_gives_the_commands_back_data()
    {
        QTest::addColumn<bool>("every_step_on_the_cloud");
        QTest::newRow("node-only step") << false;
        QTest::newRow("every step on the cloud") << true;
    }
    void a_failed_node_only_run_gives_the_commands_back()
    {
        QFETCH(bool, every_step_on_the_cloud);
        NodeFixture f;
        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND,
                                 NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker lost the batch"))});
        std::shared_ptr<vantrelcore::SamplingSettings> settings;
        if (every_step_on_the_cloud) {
            settings = std::make_shared<vantrelcore::SamplingSettings>();
            settings->run_steps_only_on_cloud = true;
        }
        WSTab *tab = add_sales_tab_on_node(f, 12, settings);
        tab->open();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QAction *undo = tab->_find_action(QStringLiteral("undo"))->popup_action;
        QVERIFY(undo->isEnabled());

        tab->_run_step(filter_step(QStringLiteral("col[price] > 10"), !every_step_on_the_cloud));
        QVERIFY(!tab->step_thread);
        QVERIFY(!tab->ready());
        QVERIFY(!undo->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(tab->step_node_thread && testsupport::job_ended(tab->step_node_thread), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.shown.size(), 1, 10000);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Could not run steps on cloud node")),
                 qPrintable(f.shown.first().text));
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("worker lost the batch")), qPrintable(f.shown.first().text));
        QVERIFY(tab->ready());
        QVERIFY(undo->isEnabled());
        QVERIFY(!tab->get_ws_state_thread);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).isEmpty());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).isEmpty());
        // The sample is what the load brought: nothing ran on it here.
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 5);
    }

    // After a node-only step the fetch asks with the worksheet's sampling, and the column view is
    // reset once the table was rebuilt (the view keeps its widths, the stored ones start anew).
    void node_data_fetch_uses_the_sampling_and_resets_the_column_view()
    {
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        auto settings = std::make_shared<vantrelcore::SamplingSettings>();
        settings->sample_size_app = 3;
        settings->sampling_technique = QStringLiteral("Random");
        WSTab *tab = add_sales_tab_on_node(f, 12, settings);
        tab->open();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTableView *view = tab->ui->table_view;
        view->setColumnWidth(0, 240);
        tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(view->model()->rowCount(), 2);
        const auto fetches = f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND);
        QCOMPARE(fetches.size(), 1);
        const auto fetch = vantrelcore::GetDFRequest::from_request({fetches.first().kind, fetches.first().fields});
        QCOMPARE(fetch.sample_size_app, tab->sampling_settings()->sample_size_app);
        QCOMPARE(fetch.sampling_method, tab->sampling_settings()->sampling_technique);
        QVERIFY(!fetch.sampling_method.isEmpty());
        QCOMPARE(view->columnWidth(0), 240);
        QCOMPARE(tab->wsm->col_view_stat_list().first().width, 100);
        QVERIFY(f.shown.isEmpty());
    }

    // A state answer asking for the data without a node-only step before it hands the fetch no
    // success text of its own.
    void state_answer_without_a_node_only_step_fetches_without_a_text()
    {
        NodeFixture f;
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Lima"})})});
        StateHandlingTab *tab = open_state_handling_tab(f, 13);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        vantrel::GetWSStateThread answered(nullptr, f.state.get(), tab->wsm,
                                           {.prev_req_had_node_only_step = false, .refresh_df_when_ready = true});
        answered.op_result = OPResult::ok();
        tab->set_ready(false);
        tab->_get_ws_state_finished(&answered);
        QVERIFY(tab->get_df_thread);
        QVERIFY(tab->get_df_thread->success_msg.isEmpty());
        QVERIFY(!tab->get_df_thread->prev_req_had_node_only_step.value_or(true));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Lima"});
    }

    // A state job that ends after a newer one took its slot is handled on its own answer and
    // flags: here an export's state answer, told in a box, while the newer job would fetch.
    void a_state_answer_ending_after_a_newer_one_started()
    {
        NodeFixture f;
        StateHandlingTab *tab = open_state_handling_tab(f, 15);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        vantrel::GetWSStateThread older(nullptr, f.state.get(), tab->wsm,
                                        {.prev_req_had_node_only_step = false, .refresh_df_when_ready = false},
                                        vantrel::deferred_finish(QStringLiteral("Completed exporting data."),
                                                                 QStringLiteral("Could not get worksheet state from cloud node.")));
        older.op_result = OPResult::ok();
        vantrel::GetWSStateThread newer(nullptr, f.state.get(), tab->wsm,
                                        {.prev_req_had_node_only_step = true, .refresh_df_when_ready = true});
        newer.op_result = OPResult::fail(QStringLiteral("worker went away"));
        tab->get_ws_state_thread = &newer;
        tab->set_ready(false);
        tab->_get_ws_state_finished(&older);
        QVERIFY(!tab->get_df_thread);
        QVERIFY(tab->ready());
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Completed exporting data.")), qPrintable(f.shown.first().text));
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).isEmpty());
        tab->get_ws_state_thread.clear();
    }

    // A fetch that ends after a newer one took its slot (a reload during the fetch) is handled
    // on its own outcome and flag, never on those of the newer job.
    void a_fetch_ending_after_a_newer_one_started_data()
    {
        QTest::addColumn<bool>("older_succeeds");
        QTest::newRow("older succeeded after a node-only step, newer failed") << true;
        QTest::newRow("older failed, newer succeeded after a node-only step") << false;
    }
    void a_fetch_ending_after_a_newer_one_started()
    {
        QFETCH(bool, older_succeeds);
        NodeFixture f;
        StateHandlingTab *tab = open_state_handling_tab(f, 14);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        widen_first_column(tab);
        const auto entries_before = node_step_entries(tab);
        const auto finish = [](const QString &success_msg) {
            return vantrel::deferred_finish(success_msg, QStringLiteral("Could not load data frame from cloud node"));
        };
        vantrel::GetDFThread older(nullptr, f.state.get(), tab->wsm, {.prev_req_had_node_only_step = older_succeeds},
                                   finish(older_succeeds ? QStringLiteral("Completed running steps on cloud node") : QString()));
        older.op_result = older_succeeds ? OPResult::ok() : OPResult::fail(QStringLiteral("worker gone"));
        vantrel::GetDFThread newer(nullptr, f.state.get(), tab->wsm, {.prev_req_had_node_only_step = !older_succeeds},
                                   finish(older_succeeds ? QString() : QStringLiteral("Completed running steps on cloud node")));
        newer.op_result = older_succeeds ? OPResult::fail(QStringLiteral("worker gone")) : OPResult::ok();
        tab->get_df_thread = &newer;
        tab->set_ready(false);
        tab->_get_df_finished(&older);
        QVERIFY(SheetviewFixture::wait_idle(tab));
        if (older_succeeds) {
            QVERIFY(f.shown.isEmpty());
            QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Completed running steps on cloud node"));
            QCOMPARE(node_step_entries(tab), entries_before + 1);
            QCOMPARE(tab->wsm->col_view_stat_list().first().width, 100);
        } else {
            QCOMPARE(f.shown.size(), 1);
            QVERIFY2(f.shown.first().text.endsWith(QStringLiteral("Could not load data frame from cloud node\n\nworker gone")),
                     qPrintable(f.shown.first().text));
            QCOMPARE(node_step_entries(tab), entries_before);
            QCOMPARE(tab->wsm->col_view_stat_list().first().width, 333);
        }
        QVERIFY(tab->ready());
        tab->get_df_thread.clear();
    }

    // Steps handed over by the load keep the tab busy until their run has ended: a command
    // meanwhile gets the "Busy" box.
    void initial_steps_keep_the_tab_busy_until_their_run_ends()
    {
        NodeFixture f;
        // A provider of its own: the node's step batch is held until the test lets it go.
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        scripted->set_create_worker_result(OPResult::ok());
        scripted->set_response(vantrelcore::LoadWSRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        NodeResponse state{.op_result = OPResult::ok()};
        vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
        scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo"})})});
        auto gate = std::make_shared<QSemaphore>();
        auto held = std::make_shared<QSemaphore>();
        scripted->set_handler(vantrelcore::RunStepListRequest::KIND,
                              [gate, held](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                  held->release();
                                  gate->acquire();
                                  return NodeResponse{.op_result = OPResult::ok()};
                              });
        vantrelcore::APIManager::set_provider(scripted);
        auto release = qScopeGuard([gate] { gate->release(); });
        WSTab *tab = add_sales_tab_on_node(f, 6);
        const QVariantMap request{
            {QStringLiteral("initial_steps"),
             QVariant::fromValue(vantrel::StepListPtr(
                 std::make_shared<QList<Step>>(QList<Step>{filter_step(QStringLiteral("col[price] > 5"), true)})))}};
        QVERIFY(tab->open(request));
        QVERIFY(QTest::qWaitFor([held] { return held->tryAcquire(); }, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->load_thread, 10000);
        QVERIFY(!tab->initial_steps);
        QVERIFY(!tab->ready());
        tab->on_undo();
        QCOMPARE(f.box_titles(), QStringList{"Busy"});
        gate->release();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->ready());
        QCOMPARE(column_texts(tab->ui->table_view, 0), QStringList{"Oslo"});
    }

    // A worksheet opened straight from a file on its node keeps a copy of that source as its
    // load step: the copy is the worksheet's own source, so its load asks nothing about
    // loading fresh data from an original source.
    void a_node_file_worksheet_is_its_own_original_source()
    {
        NodeFixture f;
        f.scripted->set_response(vantrelcore::LoadWSRequest::KIND,
                                 NodeResponse{.op_result = OPResult::ok(),
                                              .df = vantrelcore::DataFrame::make(
                                                  {QStringLiteral("city")},
                                                  {vantrelcore::Column::from_qstrings({"Oslo", "Nice"})})});
        WSTab *tab = f.add_tab({.tab_id = 9,
                                .tab_name = QStringLiteral("sales"),
                                .conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/sales.csv")),
                                .node = f.node});
        QVERIFY(tab->open());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(tab->ui->table_view->model()->rowCount(), 2);
        const vantrelcore::ConnConfPtr load_source = tab->wsm->ws->load_step_conn_conf();
        QVERIFY(load_source);
        QVERIFY(load_source != tab->conn_conf);
        QCOMPARE(load_source->conn_type, vantrelcore::VTLConn::NODE_FILE);
        QVERIFY2(!f.box_titles().contains(QStringLiteral("Load data from its original source?")),
                 qPrintable(f.box_titles().join(QLatin1Char('|'))));
        QVERIFY(!tab->_has_loadable_original_conn_conf());
        QTRY_VERIFY(!tab->refresh_memory_stat_thread);

        // Sampling and a worksheet id written into the load step's copy leave it the same
        // source; another file on the node is another source, which can be loaded afresh.
        const auto set_load_source = [tab](const vantrelcore::ConnConfPtr &source) {
            tab->wsm->ws->step_list.first().step_params[StepParam::CONN_CONF] = QVariant::fromValue(source);
        };
        const vantrelcore::ConnConfPtr sampled = load_source->clone();
        sampled->sampling_method = QStringLiteral("TOP");
        sampled->sample_size = 5;
        sampled->sample_size_app = 3;
        sampled->ws_uuid = QStringLiteral("another-worksheet");
        set_load_source(sampled);
        QCOMPARE(tab->_original_conn_conf().get(), sampled.get());
        QVERIFY(!tab->_has_loadable_original_conn_conf());
        set_load_source(std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("data/other.csv")));
        QVERIFY(tab->_has_loadable_original_conn_conf());
    }

    // A load that succeeds without rows shows no table and runs no steps, yet still tells the
    // tab manager that the replacement has loaded and refreshes the node's figures.
    void a_load_without_rows_still_ends_the_replacement()
    {
        NodeFixture f;
        QList<QList<int>> events;
        f.signals->connect_to_on_replace_sheetview_finished(
            f.window.get(), [&events](int current, int replacing, bool success, bool replica) {
                events << QList<int>{current, replacing, int(success), int(replica)};
            });
        WSTab *tab = f.add_tab({.tab_id = 8,
                                .tab_name = QStringLiteral("empty"),
                                .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(f.write_csv(QStringLiteral("empty.csv"), "price,city\n")),
                                .node = f.node});
        const QVariantMap request{
            {QStringLiteral("replacing_current_tab_id"), 7},
            {QStringLiteral("initial_steps"),
             QVariant::fromValue(vantrel::StepListPtr(
                 std::make_shared<QList<Step>>(QList<Step>{filter_step(QStringLiteral("col[price] > 5"))})))}};
        QVERIFY(tab->open(request));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(events, (QList<QList<int>>{{7, tab->tab_id, 1, 0}}));
        QVERIFY(!tab->ui->table_view->model());
        QCOMPARE(tab->wsm->step_list().size(), 1);
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND).isEmpty());
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::RefreshSystemStatRequest::KIND).size(), 1);
    }

    // A load that fails on a worksheet with a node is told, and the node is asked for nothing
    // more: no figures are refreshed, whether the source could not be read here or the node
    // refused to load it.
    void a_failed_load_asks_the_node_for_no_figures_data()
    {
        QTest::addColumn<bool>("node_refuses");
        QTest::newRow("source missing") << false;
        QTest::newRow("node refuses the load") << true;
    }
    void a_failed_load_asks_the_node_for_no_figures()
    {
        QFETCH(bool, node_refuses);
        NodeFixture f;
        if (node_refuses)
            f.scripted->set_response(vantrelcore::LoadWSRequest::KIND,
                                     NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker gone"))});
        const QString path = node_refuses ? f.write_csv(QStringLiteral("sales.csv"), SALES_CSV)
                                          : f.dir.filePath(QStringLiteral("nowhere.csv"));
        auto created = vantrel::Tab::create<StateHandlingTab>(vantrel::WSTabArgs{
            .tab_id = 9,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = f.state.get(),
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path),
            .node = f.node});
        StateHandlingTab *tab = created.release();
        f.window->tab_holder->addTab(tab->tab_widget, tab->tab_name());
        f.tabs.append(tab);
        // The load itself, run to its end; its handler is called below by hand, so that a
        // refresh it started would still be held when the handler returns.
        auto *job = new vantrel::LoaderThread(nullptr, f.state.get(), tab->wsm, tab->conn_conf, {},
                                              {.success_msg = QStringLiteral("Load complete"),
                                               .error_msg = QStringLiteral("Load failed")});
        job->start();
        QVERIFY(job->wait(20000));
        QVERIFY(!job->op_result.success);
        tab->load_thread = job;
        tab->set_ready(false);
        tab->_load_finished(job);
        QVERIFY(!tab->refresh_memory_stat_thread);
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.contains(QStringLiteral("Load failed")), qPrintable(f.shown.first().text));
        QVERIFY(tab->ready());
        QVERIFY(!tab->load_thread);
    }

    // Undo on a worksheet with a node runs the remaining steps again on the node, from its
    // loaded data; a re-run the node fails is reported, and the undone step stays for a redo.
    void undo_runs_again_on_the_node()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        for (const char *expression : {"col[price] > 5", "col[qty] > 1"}) {
            tab->_run_step(filter_step(QString::fromLatin1(expression)));
            QVERIFY(SheetviewFixture::wait_idle(tab));
            QTRY_VERIFY(!tab->step_node_thread->isRunning());
        }
        QVERIFY(f.shown.isEmpty());
        f.scripted->set_response(vantrelcore::RunStepListRequest::KIND,
                                 NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker gone"))});
        tab->on_undo();
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY(!tab->step_node_thread->isRunning());
        const auto batches = f.scripted->requests_of_kind(vantrelcore::RunStepListRequest::KIND);
        QCOMPARE(batches.size(), 3);
        const auto again = vantrelcore::RunStepListRequest::from_request({batches.last().kind, batches.last().fields});
        QVERIFY(again.reset_steps);
        QCOMPARE(again.step_dict_list.size(), 1);
        QTRY_COMPARE(f.shown.size(), 1);
        QVERIFY(f.shown.first().text.contains(QStringLiteral("Could not run steps on cloud node")));
        QCOMPARE(tab->undo_step_list.size(), 1);
        QCOMPARE(tab->undo_step_list.first().step_params.value(StepParam::FILTER_EXPRESSION).toString(),
                 QStringLiteral("col[qty] > 1"));
    }

    // Export Data and Apply Steps from the save dialog: what the user is told, whether the
    // node's state is asked for afterwards, and readiness once everything has ended.
    void export_outcome_data()
    {
        QTest::addColumn<bool>("apply_steps");
        QTest::addColumn<bool>("local_target");
        QTest::addColumn<bool>("export_ok");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("state_requests");
        QTest::addColumn<bool>("state_ok");  // whether the node answers the state request after the export
        const QString started = QStringLiteral("Data export started successfully..\nYou will be notified when the export is completed.");
        const QString applied = QStringLiteral("Completed applying steps to a new data source and saving the result.");
        const QString done = QStringLiteral("Completed exporting data.");
        QTest::newRow("export to a node file")
            << false << false << true << QStringList{started + "\n\nData exported", done} << 1 << true;
        QTest::newRow("export to a node file failed")
            << false << false << false << QStringList{"Error occurred during Data Export\n\ndisk full"} << 0 << true;
        QTest::newRow("export to a local file")
            << false << true << true << QStringList{"Data export completed successfully..\n"} << 0 << true;
        QTest::newRow("apply steps") << true << false << true << QStringList{applied + "\n\nData exported", done} << 1 << true;
        QTest::newRow("export to a node file, its state not got")
            << false << false << true
            << QStringList{started + "\n\nData exported", "Could not get worksheet state from cloud node.\n\nworker went away"}
            << 1 << false;
        QTest::newRow("apply steps failed")
            << true << false << false << QStringList{"Could not apply steps to a new data source.\n\ndisk full"} << 0 << true;
    }
    void export_outcome()
    {
        QFETCH(bool, apply_steps);
        QFETCH(bool, local_target);
        QFETCH(bool, export_ok);
        QFETCH(QStringList, boxes);
        QFETCH(int, state_requests);
        QFETCH(bool, state_ok);
        NodeFixture f;
        NodeResponse state{.op_result = state_ok ? OPResult::ok() : OPResult::fail(QStringLiteral("worker went away"))};
        vantrelcore::GetWSStateResponse{.busy = false}.write_to(state);
        f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND,
                                 NodeResponse{.op_result = export_ok ? OPResult::ok(QStringLiteral("Data exported"))
                                                                     : OPResult::fail(QStringLiteral("disk full"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        QVERIFY(tab->ready());
        // The worksheet's engine goes with the request to the node.
        tab->node_eng_conf = vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK);
        const qsizetype states_before = f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size();
        const QString target = local_target ? f.dir.filePath(QStringLiteral("out.csv")) : QStringLiteral("out/exported.csv");
        vantrel::ConnConfPtr output;
        if (local_target)
            output = std::make_shared<vantrelcore::LocalFileConnConf>(target);
        else
            output = std::make_shared<vantrelcore::NodeFileConnConf>(target);
        // The destination of an earlier Export Data, kept on the worksheet.
        const vantrel::ConnConfPtr earlier = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/earlier.csv"));
        tab->wsm->ws->export_data_step = Step(StepType::SAVE, {{StepParam::CONN_CONF, QVariant::fromValue(earlier)}});
        tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = output,
            .save_mode = false,
            .input_conn_conf = apply_steps ? std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("other.csv")) : nullptr,
            .export_data_mode = !apply_steps,
            .apply_steps_mode = apply_steps});
        QCOMPARE(f.window->statusbar->currentMessage(), QStringLiteral("Communicating with the cloud node to export data.."));
        QVERIFY(!tab->ready());
        QVERIFY(QTest::qWaitFor([tab] { return tab->export_data_thread && testsupport::job_ended(tab->export_data_thread); }, 20000));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), boxes.size());
        for (qsizetype i = 0; i < boxes.size(); ++i)
            QVERIFY2(f.shown.at(i).text.endsWith(boxes.at(i)), qPrintable(f.shown.at(i).text));
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size() - states_before, state_requests);
        const auto exports = f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND);
        QCOMPARE(exports.size(), local_target ? 0 : 1);
        if (!local_target) {
            const auto sent = vantrelcore::ExportDataRequest::from_request({exports.first().kind, exports.first().fields});
            QCOMPARE(sent.eng_conf, std::optional<QVariantMap>(tab->node_eng_conf->to_dict()));
            QCOMPARE(sent.source_conn_conf.has_value(), apply_steps);
            // Apply Steps sends the worksheet's whole step list, its load step first.
            if (apply_steps) {
                QVERIFY(sent.step_dict_list);
                QCOMPARE(*sent.step_dict_list, vantrelcore::Step::list_to_dicts(tab->wsm->step_list()));
                QCOMPARE(sent.step_dict_list->size(), 1);
                QCOMPARE(vantrelcore::Step::from_dict(sent.step_dict_list->first().toMap()).step_type, StepType::LOAD);
            } else {
                QVERIFY(!sent.step_dict_list);
            }
        }
        if (state_requests > 0) {
            // No node step ran on this worksheet: the state job was told so, and fetches nothing.
            QVERIFY(!tab->step_node_thread);
            QVERIFY(tab->get_ws_state_thread);
            QCOMPARE(tab->get_ws_state_thread->prev_req_had_node_only_step, std::optional<bool>(false));
            QVERIFY(!tab->get_ws_state_thread->refresh_df_when_ready);
            QVERIFY(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).isEmpty());
        }
        QVERIFY(tab->ready());
        // Export Data keeps its destination as the worksheet's export step, a save step, in
        // place of the earlier one; Apply Steps leaves the earlier one as it was.
        QVERIFY(tab->wsm->ws->export_data_step.has_value());
        QCOMPARE(tab->wsm->ws->export_data_step->step_type, StepType::SAVE);
        QCOMPARE(tab->wsm->ws->export_data_step->step_params.value(StepParam::CONN_CONF).value<vantrel::ConnConfPtr>(),
                 apply_steps ? earlier : output);
    }

    // Issues that the node's worker reports with its state come in one box after the node's
    // introduction; after an export they take the place of the completion notice.
    void node_issues_are_listed_data()
    {
        QTest::addColumn<bool>("after_export");
        QTest::addColumn<bool>("state_fails");  // busy with the issue first, then the state request fails
        QTest::addColumn<QStringList>("intros");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("state_requests");
        QTest::addColumn<bool>("ready_at_issue_box");  // after a node-only step the box comes while fetching
        QTest::addColumn<bool>("issues_failed");       // false: the worker reports two successes
        QTest::newRow("after a node-only step")
            << false << false << QStringList{"Cloud Node worker had the below issues."} << 1 << 1 << false << true;
        // Issues are always shown in a message box, also when each of them is a success.
        QTest::newRow("after a node-only step, issues that succeeded")
            << false << false << QStringList{"Cloud Node worker had the below issues."} << 1 << 1 << false << false;
        QTest::newRow("after a data export")
            << true << false
            << QStringList{"Data export started successfully..",
                           "Cloud Node worker had the below issues during data export operation:"}
            << 0 << 1 << true << true;
        QTest::newRow("after a data export, issues that succeeded")
            << true << false
            << QStringList{"Data export started successfully..",
                           "Cloud Node worker had the below issues during data export operation:"}
            << 0 << 1 << true << false;
        QTest::newRow("state request failing after an issue")
            << false << true
            << QStringList{"Could not get worksheet state from cloud node\n\nworker went away",
                           "Cloud Node worker had the below issues."}
            << 0
            << 2 << true << true;
    }
    void node_issues_are_listed()
    {
        QFETCH(bool, after_export);
        QFETCH(bool, state_fails);
        QFETCH(QStringList, intros);
        QFETCH(int, fetches);
        QFETCH(int, state_requests);
        QFETCH(bool, ready_at_issue_box);
        QFETCH(bool, issues_failed);
        QList<bool> ready_when_shown;  // whether the tab was ready when each box came
        NodeFixture f;
        NodeResponse state{.op_result = OPResult::ok()};
        const auto issue = [issues_failed](const QString &text) {
            return vantrelcore::op_result_to_json(issues_failed ? OPResult::fail(text) : OPResult::ok(text));
        };
        vantrelcore::GetWSStateResponse{
            .busy = state_fails,
            .async_op_issues_json_list = QStringList{issue(QStringLiteral("slow disk")), issue(QStringLiteral("queue full"))}}
            .write_to(state);
        if (state_fails) {
            auto answers = std::make_shared<std::atomic<int>>(0);
            f.scripted->set_handler(vantrelcore::GetWSStateRequest::KIND,
                                    [state, answers](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                        if (answers->fetch_add(1) == 0)
                                            return state;
                                        return NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker went away"))};
                                    });
        } else {
            f.scripted->set_response(vantrelcore::GetWSStateRequest::KIND, state);
        }
        f.scripted->set_response(
            vantrelcore::GetDFRequest::KIND,
            NodeResponse{.op_result = OPResult::ok(),
                         .df = vantrelcore::DataFrame::make({QStringLiteral("city")},
                                                            {vantrelcore::Column::from_qstrings({"Oslo"})})});
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND,
                                 NodeResponse{.op_result = OPResult::ok(QStringLiteral("Data exported"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        vantrel::MsgBox::set_test_handler([&f, tab, &ready_when_shown](QMessageBox &box) {
            f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
            ready_when_shown << tab->ready();
            return f.answer;
        });
        const auto plain_boxes = qScopeGuard([&f] {
            vantrel::MsgBox::set_test_handler([&f](QMessageBox &box) {
                f.shown.append({box.windowTitle(), box.text(), box.detailedText()});
                return f.answer;
            });
        });
        if (after_export)
            tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
                .output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out.csv")),
                .save_mode = false,
                .export_data_mode = true});
        else
            tab->_run_step(filter_step(QStringLiteral("col[price] > 100"), true));
        QVERIFY(!tab->ready());
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_COMPARE(f.shown.size(), intros.size());
        for (qsizetype i = 0; i < intros.size(); ++i)
            QVERIFY2(f.shown.at(i).text.contains(intros.at(i)), qPrintable(f.shown.at(i).text));
        // Both issues in the one last box.
        QVERIFY(f.shown.last().text.contains(QStringLiteral("slow disk")));
        QVERIFY(f.shown.last().text.contains(QStringLiteral("queue full")));
        QCOMPARE(ready_when_shown.last(), ready_at_issue_box);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetDFRequest::KIND).size(), fetches);
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::GetWSStateRequest::KIND).size(), state_requests);
        QVERIFY(tab->ready());
    }

    // Apply Steps left without its data source is refused rather than turned into an export.
    void apply_steps_without_a_source_is_refused()
    {
        NodeFixture f;
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/applied.csv")),
            .save_mode = false,
            .apply_steps_mode = true});
        QCOMPARE(f.shown.size(), 1);
        QVERIFY2(f.shown.first().text.endsWith(QStringLiteral("Please select the data source to apply the steps to")),
                 qPrintable(f.shown.first().text));
        QVERIFY(!tab->export_data_thread);
        QVERIFY(!tab->wsm->ws->export_data_step);
        QVERIFY(tab->ready());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND).isEmpty());
    }

    // A busy worksheet refuses a new export, and a second export replaces the first one's step.
    void busy_refusal_and_second_export()
    {
        NodeFixture f;
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND, NodeResponse{.op_result = OPResult::fail(QStringLiteral("disk full"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const auto export_to = [tab](const QString &path) {
            tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{.output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(path),
                                                               .save_mode = false,
                                                               .export_data_mode = true});
        };
        const auto step_path = [tab] {
            return tab->wsm->ws->export_data_step->step_params.value(StepParam::CONN_CONF).value<vantrel::ConnConfPtr>()->text(QStringLiteral("file_path"));
        };
        tab->set_ready(false);
        export_to(QStringLiteral("busy.csv"));
        QCOMPARE(f.box_texts().size(), 1);
        QCOMPARE(f.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(f.box_texts().first(), QStringLiteral("A system error occurred:\n\nWorksheet is still busy with other operations.\n\nPlease wait "
                                                       "for the worksheet to be free before exporting data."));
        QVERIFY(!tab->export_data_thread);
        QVERIFY(!tab->wsm->ws->export_data_step.has_value());
        QVERIFY(f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND).isEmpty());
        tab->set_ready(true);

        for (const QString &path : {QStringLiteral("first.csv"), QStringLiteral("second.csv")}) {
            export_to(path);
            QCOMPARE(step_path(), path);
            QVERIFY(QTest::qWaitFor([tab] { return testsupport::job_ended(tab->export_data_thread); }, 20000));
            QVERIFY(SheetviewFixture::wait_idle(tab));
        }
        QCOMPARE(f.scripted->requests_of_kind(vantrelcore::ExportDataRequest::KIND).size(), 2);
    }

    // The state job that follows an export to the node is told whether the worksheet's last
    // step request to the node held a step that only the node runs.
    void export_state_job_follows_the_last_node_request_data()
    {
        QTest::addColumn<bool>("node_only");
        QTest::newRow("after a node-only step") << true;
        QTest::newRow("after a step that also ran locally") << false;
    }
    void export_state_job_follows_the_last_node_request()
    {
        QFETCH(bool, node_only);
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo", "Nice"});
        f.scripted->set_response(vantrelcore::ExportDataRequest::KIND,
                                 NodeResponse{.op_result = OPResult::ok(QStringLiteral("Data exported"))});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5"), node_only));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->step_node_thread);
        QCOMPARE(tab->step_node_thread->has_node_only_step, node_only);
        f.shown.clear();

        tab->_on_save_dialog_ok(vantrel::SaveDialogOutcome{
            .output_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("out/exported.csv")),
            .save_mode = false,
            .export_data_mode = true});
        QVERIFY(QTest::qWaitFor([tab] { return tab->export_data_thread && testsupport::job_ended(tab->export_data_thread); }, 20000));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QVERIFY(tab->get_ws_state_thread);
        QCOMPARE(tab->get_ws_state_thread->success_msg, QStringLiteral("Completed exporting data."));
        QCOMPARE(tab->get_ws_state_thread->prev_req_had_node_only_step, std::optional<bool>(node_only));
        QVERIFY(!tab->get_ws_state_thread->refresh_df_when_ready);
        QTRY_COMPARE(f.shown.size(), 2);
        QVERIFY2(f.shown.last().text.endsWith(QStringLiteral("Completed exporting data.")), qPrintable(f.shown.last().text));
        QVERIFY(tab->ready());
    }

    // A replacing tab tells the tab manager it has loaded before it asks its node for figures;
    // a sample without rows shows no table but is told and asked for all the same.
    void the_replacement_is_told_before_the_node_figures_are_asked_for_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("rows") << SALES_CSV;
        QTest::newRow("no rows") << QByteArray("city,price,qty\n");
    }
    void the_replacement_is_told_before_the_node_figures_are_asked_for()
    {
        QFETCH(QByteArray, csv);
        NodeFixture f;
        WSTab *tab = f.add_on(f.write_csv(QStringLiteral("sales.csv"), csv), f.node);
        QList<bool> refresh_started_at_event;
        f.signals->connect_to_on_replace_sheetview_finished(
            f.window.get(), [&refresh_started_at_event, tab](int, int, bool, bool) {
                refresh_started_at_event << bool(tab->refresh_memory_stat_thread);
            });
        QVERIFY(tab->open(QVariantMap{{QStringLiteral("replacing_current_tab_id"), 7}}));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QCOMPARE(refresh_started_at_event, QList<bool>{false});
        QTRY_COMPARE(f.scripted->requests_of_kind(vantrelcore::RefreshSystemStatRequest::KIND).size(), 1);
        QCOMPARE(tab->ui->table_view->model() ? tab->ui->table_view->model()->rowCount() : 0,
                 csv == SALES_CSV ? 5 : 0);
        QVERIFY(tab->ready());
    }
    // The debug trail of a run on a worksheet with a node: where the list goes, the end of the
    // node batch and, after a step only the node can run, the way back of the node's data.
    void node_runs_leave_their_debug_trail_data()
    {
        QTest::addColumn<bool>("node_only");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("runs locally too") << false
                                          << QStringList{"Does not have node only step. Running local only",
                                                         "Has node, syncing step. Has node only step:False",
                                                         "Finished running step on node"};
        QTest::newRow("node only") << true
                                   << QStringList{"Has node, syncing step. Has node only step:True",
                                                  "Finished running step on node",
                                                  "Has node only step, checking ws state to sync df",
                                                  "Node ws is ready", "Refreshing df as requested",
                                                  "Received DF from node, updating tab"};
    }
    void node_runs_leave_their_debug_trail()
    {
        QFETCH(bool, node_only);
        QFETCH(QStringList, lines);
        NodeFixture f;
        node_is_free_and_sends(*f.scripted, {"Oslo"});
        WSTab *tab = f.open_on_node(f.write_csv(QStringLiteral("sales.csv"), SALES_CSV));
        const QStringList all_lines{"Does not have node only step. Running local only",
                                    "Has node, syncing step. Has node only step:False",
                                    "Has node, syncing step. Has node only step:True",
                                    "Finished running step on node",
                                    "Has node only step, checking ws state to sync df",
                                    "Node ws is ready",
                                    "Refreshing df as requested",
                                    "Received DF from node, updating tab"};
        QStringList debug_lines;
        vantrelcore::Logger &log = vantrelcore::log_manager_glbl.get_logger();
        log.set_listener([&debug_lines, &all_lines](vantrelcore::LogLevel level, const QString &text) {
            if (level == vantrelcore::LogLevel::DEBUG_LEVEL && all_lines.contains(text))
                debug_lines << text;
        });
        auto stop_listening = qScopeGuard([&log] { log.set_listener({}); });
        tab->_run_step(filter_step(QStringLiteral("col[price] > 5"), node_only));
        QVERIFY(SheetviewFixture::wait_idle(tab));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->step_node_thread->isRunning(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(debug_lines, lines, 10000);
        QVERIFY(f.shown.isEmpty());
    }
};

QTEST_MAIN(TestWSTabNode)
#include "tst_ws_tab_node.moc"
