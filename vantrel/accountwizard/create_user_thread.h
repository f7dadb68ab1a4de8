#pragma once
// Creates a minimum-privileged application user with the chosen credentials, gives it its own
// key pair and stores its cloud user configuration as the default. Built on the GUI thread;
// _run on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_region.h"

namespace vantrel {

class CreateUserThread : public VTLThread {
public:
    CreateUserThread(QObject *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                     vantrelcore::CloudAuthPtr cloud_auth, const QString &username, const QString &email, bool is_vtl_admin = false,
                     std::function<void()> on_finished = {}, const QString &success_msg = {}, const QString &error_msg = {});

    vantrelcore::CloudAuthPtr cloud_auth;
    vantrelcore::CloudRegionDefPtr region;
    QString username;
    QString email;
    bool is_vtl_admin = false;

protected:
    void _run() override;
};

}  // namespace vantrel
