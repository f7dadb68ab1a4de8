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
        pending_node_only_steps.clear();
        reset_steps = true;
        requested_reset = true;
    } else if (resend_all) {
        // Steps queued for the node alone while the failed batch ran are in neither the
        // recorded list nor this request: they go with the resend, in their order.
        step_list = recorded_steps + pending_node_only_steps + request_steps;
        pending_node_only_steps.clear();
        reset_steps = true;
    } else {
        step_list += request_steps;
    }
    if (request_has_node_only_step)
        pending_node_only_steps += request_steps;
    resend_all = false;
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
        pending_node_only_steps.clear();
    }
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
