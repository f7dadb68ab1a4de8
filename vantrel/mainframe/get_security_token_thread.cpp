/*
 * Checks the sign-in data when the job is built, then makes one blocking request in _run() and
 * keeps its outcome in members for whoever handles the end of the job.
 */
#include "mainframe/get_security_token_thread.h"

namespace vantrel {

GetSecurityTokenThread::GetSecurityTokenThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                               vantrelcore::CloudRegionDefPtr region, vantrelcore::CloudAuthPtr auth,
                                               const QString &mfa_device, const QString &mfa_token,
                                               std::function<void()> on_finished)
    : VTLThread(parent, runtimecontext, std::move(on_finished)),
      region(std::move(region)),
      auth(std::move(auth)),
      mfa_device(mfa_device),
      mfa_token(mfa_token)
{
    // The member is meant, not the parameter of the same name, which was moved from above and no
    // longer holds the credentials.
    if (!this->auth)
        throw vantrelcore::VTLError(QStringLiteral("The security token request has no cloud credentials"));
    if (this->mfa_device.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The security token request has no MFA device"));
    if (this->mfa_token.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The security token request has no MFA code"));
}

void GetSecurityTokenThread::_run()
{
    // Dereferencing auth relies on the constructor's check, so the member must not be cleared
    // before the job runs.
    auto [result, token] = security_token_mgr.get_security_token(region, *auth, mfa_device, mfa_token);
    op_result = result;
    result_security_token = token;
    logger.debug(QStringLiteral("GetSecurityTokenThread finished - op_result.success : ") +
                 (op_result.success ? QStringLiteral("True") : QStringLiteral("False")));
}

}  // namespace vantrel
