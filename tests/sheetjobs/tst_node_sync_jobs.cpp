// The node synchronisation jobs against the scripted provider: data and state fetches, the
// busy poll with its limit and cancellation, memory figures and the worker clean-up.
#include "job_test_util.h"

#include "sheetjobs/clean_up_thread.h"
#include "sheetjobs/get_df_thread.h"
#include "sheetjobs/get_ws_state_thread.h"
#include "sheetjobs/refresh_memory_stat_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/op_result_json.h"

using namespace jobtest;
using namespace vantrel;
using vantrelcore::DataFrame;
using vantrelcore::GetDFRequest;
using vantrelcore::GetWSStateRequest;
using vantrelcore::GetWSStateResponse;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;

namespace {

// Builds a successful node answer and lets the response type write itself into it. Leaving issues
// at nullopt stands for an answer without an issue list, which the tests keep apart from an empty
// list. The op_result is ok in this helper, so tests that need a failed answer build the
// NodeResponse themselves.
NodeResponse state_answer(bool busy, const QList<Step> &steps, std::optional<QStringList> issues = std::nullopt)
{
    NodeResponse response{.op_result = OPResult::ok()};
    GetWSStateResponse{busy, Step::list_to_dicts(steps), issues}.write_to(response);
    return response;
}

}  // namespace

// Qt Test runs the private slots. It calls init before and cleanup after each test function, and
// does so again for each row of a data-driven one, so every row gets a new state. A slot whose
// name ends in _data fills the table that its namesake reads with QFETCH.
class TestNodeSyncJobs : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    // Set by init from the fixture and used only until cleanup ends it. Jobs must therefore be
    // finished before a test function returns.
    runtimecontext::AppState *state = nullptr;
    // Lives as long as the test object, so the worksheets loaded by different tests share this one
    // directory.
    QTemporaryDir dir;

    // A loaded worksheet on a node with a connected worker, answered by the scripted provider.
    std::shared_ptr<WorksheetManager> node_loaded_wsm(const std::shared_ptr<CloudNode> &node)
    {
        // Both the node and the client are set because a job needs the node to send to and the
        // worker id to name. The clean-up tests take away one or the other to show that each is
        // required.
        auto wsm = loaded_wsm(dir);
        wsm->node = node;
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(node, QStringLiteral("worker-7"));
        return wsm;
    }

