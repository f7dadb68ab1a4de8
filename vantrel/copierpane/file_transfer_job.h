#pragma once
// Base of the file transfer tab's two jobs: a VTLThread that works with the tab's transfer
// manager. Created and finished on the GUI thread; _run() on the job's own thread.

#include <memory>

#include "commonwidgets/vtl_thread.h"

namespace vantrelcore {
class FileTransferManager;
}

namespace vantrel {

class FileTransferJob : public VTLThread {
public:
    FileTransferJob(QObject *parent, runtimecontext::AppState *runtimecontext,
                    std::shared_ptr<vantrelcore::FileTransferManager> file_transfer_mgr,
                    std::function<void()> on_finished = {}, const QString &success_msg = {},
                    const QString &error_msg = {})
        : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
          file_transfer_mgr(std::move(file_transfer_mgr))
    {
    }

    const std::shared_ptr<vantrelcore::FileTransferManager> file_transfer_mgr;
};

}  // namespace vantrel
