#pragma once
// The workers of vantrel-node: one per worksheet, each with its own worksheet manager and its
// own thread for worksheet work, owned by the connection that created it. Thread-safe.

#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace vantrelnode {

class NodeWorker {
public:
    NodeWorker(QString worker_id, quint64 connection_id);
    ~NodeWorker();

    const QString worker_id;
    const quint64 connection_id;
    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // The worker's own thread: worksheet requests run there one after the other.
    QThreadPool thread;
    // True while a worksheet request runs.
    std::atomic<bool> busy{false};
    // Set when the worker is ended: running work stops at its next check.
    std::atomic<bool> cancelled{false};
    // Issues of work that ran after its request was answered, as JSON texts.
    QStringList take_issues();
    void add_issue(const QString &issue_json);

private:
    QMutex _mutex;
    QStringList _issues;
};

class NodeWorkerRegistry {
public:
    std::shared_ptr<NodeWorker> create(quint64 connection_id);
    std::shared_ptr<NodeWorker> find(const QString &worker_id) const;
    // Ends the workers; unknown ids are skipped. The number ended.
    int kill(const QStringList &worker_id_list);
    // Ends every worker of a connection that went away.
    int kill_connection(quint64 connection_id);
    int count() const;

private:
    mutable QMutex _mutex;
    QHash<QString, std::shared_ptr<NodeWorker>> _workers;
};

}  // namespace vantrelnode
