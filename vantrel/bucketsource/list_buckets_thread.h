#pragma once
// ListBucketsThread: asks the worker on the cloud node for the buckets that an S3
// configuration's credentials can see. Built on the GUI thread; its work runs on its own thread
// and touches only its own fields.

#include <memory>
#include <optional>

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

class ListBucketsThread : public VTLThread {
public:
    ListBucketsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                      std::shared_ptr<vantrelcore::APIManager> api_manager,
                      std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
                      std::shared_ptr<vantrelcore::ConnConf> conn_conf, const QString &success_msg = {},
                      const QString &error_msg = {});

    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::shared_ptr<vantrelcore::WebSocketClient> webs_client;
    std::shared_ptr<vantrelcore::ConnConf> conn_conf;
    // The answer; none when the request failed or the worker answered something else.
    std::optional<vantrelcore::ListBucketsResponse> list_buckets_response;
    // Which listing of its explorer this is; only the newest fills the bucket list.
    quint64 generation = 0;

protected:
    void _run() override;
};

}  // namespace vantrel
