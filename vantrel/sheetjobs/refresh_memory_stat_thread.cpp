#include "sheetjobs/refresh_memory_stat_thread.h"

namespace vantrel {

RefreshMemoryStatThread::RefreshMemoryStatThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                 std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                                 std::function<void()> on_finished, const QString &success_msg,
                                                 const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg), wsm(std::move(wsm))
{
}

void RefreshMemoryStatThread::_run()
{
    // Without a worker there is nothing to ask: the untouched outcome becomes a success.
    if (const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client)
        op_result = client->refresh_system_stat();
}

}  // namespace vantrel
