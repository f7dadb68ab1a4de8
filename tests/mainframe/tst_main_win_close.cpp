// Closing the main window with and without unsaved work, and the shut-down clean-up.
#include "main_win_fixture.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_node.h"

#include "commonwidgets/vtl_thread.h"
#include "support/job_ended.h"
#include "tab/tab.h"
#include "vantrelcore/memtrace.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>

#include <chrono>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A page with or without unsaved changes.
class EditedTab : public Tab {
public:
    using Tab::Tab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return true; }
    bool has_changes() override { return changed; }
    bool changed = false;

protected:
    void _create_widgets() override {}
    void _create_actions() override {}
};

// A job that runs until it is asked to stop.
class WaitingJob : public VTLThread {
public:
    using VTLThread::VTLThread;

protected:
    void _run() override
    {
        while (!isInterruptionRequested())
            QThread::msleep(5);
    }
};

// A job that runs until it is asked to stop and notes when that was, on the steady clock.
class StopTimeJob : public VTLThread {
public:
    using VTLThread::VTLThread;
    std::chrono::steady_clock::time_point stopped_at{};

protected:
    void _run() override
    {
        while (!isInterruptionRequested())
            QThread::msleep(5);
        stopped_at = std::chrono::steady_clock::now();
    }
};

// A job that uses a tunnel: once the tunnel is gone it finishes its short write-up and ends
// on its own, noting whether it had been asked to stop by then.
class TunnelJob : public VTLThread {
public:
    using VTLThread::VTLThread;
    std::atomic<bool> tunnel_gone{false};
    std::atomic<bool> stopped{false};

protected:
    void _run() override
    {
        while (!tunnel_gone && !isInterruptionRequested())
            QThread::msleep(5);
        QThread::msleep(20);
        stopped = isInterruptionRequested();
    }
};

// Notes whether the application was asked to quit (Qt posts its quit request to the
// application object when the last window has closed).
class QuitWatch : public QObject {
public:
    bool quit_requested = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::Quit)
            quit_requested = true;
        return QObject::eventFilter(watched, event);
    }
};

// Lists a ready node "n1" running the worker "w1" in the window's cloud manager.
void add_ready_node_with_a_worker(MainWin &window)
{
    auto node = std::make_shared<vantrelcore::CloudNode>();
    node->name = QStringLiteral("n1");
    node->ready = true;
    node->worker_id_list = {QStringLiteral("w1")};
    QMutexLocker lock(&window.runtimecontext->cloud_manager->lock());
    window.runtimecontext->cloud_manager->node_list.append(node);
}

}  // namespace

class TestMainWinClose : public QObject {
    Q_OBJECT
    RecordingStarter starter;
    BoxAnswers boxes;

