#pragma once
// Asks the node worker for the state of its worksheet, once a second while the worker is
// busy, brings the node's step list into the local worksheet and collects the issues of the
// worker's background operations. Constructed and read on the GUI thread; the requests run
// on the job's thread while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "shared/app_def.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of GetWSStateThread.
struct GetWSStateOptions {
    bool wait_until_free = true;
    // Carried for the completion handler.
    std::optional<bool> prev_req_had_node_only_step{};
    bool refresh_df_when_ready = true;
};

class GetWSStateThread : public VTLThread {
public:
    using Options = GetWSStateOptions;

    GetWSStateThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                     std::shared_ptr<vantrelcore::WorksheetManager> wsm, const Options &options = {}, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // The busy flag of the last successful answer; none before the first.
    std::optional<bool> node_ws_is_busy;
    const bool wait_until_free;
    // The issues of every successful answer, in the order received.
    QList<vantrelcore::OPResult> async_op_issue_list;
    const std::optional<bool> prev_req_had_node_only_step;
    const bool refresh_df_when_ready;
    // The most state requests of one run; a worker still busy after them ends the run with
    // a failure that tells the user to reload later.
    int max_state_requests = 600;
    // The pause between a busy answer and the next request (tests shorten it).
    int recheck_msec = AppDef::SLEEP_TO_RECHECK_NODE_WS_IS_NOT_BUSY_MSEC;

protected:
    void _run() override;
    void _refresh_node_ws_state();
};

}  // namespace vantrel