private Q_SLOTS:
    void init() { state = fixture.begin(); }
    void cleanup() { fixture.end(); }

    // The loaded worksheet has 4 rows and the node's frame has 1, so rows_after shows whether the
    // local data was replaced or kept.
    void get_df_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("rows_after");
        QTest::newRow("data") << "data" << true << 1;
        QTest::newRow("failure") << "failure" << false << 4;
        QTest::newRow("no data") << "none" << false << 4;
        QTest::newRow("no cloud") << "no cloud" << false << 4;
    }

    // Runs the data fetch once per row and checks the outcome, the local row count and, where a
    // provider exists, the request that was sent.
    void get_df()
    {
        QFETCH(QString, answer);
        QFETCH(bool, success);
        QFETCH(int, rows_after);
        std::shared_ptr<ScriptedNodeRequestProvider> scripted;
        // In the "no cloud" row the pointer stays null and no scripted provider is installed, so
        // the job has to fail by itself. The request checks at the end are skipped for the same
        // reason.
        if (answer != QLatin1String("no cloud"))
            scripted = install_scripted();
        if (answer == QLatin1String("data")) {
            auto df = DataFrame::make({QStringLiteral("x")}, {vantrelcore::Column::from_variants({1})});
            scripted->set_response(GetDFRequest::KIND, NodeResponse{.op_result = OPResult::ok(), .fields = {}, .df = df});
        } else if (answer == QLatin1String("failure")) {
            scripted->set_response(GetDFRequest::KIND, NodeResponse{.op_result = OPResult::fail(QStringLiteral("out of memory"))});
        } else if (answer == QLatin1String("none")) {
            // The node reports success but sends no frame. The job must treat this as a failure
            // and leave the 4 local rows alone.
            scripted->set_response(GetDFRequest::KIND, NodeResponse{.op_result = OPResult::ok()});
        }
        auto wsm = node_loaded_wsm(make_node());
        GetDFThread job(nullptr, state, wsm, {.prev_req_had_node_only_step = true, .sample_size_app = 500, .sampling_method = "Random"},
                        {.error_msg = QStringLiteral("Could not load data frame from cloud node")});
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, success);
        QCOMPARE(wsm->df()->row_count(), rows_after);
        // The flag given in the options stays readable on the job after the run, whether the fetch
        // succeeded or failed.
        QCOMPARE(job.prev_req_had_node_only_step, std::optional<bool>(true));
        if (scripted) {
            const auto sent = scripted->requests_of_kind(GetDFRequest::KIND);
            QCOMPARE(sent.size(), 1);
            // The recorded fields are parsed back into a typed request, so the comparison covers
            // how the options are written to the request as well as their values.
            const GetDFRequest request = GetDFRequest::from_request(NodeRequest{sent.at(0).kind, sent.at(0).fields});
            QCOMPARE(request.sampling_method, QStringLiteral("Random"));
            QCOMPARE(request.sample_size_app, std::optional<qint64>(500));
        }
    }

    // The job is only constructed, never started. The later polling tests rely on these defaults,
    // above all on waiting until free and on the 1000 ms recheck.
    void state_job_defaults()
    {
        GetWSStateThread job(nullptr, state, std::make_shared<WorksheetManager>());
        QVERIFY(job.wait_until_free);
        QVERIFY(job.refresh_df_when_ready);
        QVERIFY(!job.prev_req_had_node_only_step);
        QVERIFY(!job.node_ws_is_busy);
        QVERIFY(job.async_op_issue_list.isEmpty());
        QCOMPARE(job.recheck_msec, 1000);
    }

    // Three busy answers and then a free one. The test follows the timing of the requests, the
    // replacement of the local steps and the gathering of issues across all four answers.
    void state_poll_waits_while_busy_and_collects_issues()
    {
        auto scripted = install_scripted();
        // Atomic because the handler is called while the job, which is a thread, is running, and
        // the count is read from the test function afterwards.
        std::atomic<int> calls{0};
        const QString issue = vantrelcore::op_result_to_json(OPResult::fail(QStringLiteral("profile failed")));
        auto wsm = node_loaded_wsm(make_node());
        // The local step list each request finds: every answer, busy or not, replaces it.
        QStringList found;
        // When each request reached the node: every recheck waits its full second after the
        // answer before it, not the whole wait spent before one of them.
        QElapsedTimer clock;
        QList<qint64> asked_at;
        // The handler captures the locals by reference, so everything it touches is declared
        // before the job and outlives it.
        scripted->set_handler(GetWSStateRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            asked_at << clock.elapsed();
            const int n = ++calls;
            const QList<Step> before = wsm->step_list();
            // Index 0 is the load step, so the node's step is at index 1. A dash marks a worksheet
            // that still has only the load step, which is what the first request finds.
            found << (before.size() > 1 ? before.at(1).param(StepParam::COLUMN_LIST).toStringList().join(',') : QStringLiteral("-"));
            QList<Step> steps{Step(), delete_step(QStringLiteral("c%1").arg(n))};
            // The busy answers carry one issue, no list and an empty list in turn. Neither of the
            // last two may clear the issue collected from the first.
            if (n == 1)
                return state_answer(true, steps, QStringList{issue});
            if (n == 2)
                return state_answer(true, steps);  // no issue list
            if (n == 3)
                return state_answer(true, steps, QStringList{});
            // The answer that ends the wait brings an issue too, and it has to be collected like
            // the earlier one even though its result is a success.
            return state_answer(false, steps, QStringList{vantrelcore::op_result_to_json(OPResult::ok(QStringLiteral("saved")))});
        });
        GetWSStateThread job(nullptr, state, wsm);
        // The clock must run before the job starts, because the handler reads it at the first
        // request.
        clock.start();
        QVERIFY(run_job(&job));
        // Four requests have three waits of 1000 ms between them, about 3000 ms in all. The bound
        // of 2900 leaves some room for timer inaccuracy.
        QVERIFY(clock.elapsed() >= 2900);
        QCOMPARE(calls.load(), 4);
        QCOMPARE(asked_at.size(), 4);
        // Starts at 1 because each gap is measured against the previous request. The 990 ms bound
        // allows 10 ms of timer tolerance per wait.
        for (qsizetype i = 1; i < asked_at.size(); ++i)
            QVERIFY2(asked_at[i] - asked_at[i - 1] >= 990,
                     qPrintable(QStringLiteral("request %1 came %2 ms after the one before").arg(i + 1).arg(asked_at[i] - asked_at[i - 1])));
        QVERIFY(job.op_result.success);
        QCOMPARE(job.node_ws_is_busy, std::optional<bool>(false));
        // One issue from the first answer, none from the second and third, one from the fourth:
        // two in total, in the order they arrived.
        QCOMPARE(job.async_op_issue_list.size(), 2);
        QCOMPARE(job.async_op_issue_list.at(0).msg, QStringLiteral("profile failed"));
        QVERIFY(!job.async_op_issue_list.at(0).success);
        QCOMPARE(job.async_op_issue_list.at(1).msg, QStringLiteral("saved"));
        // The local steps are the node's last list: LOAD kept, then the node's step.
        const QList<Step> steps = wsm->step_list();
        // Four answers with one node step each still leave two steps, not five, since each list
        // replaces the one before instead of being appended.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(1).param(StepParam::COLUMN_LIST).toStringList(), QStringList{"c4"});
        // Each request sees the step delivered by the answer before it, so request 2 finds c1 and
        // request 4 finds c3.
        QCOMPARE(found, (QStringList{"-", "c1", "c2", "c3"}));
    }

    // A steps_after of 2 means the answer's list was taken over, and 1 means the worksheet kept
    // just its own load step.
    void state_single_request_and_failures_data()
    {
        QTest::addColumn<bool>("first_fails");
        QTest::addColumn<int>("steps_after");
        QTest::newRow("busy without waiting") << false << 2;
        QTest::newRow("first answer fails") << true << 1;
    }

    void state_single_request_and_failures()
    {
        QFETCH(bool, first_fails);
        QFETCH(int, steps_after);
        auto scripted = install_scripted();
        if (first_fails)
            scripted->set_response(GetWSStateRequest::KIND, NodeResponse{.op_result = OPResult::fail(QStringLiteral("gone"))});
        else
            scripted->set_response(GetWSStateRequest::KIND, state_answer(true, {Step(), delete_step("x")}));
        auto wsm = node_loaded_wsm(make_node());
        // Waiting is switched on only in the failing row. There the single request proves that a
        // failure stops the polling, while in the busy row it proves that a job told not to wait
        // asks once and still succeeds.
        GetWSStateThread job(nullptr, state, wsm, {.wait_until_free = first_fails});
        QVERIFY(run_job(&job));
        QCOMPARE(scripted->requests_of_kind(GetWSStateRequest::KIND).size(), 1);
        QCOMPARE(job.op_result.success, !first_fails);
        if (first_fails)
            QCOMPARE(job.op_result.msg, QStringLiteral("gone"));
        // The busy flag is optional and stays empty when no good answer came, so a failure cannot
        // be mistaken for a free node.
        QCOMPARE(job.node_ws_is_busy.has_value(), !first_fails);
        QCOMPARE(wsm->step_list().size(), steps_after);
    }

    // A node that answered busy and then fails to answer: the wait ends at that answer with its
    // failure; the busy flag, the steps and the issues stay as the last good answer left them.
    void a_failed_answer_after_busy_ones_ends_the_wait()
    {
        auto scripted = install_scripted();
        const QString issue = vantrelcore::op_result_to_json(OPResult::fail(QStringLiteral("profile failed")));
        int calls = 0;
        scripted->set_handler(GetWSStateRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            ++calls;
            if (calls == 1)
                return state_answer(true, {Step(), delete_step(QStringLiteral("c1"))}, QStringList{issue});
            if (calls == 2)
                return state_answer(true, {Step(), delete_step(QStringLiteral("c2"))});
            if (calls == 3)
                return NodeResponse{.op_result = OPResult::fail(QStringLiteral("gone"))};
            // A fourth request would be answered as free and turn the job into a success. The
            // checks for 3 requests and a failed result would both catch that.
            return state_answer(false, {Step()});
        });
        auto wsm = node_loaded_wsm(make_node());
        GetWSStateThread job(nullptr, state, wsm);
        // Shortens the wait between requests from 1000 ms, as the timing is not under test here.
        job.recheck_msec = 5;
        QVERIFY(run_job(&job));
        QCOMPARE(scripted->requests_of_kind(GetWSStateRequest::KIND).size(), 3);
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("gone"));
        // Still true from the second answer, because the failed third one carries no state to
        // replace it with.
        QCOMPARE(job.node_ws_is_busy, std::optional<bool>(true));
        const QList<Step> steps = wsm->step_list();
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(1).param(StepParam::COLUMN_LIST).toStringList(), QStringList{"c2"});
        QCOMPARE(job.async_op_issue_list.size(), 1);
        QCOMPARE(job.async_op_issue_list.at(0).msg, QStringLiteral("profile failed"));
    }

    // An error raised during a run (no worker to ask, a lost connection) ends the job with its
    // error_msg, logged at error level; what earlier answers brought stays.
    void raised_errors_end_with_the_job_error_msg_data()
    {
        QTest::addColumn<QString>("job_kind");
        QTest::addColumn<bool>("has_worker");
        QTest::newRow("data frame, no worker") << "df" << false;
        QTest::newRow("data frame, connection lost") << "df" << true;
        QTest::newRow("state, no worker") << "state" << false;
        QTest::newRow("state, connection lost on the second answer") << "state" << true;
    }

    void raised_errors_end_with_the_job_error_msg()
    {
        QFETCH(QString, job_kind);
        QFETCH(bool, has_worker);
        QStringList errors;
        // Writes the captured error-level lines into the list above, which therefore has to be
        // declared first.
        testsupport::LogCapture log(errors, vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        const QString issue = vantrelcore::op_result_to_json(OPResult::fail(QStringLiteral("profile failed")));
        int calls = 0;
        // Serves both request kinds. The first call gives a busy answer so that a state job goes
        // on to ask again, and each later call throws instead of returning a failed result.
        const auto lost = [&](const CloudNode &, const QString &, const NodeRequest &) -> NodeResponse {
            if (++calls == 1)
                return state_answer(true, {Step(), delete_step("c1")}, QStringList{issue});
            throw vantrelcore::VTLError(QStringLiteral("connection lost"));
        };
        scripted->set_handler(GetDFRequest::KIND, lost);
        scripted->set_handler(GetWSStateRequest::KIND, lost);
        std::shared_ptr<WorksheetManager> wsm = has_worker ? node_loaded_wsm(make_node()) : loaded_wsm(dir);
        // The handler increments before comparing, so starting at 1 makes the first data request
        // count as call 2 and throw at once.
        if (job_kind == QLatin1String("df"))
            calls = 1;  // the data request itself is lost
        const QString error_msg = QStringLiteral("Could not reach the node");
        std::unique_ptr<VTLThread> job;
        GetWSStateThread *state_job = nullptr;
        if (job_kind == QLatin1String("df")) {
            job = std::make_unique<GetDFThread>(nullptr, state, wsm, GetDFThread::Options{}, JobFinish{.error_msg = error_msg});
        } else {
            job = std::make_unique<GetWSStateThread>(nullptr, state, wsm, GetWSStateThread::Options{}, JobFinish{.error_msg = error_msg});
            // A typed view of the job that the unique_ptr owns. It stays null in the data frame
            // rows and is used below to tell the two kinds apart.
            state_job = static_cast<GetWSStateThread *>(job.get());
        }
        QVERIFY(run_job(job.get()));
        // Capturing ends before the list is read.
        log.stop();
        QVERIFY(!job->op_result.success);
        QCOMPARE(job->op_result.msg, error_msg);
        // Only the start of the line is compared, so a log line may carry more detail after the
        // message.
        QVERIFY2(std::any_of(errors.cbegin(), errors.cend(), [&](const QString &line) { return line.startsWith(error_msg); }),
                 qPrintable(errors.join(QLatin1Char('|'))));
        QCOMPARE(wsm->df()->row_count(), 4);
        // Without a worker nothing is sent. With one, the data job loses its only request, and the
        // state job gets one answer and loses the second.
        QCOMPARE(scripted->requests().size(), has_worker ? (state_job ? 2 : 1) : 0);
        if (state_job && has_worker) {
            // The first answer's steps, busy flag and issue stay after the lost second one.
            QCOMPARE(state_job->node_ws_is_busy, std::optional<bool>(true));
            QCOMPARE(wsm->step_list().size(), 2);
            QCOMPARE(wsm->step_list().at(1).param(StepParam::COLUMN_LIST).toStringList(), QStringList{"c1"});
            QCOMPARE(state_job->async_op_issue_list.size(), 1);
            QCOMPARE(state_job->async_op_issue_list.at(0).msg, QStringLiteral("profile failed"));
        }
    }

    // The node answers busy every time, so only the request limit can end this job. With 2
    // requests and the default 1000 ms recheck, the message speaks of 2 seconds.
    void state_poll_has_a_limit()
    {
        auto scripted = install_scripted();
        scripted->set_response(GetWSStateRequest::KIND, state_answer(true, {Step()}));
        GetWSStateThread job(nullptr, state, node_loaded_wsm(make_node()));
        job.max_state_requests = 2;
        QVERIFY(run_job(&job));
        QCOMPARE(scripted->requests_of_kind(GetWSStateRequest::KIND).size(), 2);
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("The cloud node is still busy with this worksheet after 2 seconds. Reload the data from the node later."));
    }

    void state_poll_can_be_cancelled()
    {
        auto scripted = install_scripted();
        scripted->set_response(GetWSStateRequest::KIND, state_answer(true, {Step()}));
        GetWSStateThread job(nullptr, state, node_loaded_wsm(make_node()));
        // Started directly rather than through run_job, since the test has to act while the job is
        // still polling.
        job.start();
        // Waits until the first request is recorded, so the cancellation arrives after polling has
        // begun and not before the job has done anything.
        QTRY_VERIFY(!scripted->requests_of_kind(GetWSStateRequest::KIND).isEmpty());
        state->thread_manager->kill_thread(&job);
        // The job lives on the stack, so its thread must have ended before this function returns.
        // The count of 1 then shows that the cancellation cut the wait short of a second request.
        QVERIFY(job.wait(5000));
        QCOMPARE(scripted->requests_of_kind(GetWSStateRequest::KIND).size(), 1);
    }

    void memory_stat_and_clean_up_without_a_worker_make_no_call()
    {
        // Installed so that the final check can prove that none of the four jobs below sent a
        // request.
        auto scripted = install_scripted();
        auto wsm = loaded_wsm(dir);
        RefreshMemoryStatThread refresh(nullptr, state, wsm);
        CleanUpThread clean(nullptr, state, wsm);
        QVERIFY(run_job(&refresh));
        QVERIFY(run_job(&clean));
        QVERIFY(refresh.op_result.success);
        QVERIFY(clean.op_result.success);
        // A worker connection that never got its id: nothing to end either.
        wsm->node = make_node();
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(wsm->node, QString());
        // A new job is built for each case because the clean-up job settles which worker to end
        // when it is constructed.
        CleanUpThread clean_without_id(nullptr, state, wsm);
        QVERIFY(run_job(&clean_without_id));
        QVERIFY(clean_without_id.op_result.success);
        // A worker id without the node it runs on: nowhere to send the request.
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(nullptr, QStringLiteral("worker-7"));
        CleanUpThread clean_without_node(nullptr, state, wsm);
        QVERIFY(run_job(&clean_without_node));
        QVERIFY(clean_without_node.op_result.success);
        QVERIFY(scripted->requests().isEmpty());
    }

    void memory_stat_fills_the_node_figures()
    {
        auto scripted = install_scripted();
        NodeResponse figures{.op_result = OPResult::ok()};
        figures.fields = {{"free_mem_gb", 3.5}, {"free_mem_percentage", 22.0}};
        scripted->set_response(vantrelcore::RefreshSystemStatRequest::KIND, figures);
        // Kept in a local so that the figures can be read from the same node object that the
        // worksheet shares with the job.
        auto node = make_node();
        bool handled = false;
        // The callback only sets a flag, which shows that it has been called by the time run_job
        // returns.
        RefreshMemoryStatThread job(nullptr, state, node_loaded_wsm(node), [&] { handled = true; });
        QVERIFY(run_job(&job));
        QVERIFY(handled);
        QVERIFY(job.op_result.success);
        QCOMPARE(node->free_mem_gb, std::optional<double>(3.5));
        QCOMPARE(node->free_mem_percentage, std::optional<double>(22.0));
    }

    // The one node call's failure is the job's outcome, with the node's own message, not a
    // success and not the job's error_msg.
    void a_failed_node_call_is_the_outcome_data()
    {
        QTest::addColumn<QString>("job_kind");
        QTest::newRow("memory figures") << "memory";
        QTest::newRow("worker clean-up") << "clean up";
    }
    void a_failed_node_call_is_the_outcome()
    {
        QFETCH(QString, job_kind);
        auto scripted = install_scripted();
        auto node = make_node();
        // Scripted by node name and not by request kind, so the same line makes either job's call
        // fail.
        scripted->set_result(node->name, OPResult::fail(QStringLiteral("node unreachable")));
        auto wsm = node_loaded_wsm(node);
        const JobFinish finish{.success_msg = QStringLiteral("Done"), .error_msg = QStringLiteral("Could not ask the node")};
        std::unique_ptr<VTLThread> job;
        // The memory job takes its two messages as separate strings after the callback, while the
        // clean-up job takes them together as a JobFinish. Both get the same texts.
        if (job_kind == QLatin1String("memory"))
            job = std::make_unique<RefreshMemoryStatThread>(nullptr, state, wsm, nullptr, finish.success_msg, finish.error_msg);
        else
            job = std::make_unique<CleanUpThread>(nullptr, state, wsm, finish);
        QVERIFY(run_job(job.get()));
        QCOMPARE(scripted->requests().size(), 1);
        QVERIFY(!job->op_result.success);
        // A failed result returned by the node keeps its own message. This differs from a raised
        // error, where the job's error_msg is reported instead.
        QCOMPARE(job->op_result.msg, QStringLiteral("node unreachable"));
    }

    void clean_up_ends_the_worker_named_at_construction()
    {
        auto scripted = install_scripted();
        auto wsm = node_loaded_wsm(make_node());
        // Built while the worksheet still has its node and client, because both are let go before
        // the job runs.
        CleanUpThread job(nullptr, state, wsm);
        // The closing tab lets go of its worksheet while the job runs.
        wsm->webs_client.reset();
        wsm.reset();
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result.success);
        // The request must still name the node and the worker, although the test has dropped its
        // own references to the client and the worksheet.
        const auto kills = scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(kills.size(), 1);
        QCOMPARE(kills.at(0).node_name, QStringLiteral("node-a"));
        QCOMPARE(kills.at(0).worker_id_list, QStringList{QStringLiteral("worker-7")});
    }
};

// Supplies main and runs the slots of the class. As the Q_OBJECT class is defined in this source
// file, the moc output has to be included after it.
QTEST_MAIN(TestNodeSyncJobs)
#include "tst_node_sync_jobs.moc"
