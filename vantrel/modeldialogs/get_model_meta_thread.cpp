/*
 * Asks the worksheet's cloud node for a model's configuration and its data-preparation worksheet
 * and keeps both in members for the code that reads them after the run. _run() sends one request
 * through the manager, copies the node's verdict into op_result and goes on to the payload only if
 * that verdict is a success. Readers must wait for the run to end, since the members are written
 * without a lock, and must test both optionals.
 */
#include "modeldialogs/get_model_meta_thread.h"

#include <QJsonDocument>

#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

GetModelMetaThread::GetModelMetaThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                       std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                       const std::optional<QString> &model_uri,
                                       const std::optional<QString> &mlflow_tracking_uri,
                                       std::function<void()> on_finished, const QString &success_msg,
                                       const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg), wsm(std::move(wsm)),
      model_uri(model_uri), mlflow_tracking_uri(mlflow_tracking_uri)
{
}

void GetModelMetaThread::_run()
{
    // Both pointers are dereferenced below, so a missing manager or client ends the run before a
    // request is built.
    if (!wsm || !wsm->webs_client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on its cloud node"));
    const vantrelcore::GetModelMetaRequest request{mlflow_tracking_uri, model_uri};
    const vantrelcore::NodeResponse raw = wsm->api_manager->get_response(request, *wsm->webs_client);
    const auto response = vantrelcore::GetModelMetaResponse::from_response(raw);
    op_result = response.op_result;
    if (!op_result.success)
        return;
    if (response.model_config_json && !response.model_config_json->isEmpty()) {
        // The core reads damaged JSON as an empty configuration; here that would show a model
        // with no name and no features as if it had loaded, so it is a failure instead.
        if (!QJsonDocument::fromJson(response.model_config_json->toUtf8()).isObject())
            throw vantrelcore::VTLError(QStringLiteral("The model configuration returned by the node could not be read"));
        model_conf = vantrelcore::ModelConfig::from_json(*response.model_config_json);
    }
    // Independent of the configuration: a response without one leaves model_conf empty and can
    // still deliver the worksheet, while an unreadable one has thrown before this point.
    if (response.prepare_ws_b64)
        prepare_ws_binary = response.prepare_ws_b64->toUtf8();
}

}  // namespace vantrel
