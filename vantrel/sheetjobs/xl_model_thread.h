#pragma once
// Exports a built model as a spreadsheet: the worker writes it on the node, the job
// downloads it into a temporary folder of its own and puts it at xl_path, replacing a file
// there. Runs while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class XLModelThread : public VTLThread {
public:
    XLModelThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                  const QString &model_conf_path, const QString &xl_path, qint64 num_rows, JobFinish finish = {});

    // Folder part and file name of a path by Windows rules on every platform: the last "/"
    // or "\" separates them, and a drive prefix stays with the folder.
    static std::pair<QString, QString> split_path(const QString &path);

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString model_conf_path;
    const QString xl_path;
    const qint64 num_rows;

protected:
    void _run() override;
};

}  // namespace vantrel
