#include "sheetjobs/xl_import_thread.h"

namespace vantrel {

XLImportThread::XLImportThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &import_file_path,
                               JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), import_file_path(import_file_path)
{
}

void XLImportThread::_run()
{
    auto [content, err_warning, result] = wsm->import_from_xl(import_file_path);
    dp_content = content;
    dp_err_warning = err_warning;
    op_result = result;
}

}  // namespace vantrel
