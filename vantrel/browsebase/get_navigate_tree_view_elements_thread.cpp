/*
 * Sends a worker one request for the objects under a prefix or element and keeps the parsed answer
 * in the thread's fields, where the finish handler can read it.
 */
#include "browsebase/get_navigate_tree_view_elements_thread.h"

#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

GetNavigateTreeViewElementsThread::GetNavigateTreeViewElementsThread(
    QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
    std::shared_ptr<vantrelcore::APIManager> api_manager, ConnConfPtr conn_conf, std::optional<QString> prefix,
    std::optional<QString> element_uuid, std::function<void()> on_finished, const QString &success_msg,
    const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      webs_client(std::move(webs_client)), api_manager(std::move(api_manager)), conn_conf(std::move(conn_conf)),
      prefix(std::move(prefix)), element_uuid(std::move(element_uuid))
{
    // The bare name here is the constructor's parameter, already moved from and null, so this-> is
    // needed to reach the member.
    if (this->webs_client && this->webs_client->node)
        node_instance_id = this->webs_client->node->instance_id;
}

void GetNavigateTreeViewElementsThread::_run()
{
    // Without a client, response stays empty and response_is_listing stays false.
    if (!webs_client)
        return;
    const vantrelcore::GetObjectStorageMetaRequest request{.conn_conf = vantrelcore::conn_conf_request_form(*conn_conf),
                                                           .prefix = prefix,
                                                           .max_size = 1000,
                                                           .element_uuid = element_uuid};
    const vantrelcore::NodeResponse answer = api_manager->get_response(request, *webs_client);
    // Tested on the raw answer, before parsing, so the flag is set even if from_response throws.
    response_is_listing = answer.fields.contains(QStringLiteral("meta_list"));
    response = vantrelcore::GetObjectStorageMetaResponse::from_response(answer);
}

}  // namespace vantrel
