#pragma once
// Computes the summary statistics table of the worksheet's current data for the quick
// statistics command. Constructed and read on the GUI thread; runs while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class QuickStatThread : public VTLThread {
public:
    QuickStatThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                    std::shared_ptr<vantrelcore::WorksheetManager> wsm, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // None until a successful run.
    vantrelcore::DataFramePtr quick_stat_df;

protected:
    void _run() override;
};

}  // namespace vantrel
