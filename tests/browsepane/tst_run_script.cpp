// Scripts on a node: the job's one worker per run, its request, its result wording, and the
// worker ended after a failed run too.
#include <QtTest>

#include <QScopeGuard>
#include <QSemaphore>

#include "browsepane/run_script_thread.h"
#include "explore_tab_fixture.h"
#include "runtimecontext/app_state.h"
#include "support/failed_worker_start.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/requests/explore_requests.h"

using namespace vantrel;
using vantrelcore::ScriptedNodeRequestProvider;

// Drives RunScriptThread against a scripted provider instead of a real node and checks what it
// sends, logs and reports. Each test installs its provider, puts a node into the application
// state, builds the job and starts it, then waits until the finish callback has raised a counter.
// Only after that does it read op_result, the captured log and the requests the provider recorded.
// The provider is set through a static call shared by the whole process, so it must be in place
// before start() and is taken away after each test.
class TestRunScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // no row starts with the provider of the row before.
    void cleanup() { vantrelcore::APIManager::set_provider(nullptr); }

    // node_succeeds is the success expected of the job's final result, not only the node's answer:
    // in the last row the script answers ok, yet the column is false because ending the worker
    // fails afterwards.
    void runs_report_their_own_result_data()
    {
        QTest::addColumn<bool>("node_succeeds");
        QTest::addColumn<bool>("raises");  // the request itself fails on its way
        QTest::addColumn<QString>("expected_msg");
        QTest::addColumn<bool>("kill_raises");  // ending the worker fails after the run
        QTest::newRow("success") << true << false << "Run script finished" << false;
        QTest::newRow("failure") << false << false << "script failed" << false;
        QTest::newRow("request raises") << false << true << "Error occurred while running script" << false;
        QTest::newRow("ending the worker raises") << false << false << "Error occurred while running script" << true;
    }
    // Runs once per row. The provider is prepared in one of three ways: an answer followed by
    // refusals, a fixed answer, or a handler that throws.
    void runs_report_their_own_result()
    {
        QFETCH(bool, node_succeeds);
        QFETCH(bool, raises);
        QFETCH(QString, expected_msg);
        QFETCH(bool, kill_raises);
        ExploreTabFixture f;
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        if (kill_raises)
            // The script runs well; the node refuses every call from then on, ending the worker too.
            scripted->set_handler(vantrelcore::RunScriptRequest::KIND,
                                  [scripted = scripted.get()](const vantrelcore::CloudNode &node, const QString &,
                                                              const vantrelcore::NodeRequest &) {
                                      // The refusals begin only once the run request has arrived,
                                      // so creating the worker still works and the next call,
                                      // ending it, is the one that fails. The handler captures a
                                      // raw pointer because a shared pointer to the provider, kept
                                      // inside the provider's own handler, would keep it alive
                                      // forever.
                                      scripted->set_throws(node.name);
                                      return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok(QStringLiteral("done"))};
                                  });
        else if (!raises)
            scripted->set_response(vantrelcore::RunScriptRequest::KIND,
                                   vantrelcore::NodeResponse{.op_result = node_succeeds
                                                                              ? vantrelcore::OPResult::ok(QStringLiteral("done"))
                                                                              : vantrelcore::OPResult::fail(QStringLiteral("script failed"))});
        else
            scripted->set_handler(vantrelcore::RunScriptRequest::KIND,
                                  [](const vantrelcore::CloudNode &, const QString &,
                                     const vantrelcore::NodeRequest &) -> vantrelcore::NodeResponse {
                                      throw vantrelcore::VTLError(QStringLiteral("link lost"));
                                  });
        vantrelcore::APIManager::set_provider(scripted);
        auto node = std::make_shared<vantrelcore::CloudNode>();
        node->name = QStringLiteral("n1");
        node->ready = true;
        f.state->current_ready_node = node;
        int finished = 0;
        // The job must take its node here, since the state's node is cleared before start() and
        // the request is still expected on n1. The last two texts are the messages for a good run
        // and for a raised error; a plain failure keeps the node's own text, "script failed".
        RunScriptThread job(f.window.get(), f.state.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                            QStringLiteral("/home/ubuntu/setup.sh"), false, [&finished] { ++finished; },
                            QStringLiteral("Run script finished"), QStringLiteral("Error occurred while running script"));
        // Changing the node afterwards does not move the job.
        f.state->current_ready_node = nullptr;
        // Capturing starts at debug level because both log lines checked below are written at that
        // level.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        job.start();
        // Waits by running the event loop, so a callback delivered through it can arrive, and
        // gives up after Qt's default timeout.
        QTRY_COMPARE(finished, 1);
        log.stop();
        QCOMPARE(job.op_result.success, node_succeeds);
        QCOMPARE(job.op_result.msg, expected_msg);
        QCOMPARE(log.levels_of(QStringLiteral("Started running script")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        // The message is the general one given to the job; the cause, "link lost", has to survive
        // in the details.
        if (raises)
            QVERIFY2(job.op_result.details.contains(QStringLiteral("link lost")), qPrintable(job.op_result.details));
        if (kill_raises)
            QVERIFY2(job.op_result.details.contains(QStringLiteral("Connection to n1 refused")), qPrintable(job.op_result.details));
        // The node's answer is logged whenever one came.
        QCOMPARE(log.levels_of(QStringLiteral("Run Script Response : ")),
                 raises ? QList<vantrelcore::LogLevel>{} : QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        const auto sent = scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().node_name, QStringLiteral("n1"));
        // Rebuilds the typed request from the recorded kind and fields, so the checks cover what
        // was really sent.
        const auto request = vantrelcore::RunScriptRequest::from_request({sent.first().kind, sent.first().fields});
        QCOMPARE(request.script_path, QStringLiteral("/home/ubuntu/setup.sh"));
        QVERIFY(!request.run_as_sudo && request.wait_for_end);
        // Holds for all four rows: the worker is ended once after success, failure and a raised
        // request, and the refused attempt in the last row is counted too.
        QCOMPARE(scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS).size(), 1);
    }

    // Another node chosen while the script still runs: the run stays on its node, and the worker
    // it made there is the one ended there.
    void a_node_chosen_during_the_run_does_not_move_it()
    {
        ExploreTabFixture f;
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        // Shared with the handler, so it lives as long as either the test or the handler still
        // needs it.
        auto release = std::make_shared<QSemaphore>();
        scripted->set_handler(vantrelcore::RunScriptRequest::KIND,
                              [release](const vantrelcore::CloudNode &, const QString &, const vantrelcore::NodeRequest &) {
                                  // Holds the run open until the test releases it, for at most 20
                                  // seconds, so a failing test cannot block the worker thread
                                  // forever.
                                  release->tryAcquire(1, 20000);
                                  return vantrelcore::NodeResponse{.op_result = vantrelcore::OPResult::ok()};
                              });
        const auto let_go = qScopeGuard([release] { release->release(); });
        vantrelcore::APIManager::set_provider(scripted);
        const auto make_node = [](const QString &name) {
            auto node = std::make_shared<vantrelcore::CloudNode>();
            node->name = name;
            node->instance_id = QStringLiteral("i-") + name;
            node->ready = true;
            return node;
        };
        f.state->current_ready_node = make_node(QStringLiteral("n1"));
        int finished = 0;
        RunScriptThread job(f.window.get(), f.state.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                            QStringLiteral("/home/ubuntu/long.sh"), false, [&finished] { ++finished; },
                            QStringLiteral("Run script finished"));
        job.start();
        // Once the request is recorded the run is under way, so the node switch that follows falls
        // in the middle of it. A release that comes before the handler waits is not lost, as the
        // semaphore keeps the permit.
        QTRY_COMPARE(scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).size(), 1);
        f.state->current_ready_node = make_node(QStringLiteral("n2"));
        release->release();
        QTRY_COMPARE(finished, 1);
        QVERIFY(job.op_result.success);
        const auto created = scripted->requests_of_kind(ScriptedNodeRequestProvider::CREATE_WORKER);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().node_name, QStringLiteral("n1"));
        const auto sent = scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND);
        QCOMPARE(sent.first().node_name, QStringLiteral("n1"));
        const auto ended = scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().node_name, QStringLiteral("n1"));
        // Matching the node name alone would not do: the ids show that the worker ended is the
        // very one the script ran on.
        QCOMPARE(ended.first().worker_id_list, sent.first().worker_id_list);
    }

    // A failed worker start sends no request; a worker the failed start still names is ended,
    // and a failure to end it is only logged.
    void no_worker_no_request_data()
    {
        QTest::addColumn<QString>("named");  // the worker the failed start names; "" none
        QTest::addColumn<bool>("kill_throws");
        QTest::newRow("no worker named") << "" << false;
        QTest::newRow("worker named") << "worker-9" << false;
        QTest::newRow("worker named, ending it fails") << "worker-9" << true;
    }
    // The finish callback must still come once when no worker could be made, with the start's own
    // error as the result.
    void no_worker_no_request()
    {
        QFETCH(QString, named);
        QFETCH(bool, kill_throws);
        ExploreTabFixture f;
        auto scripted = std::make_shared<testsupport::FailedWorkerStart>(named, kill_throws);
        vantrelcore::APIManager::set_provider(scripted);
        f.state->current_ready_node = std::make_shared<vantrelcore::CloudNode>();
        f.state->current_ready_node->name = QStringLiteral("n1");
        int finished = 0;
        // Leaves out both message texts, so the job falls back on its defaults; the result's
        // message still has to be the start's "no memory".
        RunScriptThread job(f.window.get(), f.state.get(), std::make_shared<vantrelcore::APIManager>(nullptr),
                            QStringLiteral("/x.sh"), true, [&finished] { ++finished; });
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        job.start();
        QTRY_COMPARE(finished, 1);
        log.stop();
        QVERIFY(job.op_result.error);
        QCOMPARE(job.op_result.msg, QStringLiteral("no memory"));
        // Compares the whole line, which is the fixed text, the message and the details joined by
        // spaces, and shows that it is logged only once.
        QCOMPARE(log.lines.filter(QStringLiteral("Could not create worker")),
                 QStringList{QStringLiteral("Could not create worker no memory ") + job.op_result.details});
        QCOMPARE(log.levels_of(QStringLiteral("Could not create worker")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::INFO});
        QVERIFY(scripted->requests_of_kind(vantrelcore::RunScriptRequest::KIND).isEmpty());
        const auto kills = scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS);
        // With "" nothing can be ended, so no request goes out; with "worker-9" there is one, also
        // in the row where it throws.
        QCOMPARE(kills.size(), named.isEmpty() ? 0 : 1);
        if (!named.isEmpty()) {
            QCOMPARE(kills.first().worker_id_list, QStringList{named});
            QCOMPARE(kills.first().node_name, QStringLiteral("n1"));
        }
        // Here a failed ending leaves the result alone, as "no memory" above shows, whereas after
        // a finished run it replaces the result.
        QCOMPARE(log.lines.filter(QStringLiteral("Could not end the worker of a failed start")).size(), kill_throws ? 1 : 0);
    }
};

// Supplies main() with the application object that the windows and the waiting loops need. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestRunScript)
#include "tst_run_script.moc"
