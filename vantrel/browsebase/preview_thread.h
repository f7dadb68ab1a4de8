#pragma once
// PreviewThread: asks a worker on a cloud node for a sample of the selected data. Built on the
// GUI thread; its work runs on its own thread and touches only its own fields.

#include <optional>

#include "commonwidgets/vtl_thread.h"
#include "eventhub/event_types.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"

namespace vantrel {

class PreviewThread : public VTLThread {
public:
    PreviewThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                  std::shared_ptr<vantrelcore::APIManager> api_manager,
                  std::shared_ptr<vantrelcore::WebSocketClient> webs_client, ConnConfPtr conn_conf,
                  std::optional<QString> selected_key = std::nullopt, const QString &success_msg = {},
                  const QString &error_msg = {});

    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::shared_ptr<vantrelcore::WebSocketClient> webs_client;
    ConnConfPtr conn_conf;
    // The tree element the preview belongs to; kept for the finish handler, not sent.
    std::optional<QString> selected_key;
    // The worker's answer; none until the job has run, and after a failed request.
    std::optional<vantrelcore::PreviewResponse> preview_response;
    // Which request of its explorer this is; answers of older requests are dropped.
    quint64 generation = 0;

protected:
    void _run() override;
};

}  // namespace vantrel
