#include "disksource/local_preview_thread.h"

namespace vantrel {

LocalPreviewThread::LocalPreviewThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                       const QString &file_path)
    : VTLThread(parent, runtimecontext, {}, {}, QStringLiteral("Could not preview ") + file_path), file_path(file_path)
{
}

void LocalPreviewThread::_run()
{
    // A file that cannot be previewed is an everyday answer, not a fault of the program: the
    // failure is kept here, for the explorer to log at debug level, instead of reaching the job
    // frame, which would log it as an error.
    try {
        stats = vantrelcore::LocalFile().get_file_read_stats(file_path);
    } catch (...) {
        stats.reset();
        op_result = vantrelcore::OPResult({.msg = error_msg, .exc_info = true});
    }
}

}  // namespace vantrel
