#pragma once
// Base of every background job. The object lives on the GUI thread (constructor, finish
// handling); run() and _run() execute on the job's own thread.

#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <functional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

// A job registers with the thread manager while it runs, always leaves an OPResult in
// op_result, and on finish unregisters and then calls its finish handler on the GUI
// thread. The handler uses the job's Qt parent as its context: once the owner is gone
// it is not called. Jobs stop cooperatively: _run() checks isInterruptionRequested()
// in its loops and between core calls. Owners never call terminate(): it would end a job
// in the middle of a core call, with the engine's locks held and a worksheet, a file or a
// configuration half written, and nothing left to report the stop to the finish handler.
class VTLThread : public QThread {
public:
    VTLThread(QObject *parent, runtimecontext::AppState *runtimecontext,
              std::function<void()> on_finished = {}, const QString &success_msg = {},
              const QString &error_msg = {});
    // A job must not be destroyed while it runs; owners hand running jobs to the thread
    // manager (kill_thread) first. As a last resort the destructor asks the job to stop
    // and waits for it.
    ~VTLThread() override;

    // Seconds since run() began (since construction before that).
    double second_passed() const;

    vantrelcore::Logger &logger;
    runtimecontext::AppState *runtimecontext = nullptr;
    std::function<void()> on_finished_handler;
    QString success_msg;
    QString error_msg;
    // Written by the job's thread; read by the finish handler after `finished`.
    vantrelcore::OPResult op_result;
    QDateTime start_time;

protected:
    // The job's work, on the job's thread. Leaves its outcome in op_result and in the
    // job's own members; raising is how it reports a failure.
    virtual void _run();
    void run() override;

private:
    void _on_finished();
    std::atomic<qint64> _start_msecs{0};
};

}  // namespace vantrel
