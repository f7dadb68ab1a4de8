/*
 * Keeps the live workers in a hash by id and ends them by flag and reference count. Lookups hand
 * out shared pointers, so a worker removed by a kill lives on until the last request holding it
 * lets go. The registry's mutex guards the hash; each worker's own mutex guards its issues and
 * Dask state.
 */
#include "node_workers.h"

#include <QUuid>

namespace vantrelnode {

NodeWorker::NodeWorker(QString id, quint64 connection)
    : worker_id(std::move(id)), connection_id(connection), wsm(std::make_shared<vantrelcore::WorksheetManager>())
{
    wsm->runs_on_node = true;
    thread.setMaxThreadCount(1);
    thread.setObjectName(QStringLiteral("worker-") + worker_id);
}

// The last owner is always on the server's thread (see NodeServer), so waiting for the
// worker's own thread here cannot wait for itself.
NodeWorker::~NodeWorker()
{
    // The thread pool's destructor waits for running tasks, so the flag comes first to let them
    // stop early.
    cancelled = true;
}

std::optional<DaskWorksheet> NodeWorker::dask_worksheet() const
{
    QMutexLocker lock(&_mutex);
    return _dask;
}

void NodeWorker::set_dask_worksheet(std::optional<DaskWorksheet> worksheet)
{
    QMutexLocker lock(&_mutex);
    _dask = std::move(worksheet);
}

DaskSession &NodeWorker::dask_session()
{
    QMutexLocker lock(&_mutex);
    // Checked under the lock so that two first callers share one session; the lock does not cover
    // later use of the returned reference.
    if (!_dask_session)
        _dask_session = std::make_unique<DaskSession>();
    return *_dask_session;
}

QStringList NodeWorker::take_issues()
{
    QMutexLocker lock(&_mutex);
    // Reading and emptying in one locked step hands out each issue once.
    return std::exchange(_issues, {});
}

void NodeWorker::add_issue(const QString &issue_json)
{
    QMutexLocker lock(&_mutex);
    _issues << issue_json;
}

std::shared_ptr<NodeWorker> NodeWorkerRegistry::create(quint64 connection_id)
{
    auto worker = std::make_shared<NodeWorker>(QUuid::createUuid().toString(QUuid::WithoutBraces), connection_id);
    QMutexLocker lock(&_mutex);
    _workers.insert(worker->worker_id, worker);
    return worker;
}

std::shared_ptr<NodeWorker> NodeWorkerRegistry::find(const QString &worker_id) const
{
    QMutexLocker lock(&_mutex);
    return _workers.value(worker_id);
}

int NodeWorkerRegistry::kill(const QStringList &worker_id_list)
{
    QList<std::shared_ptr<NodeWorker>> ended;
    {
        QMutexLocker lock(&_mutex);
        for (const QString &id : worker_id_list) {
            // An unknown or repeated id yields null here, so killing "a" twice in one list counts
            // 1.
            if (auto worker = _workers.take(id))
                ended << worker;
        }
    }
    // Flagged outside the lock; the last owner (a running request, or this list) waits for
    // the worker's thread.
    for (const auto &worker : ended)
        worker->cancelled = true;
    return int(ended.size());
}

int NodeWorkerRegistry::kill_connection(quint64 connection_id)
{
    QStringList ids;
    {
        QMutexLocker lock(&_mutex);
        for (const auto &worker : std::as_const(_workers)) {
            if (worker->connection_id == connection_id)
                ids << worker->worker_id;
        }
    }
    // Called after the block because kill locks the same non-recursive mutex and would deadlock
    // inside it.
    return kill(ids);
}

void NodeWorkerRegistry::cancel_all()
{
    QMutexLocker lock(&_mutex);
    for (const auto &worker : std::as_const(_workers))
        worker->cancelled = true;
}

int NodeWorkerRegistry::count() const
{
    QMutexLocker lock(&_mutex);
    return int(_workers.size());
}

}  // namespace vantrelnode
