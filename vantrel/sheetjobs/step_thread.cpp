/*
 * Runs a step list through the worksheet manager and turns an exception into a last entry of
 * op_result_list, so it does not leave _run.
 */
#include "sheetjobs/step_thread.h"

namespace vantrel {

using vantrelcore::OPResult;

StepThread::StepThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QList<vantrelcore::Step> &step_list,
                       bool reset_steps, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), step_list(step_list), reset_steps(reset_steps)
{
}

void StepThread::_run()
{
    try {
        op_result_list = _run_core();
    } catch (...) {
        // A throw skips the assignment above, so the list is still unset on a first run; entries
        // from an earlier run would stay in front.
        if (!op_result_list)
            op_result_list = QList<OPResult>();
        op_result_list->append(OPResult({.msg = QStringLiteral("Could not run step"), .exc_info = true}));
    }
}

QList<OPResult> StepThread::_run_core()
{
    return wsm->run_step_list(step_list, reset_steps);
}

}  // namespace vantrel
