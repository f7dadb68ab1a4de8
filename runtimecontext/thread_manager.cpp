/*
 * Keeps the records of background jobs and stops them by request, never by force. Jobs enter by
 * being tracked, registered or started dynamically, and _watch ties each to its destruction so
 * that the records, guarded by one mutex, drop it. Stopping requests interruption, waits for a
 * bounded time and adopts a job that still runs: it becomes the manager's child until its finished
 * signal hands it back to its old parent or deletes it. The mutex is not recursive, so it is
 * released before waiting, reparenting or starting a job.
 */
#include "runtimecontext/thread_manager.h"

#include "vantrelcore/core_conf.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QThread>

namespace runtimecontext {

using vantrelcore::log_manager_glbl;

ThreadManager::ThreadManager(QObject *parent) : QObject(parent) {}

ThreadManager::~ThreadManager()
{
    // Jobs in the manager's care would die with it as its children. A running QThread
    // must never be destroyed, so each gets one more chance to stop; one that still runs
    // is let go and ends with the process.
    QList<QThread *> in_care;
    // The jobs are copied to a list first, because setParent(nullptr) below changes children() and
    // it must not change while it is being walked.
    for (QObject *child : children()) {
        if (auto *thread = qobject_cast<QThread *>(child))
            in_care << thread;
    }
    for (QThread *thread : in_care)
        thread->requestInterruption();
    // One deadline covers the jobs together: with the default 1000 and 10000 ms it is about 10
    // seconds in all, not for each job.
    const QDeadlineTimer deadline(std::max(kill_wait_msec, shutdown_wait_msec));
    for (QThread *thread : in_care) {
        if (!thread->wait(deadline)) {
            log_manager_glbl.get_logger().warning(
                QStringLiteral("A background job did not stop in time; it is left to end with the process"));
            // Its handlers on this manager are cut, and without a parent ~QObject does not delete
            // it.
            thread->disconnect(this);
            thread->setParent(nullptr);
        }
    }
}

void ThreadManager::_watch(QThread *thread)
{
    // Called with the mutex held. A job object that is destroyed leaves every record, so
    // the manager never holds a dangling pointer.
    if (_watched.contains(thread))
        return;
    _watched.insert(thread);
    // Direct, so the records are cleared on whichever thread destroys the job, before its address
    // can be reused. The handler takes the mutex: never delete a job while holding it.
    connect(thread, &QObject::destroyed, this, [this, thread] {
        QMutexLocker lock(&_mutex);
        _registered.remove(thread);
        _watched.remove(thread);
        _adopted.remove(thread);
        _dynamic.remove(thread);
    }, Qt::DirectConnection);
}

void ThreadManager::track_thread(QThread *thread)
{
    if (!thread)
        return;
    QMutexLocker lock(&_mutex);
    _watch(thread);
}

void ThreadManager::register_thread(QThread *thread)
{
    if (!thread)
        return;
    QMutexLocker lock(&_mutex);
    _registered.insert(thread);
    _watch(thread);
}

void ThreadManager::unregister_thread(QThread *thread)
{
    if (!thread)
        return;
    QMutexLocker lock(&_mutex);
    _registered.remove(thread);
}

QList<QThread *> ThreadManager::running_threads() const
{
    QMutexLocker lock(&_mutex);
    return _registered.values();
}

bool ThreadManager::is_registered(QThread *thread) const
{
    QMutexLocker lock(&_mutex);
    return _registered.contains(thread);
}

void ThreadManager::kill_thread(QThread *thread)
{
    if (!thread || !thread->isRunning())
        return;
    thread->requestInterruption();
    if (!thread->wait(QDeadlineTimer(kill_wait_msec)))
        _adopt(thread, true);
}

QList<QThread *> ThreadManager::_all_jobs() const
{
    QSet<QThread *> all;
    QList<QThread *> known;
    {
        QMutexLocker lock(&_mutex);
        all = _registered;
        for (auto it = _adopted.cbegin(); it != _adopted.cend(); ++it)
            all.insert(it.key());
        all.unite(_dynamic);
        known = _watched.values();
    }
    // A job started a moment ago runs before its thread has registered it.
    for (QThread *thread : known)
        if (thread->isRunning())
            all.insert(thread);
    return all.values();
}

void ThreadManager::wait_for_running_threads(int msec)
{
    const QDeadlineTimer deadline(msec);
    for (QThread *thread : _all_jobs())
        thread->wait(deadline);
}

void ThreadManager::kill_running_threads()
{
    const QList<QThread *> jobs = _all_jobs();
    for (QThread *thread : jobs)
        thread->requestInterruption();
    const QDeadlineTimer deadline(kill_wait_msec);
    for (QThread *thread : jobs) {
        if (!thread->wait(deadline))
            _adopt(thread, true);
    }
}

void ThreadManager::_adopt(QThread *thread, bool return_to_parent)
{
    {
        QMutexLocker lock(&_mutex);
        if (_adopted.contains(thread) || _dynamic.contains(thread))
            return;
        // The parent is noted before setParent replaces it. If that owner is deleted meanwhile the
        // QPointer turns null, and the job is deleted at its end.
        _adopted.insert(thread, Adopted{thread->parent(), return_to_parent, {}});
        _watch(thread);
    }
    // From now on the owner may be deleted without taking the running job with it.
    thread->setParent(this);
    const QMetaObject::Connection conn =
        connect(thread, &QThread::finished, this, [this, thread] { _on_adopted_finished(thread); });
    {
        QMutexLocker lock(&_mutex);
        // The entry may be gone by now, and operator[] would make a new one for it.
        if (_adopted.contains(thread))
            _adopted[thread].finished_conn = conn;
    }
    // The job may have ended between the wait and the connection above.
    if (thread->isFinished())
        QMetaObject::invokeMethod(this, [this, job = QPointer<QThread>(thread)] {
            if (job)
                _on_adopted_finished(job);
        }, Qt::QueuedConnection);
}

void ThreadManager::_on_adopted_finished(QThread *thread)
{
    Adopted entry;
    {
        QMutexLocker lock(&_mutex);
        // Both the finished signal and the queued call may arrive; the first takes the entry and
        // the second stops here.
        if (!_adopted.contains(thread))
            return;
        entry = _adopted.take(thread);
    }
    disconnect(entry.finished_conn);
    if (entry.return_to_parent && entry.original_parent)
        thread->setParent(entry.original_parent);
    else
        thread->deleteLater();
}

void ThreadManager::start_dynamic_thread(QThread *thread, DynamicFinishHandler on_dynamic_finish,
                                         QObject *context)
{
    if (!thread)
        return;
    QObject *owner = context ? context : thread->parent();
    const bool has_owner = owner != nullptr;
    QPointer<QObject> watched_owner(owner);
    {
        QMutexLocker lock(&_mutex);
        // Recorded before start(), so a stop request covers it from its first moment and _adopt
        // leaves it alone.
        _dynamic.insert(thread);
        _watch(thread);
    }
    thread->setParent(this);
    connect(thread, &QThread::finished, this,
            [this, thread, handler = std::move(on_dynamic_finish), watched_owner, has_owner] {
                {
                    QMutexLocker lock(&_mutex);
                    _dynamic.remove(thread);
                }
                // The job goes whatever the handler does.
                struct Release {
                    QThread *job;
                    ~Release() { job->deleteLater(); }
                } release{thread};
                // A null watched_owner means either an owner that has gone or a job that had none;
                // has_owner tells the two apart, and the handler still runs in the second case.
                if (handler && (!has_owner || watched_owner))
                    handler(thread);
            });
    thread->start();
}

}  // namespace runtimecontext
