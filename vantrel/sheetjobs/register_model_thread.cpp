/*
 * Asks the worksheet's worker to register a model and passes the answer on as the job's own
 * outcome in op_result.
 */
#include "sheetjobs/register_model_thread.h"

#include "vantrelcore/cloud/requests/ws_requests.h"

namespace vantrel {

RegisterModelThread::RegisterModelThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                         std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                         const vantrelcore::ModelConfig &model_config, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), model_config(model_config)
{
}

void RegisterModelThread::_run()
{
    // The local shared pointer keeps the client alive from the check to the end of the request,
    // even if the manager drops its own.
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on its cloud node"));
    op_result = wsm->api_manager->get_op_result(vantrelcore::RegisterModelRequest{model_config.model_dir}, *client);
}

}  // namespace vantrel
