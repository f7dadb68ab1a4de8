/*
 * Describes the worksheet's current data on the job's thread and stores the table only when that
 * succeeds.
 */
#include "sheetjobs/quick_stat_thread.h"

#include "vantrelcore/stats/data_stats.h"

namespace vantrel {

QuickStatThread::QuickStatThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                 std::shared_ptr<vantrelcore::WorksheetManager> wsm, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm))
{
}

void QuickStatThread::_run()
{
    const vantrelcore::DataFramePtr df = wsm->df();
    if (!df)
        throw vantrelcore::VTLError(QStringLiteral("The worksheet has no data to describe"));
    // The callback lets the computation poll for an interruption request while it works; the empty
    // progress callback means none is reported.
    quick_stat_df = vantrelcore::DataStats::describe(*df, {.is_cancelled = [this] { return isInterruptionRequested(); }, .progress = {}});
}

}  // namespace vantrel
