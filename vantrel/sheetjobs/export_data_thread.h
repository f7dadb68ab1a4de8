#pragma once
// Export Data and Apply Steps: writes a local ".csv", ".xlsx" or ".json" file itself; any
// other destination is written by a worker on the node (the worksheet's own worker for
// Export Data, a fresh one for Apply Steps, ended again before the job ends). Runs while the
// tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of ExportDataThread.
struct ExportDataOptions {
    // The data source to apply the steps to; none for Export Data.
    vantrelcore::ConnConfPtr input_conn_conf{};
    vantrelcore::EngConfPtr node_eng_conf{};
    // The steps to apply; none for Export Data.
    std::optional<QList<vantrelcore::Step>> step_list{};
};

class ExportDataThread : public VTLThread {
public:
    using Options = ExportDataOptions;

    ExportDataThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                     std::shared_ptr<vantrelcore::WorksheetManager> wsm, vantrelcore::ConnConfPtr output_conn_conf,
                     const Options &options = {}, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const vantrelcore::ConnConfPtr output_conn_conf;
    const vantrelcore::ConnConfPtr input_conn_conf;
    const vantrelcore::EngConfPtr node_eng_conf;
    const std::optional<QList<vantrelcore::Step>> step_list;

protected:
    void _run() override;

private:
    void _export_to_local_file();
    void _export_on_node();
};

}  // namespace vantrel
