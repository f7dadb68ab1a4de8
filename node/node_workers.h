#pragma once
// The workers of vantrel-node: one per worksheet, each with its own worksheet manager and its
// own thread for worksheet work, owned by the connection that created it. Thread-safe.

#include "node_dask.h"

#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QHash>
#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace vantrelnode {

// The worksheet of a worker on the DASK engine: its source and steps, which the Dask session
// runs lazily on every request, and the columns and rows of the last run.
struct DaskWorksheet {
    QJsonObject source;
    QString scheduler_address;
    QList<vantrelcore::Step> steps;
    QStringList source_columns;
    QStringList columns;
    qint64 total_rows = 0;
};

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
    // The worksheet on the DASK engine; none while the worker uses our own engine.
    std::optional<DaskWorksheet> dask_worksheet() const;
    void set_dask_worksheet(std::optional<DaskWorksheet> worksheet);
    // Made on the first DASK request; ended with the worker.
    DaskSession &dask_session();
    // Issues of work that ran after its request was answered, as JSON texts.
    QStringList take_issues();
    void add_issue(const QString &issue_json);

private:
    mutable QMutex _mutex;
    QStringList _issues;
    std::optional<DaskWorksheet> _dask;
    std::unique_ptr<DaskSession> _dask_session;
};

class NodeWorkerRegistry {
public:
    std::shared_ptr<NodeWorker> create(quint64 connection_id);
    std::shared_ptr<NodeWorker> find(const QString &worker_id) const;
    // Ends the workers; unknown ids are skipped. The number ended.
    int kill(const QStringList &worker_id_list);
    // Ends every worker of a connection that went away.
    int kill_connection(quint64 connection_id);
    // Flags every worker's work to stop (the node ends).
    void cancel_all();
    int count() const;

private:
    mutable QMutex _mutex;
    QHash<QString, std::shared_ptr<NodeWorker>> _workers;
};

}  // namespace vantrelnode
