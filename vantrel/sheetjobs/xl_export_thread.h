#pragma once
// The first half of the spreadsheet round trip: the worksheet manager writes a sample of the
// data to a spreadsheet for the user to edit. Runs while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

// The optional inputs of XLExportThread.
struct XLExportOptions {
    QString sampling_technique = QStringLiteral("all");
    std::optional<qint64> sample_size = 50000;
};

class XLExportThread : public VTLThread {
public:
    using Options = XLExportOptions;

    XLExportThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                   const QString &export_file_path, const Options &options = {}, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString export_file_path;
    const QString sampling_technique;
    const std::optional<qint64> sample_size;

protected:
    void _run() override;
    // The core engine's write of the sample; tests override it to see what the job asks for or
    // to make the call raise.
    virtual vantrelcore::OPResult write_spreadsheet(const vantrelcore::XLExportArgs &args);
};

}  // namespace vantrel
