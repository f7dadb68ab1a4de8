/*
 * Runs one save of a worksheet on a worker thread, with its options fixed at construction, and
 * leaves the outcome in op_result.
 */
#include "sheetview/save_ws_thread.h"

namespace vantrel {

// The job holds its own share of the manager, so a tab closed during the save cannot free it under
// the write.
SaveWSThread::SaveWSThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                           std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                           std::shared_ptr<vantrelcore::LocalFileConnConf> conn_conf, bool include_data,
                           bool include_secrets, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), conn_conf(std::move(conn_conf)), include_data(include_data),
      include_secrets(include_secrets)
{
}

void SaveWSThread::_run()
{
    op_result = wsm->save_ws(conn_conf, include_data, include_secrets);
}

}  // namespace vantrel
