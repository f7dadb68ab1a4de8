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

vantrelcore::OPResult XLExportThread::write_spreadsheet(const vantrelcore::XLExportArgs &args)
{
    return wsm->export_to_xl(args);
}

void XLExportThread::_run()
{
    // The technique goes to the core as the caller wrote it ("ALL" from the dialog, "all" by
    // default); how it reads the name is the core's business.
    op_result = write_spreadsheet(vantrelcore::XLExportArgs{
        .export_file_path = export_file_path, .sampling_method = sampling_technique, .sample_size = sample_size, .for_xl_prep = true});
}

}  // namespace vantrel
