/*
 * Carries out one auto-save on a worker thread and leaves the outcome in op_result for the finish
 * handler.
 */
#include "sheetview/auto_save_thread.h"

#include "vantrelcore/conn/file_conn_conf.h"

namespace vantrel {

// Only on_finished is moved out of finish, so both texts are still intact whatever order the
// arguments are evaluated in.
AutoSaveThread::AutoSaveThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &path,
                               JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), path(path)
{
}

void AutoSaveThread::_run()
{
    op_result = wsm->save_ws_simple(std::make_shared<vantrelcore::LocalFileConnConf>(path), false);
}

}  // namespace vantrel
