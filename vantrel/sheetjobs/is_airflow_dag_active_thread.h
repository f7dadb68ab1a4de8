#pragma once
// Waits until the Airflow service on a node knows a new pipeline: asks its REST interface
// once a second while the answer is 404, for at most MAX_SECONDS_TO_WAIT seconds, and leaves
// the last HTTP status code. Talks HTTP to the given address (the local end of the tunnel to
// the node's Airflow) from the job's thread; connection errors end the wait silently.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"

#include <functional>
#include <optional>

namespace vantrel {

class IsAirflowDagActiveThread : public VTLThread {
public:
    static constexpr int MAX_SECONDS_TO_WAIT = 30;

    IsAirflowDagActiveThread(QObject *parent, runtimecontext::AppState *runtimecontext, const QString &airflow_web_address,
                             const QString &dag_id, JobFinish finish = {});

    // Ends with "/".
    QString airflow_web_address;
    // When set, gives the address on the job's thread before the first request (opening a
    // tunnel may block); none: nothing to wait for.
    std::function<std::optional<QString>()> address_resolver;
    const QString dag_id;
    // The bound of the whole wait, in seconds (tests shorten it).
    int max_seconds_to_wait = MAX_SECONDS_TO_WAIT;
    // The status code of the last answer; none until one arrived.
    std::optional<int> status_code;
    // How many one-second waits after a 404 the run made; read after the job has finished.
    int waits_made = 0;
    // The clock of the bound and the wait after a 404, both called on the job's thread, so a
    // test can drive the whole wait without real seconds. Unset: the run's own clock and one
    // real second.
    std::function<double()> seconds_passed;
    std::function<void()> wait_after_404;

protected:
    void _run() override;
};

}  // namespace vantrel
