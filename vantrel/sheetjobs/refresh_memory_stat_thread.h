#pragma once
// Has the worksheet's worker refresh the node's memory and disk figures. Constructed on the
// GUI thread; the request runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class RefreshMemoryStatThread : public VTLThread {
public:
    RefreshMemoryStatThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                            std::shared_ptr<vantrelcore::WorksheetManager> wsm, std::function<void()> on_finished = {},
                            const QString &success_msg = {}, const QString &error_msg = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;

protected:
    void _run() override;
};

}  // namespace vantrel
