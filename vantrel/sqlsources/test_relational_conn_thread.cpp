/*
 * Runs one connection test as a job: the constructor stores what the request needs, _run() sends
 * it, and the outcome is left in op_result. The explorer's finish handler reads that result and
 * the stored conn_conf, so both must stay with the job until then.
 */
#include "sqlsources/test_relational_conn_thread.h"

#include "vantrelcore/cloud/requests/explore_requests.h"

namespace vantrel {

TestRelationalConnThread::TestRelationalConnThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                   std::shared_ptr<vantrelcore::APIManager> api_manager,
                                                   std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
                                                   vantrelcore::ConnConfPtr conn_conf,
                                                   std::function<void()> on_finished, const QString &success_msg,
                                                   const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg)
{
    this->api_manager = std::move(api_manager);
    this->webs_client = std::move(webs_client);
    this->conn_conf = std::move(conn_conf);
}

void TestRelationalConnThread::_run()
{
    // A missing client becomes an ordinary failed result, so the finish handler reports it just
    // like an error from the node.
    if (!webs_client) {
        op_result = vantrelcore::OPResult::fail(NO_CONNECTION_MSG);
        return;
    }
    // The request carries the secrets the worker needs; it is never logged.
    const vantrelcore::TestRelationalConnRequest request{vantrelcore::conn_conf_request_form(*conn_conf)};
    op_result = api_manager->get_op_result(request, *webs_client);
}

}  // namespace vantrel
