#pragma once
// The preparation job of a file transfer tab: the manager lists the source files. Created and
// finished on the GUI thread; _run() on the job's own thread.

#include "copierpane/file_transfer_job.h"

namespace vantrel {

class GetReadyThread : public FileTransferJob {
public:
    using FileTransferJob::FileTransferJob;

protected:
    void _run() override;
};

}  // namespace vantrel
