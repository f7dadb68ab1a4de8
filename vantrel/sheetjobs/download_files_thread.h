#pragma once
// Downloads files of the worksheet's cloud node into a local folder and carries the caller's
// values back to its completion handler. A listed file that the download did not produce
// makes the job fail. A job asked to stop ends at its next check, neither succeeded nor failed.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of DownloadFilesThread.
struct DownloadFilesOptions {
    bool recursive = false;
    bool skip_unmodified_files = true;
    // Handed back unchanged; the job never reads it.
    std::optional<QVariantMap> dynamic_args{};
};

class DownloadFilesThread : public VTLThread {
public:
    using Options = DownloadFilesOptions;

    DownloadFilesThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                        std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QStringList &node_path_list,
                        const QString &client_dir, const QString &node_path_to_cut, const Options &options = {},
                        JobFinish finish = {});

    // The local path at which a node path lands: client_dir plus the node path without
    // node_path_to_cut (either path may use "/" or "\").
    static QString local_path_of(const QString &client_dir, const QString &node_path, const QString &node_path_to_cut);

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QStringList node_path_list;
    const QString client_dir;
    const QString node_path_to_cut;
    const bool recursive;
    const bool skip_unmodified_files;
    const std::optional<QVariantMap> dynamic_args;

protected:
    void _run() override;
};

}  // namespace vantrel
