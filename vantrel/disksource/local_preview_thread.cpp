#include "disksource/local_preview_thread.h"

namespace vantrel {

LocalPreviewThread::LocalPreviewThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                       const QString &file_path)
    : VTLThread(parent, runtimecontext, {}, {}, QStringLiteral("Could not preview ") + file_path), file_path(file_path)
{
}

void LocalPreviewThread::_run() { stats = vantrelcore::LocalFile().get_file_read_stats(file_path); }

}  // namespace vantrel
