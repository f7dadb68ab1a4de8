#pragma once
// LocalPreviewThread: reads the first rows and the figures of a local file with the local
// engine. Built on the GUI thread; its work runs on its own thread.

#include <optional>

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/local_file.h"

namespace vantrel {

class LocalPreviewThread : public VTLThread {
public:
    LocalPreviewThread(QObject *parent, runtimecontext::AppState *runtimecontext, const QString &file_path);

    const QString file_path;
    // The file's figures; none when the read failed (op_result says why).
    std::optional<vantrelcore::FileReadStats> stats;
    // Which preview of its explorer this is; answers of older ones are dropped.
    quint64 generation = 0;
    // Set once its answer has been shown; its finish handler then does nothing more.
    bool handed_over = false;

protected:
    void _run() override;
};

}  // namespace vantrel