    EditedTab *add_tab(MainWin &window, const QString &name, bool changed)
    {
        auto tab = Tab::create<EditedTab>(++window.pagekeeper->last_tab_id, name, window.runtimecontext);
        tab->changed = changed;
        EditedTab *raw = tab.get();
        window.pagekeeper->add_tab(tab.release());
        return raw;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::set_test_mode(true);
        boxes.install();
    }
    void init()
    {
        boxes.seen.clear();
        boxes.answer = nullptr;
    }
    void cleanupTestCase()
    {
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    void close_question_with_unsaved_work_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing unsaved") << false << false << true;
        QTest::newRow("unsaved, No") << true << false << false;
        QTest::newRow("unsaved, Yes") << true << true << true;
    }
    void close_question_with_unsaved_work()
    {
        QFETCH(bool, unsaved);
        QFETCH(bool, yes);
        QFETCH(bool, closed);
        auto window = make_main_win(&starter);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        add_tab(*window, QStringLiteral("Sales"), unsaved);
        add_tab(*window, QStringLiteral("Costs"), false);
        const int tabs_before = window->tab_holder->count();
        // Closing the window is not the end of the run: the shut-down clean-up stays undone.
        // Shared: the window, made first, outlives this test's locals.
        const auto tunnel_closed = std::make_shared<bool>(false);
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888,
             .close = [tunnel_closed] { *tunnel_closed = true; }});
        boxes.answer = [yes](QMessageBox &) { return yes ? QMessageBox::Yes : QMessageBox::No; };
        window->close();
        if (unsaved) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen.first().title, QStringLiteral("Not Saved"));
            QCOMPARE(boxes.seen.first().text,
                     QStringLiteral("You have unsaved work.\n\nDo you still want to close the app?"));
            QCOMPARE(boxes.seen.first().buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(boxes.seen.first().default_button, QMessageBox::No);
        } else {
            QVERIFY(boxes.seen.isEmpty());
        }
        QCOMPARE(window->isVisible(), !closed);
        QCOMPARE(window->tab_holder->count(), closed ? 0 : tabs_before);
        QVERIFY(!*tunnel_closed);
        QCOMPARE(window->runtimecontext->tcp_tunnel_manager->tcp_tunnels().size(), 1);
    }

    // Closing the window is what ends the run: once every tab has closed, the application's
    // event loop is asked to quit; a close the user declines leaves it running with the window.
    // Whatever is still running once the close has been handled is ended by the test itself.
    void accepted_close_ends_the_event_loop_data()
    {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("loop_ends");
        QTest::newRow("nothing unsaved") << false << false << true;
        QTest::newRow("unsaved, Yes") << true << true << true;
        QTest::newRow("unsaved, No") << true << false << false;
    }
    void accepted_close_ends_the_event_loop()
    {
        QFETCH(bool, unsaved);
        QFETCH(bool, yes);
        QFETCH(bool, loop_ends);
        auto window = make_main_win(&starter);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        add_tab(*window, QStringLiteral("Sales"), unsaved);
        const int tabs_before = window->tab_holder->count();
        boxes.answer = [yes](QMessageBox &) { return yes ? QMessageBox::Yes : QMessageBox::No; };
        QuitWatch watch;
        qApp->installEventFilter(&watch);
        const auto remove_watch = qScopeGuard([&watch] { qApp->removeEventFilter(&watch); });
        bool close_handled = false;
        QTimer::singleShot(0, window.get(), [&window, &close_handled] {
            window->close();
            close_handled = true;
            QTimer::singleShot(0, window.get(), [] { QCoreApplication::exit(7); });
        });
        QCoreApplication::exec();
        QVERIFY(close_handled);
        QCOMPARE(boxes.seen.size(), unsaved ? 1 : 0);
        QCOMPARE(watch.quit_requested, loop_ends);
        QCOMPARE(window->isVisible(), !loop_ends);
        QCOMPARE(window->tab_holder->count(), loop_ends ? 0 : tabs_before);
    }

    void shutdown_ends_running_jobs()
    {
        auto window = make_main_win(&starter);
        auto *job = new WaitingJob(window.get(), window->runtimecontext);
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        // Every tunnel is closed, before the jobs are ended; no cloud node means no node request.
        QStringList closed;
        for (int port : {8888, 5000})
            window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
                {.node_uuid = QStringLiteral("n%1").arg(port), .remote_port = port, .local_port = port + 40000,
                 .close = [&closed, job, port] { closed << QStringLiteral("%1:%2").arg(port).arg(job->isRunning()); }});
        // Called outside an event loop: it waits its second, then stops the job.
        window->run_shutdown_cleanup_tasks();
        // The job ends only when asked to.
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QCOMPARE(finished.count(), 1);
        closed.sort();
        QCOMPARE(closed, (QStringList{"5000:1", "8888:1"}));
        QVERIFY(window->runtimecontext->tcp_tunnel_manager->tcp_tunnels().isEmpty());
    }

    // Workers are ended only on ready nodes that have them: with no such node the clean-up
    // sends no request at all.
    void shutdown_ends_workers_only_where_there_are_some_data()
    {
        QTest::addColumn<bool>("with_workers");
        QTest::newRow("no cloud node") << false;
        QTest::newRow("a ready node with a worker") << true;
    }
    void shutdown_ends_workers_only_where_there_are_some()
    {
        QFETCH(bool, with_workers);
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        const auto restore = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        // The workers are ended first, while the tunnels to the nodes are still open.
        qsizetype requests_when_tunnel_closed = -1;
        auto window = make_main_win(&starter);
        if (with_workers) {
            add_ready_node_with_a_worker(*window);
        }
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888,
             .close = [&requests_when_tunnel_closed, &scripted] { requests_when_tunnel_closed = scripted->requests().size(); }});
        window->run_shutdown_cleanup_tasks();
        const auto kills = scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(scripted->requests().size(), with_workers ? 1 : 0);
        QCOMPARE(requests_when_tunnel_closed, scripted->requests().size());
        if (with_workers) {
            QCOMPARE(kills.size(), 1);
            QCOMPARE(kills.first().node_name, QStringLiteral("n1"));
            QCOMPARE(kills.first().worker_id_list, QStringList{QStringLiteral("w1")});
        }
    }

    // Called while an event loop runs, the clean-up returns before its second has passed: the
    // tunnels are closed by then, and the job is still running, not yet asked to stop. A call
    // that blocked for its second would only return after stopping the job.
    void shutdown_in_a_running_loop_does_not_block()
    {
        auto window = make_main_win(&starter);
        auto *job = new WaitingJob(window.get(), window->runtimecontext);
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888, .close = [] {}});
        bool returned = false;
        bool running_at_return = false;
        bool asked_to_stop_at_return = true;
        qsizetype tunnels_at_return = -1;
        QTimer::singleShot(0, window.get(), [&] {
            window->run_shutdown_cleanup_tasks();
            returned = true;
            running_at_return = job->isRunning();
            asked_to_stop_at_return = job->isInterruptionRequested();
            tunnels_at_return = window->runtimecontext->tcp_tunnel_manager->tcp_tunnels().size();
        });
        // The spy's wait runs an event loop, in which the clean-up's timer can fire.
        QVERIFY(finished.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QVERIFY(returned);
        QVERIFY(running_at_return);
        QVERIFY(!asked_to_stop_at_return);
        QCOMPARE(tunnels_at_return, 0);
    }

    // Closing the tunnels gives the jobs that use them a second to end on their own before
    // they are stopped, whether or not an event loop still runs.
    void shutdown_lets_jobs_end_on_their_own_data()
    {
        QTest::addColumn<bool>("in_loop");
        QTest::newRow("after the event loop") << false;
        QTest::newRow("in the event loop") << true;
    }
    void shutdown_lets_jobs_end_on_their_own()
    {
        QFETCH(bool, in_loop);
        auto window = make_main_win(&starter);
        auto *job = new TunnelJob(window.get(), window->runtimecontext);
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888,
             .close = [job] { job->tunnel_gone = true; }});
        if (in_loop) {
            QTimer::singleShot(0, window.get(), [&window] { window->run_shutdown_cleanup_tasks(); });
            // The spy's wait runs the event loop the clean-up is called in.
            QVERIFY(finished.wait(5000));
        } else {
            window->run_shutdown_cleanup_tasks();
        }
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QVERIFY(job->tunnel_gone);
        QVERIFY(!job->stopped);
    }

    // In the event loop the jobs are stopped by a timer one second after the clean-up: a
    // check due 1 ms before that second still finds the job running and not yet asked to
    // stop. The check's timer is started first, so it falls due first however long the
    // machine takes between the two calls, and Qt fires due timers in the order they expire.
    void shutdown_in_a_loop_stops_jobs_after_the_second()
    {
        auto window = make_main_win(&starter);
        auto *job = new WaitingJob(window.get(), window->runtimecontext);
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        int running_before_the_second = -1;
        QTimer::singleShot(0, window.get(), [&] {
            QTimer::singleShot(999, Qt::PreciseTimer, window.get(), [&] {
                running_before_the_second = job->isRunning() && !job->isInterruptionRequested();
            });
            window->run_shutdown_cleanup_tasks();
        });
        QVERIFY(finished.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QTRY_COMPARE(running_before_the_second, 1);
    }

    // After the event loop, a job that does not end by itself is stopped only once a whole
    // second has passed since the tunnels closed. Only the lower bound is checked, which the
    // wait guarantees however slow the machine is.
    void shutdown_after_the_loop_gives_jobs_the_whole_second()
    {
        auto window = make_main_win(&starter);
        auto *job = new StopTimeJob(window.get(), window->runtimecontext);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        std::chrono::steady_clock::time_point tunnels_closed_at{};
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888,
             .close = [&tunnels_closed_at] { tunnels_closed_at = std::chrono::steady_clock::now(); }});
        window->run_shutdown_cleanup_tasks();
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::job_ended(job), 10000);
        QVERIFY(tunnels_closed_at != std::chrono::steady_clock::time_point{});
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(job->stopped_at - tunnels_closed_at).count();
        QVERIFY2(waited >= 1000, qPrintable(QString::number(waited)));
    }

    // A second call does nothing: the nodes are not asked again to end their workers.
    void shutdown_runs_once()
    {
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        const auto restore = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        auto window = make_main_win(&starter);
        add_ready_node_with_a_worker(*window);
        window->run_shutdown_cleanup_tasks();
        QCOMPARE(scripted->requests().size(), 1);
        window->run_shutdown_cleanup_tasks();
        QCOMPARE(scripted->requests().size(), 1);
    }

    // The end of the run is where the clean-up happens: once the application's event loop has
    // quit, the workers on the ready nodes are ended, every tunnel is closed and the jobs still
    // running are ended, with no call of anyone's.
    void quitting_the_application_runs_the_clean_up()
    {
        auto scripted = std::make_shared<vantrelcore::ScriptedNodeRequestProvider>();
        vantrelcore::APIManager::set_provider(scripted);
        const auto restore = qScopeGuard([] { vantrelcore::APIManager::set_provider(nullptr); });
        auto window = make_main_win(&starter);
        add_ready_node_with_a_worker(*window);
        // Shared: the window, made first, outlives this test's locals.
        const auto tunnel_closed = std::make_shared<bool>(false);
        window->runtimecontext->tcp_tunnel_manager->add_tcp_tunnel(
            {.node_uuid = QStringLiteral("n1"), .remote_port = 8888, .local_port = 48888,
             .close = [tunnel_closed] { *tunnel_closed = true; }});
        // A job still running when the run ends is ended before the loop returns: nothing is
        // left to deliver a timer once it has.
        auto *job = new WaitingJob(window.get(), window->runtimecontext);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        bool loop_ran = false;
        QTimer::singleShot(0, window.get(), [&loop_ran] {
            loop_ran = true;
            QCoreApplication::quit();
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(loop_ran);
        const auto kills = scripted->requests_of_kind(vantrelcore::ScriptedNodeRequestProvider::KILL_WORKERS);
        QCOMPARE(kills.size(), 1);
        QCOMPARE(kills.first().node_name, QStringLiteral("n1"));
        QVERIFY(*tunnel_closed);
        QVERIFY(window->runtimecontext->tcp_tunnel_manager->tcp_tunnels().isEmpty());
        // It ends only when asked to.
        QVERIFY(job->isFinished());
    }

    // Without the switch the report raises and prints nothing.
    void memory_report_needs_tracing()
    {
        bool raised = false;
        try {
            MainWin::print_top_memory_trace();
        } catch (const vantrelcore::VTLError &error) {
            raised = error.message() == QStringLiteral("Memory trace not enabled");
        }
        QVERIFY(raised);

        QString printed;
        QTextStream out(&printed);
        raised = false;
        vantrelcore::memtrace::start();
        auto stop_trace = qScopeGuard([] { vantrelcore::memtrace::stop(); });
        try {
            MainWin::_print_top_memory_trace(false, out);
        } catch (const vantrelcore::VTLError &error) {
            raised = error.message() == QStringLiteral("Memory trace not enabled");
        }
        QVERIFY(raised);
        out.flush();
        QCOMPARE(printed, QString());
    }

    // The switch on but the trace never started: the trace's own error, before any heading.
    void memory_report_without_a_running_trace()
    {
        QString printed;
        QTextStream out(&printed);
        QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, MainWin::_print_top_memory_trace(true, out));
        out.flush();
        QCOMPARE(printed, QString());
    }

    // Ten sites at most under the first heading, largest first as given; then the largest
    // site's blocks and traceback.
    void memory_report_lists_sites_data()
    {
        QTest::addColumn<int>("sites");
        QTest::addColumn<int>("listed");
        QTest::newRow("one site") << 1 << 1;
        QTest::newRow("fewer than ten") << 3 << 3;
        QTest::newRow("ten") << 10 << 10;
        QTest::newRow("more than ten") << 12 << 10;
    }
    void memory_report_lists_sites()
    {
        QFETCH(int, sites);
        QFETCH(int, listed);
        using vantrelcore::memtrace::Frame;
        using vantrelcore::memtrace::Statistic;
        using vantrelcore::memtrace::Traceback;
        QList<Statistic> stats;
        for (int i = 0; i < sites; ++i) {
            const Frame frame{QStringLiteral("/nowhere/site%1.cpp").arg(i), 10 + i, {}};
            stats << Statistic{Traceback({frame}), 20000 - 1000 * i, 4};
        }
        QString printed;
        QTextStream out(&printed);
        MainWin::_print_memory_statistics(stats, out);

        QStringList expected{QStringLiteral("[ Top 10 memory consumers ]")};
        for (int i = 0; i < listed; ++i)
            expected << stats.at(i).str();
        expected << QStringLiteral("[ Top Traceback ]") << QStringLiteral("4 memory blocks: 19.5 KiB")
                 << QStringLiteral("  File \"/nowhere/site0.cpp\", line 10");
        QCOMPARE(printed, expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }

    void memory_report_of_an_empty_trace()
    {
        QString printed;
        QTextStream out(&printed);
        MainWin::_print_memory_statistics({}, out);
        QCOMPARE(printed, QStringLiteral("[ Top 10 memory consumers ]\n[ Top Traceback ]\n"));
    }

    // With the trace running, the largest site is the one that holds the most bytes.
    void memory_report_from_the_trace()
    {
        if (!vantrelcore::memtrace::records_allocations())
            QSKIP("This build leaves operator new to AddressSanitizer, so the memory trace records nothing");
        std::vector<std::unique_ptr<char[]>> blocks;
        blocks.reserve(3);
        vantrelcore::memtrace::start();
        auto stop_trace = qScopeGuard([] { vantrelcore::memtrace::stop(); });
        for (int i = 0; i < 3; ++i) {
            char *block = new char[1 << 20];
            block[0] = 0;
            blocks.emplace_back(block);
        }
        QString printed;
        QTextStream out(&printed);
        MainWin::_print_top_memory_trace(true, out);
        const QStringList lines = printed.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[ Top 10 memory consumers ]"));
        const qsizetype traceback_heading = lines.indexOf(QStringLiteral("[ Top Traceback ]"));
        QVERIFY(traceback_heading >= 2);
        QVERIFY(traceback_heading <= 11);
        QVERIFY(lines.at(1).contains(QStringLiteral(": size=3072 KiB, count=3, average=1024 KiB")));
        QCOMPARE(lines.at(traceback_heading + 1), QStringLiteral("3 memory blocks: 3072.0 KiB"));
        QVERIFY(lines.at(traceback_heading + 2).startsWith(QStringLiteral("  File \"")));
    }

    void destroying_the_window_stops_its_jobs()
    {
        auto window = make_main_win(&starter);
        auto *job = new WaitingJob(window.get(), window->runtimecontext);
        QPointer<WaitingJob> watched(job);
        job->start();
        QTRY_VERIFY(window->runtimecontext->thread_manager->is_registered(job));
        window.reset();
        QVERIFY(!watched);
    }
};

QTEST_MAIN(TestMainWinClose)
#include "tst_main_win_close.moc"
