#pragma once
// Save and Save As: writes the worksheet to its local worksheet file. The write ends with a
// flush to disk, so it never runs on the GUI thread. The worksheet manager takes its snapshot
// under its lock and writes without it; the file is replaced in one step, so a save is never
// cut short on request: a stopped one would leave nothing saved.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class SaveWSThread : public VTLThread {
public:
    SaveWSThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                 std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                 std::shared_ptr<vantrelcore::LocalFileConnConf> conn_conf, bool include_data, bool include_secrets,
                 JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const std::shared_ptr<vantrelcore::LocalFileConnConf> conn_conf;
    const bool include_data;
    const bool include_secrets;

protected:
    void _run() override;
};

}  // namespace vantrel
