// The loading and step jobs: loads that succeed, fail or raise, the busy timer, local step
// runs, and the node step job's batches, resets and resend after a failed batch.
#include "job_test_util.h"

#include "sheetjobs/busy_notification_thread.h"
#include "sheetjobs/loader_thread.h"
#include "sheetjobs/step_on_node_thread.h"
#include "sheetjobs/step_thread.h"
#include "runtimecontext/thread_manager.h"
#include "support/log_capture.h"

#include <QScopeGuard>
#include <QSemaphore>

using namespace jobtest;
using namespace vantrel;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;
using vantrelcore::RunStepListRequest;

// A local step job whose core call raises after the steps ran.
class RaisingStepThread : public StepThread {
public:
    using StepThread::StepThread;

protected:
    // The base call comes first, so the steps have really changed the worksheet when the exception
    // leaves. Its list of results is dropped, which leaves the job nothing but the exception to
    // report.
    QList<OPResult> _run_core() override
    {
        StepThread::_run_core();
        throw vantrelcore::VTLError(QStringLiteral("sample store gone"));
    }
};

// The threaded tests share one pattern: queue work, start the job, wait on a semaphore until the
// node handler is entered, act, then let the handler go. This fixes the order of events without
// sleeping.
class TestLoadStepJobs : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    runtimecontext::AppState *state = nullptr;
    QTemporaryDir dir;

    // Decodes the recorded step requests into typed ones. Tests index the result by sending order,
    // so at(0) is the first batch and at(1) the one after it.
    QList<RunStepListRequest> batches(const ScriptedNodeRequestProvider &scripted) const
    {
        QList<RunStepListRequest> out;
        for (const auto &r : scripted.requests_of_kind(RunStepListRequest::KIND))
            out << RunStepListRequest::from_request(NodeRequest{r.kind, r.fields});
        return out;
    }

    // The node takes every batch, holding the first one until `release` is released (`entered`
    // tells that it arrived); batch n answers "batch n ran".
    static void hold_first_batch(ScriptedNodeRequestProvider &scripted, QSemaphore &entered, QSemaphore &release)
    {
        // The handler outlives this function, so the counter is shared and owned by it. The two
        // semaphores are captured by reference: the caller must keep them alive until the job is
        // done, which is why the tests declare them before the job.
        auto calls = std::make_shared<std::atomic<int>>(0);
        scripted.set_handler(RunStepListRequest::KIND,
                             [calls, &entered, &release](const CloudNode &, const QString &, const NodeRequest &) {
                                 const int call = ++*calls;
                                 // Only call 1 blocks. Later batches are answered at once, so a
                                 // single release lets the job run to its end.
                                 if (call == 1) {
                                     entered.release();
                                     release.acquire();
                                 }
                                 return NodeResponse{.op_result = OPResult::ok(QStringLiteral("batch %1 ran").arg(call))};
                             });
    }

    // Names a step by its columns, joined with commas: a step on column "a" gives "a", one on "a"
    // and "b" gives "a,b". The kind of step is not part of the name, so tests use distinct columns
    // to tell steps apart.
    static QStringList step_names(const QVariantList &dicts)
    {
        QStringList out;
        for (const Step &s : Step::list_from_dicts(dicts))
            out << s.param(StepParam::COLUMN_LIST).toStringList().join(QLatin1Char(','));
        return out;
    }

