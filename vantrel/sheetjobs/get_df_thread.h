#pragma once
// Fetches the node worker's data, sampled as the tab's sampling settings say, and puts it in
// place of the local sample. Constructed and read on the GUI thread; the fetch runs on the
// job's thread while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of GetDFThread.
struct GetDFOptions {
    // Carried for the completion handler.
    std::optional<bool> prev_req_had_node_only_step{};
    std::optional<qint64> sample_size_app{};
    QString sampling_method{};
};

class GetDFThread : public VTLThread {
public:
    using Options = GetDFOptions;

    GetDFThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                const Options &options = {}, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const std::optional<bool> prev_req_had_node_only_step;
    const std::optional<qint64> sample_size_app;
    const QString sampling_method;

protected:
    void _run() override;
};

}  // namespace vantrel
