#include "sheetjobs/get_ws_state_thread.h"

#include "shared/app_def.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/op_result_json.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vantrel {

using vantrelcore::OPResult;

GetWSStateThread::GetWSStateThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), wait_until_free(options.wait_until_free),
      prev_req_had_node_only_step(options.prev_req_had_node_only_step), refresh_df_when_ready(options.refresh_df_when_ready)
{
}

void GetWSStateThread::_refresh_node_ws_state()
{
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    // Without a worker there is nobody to ask: that is an error of the run, which the base
    // turns into the job's error_msg and logs, as for a lost connection.
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on a cloud node to ask for its state"));
    const vantrelcore::NodeResponse response = wsm->api_manager->get_response(vantrelcore::GetWSStateRequest{}, *client);
    op_result = response.op_result;
    if (!op_result.success)
        return;
    const auto state = vantrelcore::GetWSStateResponse::from_response(response);
    node_ws_is_busy = state.busy;
    wsm->update_steps(vantrelcore::WorksheetManager::get_steps_from_dict(state.step_dict_list));
    if (state.async_op_issues_json_list)
        for (const QString &json : *state.async_op_issues_json_list)
            async_op_issue_list << vantrelcore::op_result_from_json(json);
}

void GetWSStateThread::_run()
{
    _refresh_node_ws_state();
    int requests = 1;
    while (op_result.success && node_ws_is_busy.value_or(false) && wait_until_free) {
        // A worker that never stops reporting busy (a hung operation on the node) would keep
        // the tab not ready for good, with no outcome and no way to use it but closing it.
        // After max_state_requests answers the run ends with a failure that tells the user
        // to reload later; the worker itself is left alone.
        if (requests >= max_state_requests) {
            op_result = OPResult::fail(QStringLiteral("The cloud node is still busy with this worksheet after %1 seconds. "
                                                      "Reload the data from the node later.")
                                           .arg(qint64(requests) * recheck_msec / 1000));
            return;
        }
        // Waited in slices so that closing the tab ends the poll at once.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < recheck_msec) {
            if (isInterruptionRequested())
                return;
            QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(recheck_msec - clock.elapsed(), 1, 20)));
        }
        _refresh_node_ws_state();
        ++requests;
    }
}

}  // namespace vantrel
