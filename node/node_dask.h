#pragma once
// The DASK engine of vantrel-node: a worker's Dask session, a long-lived Python child process
// (Debian's python3-dask) that computes on Dask's threaded scheduler, or with python3-distributed
// on the Dask scheduler whose address the engine configuration carries ("scheduler_address"),
// and the translation of step lists into the operations it runs. The session's process lives on
// a thread of its own; call() may come from any thread and calls are served one after the other.

#include "vantrelcore/core_def.h"
#include "vantrelcore/steps/step.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QProcess;

namespace vantrelnode {

// A step of a list that the DASK engine of this node refuses or cannot run as given: `index`
// is its position in the list, `why` the reason in the user's words. The caller names the
// step as the user sees it.
class DaskStepError : public vantrelcore::VTLUserError {
public:
    DaskStepError(qsizetype step_index, const QString &reason)
        : vantrelcore::VTLUserError(reason), index(step_index), why(reason) {}
    qsizetype index;
    QString why;
};

class DaskSession {
public:
    // How long the interpreter may take to import Dask and say it is ready.
    static constexpr int START_LIMIT_S = 180;

    DaskSession();
    ~DaskSession();
    DaskSession(const DaskSession &) = delete;
    DaskSession &operator=(const DaskSession &) = delete;

    // Sends one request and waits for its answer ({"status": "ok", ...}). A failed run, a
    // process that ended, the time limit or `cancelled` throw VTLError (DaskStepError when the
    // session names the operation that failed, VTLUserError for a Dask cluster that cannot be
    // reached or whose workers cannot read a file); after a time limit or
    // a cancel the process is stopped and the next call starts a new one.
    QJsonObject call(const QJsonObject &request, int time_limit_s, const std::atomic<bool> *cancelled = nullptr);

private:
    QJsonObject _call(const QJsonObject &request, int time_limit_s, const std::atomic<bool> *cancelled);
    void _start();
    QJsonObject _read_answer(int time_limit_s, const std::atomic<bool> *cancelled);
    void _stop();

    QThread _thread;
    // Lives on _thread; the process is made there.
    QObject *_host = nullptr;
    QProcess *_process = nullptr;
    QByteArray _pending;
    QByteArray _stderr_tail;
    QString _work_dir;
};

class NodeDask {
public:
    // The right data of a JOIN step: its source for the session and its columns.
    struct JoinSource {
        QJsonObject source;
        QStringList columns;
    };
    using JoinSourceReader = std::function<JoinSource(const vantrelcore::Step &)>;
    // The operations of a step list for the Dask session, one per step, given the columns
    // before the first step. Throws DaskStepError for a step or a function the DASK engine of
    // this node does not run (a JOIN without `join_source`) or a step it cannot run as given.
    static QJsonArray operations(const QList<vantrelcore::Step> &steps, QStringList columns, const JoinSourceReader &join_source = {});
    // The operations of the steps, appended to ops; throws VTLError at the first step it
    // cannot translate.
    static void append_operations(QJsonArray &ops, const QList<vantrelcore::Step> &steps, QStringList columns,
                                  const JoinSourceReader &join_source);
    // The expression of a filter or formula as the session reads it.
    static QJsonObject expression(const QString &text, const QStringList &columns);
    // "csv", "tsv", "json"...: the format of a file by its suffix.
    static QString format_of(const QString &path);
};

}  // namespace vantrelnode
