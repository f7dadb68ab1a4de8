#pragma once
// The multi-factor sign-in job: exchanges the code the user typed for a security token
// through the core engine's token manager. Built and finished on the GUI thread; _run()
// runs on the job's thread. The code and the token are never logged.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/security_token.h"

#include <optional>

namespace vantrel {

class GetSecurityTokenThread : public VTLThread {
public:
    // Raises VTLError when auth is null or mfa_device or mfa_token is empty.
    GetSecurityTokenThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                           vantrelcore::CloudRegionDefPtr region, vantrelcore::CloudAuthPtr auth,
                           const QString &mfa_device, const QString &mfa_token,
                           std::function<void()> on_finished = {});

    vantrelcore::CloudRegionDefPtr region;
    vantrelcore::CloudAuthPtr auth;
    QString mfa_device;
    QString mfa_token;
    // The token the core engine returned; null until the job has run, and after a failure.
    vantrelcore::SecurityTokenPtr result_security_token;
    vantrelcore::SecurityTokenManager security_token_mgr;

protected:
    void _run() override;
};

}  // namespace vantrel
