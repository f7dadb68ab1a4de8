/*
 * Carries one registered-model search from the dialog to the node: the constructor keeps the
 * query, and _run() sends it through the worksheet's api_manager and leaves the outcome in
 * op_result and model_search_results.
 */
#include "modeldialogs/search_models_thread.h"

#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

SearchModelsThread::SearchModelsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                       std::shared_ptr<vantrelcore::WorksheetManager> wsm, const Args &args)
    : VTLThread(parent, runtimecontext, args.on_finished, args.success_msg, args.error_msg), wsm(std::move(wsm)),
      mlflow_tracking_uri(args.mlflow_tracking_uri), filter_string_b64(args.filter_string_b64),
      max_results(args.max_results)
{
}

void SearchModelsThread::_run()
{
    // wsm is tested first because the second test dereferences it; the request below needs the
    // client that webs_client holds.
    if (!wsm || !wsm->webs_client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on its cloud node"));
    const vantrelcore::SearchModelsRequest request{.mlflow_tracking_uri = mlflow_tracking_uri,
                                                   .filter_string_b64 = filter_string_b64,
                                                   .max_results = max_results};
    const auto response = vantrelcore::SearchModelsResponse::from_response(wsm->api_manager->get_response(request, *wsm->webs_client));
    op_result = response.op_result;
    // After a failure model_search_results stays unset, so readers check op_result before using
    // it.
    if (op_result.success)
        model_search_results = response.model_search_results;
}

}  // namespace vantrel
