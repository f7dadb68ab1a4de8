/*
 * Runs one column's statistics query on the job's thread and leaves the answer in an optional,
 * which is empty when the query threw.
 */
#include "sheetjobs/col_stats_thread.h"

namespace vantrel {

ColStatsThread::ColStatsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &col_name, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), col_name(col_name)
{
}

void ColStatsThread::_run()
{
    try {
        col_stats = wsm->get_col_stats(col_name);
    } catch (...) {
        // An empty optional is the sign of failure here, since the exception goes no further and
        // op_result stays untouched.
        col_stats.reset();
        if (vantrelcore::CoreDef::DEBUG)
            vantrelcore::log_manager_glbl.get_logger().debug(QStringLiteral("Could not create col stats"), true);
    }
}

}  // namespace vantrel
