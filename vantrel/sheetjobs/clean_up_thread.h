#pragma once
// Ends the worksheet's worker on its cloud node when the tab closes. The node and the worker
// id are taken at construction, on the GUI thread, so the job does not need the worksheet
// manager that the closing tab lets go of meanwhile; the request runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class CleanUpThread : public VTLThread {
public:
    CleanUpThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                  const std::shared_ptr<vantrelcore::WorksheetManager> &wsm, JobFinish finish = {});

    // The worker to end: none when the worksheet has no worker on a node.
    const std::shared_ptr<vantrelcore::CloudNode> node;
    const QString worker_id;
    const std::shared_ptr<vantrelcore::APIManager> api_manager;

protected:
    void _run() override;
};

}  // namespace vantrel
