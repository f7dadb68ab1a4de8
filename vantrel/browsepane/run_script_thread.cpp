#include "browsepane/run_script_thread.h"

#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/requests/explore_requests.h"

namespace vantrel {

RunScriptThread::RunScriptThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                 std::shared_ptr<vantrelcore::APIManager> api_manager, const QString &script_path,
                                 bool run_as_sudo, std::function<void()> on_finished, const QString &success_msg,
                                 const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      api_manager(std::move(api_manager)), script_path(script_path), run_as_sudo(run_as_sudo),
      node(runtimecontext->current_ready_node)
{
}

void RunScriptThread::_run()
{
    logger.debug(QStringLiteral("Started running script"));
    const auto created = api_manager->create_worker(node);
    op_result = created.op_result;
    if (!op_result.success || !created.webs_client) {
        logger.info(QStringLiteral("Could not create worker ") + op_result.msg + QLatin1Char(' ') + op_result.details);
        if (op_result.success)
            op_result = vantrelcore::OPResult::fail(QStringLiteral("Could not create worker"));
        // A failed start may still name the worker it started: it is ended here. With no node
        // (none was ready when the job was made) there is no worker to end.
        if (node)
            api_manager->end_worker_of_failed_start(*node, created.worker_id);
        return;
    }
    // The worker is ended whatever happens to the run; a failed run's error wins over one of
    // ending the worker.
    try {
        const vantrelcore::RunScriptRequest request{script_path, run_as_sudo, true};
        const vantrelcore::NodeResponse response = api_manager->get_response(request, *created.webs_client);
        op_result = response.op_result;
        if (op_result.success)
            op_result.msg = success_msg;
        logger.debug(QStringLiteral("Run Script Response : ") + response.op_result.full_text());
    } catch (...) {
        try {
            api_manager->kill_worker(*node, created.worker_id);
        } catch (...) {
        }
        throw;
    }
    api_manager->kill_worker(*node, created.worker_id);
}

}  // namespace vantrel
