#include "sheetjobs/get_df_thread.h"

#include "vantrelcore/cloud/requests/ws_requests.h"

namespace vantrel {

GetDFThread::GetDFThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                         std::shared_ptr<vantrelcore::WorksheetManager> wsm, const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), prev_req_had_node_only_step(options.prev_req_had_node_only_step),
      sample_size_app(options.sample_size_app), sampling_method(options.sampling_method)
{
}

void GetDFThread::_run()
{
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    // Without a worker there is nothing to fetch from: an error of the run, which the base
    // turns into the job's error_msg and logs; the local data stays as it was.
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on a cloud node to fetch data from"));
    // A node that answers without data is a failure too (the API manager says so): the data
    // the tab asked for did not arrive, and the local data stays as it was.
    const auto [df, result] = wsm->api_manager->get_df(vantrelcore::GetDFRequest{sampling_method, sample_size_app}, *client);
    op_result = result;
    if (op_result.success && df)
        wsm->update_df(df);
}

}  // namespace vantrel
