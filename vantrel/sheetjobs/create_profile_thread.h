#pragma once
// Asks the worksheet's worker to create a data profile on the node under a profile id drawn
// at construction, so the completion handler can open the profile tab for the same id.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class CreateProfileThread : public VTLThread {
public:
    CreateProfileThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                        std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &ws_to_reportpane_name,
                        const QString &profile_title, bool compare_to_original = false, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // A random UUID in its 36-character text form.
    const QString profile_uuid;
    const QString ws_to_reportpane_name;
    const QString profile_title;
    const bool compare_to_original;

protected:
    void _run() override;
};

}  // namespace vantrel
