/*
 * Sends the connection settings to a worker as one preview request and stores the parsed answer
 * for the finish handler.
 */
#include "browsebase/preview_thread.h"

#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

PreviewThread::PreviewThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                             std::shared_ptr<vantrelcore::APIManager> api_manager,
                             std::shared_ptr<vantrelcore::WebSocketClient> webs_client, ConnConfPtr conn_conf,
                             std::optional<QString> selected_key, const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, {}, success_msg, error_msg), api_manager(std::move(api_manager)),
      webs_client(std::move(webs_client)), conn_conf(std::move(conn_conf)), selected_key(std::move(selected_key))
{
}

void PreviewThread::_run()
{
    // Both conn_conf and webs_client must be set; get_preview_data starts no thread without them.
    const vantrelcore::PreviewRequest request{vantrelcore::conn_conf_request_form(*conn_conf)};
    // If get_response throws, preview_response stays empty and the handler falls back to
    // op_result.
    preview_response = vantrelcore::PreviewResponse::from_response(api_manager->get_response(request, *webs_client));
}

}  // namespace vantrel
