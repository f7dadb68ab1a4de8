/*
 * Copies what is needed to reach a worker out of the worksheet manager at construction, then sends
 * one kill request from the job's thread and keeps its answer as the job's result.
 */
#include "sheetjobs/clean_up_thread.h"

namespace vantrel {

namespace {

// Gives null for a missing manager as well as a missing client, so the constructor's initializers
// need one test before reading the client's fields.
std::shared_ptr<vantrelcore::WebSocketClient> client_of(const std::shared_ptr<vantrelcore::WorksheetManager> &wsm)
{
    return wsm ? wsm->webs_client : nullptr;
}

}  // namespace

CleanUpThread::CleanUpThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                             const std::shared_ptr<vantrelcore::WorksheetManager> &wsm, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      node(client_of(wsm) ? client_of(wsm)->node : nullptr), worker_id(client_of(wsm) ? client_of(wsm)->worker_id : QString()),
      api_manager(wsm ? wsm->api_manager : nullptr)
{
}

void CleanUpThread::_run()
{
    // Nothing started on a node: the untouched outcome becomes a success.
    if (node && !worker_id.isEmpty() && api_manager)
        op_result = api_manager->kill_worker(*node, worker_id);
}

}  // namespace vantrel
