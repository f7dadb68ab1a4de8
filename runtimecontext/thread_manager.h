#pragma once
// The registry of running background jobs. Lives on the GUI thread; register_thread is
// also called from the jobs' own threads, so every call is serialised by one mutex.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QThread;

namespace runtimecontext {

// Holds every running job until it has finished. Jobs are stopped cooperatively:
// requestInterruption, then a bounded wait; a job that has not stopped by then is taken
// into the manager's care so that its owner may go away, and it is released once it
// ends. QThread::terminate is never used.
class ThreadManager : public QObject {
public:
    // Called on GUI thread after a dynamic job has finished, with the job.
    using DynamicFinishHandler = std::function<void(QThread *)>;

    explicit ThreadManager(QObject *parent = nullptr);
    ~ThreadManager() override;

    // A job makes itself known when it is made, on the thread that makes it: from then on,
    // once started, it is stopped and waited for with the others even before its own thread
    // has been scheduled to register it.
    void track_thread(QThread *thread);
    // A job announces itself from its own thread, before its work begins.
    void register_thread(QThread *thread);
    // A job leaves the registry, on the GUI thread, once it has finished.
    void unregister_thread(QThread *thread);
    // Stops a job cooperatively. Does nothing for a null, finished or never started job.
    void kill_thread(QThread *thread);
    // Starts the job and, once it has ended, calls on_dynamic_finish(thread) on the GUI
    // thread. The manager takes the job into its care (it becomes the job's Qt parent) and
    // deletes it after the handler has returned; callers must not keep plain pointers to
    // it. The handler is skipped when its context is gone: `context` when given, otherwise
    // the job's Qt parent at the time of the call (no parent: the handler always runs).
    void start_dynamic_thread(QThread *thread, DynamicFinishHandler on_dynamic_finish = {},
                              QObject *context = nullptr);
    // Stops every registered job (shut-down): interruption is requested of all of them,
    // then they share one bounded wait.
    void kill_running_threads();
    // Gives the running jobs up to `msec` to end on their own: returns once all have ended
    // or the time is up, at once when none runs.
    void wait_for_running_threads(int msec);

    // The jobs registered now.
    QList<QThread *> running_threads() const;
    bool is_registered(QThread *thread) const;

    // How long kill_thread and kill_running_threads wait for jobs to stop, in ms.
    int kill_wait_msec = 1000;
    // How long the manager, when it goes, waits for the jobs in its care to stop, in ms. A
    // job asked to stop may not even have been scheduled yet on a busy machine, and every
    // job reaches the application state through the manager's owner: letting it go early
    // leaves it running on freed state.
    int shutdown_wait_msec = 10000;

private:
    // A job that outlived its stop request: it stays with the manager until it ends.
    struct Adopted {
        QPointer<QObject> original_parent;
        bool return_to_parent = true;
        QMetaObject::Connection finished_conn;
    };

    // Every job the manager knows of: registered, adopted or started dynamically.
    QList<QThread *> _all_jobs() const;
    void _watch(QThread *thread);
    void _adopt(QThread *thread, bool return_to_parent);
    void _on_adopted_finished(QThread *thread);

    mutable QMutex _mutex;
    QSet<QThread *> _registered;
    QSet<QThread *> _watched;
    QHash<QThread *, Adopted> _adopted;
    QSet<QThread *> _dynamic;
};

}  // namespace runtimecontext
