#include "sheetjobs/xl_import_thread.h"

namespace vantrel {

XLImportThread::XLImportThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &import_file_path,
                               JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), import_file_path(import_file_path)
{
}

std::tuple<QString, QString, vantrelcore::OPResult> XLImportThread::read_spreadsheet()
{
    return wsm->import_from_xl(import_file_path);
}

void XLImportThread::_run()
{
    // The texts are stored only once the call has answered: when it raises they stay none and
    // the job fails with the starter's error_msg.
    auto [content, err_warning, result] = read_spreadsheet();
    dp_content = content;
    dp_err_warning = err_warning;
    op_result = result;
}

}  // namespace vantrel
