/*
 * Runs the transfer with the job's interruption flag as its cancel test.
 */
#include "copierpane/transfer_thread.h"

#include <QScopeGuard>

#include "vantrelcore/transfer/file_transfer_manager.h"

namespace vantrel {

void TransferThread::_run()
{
    file_transfer_mgr->is_cancelled = [this] { return isInterruptionRequested(); };
    // Clears the callback that captures this job, even if transfer() throws.
    const auto forget = qScopeGuard([this] { file_transfer_mgr->is_cancelled = {}; });
    file_transfer_mgr->transfer();
}

}  // namespace vantrel
