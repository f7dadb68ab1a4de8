#include "sheetjobs/create_profile_thread.h"

#include <QUuid>

namespace vantrel {

CreateProfileThread::CreateProfileThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                         std::shared_ptr<vantrelcore::WorksheetManager> wsm,
                                         const QString &ws_to_reportpane_name, const QString &profile_title,
                                         bool compare_to_original, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), profile_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      ws_to_reportpane_name(ws_to_reportpane_name), profile_title(profile_title), compare_to_original(compare_to_original)
{
}

void CreateProfileThread::_run()
{
    // The node's answer, failed or not, stays as it came. A raise (the node connection refused,
    // a broken answer) is left to the base job, which makes it a failure with our error text.
    op_result = wsm->create_profile(wsm->webs_client, profile_uuid, profile_title, compare_to_original);
}

}  // namespace vantrel
