#include "commonwidgets/vtl_thread.h"

#include "runtimecontext/app_state.h"

#include <QPointer>

namespace vantrel {

using vantrelcore::log_manager_glbl;
using vantrelcore::OPResult;

VTLThread::VTLThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                     std::function<void()> on_finished, const QString &success_msg,
                     const QString &error_msg)
    : QThread(parent), logger(log_manager_glbl.get_logger()), runtimecontext(runtimecontext)
{
    // The unregistration is always the first receiver of `finished`, so the handler
    // below sees the job already unregistered.
    connect(this, &QThread::finished, this, &VTLThread::_on_finished);
    if (runtimecontext && runtimecontext->thread_manager)
        runtimecontext->thread_manager->track_thread(this);
    on_finished_handler = std::move(on_finished);
    if (on_finished_handler) {
        // The owner is the context: a handler whose owner is gone is never called.
        QObject *context = parent ? parent : this;
        connect(this, &QThread::finished, context, [job = QPointer<VTLThread>(this)] {
            if (!job)
                return;
            // A copy: the handler may delete the job it reports on.
            const std::function<void()> handler = job->on_finished_handler;
            handler();
        });
    }
    this->success_msg = success_msg;
    this->error_msg = error_msg;
    // Acts on the constructing thread; job threads are terminable from their start anyway.
    setTerminationEnabled(true);
    op_result = OPResult();
    start_time = QDateTime::currentDateTime();
    _start_msecs = start_time.toMSecsSinceEpoch();
}

VTLThread::~VTLThread()
{
    if (isRunning()) {
        logger.warning(QStringLiteral("A running job is being destroyed; waiting for it to stop"));
        requestInterruption();
        wait();
    }
}

double VTLThread::second_passed() const
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch() - _start_msecs.load()) / 1000.0;
}

void VTLThread::_run()
{
    throw vantrelcore::VTLError(QStringLiteral("Implement thread run() code here"));
}

void VTLThread::run()
{
    try {
        // Registering only fails when memory runs out; a job built without a thread manager
        // takes the same failure path, which is how tests reach it.
        if (!runtimecontext || !runtimecontext->thread_manager)
            throw vantrelcore::VTLError(QStringLiteral("The job has no thread manager to register with"));
        runtimecontext->thread_manager->register_thread(this);
        const QDateTime now = QDateTime::currentDateTime();
        _start_msecs = now.toMSecsSinceEpoch();
        start_time = now;
        _run();
    } catch (...) {
        op_result = OPResult({.msg = error_msg, .exc_info = true});
        logger.error(error_msg, true);
        return;
    }
    // A job stopped on request that left no outcome keeps its open result: it did not
    // succeed, it was stopped.
    if (op_result.status == OPResult::STATUS_UNKNOWN && !isInterruptionRequested())
        op_result = OPResult({.success = true, .msg = success_msg});
}

void VTLThread::_on_finished()
{
    if (runtimecontext && runtimecontext->thread_manager)
        runtimecontext->thread_manager->unregister_thread(this);
}

}  // namespace vantrel
