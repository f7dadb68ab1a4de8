#include "bucketsource/list_buckets_thread.h"

#include "vantrelcore/log_manager.h"

namespace vantrel {

ListBucketsThread::ListBucketsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                     std::shared_ptr<vantrelcore::APIManager> api_manager,
                                     std::shared_ptr<vantrelcore::WebSocketClient> webs_client,
                                     std::shared_ptr<vantrelcore::ConnConf> conn_conf, const QString &success_msg,
                                     const QString &error_msg)
    : VTLThread(parent, runtimecontext, {}, success_msg, error_msg), api_manager(std::move(api_manager)),
      webs_client(std::move(webs_client)), conn_conf(std::move(conn_conf))
{
}

void ListBucketsThread::_run()
{
    const vantrelcore::ListBucketsRequest request{.conn_conf = vantrelcore::conn_conf_request_form(*conn_conf)};
    const vantrelcore::NodeResponse response = api_manager->get_response(request, *webs_client);
    // A worker that does not know the request, or a broken connection, answers with a failure.
    if (!response.op_result.success) {
        logger.debug(QStringLiteral("response for S3 ListBucketsThread is not ListBucketsResponse"));
        op_result = response.op_result;
        return;
    }
    // A successful answer of another kind carries no bucket list at all: it is no list of none.
    if (!response.fields.contains(QStringLiteral("bucket_list"))) {
        logger.debug(QStringLiteral("response for S3 ListBucketsThread is not ListBucketsResponse"));
        return;
    }
    list_buckets_response = vantrelcore::ListBucketsResponse::from_response(response);
}

}  // namespace vantrel
