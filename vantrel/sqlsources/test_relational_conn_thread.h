#pragma once
// TestRelationalConnThread: asks a worker on the selected cloud node to test a database
// connection. Built and finished on the GUI thread; the request runs on the job's own thread and
// its answer is the job's op_result.

#include <memory>

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

class TestRelationalConnThread : public VTLThread {
public:
    static inline const QString NO_CONNECTION_MSG = QStringLiteral("There is no active cloud node connection.");

    TestRelationalConnThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                             std::shared_ptr<vantrelcore::APIManager> api_manager,
                             std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
                             vantrelcore::ConnConfPtr conn_conf, std::function<void()> on_finished = {},
                             const QString &success_msg = {}, const QString &error_msg = {});

    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::shared_ptr<vantrelcore::WebSocketClient> webs_client;
    // Not changed once the job is made.
    vantrelcore::ConnConfPtr conn_conf;

protected:
    void _run() override;
};

}  // namespace vantrel
