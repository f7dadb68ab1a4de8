/*
 * Runs one pivot request on the job's thread: the result is computed into a local first and the
 * table and summary are stored only afterwards, so a run that throws leaves both members as they
 * were.
 */
#include "sheetjobs/quick_pivot_thread.h"

#include "vantrelcore/stats/quick_pivot.h"

namespace vantrel {

QuickPivotThread::QuickPivotThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &value_column,
                                   const QStringList &arr_index_col_name, const std::optional<QString> &column_name,
                                   const QString &summary_method, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), value_column(value_column), arr_index_col_name(arr_index_col_name), column_name(column_name),
      summary_method(summary_method)
{
}

void QuickPivotThread::_run()
{
    // Held in a local so that the null check and the computation see the same frame, whatever the
    // manager returns later.
    const vantrelcore::DataFramePtr df = wsm->df();
    if (!df)
        throw vantrelcore::VTLError(QStringLiteral("The worksheet has no data to pivot"));
    vantrelcore::QuickPivotResult result =
        vantrelcore::QuickPivot::compute(*df, value_column, arr_index_col_name, column_name, summary_method);
    quick_pivot_df = std::move(result.df);
    quick_pivot_summary = result.summary;
}

}  // namespace vantrel
