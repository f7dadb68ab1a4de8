#pragma once
// A timer job: ends SLEEP_TO_DISPLAY_TAB_IS_BUSY_SEC seconds after its start, so that a
// loading worksheet tab can show its busy notice. Its success_msg carries the notice text.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"

namespace vantrel {

class BusyNotificationThread : public VTLThread {
public:
    BusyNotificationThread(QObject *parent, runtimecontext::AppState *runtimecontext, JobFinish finish = {});

protected:
    void _run() override;
};

}  // namespace vantrel
