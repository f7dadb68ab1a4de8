/*
 * Hands the job's work to the tab's shared transfer manager.
 */
#include "copierpane/get_ready_thread.h"

#include "vantrelcore/transfer/file_transfer_manager.h"

namespace vantrel {

void GetReadyThread::_run() { file_transfer_mgr->get_ready(); }

}  // namespace vantrel
