/*
 * Loads a connection's data into a worksheet on the job's thread, passing the thread's
 * interruption flag to the load and keeping its outcome in op_result.
 */
#include "sheetjobs/loader_thread.h"

#include <stdexcept>

namespace vantrel {

namespace {

// Runs in the constructor's initializer list, so a null configuration throws to the code
// constructing the job, before any run could report it through error_msg.
vantrelcore::ConnConfPtr required(vantrelcore::ConnConfPtr conn_conf)
{
    if (!conn_conf)
        throw std::invalid_argument("LoaderThread needs a connection configuration");
    return conn_conf;
}

}  // namespace

LoaderThread::LoaderThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                           std::shared_ptr<vantrelcore::WorksheetManager> wsm, vantrelcore::ConnConfPtr conn_conf,
                           vantrelcore::EngConfPtr node_eng_conf, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), conn_conf(required(std::move(conn_conf))), node_eng_conf(std::move(node_eng_conf))
{
}

void LoaderThread::_run()
{
    // A tab that closes during the load stops it: a source's read may otherwise never end.
    vantrelcore::LoadOptions options;
    // An interruption request only sets a flag, so the load can end early only where it calls
    // this.
    options.control.is_cancelled = [this] { return isInterruptionRequested(); };
    op_result = wsm->load(conn_conf, node_eng_conf, options);
}

}  // namespace vantrel
