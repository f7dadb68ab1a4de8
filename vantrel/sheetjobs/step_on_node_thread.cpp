#include "sheetjobs/step_on_node_thread.h"

namespace vantrel {

using vantrelcore::Step;

StepOnNodeThread::StepOnNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm))
{
}

void StepOnNodeThread::add_request(const QList<Step> &request_steps, bool request_reset_steps, bool request_has_node_only_step,
                                   const QList<Step> &recorded_steps)
{
    QMutexLocker lock(&step_mutex);
    has_node_only_step = request_has_node_only_step;
    if (request_reset_steps) {
        step_list = request_steps;
        pending_base.clear();
        reset_steps = true;
        requested_reset = true;
        resend_all = false;
        return;
    }
    // The first step appended since the last batch was taken: the worksheet's steps before it
    // are what a resend must put in front of the pending ones.
    if (step_list.isEmpty() && !reset_steps)
        pending_base = recorded_steps;
    if (resend_all) {
        // The pending steps keep their request order (node-only steps among them never ran
        // locally, so they are in no recorded list); the request follows them.
        step_list = pending_base + step_list + request_steps;
        pending_base.clear();
        reset_steps = true;
        resend_all = false;
        return;
    }
    step_list += request_steps;
}

bool StepOnNodeThread::_run_steps()
{
    QList<Step> batch;
    bool batch_reset = false;
    {
        QMutexLocker lock(&step_mutex);
        if (step_list.isEmpty() && !reset_steps)
            return false;
        batch_reset = reset_steps;
        reset_steps = false;
        sent_requested_reset = requested_reset;
        requested_reset = false;
        batch.swap(step_list);
        pending_base.clear();
    }
    // After a failed batch the node's copy holds all, part or none of that batch: sending only
    // the steps appended later would build on a copy nobody knows. The next request therefore
    // sends the worksheet's whole list again from its load, with reset.
    try {
        op_result = wsm->run_step_list_on_node(batch, batch_reset);
    } catch (...) {
        QMutexLocker lock(&step_mutex);
        resend_all = true;
        throw;
    }
    if (!op_result.success) {
        QMutexLocker lock(&step_mutex);
        resend_all = true;
    }
    return true;
}

void StepOnNodeThread::_run()
{
    // A failed batch ends the run: later batches would build on a copy the node may not have.
    while (!isInterruptionRequested() && _run_steps()) {
        if (!op_result.success)
            break;
    }
}

}  // namespace vantrel
