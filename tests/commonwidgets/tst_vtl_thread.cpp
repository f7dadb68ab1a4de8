// Background jobs: their outcomes, their registration and their finish handlers.
#include <QtTest>

#include "commonwidgets/vtl_thread.h"
#include "runtimecontext/app_state.h"
#include "support/log_capture.h"

#include <QSemaphore>

using vantrel::VTLThread;
using vantrelcore::OPResult;

namespace {

// Runs jobs on real threads and checks the result each one leaves, when it is registered with the
// thread manager, and whether its finish handler runs. A test picks a Work value, Job::_run acts
// on it in the new thread, and the outcome comes back through op_result and the finished signal.
// Two semaphores let a test hold a job in the middle of its work. The main thread has to process
// events before a queued finish handler can run, so the tests poll with the QTRY macros or call
// processEvents(). A new AppState and an emptied error list are set up for each test.
enum class Work { NOTHING, ASSIGN_FAILURE, ASSIGN_UNKNOWN, RAISE, RAISE_AFTER_SUCCESS, RAISE_FOREIGN, WAIT, UNTIL_STOPPED };

// Thrown by work that calls code outside our error types: not a std::exception.
struct ForeignFailure {
    int code;
};

class Job : public VTLThread {
public:
    Job(QObject *parent, runtimecontext::AppState *state, Work work, std::function<void()> on_finished = {})
        : VTLThread(parent, state, std::move(on_finished), QStringLiteral("Load complete"),
                    QStringLiteral("Load failed")),
          work(work)
    {
    }
    Work work;
    // Only Work::WAIT acquires this, so a test that uses that work must release it or the job
    // never ends.
    QSemaphore go;
    // Released once as the work begins. A test that acquires it knows that _run has been entered
    // and that the job is now waiting, polling or finishing.
    QSemaphore running;
    // Atomic because the worker thread writes it and the test's thread reads it.
    std::atomic<bool> ran{false};
    // How many receivers `finished` has: the unregistration, plus the handler when given.
    int finish_receivers() const { return receivers(SIGNAL(finished())); }

protected:
    void _run() override
    {
        ran = true;
        running.release();
        switch (work) {
        case Work::NOTHING: break;
        case Work::ASSIGN_FAILURE: op_result = OPResult::fail(QStringLiteral("No rows")); break;
        case Work::ASSIGN_UNKNOWN: op_result = OPResult(); break;
        case Work::RAISE: throw vantrelcore::VTLError("disk is full");
        // A success is stored before the throw, so the test row shows that the exception replaces
        // a result already set: "half way" must not survive.
        case Work::RAISE_AFTER_SUCCESS:
            op_result = OPResult::ok(QStringLiteral("half way"));
            throw std::runtime_error("lost connection");
        case Work::RAISE_FOREIGN: throw ForeignFailure{7};
        case Work::WAIT: go.acquire(); break;
        // Leaves op_result untouched, just as NOTHING does; the interruption request is the only
        // difference between the two.
        case Work::UNTIL_STOPPED:
            while (!isInterruptionRequested())
                QThread::msleep(1);
            break;
        }
    }
};

// Reads the seconds passed inside its work, as a job that waits with a time limit does.
class TimingJob : public VTLThread {
public:
    TimingJob(runtimecontext::AppState *state, QElapsedTimer *clock) : VTLThread(nullptr, state), clock(clock) {}
    QElapsedTimer *clock;
    // Negative until the work has run, so a check for passed >= 0 also proves that the measurement
    // took place.
    double passed = -1;
    double constructed_ago = -1;

protected:
    void _run() override
    {
        // Read before the clock on the next line. A pause between the two reads can then only
        // enlarge constructed_ago, which cannot break the comparison the test makes.
        passed = second_passed();
        constructed_ago = static_cast<double>(clock->elapsed()) / 1000.0;
    }
};

// The base's own _run: a job class that forgot to implement it.
class BareJob : public VTLThread {
public:
    using VTLThread::VTLThread;
};

}  // namespace

class TestVTLThread : public QObject {
    Q_OBJECT
private:
    runtimecontext::AppState *state = nullptr;
    QStringList errors;
    std::optional<testsupport::LogCapture> log;

private Q_SLOTS:
    void init()
    {
        state = new runtimecontext::AppState;
        errors.clear();
        log.emplace(errors, vantrelcore::LogLevel::ERROR_LEVEL);
    }
    // QtTest calls this after each test function has returned, so jobs on that function's stack
    // are destroyed before the state they point to.
    void cleanup()
    {
        log.reset();
        delete state;
    }

