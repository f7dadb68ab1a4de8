#pragma once
// Computes the statistics of one column for the tab's column statistics strip. Started
// through the thread manager's start_dynamic_thread; the handler reads col_stats on the GUI
// thread. Failures are swallowed: the strip then shows nothing for the column.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

class ColStatsThread : public VTLThread {
public:
    ColStatsThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                   const QString &col_name, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString col_name;
    std::optional<vantrelcore::ColStats> col_stats;

protected:
    void _run() override;
};

}  // namespace vantrel
