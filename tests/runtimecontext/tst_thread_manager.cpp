// The thread manager: registration from job threads, cooperative stops, jobs that
// outlive their owners, dynamic jobs and their finish handlers.
#include <QtTest>

#include "runtimecontext/app_state.h"

#include <QSemaphore>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using runtimecontext::ThreadManager;

namespace {

// A job as the application's job base runs it: registers first, then works, and leaves
// the registry on the GUI thread once it has finished.
class Job : public QThread {
public:
    Job(ThreadManager *manager, std::function<void(Job *)> body, QObject *parent = nullptr)
        : QThread(parent), manager(manager), body(std::move(body))
    {
        connect(this, &QThread::finished, this, [this] { this->manager->unregister_thread(this); });
    }
    void run() override
    {
        if (gate)
            gate->acquire();
        manager->register_thread(this);
        registered.release();
        body(this);
        reached_end = true;
    }

    ThreadManager *manager;
    std::function<void(Job *)> body;
    QSemaphore registered;
    // When set, the job waits for it before registering, as an unscheduled job would.
    QSemaphore *gate = nullptr;
    std::atomic<bool> reached_end{false};
};

// Works until asked to stop.
void until_interrupted(Job *job)
{
    while (!job->isInterruptionRequested())
        QThread::msleep(1);
}

}  // namespace

class TestThreadManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registers_while_running_and_leaves_on_finish()
    {
        ThreadManager manager;
        QSemaphore go;
        Job job(&manager, [&](Job *) { go.acquire(); });
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        job.registered.acquire();
        QCOMPARE(manager.running_threads(), QList<QThread *>{&job});
        go.release();
        QTRY_COMPARE(finished.count(), 1);
        QTRY_VERIFY(!manager.is_registered(&job));
        QVERIFY(manager.running_threads().isEmpty());
    }

    void kill_stops_a_job_cooperatively()
    {
        ThreadManager manager;
        manager.kill_wait_msec = 20000;
        Job job(&manager, until_interrupted);
        job.start();
        job.registered.acquire();
        manager.kill_thread(&job);
        QVERIFY(job.isFinished());
        // The job left its loop by itself: it was asked, not terminated.
        QVERIFY(job.reached_end);
    }

    void kill_of_a_finished_or_missing_job_does_nothing()
    {
        ThreadManager manager;
        Job job(&manager, [](Job *) {});
        manager.kill_thread(&job);  // never started
        job.start();
        QVERIFY(job.wait(20000));
        manager.kill_thread(&job);  // finished
        manager.kill_thread(nullptr);
        QVERIFY(job.reached_end);
    }

    void a_job_that_outlives_its_owner_is_kept_until_it_ends()
    {
        ThreadManager manager;
        manager.kill_wait_msec = 0;
        auto *owner = new QObject;
        QSemaphore release_job;
        auto *job = new Job(&manager, [&](Job *) { release_job.acquire(); }, owner);
        QPointer<Job> watch(job);
        job->start();
        job->registered.acquire();

        // The job does not react to the request in time: the manager takes it over.
        manager.kill_thread(job);
        QCOMPARE(job->parent(), &manager);
        delete owner;
        QVERIFY(watch);
        QVERIFY(job->isRunning());

        // Once it ends, the manager lets it go since its owner is gone.
        release_job.release();
        QTRY_VERIFY(!watch);
        QVERIFY(manager.running_threads().isEmpty());
    }

    // A kept job that is slow to stop (on a busy machine it may not have run at all yet) is
    // waited for when the manager goes, instead of being left running on freed state.
    void a_kept_job_is_waited_for_when_the_manager_goes()
    {
        std::atomic<bool> ended{false};
        {
            ThreadManager manager;
            manager.kill_wait_msec = 0;
            QObject owner;
            auto *job = new Job(&manager, [&](Job *j) {
                until_interrupted(j);
                QThread::msleep(300);
                ended = true;
            }, &owner);
            job->start();
            job->registered.acquire();
            manager.kill_thread(job);
            QCOMPARE(job->parent(), &manager);
        }
        QVERIFY(ended);
    }

    void a_kept_job_goes_back_to_an_owner_that_still_exists()
    {
        ThreadManager manager;
        manager.kill_wait_msec = 0;
        QObject owner;
        QSemaphore release_job;
        auto *job = new Job(&manager, [&](Job *) { release_job.acquire(); }, &owner);
        QSignalSpy finished(job, &QThread::finished);
        job->start();
        job->registered.acquire();
        manager.kill_thread(job);
        QCOMPARE(job->parent(), &manager);
        release_job.release();
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(job->parent(), &owner);
    }

    void dynamic_job_calls_its_handler_on_the_gui_thread_and_goes()
    {
        ThreadManager manager;
        QObject owner;
        auto *job = new Job(&manager, [](Job *) {}, &owner);
        QPointer<Job> watch(job);
        QThread *handled = nullptr;
        QThread *handler_thread = nullptr;
        bool registered_in_handler = true;
        int calls = 0;
        manager.start_dynamic_thread(job, [&](QThread *thread) {
            ++calls;
            handled = thread;
            handler_thread = QThread::currentThread();
            registered_in_handler = manager.is_registered(thread);
        });
        QTRY_COMPARE(handled, static_cast<QThread *>(job));
        QCOMPARE(handler_thread, QThread::currentThread());
        QVERIFY(!registered_in_handler);
        QTRY_VERIFY(!watch);
        // The job is deleted after its handler: by then every call the handler could get was made.
        QCOMPARE(calls, 1);
    }

    void dynamic_job_skips_the_handler_of_a_deleted_owner()
    {
        ThreadManager manager;
        auto *owner = new QObject;
        QSemaphore release_job;
        auto *job = new Job(&manager, [&](Job *) { release_job.acquire(); }, owner);
        QPointer<Job> watch(job);
        bool called = false;
        manager.start_dynamic_thread(job, [&](QThread *) { called = true; });
        job->registered.acquire();
        // The owner goes while the job runs; the manager holds the job.
        delete owner;
        QVERIFY(watch);
        release_job.release();
        QTRY_VERIFY(!watch);
        QVERIFY(!called);
    }

    void kill_running_threads_stops_every_job()
    {
        ThreadManager manager;
        manager.kill_wait_msec = 20000;
        QList<Job *> jobs;
        for (int i = 0; i < 3; ++i) {
            jobs << new Job(&manager, until_interrupted, this);
            jobs.last()->start();
            jobs.last()->registered.acquire();
        }
        manager.kill_running_threads();
        for (Job *job : jobs) {
            QVERIFY(job->isFinished());
            QVERIFY(job->reached_end);
            delete job;
        }
    }

    void a_job_started_but_not_yet_registered_is_stopped_too()
    {
        // On a busy machine a started job may not have been scheduled yet: it has not
        // registered, but it must not be left running on state that is about to go.
        ThreadManager manager;
        manager.kill_wait_msec = 20000;
        QSemaphore scheduled;
        Job job(&manager, until_interrupted);
        job.gate = &scheduled;
        manager.track_thread(&job);
        job.start();
        std::thread late([&scheduled] {
            QThread::msleep(200);
            scheduled.release();
        });
        QVERIFY(manager.running_threads().isEmpty());
        manager.kill_running_threads();
        late.join();
        QVERIFY(job.isFinished());
        QVERIFY(job.reached_end);
    }

    // Jobs register from their own threads, all at once, while the GUI thread takes finished
    // jobs out and stops others: no registration is lost and no finished job stays behind.
    void registrations_from_many_threads_while_the_gui_thread_unregisters()
    {
        ThreadManager manager;
        constexpr int workers = 4;
        constexpr int per_worker = 400;
        std::vector<std::unique_ptr<QThread>> arriving;
        std::vector<std::unique_ptr<QThread>> leaving;
        for (int i = 0; i < workers * per_worker; ++i) {
            arriving.push_back(std::make_unique<QThread>());
            leaving.push_back(std::make_unique<QThread>());
            manager.register_thread(leaving.back().get());
        }
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                while (!go)
                    std::this_thread::yield();
                for (int i = w * per_worker; i < (w + 1) * per_worker; ++i)
                    manager.register_thread(arriving[i].get());
            });
        }
        go = true;
        for (const auto &job : leaving) {
            manager.kill_thread(job.get());
            manager.unregister_thread(job.get());
        }
        for (std::thread &thread : threads)
            thread.join();

        QSet<QThread *> expected;
        for (const auto &job : arriving)
            expected.insert(job.get());
        const QList<QThread *> running = manager.running_threads();
        QCOMPARE(running.size(), expected.size());
        QCOMPARE(QSet<QThread *>(running.cbegin(), running.cend()), expected);
    }
};

QTEST_GUILESS_MAIN(TestThreadManager)
#include "tst_thread_manager.moc"
