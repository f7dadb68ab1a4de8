#pragma once
// Loads the worksheet's sample through the tab's worksheet manager. Constructed and read on
// the GUI thread; the load runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class LoaderThread : public VTLThread {
public:
    // Throws std::invalid_argument for a missing connection configuration.
    LoaderThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                 std::shared_ptr<vantrelcore::WorksheetManager> wsm, vantrelcore::ConnConfPtr conn_conf,
                 vantrelcore::EngConfPtr node_eng_conf = {}, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const vantrelcore::ConnConfPtr conn_conf;
    const vantrelcore::EngConfPtr node_eng_conf;

protected:
    void _run() override;
};

}  // namespace vantrel