    void outcome_data()
    {
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        // Counts entries at error level. Work that throws gives one, while a failure the work
        // assigns itself gives none.
        QTest::addColumn<int>("error_entries");
        QTest::newRow("no outcome left: success") << int(Work::NOTHING) << "success" << "Load complete" << "" << 0;
        QTest::newRow("failure stays") << int(Work::ASSIGN_FAILURE) << "error" << "No rows" << "" << 0;
        QTest::newRow("unknown result replaced") << int(Work::ASSIGN_UNKNOWN) << "success" << "Load complete" << ""
                                                 << 0;
        QTest::newRow("exception") << int(Work::RAISE) << "error" << "Load failed" << "VTLError: disk is full" << 1;
        QTest::newRow("exception after success") << int(Work::RAISE_AFTER_SUCCESS) << "error" << "Load failed"
                                                 << "runtime_error: lost connection" << 1;
        // Whatever the work throws stays in the thread and becomes the failure result.
        QTest::newRow("exception of a foreign type")
            << int(Work::RAISE_FOREIGN) << "error" << "Load failed"
            << "Unknown error: an exception of a type that carries no message" << 1;
    }
    void outcome()
    {
        QFETCH(int, work);
        QFETCH(QString, status);
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(int, error_entries);
        Job job(nullptr, state, Work(work));
        // The result is unknown before the start, so whatever status is found later was set by the
        // run.
        QCOMPARE(job.op_result.status, OPResult::STATUS_UNKNOWN);
        // Attached before start(), since a short job could otherwise finish before anyone listens.
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(job.op_result.status, status);
        QCOMPARE(job.op_result.error, status == QStringLiteral("error"));
        QCOMPARE(job.op_result.success, status == QStringLiteral("success"));
        QCOMPARE(job.op_result.msg, msg);
        QCOMPARE(job.op_result.details, details);
        QCOMPARE(errors.size(), error_entries);
        // Without a finish handler the unregistration is all that runs on finish.
        QTRY_VERIFY(!state->thread_manager->is_registered(&job));
        QVERIFY(state->thread_manager->running_threads().isEmpty());
        // The list is empty in rows that expect no entry, and first() must not be called on an
        // empty list.
        if (error_entries) {
            QVERIFY(errors.first().startsWith(QStringLiteral("Load failed")));
            QVERIFY(errors.first().contains(details));
        }
    }

    void finish_connections_data()
    {
        QTest::addColumn<bool>("with_handler");
        QTest::addColumn<int>("receivers");
        QTest::newRow("no handler: the unregistration only") << false << 1;
        QTest::newRow("handler: after the unregistration") << true << 2;
    }
    void finish_connections()
    {
        QFETCH(bool, with_handler);
        QFETCH(int, receivers);
        QObject owner;
        int handled = 0;
        std::function<void()> handler;
        if (with_handler)
            handler = [&] { ++handled; };
        auto *job = new Job(&owner, state, Work::NOTHING, handler);
        // Counted before the start, so it shows that the connections are made by the constructor.
        QCOMPARE(job->finish_receivers(), receivers);
        job->start();
        QVERIFY(job->wait(20000));
        QTRY_VERIFY(!state->thread_manager->is_registered(job));
        // The wait above stops as soon as the job is unregistered. This extra pass delivers a
        // handler call that may still be queued behind it.
        QCoreApplication::processEvents();
        QCOMPARE(handled, with_handler ? 1 : 0);
    }

    void job_without_its_own_work_fails()
    {
        BareJob job(nullptr, state, {}, QString(), QStringLiteral("Oops"));
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(job.op_result.error);
        QCOMPARE(job.op_result.msg, QStringLiteral("Oops"));
        QVERIFY(job.op_result.details.contains(QStringLiteral("Implement thread run() code here")));
    }

