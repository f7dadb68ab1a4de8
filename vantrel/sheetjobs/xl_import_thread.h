#pragma once
// The second half of the spreadsheet round trip: reads the edited spreadsheet back as ".dp"
// command text and a text of errors and warnings. Runs while the tab is busy.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <optional>

namespace vantrel {

class XLImportThread : public VTLThread {
public:
    XLImportThread(QObject *parent, runtimecontext::AppState *runtimecontext, std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                   const QString &import_file_path, JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const QString import_file_path;
    // None until the spreadsheet has been read.
    std::optional<QString> dp_content;
    std::optional<QString> dp_err_warning;

protected:
    void _run() override;
    // The core engine's read of the spreadsheet. The core reports a damaged file as a failed
    // result, but anything escaping it (out of memory, a fault below the reader) must leave the
    // texts unset; tests override this to make the call raise.
    virtual std::tuple<QString, QString, vantrelcore::OPResult> read_spreadsheet();
};

}  // namespace vantrel
