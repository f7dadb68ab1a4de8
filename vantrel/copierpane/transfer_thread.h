#pragma once
// The run of a file transfer: the manager copies every listed file, reporting each package to
// the tab's progress callback from this job's thread. Stops between packages when asked.
// Created and finished on the GUI thread; _run() on the job's own thread.

#include "copierpane/file_transfer_job.h"

namespace vantrel {

class TransferThread : public FileTransferJob {
public:
    using FileTransferJob::FileTransferJob;

protected:
    void _run() override;
};

}  // namespace vantrel