    // The null state gives the job no thread manager, so registration fails before _run is
    // reached. The error must still arrive as a result, and the handler must still be called.
    void failed_registration_skips_the_work_and_still_finishes()
    {
        bool handled = false;
        Job job(nullptr, nullptr, Work::NOTHING, [&] { handled = true; });
        const QDateTime constructed = job.start_time;
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!job.ran);
        QVERIFY(job.op_result.error);
        QCOMPARE(job.op_result.msg, QStringLiteral("Load failed"));
        QVERIFY(job.op_result.details.contains(QStringLiteral("The job has no thread manager to register with")));
        // The time stamp comes after the registration: it keeps the construction time.
        QCOMPARE(job.start_time, constructed);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("Load failed")));
        // Polled, because the handler may be delivered later than the moment the spy counts the
        // signal.
        QTRY_VERIFY(handled);
    }

    // Without messages of its own a job's results carry none, but a failure still records
    // the exception in the result and the log entry.
    void results_without_messages()
    {
        BareJob failing(nullptr, state);
        QSignalSpy failed(&failing, &QThread::finished);
        failing.start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failing.op_result.error);
        QCOMPARE(failing.op_result.msg, QString());
        QVERIFY(failing.op_result.details.contains(QStringLiteral("Implement thread run() code here")));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("Implement thread run() code here")), qPrintable(errors.first()));

        QElapsedTimer clock;
        clock.start();
        TimingJob succeeding(state, &clock);
        QSignalSpy succeeded(&succeeding, &QThread::finished);
        succeeding.start();
        QTRY_COMPARE(succeeded.count(), 1);
        QCOMPARE(succeeding.op_result.status, OPResult::STATUS_SUCCESS);
        QCOMPARE(succeeding.op_result.msg, QString());
        // Still the one entry from the failing job: the successful one added nothing.
        QCOMPARE(errors.size(), 1);
    }

    void handler_runs_on_the_gui_thread_after_unregistration()
    {
        QObject owner;
        // Declared ahead of the job because the handler captures this variable by reference and
        // reads the pointer assigned below.
        Job *job = nullptr;
        QThread *handler_thread = nullptr;
        // Starts as true, so the later check passes only if the handler itself found the job
        // unregistered.
        bool registered_in_handler = true;
        OPResult seen;
        job = new Job(&owner, state, Work::WAIT, [&] {
            handler_thread = QThread::currentThread();
            registered_in_handler = state->thread_manager->is_registered(job);
            seen = job->op_result;
        });
        job->start();
        job->running.acquire();
        QVERIFY(state->thread_manager->is_registered(job));
        job->go.release();
        QTRY_VERIFY(handler_thread != nullptr);
        QCOMPARE(handler_thread, QCoreApplication::instance()->thread());
        QVERIFY(!registered_in_handler);
        QCOMPARE(seen.msg, QStringLiteral("Load complete"));
    }

    void handler_of_a_deleted_owner_is_not_called()
    {
        // With no waiting time, kill_thread() returns while the job is still blocked in
        // go.acquire(), which does not react to an interruption request.
        state->thread_manager->kill_wait_msec = 0;
        auto *owner = new QObject;
        bool handled = false;
        auto *job = new Job(owner, state, Work::WAIT, [&] { handled = true; });
        QPointer<Job> watch(job);
        job->start();
        job->running.acquire();
        // The owner goes away while its job still works, as a closing tab does.
        state->thread_manager->kill_thread(job);
        delete owner;
        // The job was created as a child of the owner, yet it must outlive it here: its thread is
        // still running, and go is released through the same pointer next.
        QVERIFY(watch);
        job->go.release();
        // The QPointer turns null when the job object is destroyed, so this waits for the job to
        // be deleted after its work ends.
        QTRY_VERIFY(!watch);
        QVERIFY(!handled);
        QVERIFY(state->thread_manager->running_threads().isEmpty());
    }

    void handler_is_skipped_when_the_owner_goes_before_delivery()
    {
        auto *owner = new QObject;
        bool handled = false;
        auto *job = new Job(owner, state, Work::NOTHING, [&] { handled = true; });
        job->start();
        // Blocks without processing events, so the thread is over but its notification has not
        // been delivered when the owner is deleted.
        QVERIFY(job->wait(20000));
        delete owner;  // the finish notification is still queued
        QCoreApplication::processEvents();
        QVERIFY(!handled);
    }

    void seconds_are_counted_from_the_start_of_the_run()
    {
        QElapsedTimer since_construction;
        since_construction.start();
        TimingJob job(state, &since_construction);
        const QDateTime built_at = job.start_time;
        // Separates construction from start, so that a count begun at construction can be told
        // from one begun with the run.
        QThread::msleep(150);
        const QDateTime started_at = QDateTime::currentDateTime();
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QTRY_COMPARE(finished.count(), 1);
        // The start time itself is taken again when the run begins.
        QVERIFY2(job.start_time >= started_at && job.start_time > built_at,
                 qPrintable(job.start_time.toString(Qt::ISODateWithMs)));
        // The job began at least 150 ms after it was built; the count starts with the run.
        QVERIFY(job.passed >= 0);
        // The margin is 0.14 s rather than 0.15 to allow for rounding and clock differences. If
        // the run begins 0.153 s after construction and passed is 0.002, then 0.142 <= 0.153
        // holds. Counting from construction would give about 0.293 and fail.
        QVERIFY2(job.passed + 0.14 <= job.constructed_ago,
                 qPrintable(QStringLiteral("%1 %2").arg(job.passed).arg(job.constructed_ago)));
    }

    void stopped_job_is_not_reported_as_success()
    {
        // Long enough for kill_thread() to see the job end, as the work polls for the interruption
        // every millisecond. That is why isFinished() can be checked straight after the call.
        state->thread_manager->kill_wait_msec = 20000;
        Job job(nullptr, state, Work::UNTIL_STOPPED);
        job.start();
        job.running.acquire();
        state->thread_manager->kill_thread(&job);
        QVERIFY(job.isFinished());
        // Work::NOTHING also leaves no result and is reported as success; a job that was asked to
        // stop must keep the unknown status instead.
        QCOMPARE(job.op_result.status, OPResult::STATUS_UNKNOWN);
        QVERIFY(!job.op_result.success);
    }
};

QTEST_GUILESS_MAIN(TestVTLThread)
#include "tst_vtl_thread.moc"
