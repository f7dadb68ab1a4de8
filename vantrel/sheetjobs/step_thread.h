#pragma once
// Runs one step list on the worksheet's local sample. Constructed and read on the GUI
// thread; the run happens on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// A failure of the local run shows only in op_result_list (its last entry); op_result
// itself reports success.
class StepThread : public VTLThread {
public:
    StepThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
               const QList<vantrelcore::Step> &step_list, bool reset_steps = false, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // The job's own copy of the list it was given.
    const QList<vantrelcore::Step> step_list;
    const bool reset_steps;
    // None until the run has ended.
    std::optional<QList<vantrelcore::OPResult>> op_result_list;

protected:
    void _run() override;
    // The core engine's run of the list; tests override it to make the run raise.
    virtual QList<vantrelcore::OPResult> _run_core();
};

}  // namespace vantrel
