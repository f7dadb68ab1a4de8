#pragma once
// GetNavigateTreeViewElementsThread: lists one folder level through a worker on a cloud node.
// Built on the GUI thread; its work runs on its own thread and touches only its own fields.

#include <optional>

#include "commonwidgets/vtl_thread.h"
#include "eventhub/event_types.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"

namespace vantrel {

class GetNavigateTreeViewElementsThread : public VTLThread {
public:
    GetNavigateTreeViewElementsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                      std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
                                      std::shared_ptr<vantrelcore::APIManager> api_manager, ConnConfPtr conn_conf,
                                      std::optional<QString> prefix, std::optional<QString> element_uuid,
                                      std::function<void()> on_finished = {}, const QString &success_msg = {},
                                      const QString &error_msg = {});

    std::shared_ptr<vantrelcore::WebSocketClient> webs_client;
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    ConnConfPtr conn_conf;
    std::optional<QString> prefix;
    std::optional<QString> element_uuid;
    // The listing; none when no request was made or the request raised.
    std::optional<vantrelcore::GetObjectStorageMetaResponse> response;
    // False when the worker answered with a record that carries no listing (a successful answer
    // of another kind): read as a listing it would replace the tree with an empty one.
    bool response_is_listing = false;
    // The node and the tree generation the listing was started for.
    QString node_instance_id;
    quint64 generation = 0;

protected:
    void _run() override;
};

}  // namespace vantrel
