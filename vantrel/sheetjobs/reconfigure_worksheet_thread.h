#pragma once
// The background half of replacing or replicating a worksheet: uploads the local data to the
// node when the new configuration needs it there, then raises on_replace_sheetview from the
// job's own thread; the tab manager opens the new worksheet tab on the GUI thread.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/transfer/file_transfer_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of ReconfigureWorksheetThread.
struct ReconfigureWorksheetOptions {
    std::shared_ptr<vantrelcore::CloudNode> node{};
    // The old tab's steps, to run again on the new tab.
    std::optional<QList<vantrelcore::Step>> existing_steps{};
    // The old tab stays open beside the new one.
    bool replicate = false;
};

class ReconfigureWorksheetThread : public VTLThread {
public:
    using Options = ReconfigureWorksheetOptions;

    ReconfigureWorksheetThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               vantrelcore::ConnConfPtr conn_conf, const vantrelcore::SamplingSettings &sampling_settings,
                               int current_tab_id, const QString &current_tab_name, bool requires_cloud_upload,
                               const Options &options = {}, JobFinish finish = {});

    // The new tab's source; after an upload, a node-file configuration naming the uploaded file.
    vantrelcore::ConnConfPtr conn_conf;
    const std::shared_ptr<vantrelcore::CloudNode> node;
    const vantrelcore::SamplingSettings sampling_settings;
    const int current_tab_id;
    const QString current_tab_name;
    const std::optional<QList<vantrelcore::Step>> existing_steps;
    const bool requires_cloud_upload;
    const bool replicate;
    // The uploaded file's path on the node; none until an upload has finished.
    std::optional<QString> upload_node_file_path;
    // Made by an upload only.
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::shared_ptr<vantrelcore::FileTransferManager> file_transfer_mgr;

    // The file name that in-memory data of a tab is uploaded under: blanks become "_",
    // separators and control characters too, and no leading dots.
    static QString upload_file_name(const QString &tab_name);

protected:
    void _run() override;
    void _upload();
};

}  // namespace vantrel
