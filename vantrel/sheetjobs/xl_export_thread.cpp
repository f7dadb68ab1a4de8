#include "sheetjobs/xl_export_thread.h"

namespace vantrel {

XLExportThread::XLExportThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                               std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &export_file_path,
                               const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), export_file_path(export_file_path), sampling_technique(options.sampling_technique),
      sample_size(options.sample_size)
{
}

void XLExportThread::_run()
{
    op_result = wsm->export_to_xl(vantrelcore::XLExportArgs{
        .export_file_path = export_file_path, .sampling_method = sampling_technique, .sample_size = sample_size, .for_xl_prep = true});
}

}  // namespace vantrel