private Q_SLOTS:
    void init() { state = fixture.begin(); }
    void cleanup() { fixture.end(); }

    void loader_outcomes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("node");  // empty: no node; "down": the connection throws
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg_start");
        QTest::addColumn<QString>("details_part");
        QTest::newRow("csv") << "sales.csv" << "" << true << "Load complete" << "";
        // The colon matters: a failure that the load answers is followed by its reason, while a
        // load that raises gives "Load failed" with the cause in the details, as in the last row.
        QTest::newRow("missing file") << "nowhere.csv" << "" << false << "Load failed: " << "";
        QTest::newRow("no cloud") << "sales.csv" << "node-a" << false << "Load failed: could not start a worker on the cloud node node-a: No cloud is reachable" << "";
        QTest::newRow("connection raises") << "sales.csv" << "down" << false << "Load failed" << "refused";
    }

    void loader_outcomes()
    {
        QFETCH(QString, source);
        QFETCH(QString, node);
        QFETCH(bool, success);
        QFETCH(QString, msg_start);
        QFETCH(QString, details_part);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        // Just the "down" row gets a scripted provider. The "node-a" row needs the fixture's state
        // without a cloud, and installing one for it would change the failure it expects.
        if (node == QLatin1String("down"))
            install_scripted()->set_throws(node);
        // Only sales.csv is written, so the path built from nowhere.csv points to a file that does
        // not exist.
        QTemporaryDir tmp;
        testsupport::write_file(tmp.filePath(QStringLiteral("sales.csv")), SALES_CSV);
        auto wsm = std::make_shared<WorksheetManager>(
            vantrelcore::WorksheetManagerArgs{.node = node.isEmpty() ? nullptr : make_node(node)});
        bool handled = false;
        LoaderThread job(nullptr, state, wsm, std::make_shared<vantrelcore::LocalFileConnConf>(tmp.filePath(source)), nullptr,
                         {.on_finished = [&] { handled = true; }, .success_msg = "Load complete", .error_msg = "Load failed"});
        QVERIFY(!job.isRunning());
        QVERIFY(job.op_result.is_unknown());
        QVERIFY(run_job(&job));
        // The flag is read straight after run_job, so the finish handler must have run by the time
        // that helper returns, for failed loads as well as good ones.
        QVERIFY(handled);
        QCOMPARE(job.op_result.success, success);
        QVERIFY2(job.op_result.msg.startsWith(msg_start), qPrintable(job.op_result.msg));
        QVERIFY(job.op_result.details.contains(details_part));
        // A failed load must leave the manager without a data frame. The row count below is
        // guarded for that reason: in the failing rows df() is null.
        QCOMPARE(wsm->df() != nullptr, success);
        if (success)
            QCOMPARE(wsm->df()->row_count(), 4);
    }

    // A load that raises ends with the job's own text, not the core's: the cause goes to the
    // details and to one error entry of the log.
    void loader_that_raises_reports_its_own_text()
    {
        // Capturing from debug level up matters for the check on the log below: a second entry
        // with the same text at a lower level would be caught too.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        install_scripted()->set_throws(QStringLiteral("down"));
        QTemporaryDir tmp;
        testsupport::write_file(tmp.filePath(QStringLiteral("sales.csv")), SALES_CSV);
        auto wsm = std::make_shared<WorksheetManager>(vantrelcore::WorksheetManagerArgs{.node = make_node(QStringLiteral("down"))});
        LoaderThread job(nullptr, state, wsm, std::make_shared<vantrelcore::LocalFileConnConf>(tmp.filePath(QStringLiteral("sales.csv"))),
                         nullptr, {.success_msg = "Load complete", .error_msg = "Load failed"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        // The whole message is compared, so a reason appended to it fails here, which the prefix
        // check in loader_outcomes would let pass.
        QCOMPARE(job.op_result.msg, QStringLiteral("Load failed"));
        QVERIFY2(job.op_result.details.contains(QStringLiteral("Connection to down refused")), qPrintable(job.op_result.details));
        // The list holds one level, which checks two things at once: the text was logged a single
        // time, and as an error.
        QCOMPARE(log.levels_of(QStringLiteral("Load failed")), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::ERROR_LEVEL});
        QVERIFY(!wsm->df());
    }

    void loader_keeps_the_loads_own_failure_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("node");       // empty: no node
        QTest::addColumn<bool>("worker_fails");  // the node's worker answers the load with a failure
        QTest::newRow("missing file") << "nowhere.csv" << "" << false;
        QTest::newRow("no cloud") << "sales.csv" << "node-a" << false;
        QTest::newRow("worker refuses the file") << "sales.csv" << "node-b" << true;
    }

    // A failure that the load answers reaches the handler as the manager gave it: message,
    // details, status and error code, none of them replaced by the job's own texts.
    void loader_keeps_the_loads_own_failure()
    {
        QFETCH(QString, source);
        QFETCH(QString, node);
        QFETCH(bool, worker_fails);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        if (worker_fails) {
            auto scripted = install_scripted();
            // The answer fills message, details and error code with distinct values, so a field
            // that the job loses or swaps shows up in the comparisons below.
            scripted->set_response(vantrelcore::LoadWSRequest::KIND,
                                   NodeResponse{.op_result = OPResult::fail(QStringLiteral("bad header"), QStringLiteral("line 3"),
                                                                            vantrelcore::OPResultErrorCode::NOT_FOUND)});
        }
        QTemporaryDir tmp;
        testsupport::write_file(tmp.filePath(QStringLiteral("sales.csv")), SALES_CSV);
        // Builds a new manager per call. The direct load and the job must start from the same
        // state, and a manager that has already tried a load might not behave like a new one.
        const auto manager = [&] {
            return std::make_shared<WorksheetManager>(
                vantrelcore::WorksheetManagerArgs{.node = node.isEmpty() ? nullptr : make_node(node)});
        };
        const auto conf = std::make_shared<vantrelcore::LocalFileConnConf>(tmp.filePath(source));
        // The expected values come from the manager itself and are not written out, so the test
        // still holds when the core's wording changes.
        const OPResult direct = manager()->load(conf);
        QVERIFY(!direct.success);
        // Comparing two results proves little if both lack the worker's answer. This makes sure
        // that the reference really carries it.
        if (worker_fails)
            QVERIFY2(direct.msg.contains(QStringLiteral("bad header")) && direct.details.contains(QStringLiteral("line 3")),
                     qPrintable(direct.full_text()));
        LoaderThread job(nullptr, state, manager(), conf, nullptr, {.success_msg = "Load complete", .error_msg = "Load failed"});
        QVERIFY(run_job(&job));
        // The job's own error_msg is "Load failed". If the job put it over the answer, the message
        // would differ from that of the direct load.
        QCOMPARE(job.op_result.success, direct.success);
        QCOMPARE(job.op_result.error, direct.error);
        QCOMPARE(job.op_result.msg, direct.msg);
        QCOMPARE(job.op_result.details, direct.details);
        QCOMPARE(job.op_result.status, direct.status);
        QCOMPARE(job.op_result.error_code, direct.error_code);
        QCOMPARE(job.op_result.msgs, direct.msgs);
    }

    void loader_on_a_node_starts_a_worker_and_loads_there()
    {
        auto scripted = install_scripted();
        QTemporaryDir tmp;
        testsupport::write_file(tmp.filePath(QStringLiteral("sales.csv")), SALES_CSV);
        // The manager has a node but no worker connection yet, so the job has to start a worker
        // before it can send the load.
        auto wsm = std::make_shared<WorksheetManager>(vantrelcore::WorksheetManagerArgs{.node = make_node()});
        // The node's engine configuration goes with the load to the node.
        LoaderThread job(nullptr, state, wsm, std::make_shared<vantrelcore::LocalFileConnConf>(tmp.filePath("sales.csv")),
                         vantrelcore::EngConf::create(vantrelcore::VTLEng::DASK));
        QCOMPARE(job.node_eng_conf->eng_type, vantrelcore::VTLEng::DASK);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg));
        QVERIFY(wsm->webs_client);
        // The id comes from the scripted provider's start of a worker. The load request below must
        // name the same one, which ties the started worker to the one that is used.
        QCOMPARE(wsm->webs_client->worker_id, QStringLiteral("worker-1"));
        const auto loads = scripted->requests_of_kind(vantrelcore::LoadWSRequest::KIND);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.at(0).worker_id_list, QStringList{QStringLiteral("worker-1")});
        const auto request = vantrelcore::LoadWSRequest::from_request(NodeRequest{loads.at(0).kind, loads.at(0).fields});
        QCOMPARE(request.conn_conf.value(QStringLiteral("file_path")).toString(), tmp.filePath("sales.csv"));
        // The optional is checked before it is read in the next line: QVERIFY leaves the function
        // on failure, so an unset value is never dereferenced.
        QVERIFY(request.eng_conf);
        QCOMPARE(request.eng_conf->value(QStringLiteral("eng_type")).toString(), QStringLiteral("DASK"));
        // Besides the request to the node, the worksheet must end up with its sample of the four
        // data rows.
        QCOMPARE(wsm->df()->row_count(), 4);
    }

    void loader_refuses_a_missing_source()
    {
        auto wsm = std::make_shared<WorksheetManager>();
        // The constructor itself throws, so a missing source is reported in the caller's thread
        // and no thread is started.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LoaderThread(nullptr, state, wsm, nullptr));
    }

    // What every job shares: a new job is idle, outside the thread manager and without an
    // outcome; the jobs of one worksheet work on the same manager; a job without a finish
    // handler still leaves the thread manager when it ends.
    void new_jobs_are_idle_and_share_the_worksheet()
    {
        auto wsm = loaded_wsm(dir);
        LoaderThread loader(nullptr, state, wsm, std::make_shared<vantrelcore::LocalFileConnConf>(dir.filePath("sales.csv")));
        StepThread steps(nullptr, state, wsm, {delete_step("year")});
        StepOnNodeThread node_steps(nullptr, state, wsm);
        // The jobs are looked at through their common base, since these rules belong to VTLThread
        // and not to one kind of job.
        for (VTLThread *job : std::initializer_list<VTLThread *>{&loader, &steps, &node_steps}) {
            QVERIFY(!job->isRunning());
            QVERIFY(!state->thread_manager->is_registered(job));
            QVERIFY(job->op_result.is_unknown());
        }
        // Pointers are compared, not contents: a copy of the manager would let the jobs of one
        // worksheet drift apart.
        QCOMPARE(loader.wsm.get(), wsm.get());
        QCOMPARE(steps.wsm.get(), wsm.get());
        QCOMPARE(node_steps.wsm.get(), wsm.get());
        // The job keeps the list it was given: the caller's later changes do not reach it.
        QList<Step> callers_list{delete_step("year")};
        StepThread copying(nullptr, state, wsm, callers_list);
        callers_list.append(delete_step("month"));
        QCOMPARE(copying.step_list.size(), 1);
        QCOMPARE(copying.step_list.first(), delete_step("year"));

        // The spy has to exist before start(), or a quick job could finish before anyone listens
        // and the wait would run into its timeout.
        QSignalSpy finished(&steps, &QThread::finished);
        steps.start();
        QVERIFY(wait_for_signal(finished, 20000));
        // QThread emits finished() just before the thread ends, so wait() is still needed before
        // the job may be destroyed.
        QVERIFY(steps.wait(20000));
        // Leaving the thread manager may need the event loop of this thread, so the check is
        // retried while events are handled and not made once.
        QTRY_VERIFY(!state->thread_manager->is_registered(&steps));
        QVERIFY(steps.op_result.success);
    }

    void busy_timer_ends_with_its_notice()
    {
        BusyNotificationThread job(nullptr, state, {.success_msg = QStringLiteral("Loading sales.csv")});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run_job(&job));
        // Just a lower bound is checked, so a slow machine cannot fail the test. A job that
        // returned at once, without its delay, would.
        QVERIFY(clock.elapsed() >= 1900);
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Loading sales.csv"));
        QCOMPARE(job.success_msg, QStringLiteral("Loading sales.csv"));
    }

    void local_steps_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<bool>("reset_steps");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<int>("columns");
        // The table has the columns region, year and amount. Sorting keeps all three and deleting
        // year leaves 2.
        QTest::newRow("two steps") << QList<Step>{sort_step("amount"), delete_step("year")} << false << QList<bool>{true, true} << 2;
        // The first step deletes year, the second names a column that does not exist. The count of
        // 2 shows that the failed step did not undo the one before it.
        QTest::newRow("stops at failure") << QList<Step>{delete_step("year"), delete_step("nope")} << false
                                          << QList<bool>{true, false} << 2;
        QTest::newRow("reset replays") << QList<Step>{delete_step("region")} << true << QList<bool>{true} << 2;
    }

    void local_steps()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(bool, reset_steps);
        QFETCH(QList<bool>, results);
        QFETCH(int, columns);
        auto wsm = loaded_wsm(dir);
        QList<Step> given = steps;
        StepThread job(nullptr, state, wsm, given, reset_steps, {.success_msg = QStringLiteral("Steps done")});
        given.clear();
        // The caller's list is emptied after the constructor returned, so the job must hold its
        // own copy for its thread to work on.
        QCOMPARE(job.step_list.size(), steps.size());
        // The list is unset until the job has run, which keeps "not run yet" apart from "ran and
        // gave no results".
        QVERIFY(!job.op_result_list);
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result_list);
        QList<bool> got;
        for (const OPResult &r : *job.op_result_list)
            got << r.success;
        // There is one result per step in the order of the steps, so the failed one is found by
        // its position: true, false means that the second failed.
        QCOMPARE(got, results);
        // A failed step shows only in the list.
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Steps done"));
        QCOMPARE(wsm->df()->column_count(), columns);
    }

    void local_run_that_raises_ends_with_one_failed_result()
    {
        auto wsm = loaded_wsm(dir);
        RaisingStepThread job(nullptr, state, wsm, {delete_step("year")}, false, {.success_msg = QStringLiteral("Steps done")});
        // The failure travels in the list only: the tab reports it, so the job writes no
        // line of its own, at any level.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        QVERIFY(run_job(&job));
        // The capture is ended before its lines are read, so that nothing logged later is part of
        // the check.
        log.stop();
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
        QVERIFY(job.op_result_list);
        // The base run had produced a result for the deleted column, but the exception replaces
        // it: the list has a single failed entry, not one per step plus the error.
        QCOMPARE(job.op_result_list->size(), 1);
        const OPResult &failed = job.op_result_list->first();
        QVERIFY(!failed.success);
        QCOMPARE(failed.msg, QStringLiteral("Could not run step"));
        QVERIFY(failed.details.contains(QStringLiteral("sample store gone")));
        // The job as a whole still counts as successful, like a run with a failed step, so a
        // handler must look at the list to learn of the error.
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Steps done"));
    }

    void node_batches_collect_requests_made_while_one_runs()
    {
        auto scripted = install_scripted();
        QSemaphore entered, release;
        hold_first_batch(*scripted, entered, release);
        auto wsm = node_wsm(make_node());
        StepOnNodeThread job(nullptr, state, wsm, {.success_msg = "Steps sent", .error_msg = "Could not run steps on cloud node"});
        // Queued before the start, so the first batch holds just this step and everything added
        // later belongs to the second.
        job.add_request({delete_step("a")}, false, false, {});
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        // Waits until the first batch is inside the node's handler. From here on the job cannot
        // pick up new requests until it is released, so the three below are sure to pile up.
        QVERIFY(entered.tryAcquire(1, 10000));
        job.add_request({delete_step("b")}, false, false, {});
        // The third argument marks a step that runs on the node alone. Placed between two ordinary
        // ones, it shows that such a step keeps its place in the joined batch.
        job.add_request({delete_step("c")}, false, true, {});
        job.add_request({delete_step("d")}, false, false, {});
        release.release();
        QVERIFY(wait_for_signal(finished, 10000));
        const auto sent = batches(*scripted);
        // Four requests make two batches: "a" alone, then the three that came meanwhile, joined in
        // the order of their requests. The same run of the thread sends both, as it was started
        // once.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(step_names(sent.at(0).step_dict_list), QStringList{"a"});
        QCOMPARE(step_names(sent.at(1).step_dict_list), (QStringList{"b", "c", "d"}));
        QVERIFY(!sent.at(1).reset_steps);
        // The mark set by the request for "c" is cleared once its batch has gone out, so it does
        // not stick to later ones.
        QVERIFY(!job.has_node_only_step);
        QVERIFY(job.op_result.success);
        // Only the last batch's answer is left for the completion handler.
        QCOMPARE(job.op_result.msg, QStringLiteral("batch 2 ran"));
    }

    // An undo (a whole list with reset) and a later command queued while a batch runs go out
    // together: the undo's list, then the command's step, still with reset.
    void a_pending_reset_keeps_its_list_and_flag()
    {
        auto scripted = install_scripted();
        QSemaphore entered, release;
        hold_first_batch(*scripted, entered, release);
        auto wsm = node_wsm(make_node());
        StepOnNodeThread job(nullptr, state, wsm, {.success_msg = "Steps sent", .error_msg = "Could not run steps on cloud node"});
        job.add_request({delete_step("a")}, false, false, {});
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QVERIFY(entered.tryAcquire(1, 10000));
        // Pending when the reset arrives. A reset brings the complete list, so this step must
        // vanish: sent along with it, it would bring back what the undo removed.
        job.add_request({delete_step("x")}, false, false, {});
        job.add_request({delete_step("u1"), delete_step("u2")}, true, false, {});
        job.add_request({delete_step("n")}, false, false, {});
        release.release();
        QVERIFY(wait_for_signal(finished, 10000));
        const auto sent = batches(*scripted);
        QCOMPARE(sent.size(), 2);
        // Traced: x is queued, the reset replaces it with u1 and u2, and n is appended. The later
        // request has its reset argument false, but it must not clear the pending flag, or the
        // node would add the list to its old steps.
        QCOMPARE(step_names(sent.at(1).step_dict_list), (QStringList{"u1", "u2", "n"}));
        QVERIFY(sent.at(1).reset_steps);
        QVERIFY(job.op_result.success);
    }

    // A tab's local and node step jobs work inside the same manager at once: local steps run on
    // the sample while the node is still busy with its batch, and neither waits for the other.
    void local_steps_run_while_a_node_batch_is_inside_the_manager()
    {
        auto scripted = install_scripted();
        QSemaphore entered, release;
        // Unlike hold_first_batch, this handler blocks on every call. The test queues one batch,
        // so one release is enough.
        scripted->set_handler(RunStepListRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            entered.release();
            release.acquire();
            return NodeResponse{.op_result = OPResult::ok(QStringLiteral("node batch ran"))};
        });
        auto wsm = loaded_wsm(dir);
        // The node is attached after the sample was loaded, which gives a manager with both a
        // local data frame and a worker. The connection must carry the same node object.
        wsm->node = make_node();
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(wsm->node, QStringLiteral("worker-7"));
        StepOnNodeThread node_job(nullptr, state, wsm, {.success_msg = "Steps sent"});
        node_job.add_request({delete_step("region")}, false, false, {});
        QSignalSpy node_finished(&node_job, &QThread::finished);
        node_job.start();
        // Without this wait the local job might be done before the node batch has even begun, and
        // the test would prove nothing about the two overlapping.
        QVERIFY(entered.tryAcquire(1, 10000));
        StepThread local_job(nullptr, state, wsm, {delete_step("year")});
        // Whatever happens below, the node batch is let go before either job is destroyed.
        auto let_go = qScopeGuard([&release] { release.release(); });
        QSignalSpy local_finished(&local_job, &QThread::finished);
        local_job.start();
        QVERIFY(wait_for_signal(local_finished, 10000));
        // The node handler is still blocked here, so the local job has finished without waiting
        // for it. A lock held by the manager during the node call would make the wait above time
        // out.
        QVERIFY(node_job.isRunning());
        QVERIFY2(local_job.op_result.success, qPrintable(local_job.op_result.msg));
        // Only year is gone. The node batch deletes region, and that must not touch the local
        // sample.
        QCOMPARE(wsm->df()->column_names(), (QStringList{"region", "amount"}));

        // The guard is there for a check that fails above, as QVERIFY returns from the function at
        // once. On the normal path it is switched off and the release is made by hand, so that it
        // happens before the waits below.
        let_go.dismiss();
        release.release();
        QVERIFY(wait_for_signal(node_finished, 10000));
        // Both threads must have ended before their results are read and before the job objects go
        // out of scope.
        QVERIFY(node_job.wait(10000));
        QVERIFY(local_job.wait(10000));
        QCOMPARE(node_job.op_result.msg, QStringLiteral("node batch ran"));
        QCOMPARE(batches(*scripted).size(), 1);
    }

    void node_resets_data()
    {
        QTest::addColumn<QList<Step>>("reset_list");
        QTest::addColumn<bool>("then_after");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("replaces pending") << QList<Step>{delete_step("r")} << true << QStringList{"r", "after"};
        // An empty list with reset is a request of its own, telling the node to drop its steps. It
        // must not be taken for "nothing pending".
        QTest::newRow("empty reset still sent") << QList<Step>{} << true << QStringList{"after"};
        QTest::newRow("empty reset alone") << QList<Step>{} << false << QStringList{};
    }

    void node_resets()
    {
        QFETCH(QList<Step>, reset_list);
        QFETCH(bool, then_after);
        QFETCH(QStringList, expected);
        auto scripted = install_scripted();
        auto wsm = node_wsm(make_node());
        StepOnNodeThread job(nullptr, state, wsm);
        // Pending when the reset comes, so it must not show in any row: old, then reset to r, then
        // after gives r and after.
        job.add_request({delete_step("old")}, false, false, {});
        job.add_request(reset_list, true, false, {});
        if (then_after)
            job.add_request({delete_step("after")}, false, false, {});
        QVERIFY(run_job(&job));
        const auto sent = batches(*scripted);
        // Everything was queued before the start, so it goes out as one batch, even when the list
        // to send is empty.
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).reset_steps);
        QCOMPARE(step_names(sent.at(0).step_dict_list), expected);
    }

    void node_job_with_nothing_pending_sends_nothing()
    {
        auto scripted = install_scripted();
        StepOnNodeThread job(nullptr, state, node_wsm(make_node()), {.success_msg = QStringLiteral("Steps sent")});
        // The queue decides whether something is sent, not the start of the thread. An unneeded
        // start is no error and ends with the success text.
        QVERIFY(run_job(&job));
        QVERIFY(scripted->requests().isEmpty());
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Steps sent"));
    }

    void failed_node_batch_makes_the_next_resend_the_whole_list_data()
    {
        QTest::addColumn<bool>("raises");
        // Requested while the failed batch runs: a node-only step n (it never runs locally),
        // then a local step b.
        QTest::addColumn<bool>("queue_node_only");
        QTest::addColumn<QStringList>("resent");
        QTest::newRow("node answers failure") << false << false << QStringList{"a", "b", "c"};
        QTest::newRow("connection raises") << true << false << QStringList{"a", "b", "c"};
        // Step n never enters the local list, so the caller cannot hand it in again. The job has
        // to remember it and put it back between a and b.
        QTest::newRow("node-only step queued meanwhile") << false << true << QStringList{"a", "n", "b", "c"};
        QTest::newRow("node-only step queued, connection raises") << true << true << QStringList{"a", "n", "b", "c"};
    }

    void failed_node_batch_makes_the_next_resend_the_whole_list()
    {
        QFETCH(bool, raises);
        QFETCH(bool, queue_node_only);
        QFETCH(QStringList, resent);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        QSemaphore entered, release;
        // The handler runs on the job's thread, hence the atomic. It is captured by reference
        // along with the semaphores, and all of them are declared before the job so that they
        // outlive it.
        std::atomic<int> calls{0};
        scripted->set_handler(RunStepListRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            // The old value is compared, so the first call sees 0 and fails, while later calls are
            // answered with success.
            if (calls++ == 0) {
                entered.release();
                release.acquire();
                if (raises)
                    throw vantrelcore::VTLError(QStringLiteral("connection lost"));
                return NodeResponse{.op_result = OPResult::fail(QStringLiteral("worker crashed"))};
            }
            return NodeResponse{.op_result = OPResult::ok()};
        });
        auto wsm = node_wsm(make_node());
        StepOnNodeThread job(nullptr, state, wsm, {.error_msg = QStringLiteral("Could not run steps on cloud node")});
        job.add_request({delete_step("a")}, false, false, {});
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QVERIFY(entered.tryAcquire(1, 10000));
        if (queue_node_only) {
            // The last argument is the list of steps that came before this request. For b below it
            // is still just a, because the node-only n is not part of it.
            job.add_request({delete_step("n")}, false, true, {delete_step("a")});
            job.add_request({delete_step("b")}, false, false, {delete_step("a")});
        }
        release.release();
        QVERIFY(wait_for_signal(finished, 10000));
        QVERIFY(!job.op_result.success);
        // A failure that the node answers keeps the node's text. For a raised one there is no
        // answer, so the job's error_msg is used.
        QCOMPARE(job.op_result.msg, raises ? QStringLiteral("Could not run steps on cloud node") : QStringLiteral("worker crashed"));
        // A raised batch keeps what went wrong in the failure's details, for the user and the log.
        if (raises)
            QVERIFY2(job.op_result.details.contains(QStringLiteral("connection lost")), qPrintable(job.op_result.details));
        QVERIFY(job.resend_all);
        // The steps queued meanwhile were not sent after the failure: they build on a batch that
        // the node may not have applied. They wait for the next resend.
        QCOMPARE(batches(*scripted).size(), 1);

        // The list of earlier steps is what the resend is built from: a and b come from it, n from
        // what the job kept, and c is the new step, which gives a, n, b, c.
        job.add_request({delete_step("c")}, false, false, {delete_step("a"), delete_step("b")});
        // The same job object is started a second time, so its queue and its resend_all flag must
        // survive the end of the first run.
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result.success);
        const auto sent = batches(*scripted);
        QCOMPARE(sent.size(), 2);
        // The reset makes the node start over. Without it a step of the failed batch that did get
        // through would be applied twice.
        QVERIFY(sent.at(1).reset_steps);
        QCOMPARE(step_names(sent.at(1).step_dict_list), resent);
        // A batch that succeeds clears the flag, so the next request can go out as a single step
        // again.
        QVERIFY(!job.resend_all);
    }

    void node_steps_without_a_cloud_fail_with_the_clear_message()
    {
        // No scripted provider is installed here, so the manager has a node and a worker but no
        // cloud that could take the request.
        auto wsm = node_wsm(make_node());
        StepOnNodeThread job(nullptr, state, wsm);
        job.add_request({delete_step("a")}, false, false, {});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        // The provider's own text reaches the user unchanged. The job was given no error_msg of
        // its own to put there.
        QCOMPARE(job.op_result.msg, vantrelcore::NoCloudNodeRequestProvider::ERROR_MSG);
    }
};

// As in the other test program, this supplies main(), and the moc file must follow the class. Each
// of the two sources is therefore built into its own executable.
QTEST_MAIN(TestLoadStepJobs)
#include "tst_load_step_jobs.moc"
