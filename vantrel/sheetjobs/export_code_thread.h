#pragma once
// Asks the node worker of each worksheet to generate its code (notebook, library or Airflow
// pipeline) for each chosen engine, gathers the generated files' paths and leaves one summary
// result. Constructed and read on the GUI thread; the requests run one after the other on the
// job's thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of ExportCodeThread.
struct ExportCodeOptions {
    // The pipeline's dependency expression over the worksheets' code names; null: none.
    QString dag_flow{};
    bool view_exported_code_after_complete = true;
    bool save_conn_in_files = true;
    bool save_cloud_credentials = false;
};

class ExportCodeThread : public VTLThread {
public:
    using Options = ExportCodeOptions;

    // The last worksheet of wsm_list is the main one: its node gives the instance settings.
    ExportCodeThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                     const QList<std::shared_ptr<vantrelcore::WorksheetManager>> &wsm_list, const QStringList &engine_list,
                     const QStringList &template_list, const QString &export_name, const Options &options = {},
                     JobFinish finish = {});

    const QList<std::shared_ptr<vantrelcore::WorksheetManager>> wsm_list;
    const QStringList engine_list;
    const QStringList template_list;
    const QString export_name;
    const QString dag_flow;
    // Every generated file path in the order the answers gave them, repeats kept.
    QStringList result_file_list;
    bool has_success = false;
    // The failure texts of failed requests, each followed by a line break.
    QString errors;
    bool generated_code_on_multiple_nodes = false;
    const bool save_conn_in_files;
    const bool save_cloud_credentials;
    const bool view_exported_code_after_complete;
    const bool has_airflow_export;

protected:
    void _run() override;
    // The instance settings every request carries; none without a main worksheet.
    std::optional<QVariantMap> _get_instance_settings() const;
    void _run_for_wsm(const std::shared_ptr<vantrelcore::WorksheetManager> &wsm);
};

}  // namespace vantrel
