#pragma once
// Writes the worksheet's auto-save copy (its steps and settings, without data). The write
// ends with a flush to disk, which can wait long while the disk is busy, so it never runs on
// the GUI thread. The worksheet is read when the job runs: the copy holds its latest state.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class AutoSaveThread : public VTLThread {
public:
    AutoSaveThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &path, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString path;

protected:
    void _run() override;
};

}  // namespace vantrel
