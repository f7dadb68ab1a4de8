#pragma once
// Keeps the worksheet's copy on its cloud node in step with the local one: the GUI thread
// appends each step request under step_mutex; the job, on its own thread, sends what is
// pending in batches, one at a time, until nothing is pending, and then finishes. One per
// worksheet tab, started again for later requests.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QMutex>

namespace vantrel {

class StepOnNodeThread : public VTLThread {
public:
    StepOnNodeThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                     std::shared_ptr<vantrelcore::WorksheetManager> wsm, JobFinish finish = {});

    // Appends one request of the step runner (GUI thread), under step_mutex. A reset request
    // replaces whatever is pending. After a failed batch the node's copy is no longer known,
    // so the next batch resends the worksheet's whole list with reset_steps: the worksheet's
    // steps recorded before the first pending step (recorded_steps of the request that
    // appended it, or of this request when nothing is pending), the pending steps in request
    // order, then this request's steps.
    void add_request(const QList<vantrelcore::Step> &request_steps, bool request_reset_steps, bool request_has_node_only_step,
                     const QList<vantrelcore::Step> &recorded_steps);

    // Guards step_list, reset_steps, has_node_only_step, resend_all, pending_base, requested_reset
    // and sent_requested_reset. Never held across a call to the node.
    QMutex step_mutex;
    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // The pending steps, taken as a whole by the next batch.
    QList<vantrelcore::Step> step_list;
    // The next batch replaces the node's steps instead of adding to them.
    bool reset_steps = false;
    // Written by the tab for every request; read by its completion handler.
    bool has_node_only_step = false;
    // Set by a failed batch: the next request resends the whole list (see add_request).
    bool resend_all = false;
    // The worksheet's recorded steps in front of the pending ones (empty after a reset).
    QList<vantrelcore::Step> pending_base;
    // The pending batch replaces the node's steps because a request asked for it (undo, an
    // edited or replayed list), not to resend what the node missed.
    bool requested_reset = false;
    // The same, for the last batch sent: a failed batch that only added steps leaves the
    // worksheet as the node holds it; one that replaced the list keeps the local list.
    bool sent_requested_reset = false;

protected:
    void _run() override;
    // Sends one batch; false when nothing was pending.
    bool _run_steps();
};

}  // namespace vantrel
