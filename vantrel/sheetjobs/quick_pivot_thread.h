#pragma once
// Computes the quick pivot table of the worksheet's local data and its four-line summary.
// Constructed and read on the GUI thread; runs while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

class QuickPivotThread : public VTLThread {
public:
    QuickPivotThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                     const QString &value_column, const QStringList &arr_index_col_name,
                     const std::optional<QString> &column_name, const QString &summary_method, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString value_column;
    const QStringList arr_index_col_name;
    // None: no column split.
    const std::optional<QString> column_name;
    const QString summary_method;
    // None until a successful run.
    vantrelcore::DataFramePtr quick_pivot_df;
    std::optional<QString> quick_pivot_summary;

protected:
    void _run() override;
};

}  // namespace vantrel
