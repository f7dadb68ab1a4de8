/*
 * Asks for temporary credentials through one process-wide provider that can be swapped at run
 * time. A manager copies the shared pointer when it is constructed and sends its requests there,
 * so a later swap reaches only managers built afterwards. An exception from the provider comes
 * back as a failed answer with a null token.
 */
#include "vantrelcore/cloud/security_token.h"

namespace vantrelcore {

namespace {

QMutex provider_mutex;

// Does not lock: callers hold provider_mutex for as long as they use the reference, as provider()
// and set_provider() do.
std::shared_ptr<SecurityTokenProvider> &installed_provider()
{
    static std::shared_ptr<SecurityTokenProvider> provider = std::make_shared<NoCloudSecurityTokenProvider>();
    return provider;
}

}  // namespace

SecurityTokenAnswer NoCloudSecurityTokenProvider::get_security_token(const CloudRegionDefPtr &, const CloudAuth &,
                                                                     const QString &, const QString &)
{
    return {OPResult::fail(ERROR_MSG), nullptr};
}

void ScriptedSecurityTokenProvider::push_answer(SecurityTokenAnswer answer)
{
    QMutexLocker lock(&_mutex);
    _answers.push_back(std::move(answer));
}

// Leaves the locking to push_answer(); QMutex is not recursive, so taking _mutex here as well
// would deadlock.
void ScriptedSecurityTokenProvider::push_success(SecurityTokenPtr token)
{
    push_answer({OPResult::ok(), std::move(token)});
}

void ScriptedSecurityTokenProvider::push_failure(const QString &msg)
{
    push_answer({OPResult::fail(msg), nullptr});
}

QList<ScriptedSecurityTokenProvider::Request> ScriptedSecurityTokenProvider::requests() const
{
    QMutexLocker lock(&_mutex);
    return _requests;
}

SecurityTokenAnswer ScriptedSecurityTokenProvider::get_security_token(const CloudRegionDefPtr &region,
                                                                      const CloudAuth &auth, const QString &mfa_device,
                                                                      const QString &mfa_token)
{
    QMutexLocker lock(&_mutex);
    // Recorded before the queue is looked at, so a request that finds no answer still shows up in
    // requests(). A null region is recorded as an empty name.
    _requests << Request{region ? region->name : QString(), auth.describe(), mfa_device, mfa_token};
    if (_answers.empty())
        return {OPResult::fail(QStringLiteral("No answer was scripted for this security token request.")), nullptr};
    SecurityTokenAnswer answer = std::move(_answers.front());
    _answers.pop_front();
    return answer;
}

SecurityTokenManager::SecurityTokenManager() : _provider(provider()) {}

SecurityTokenAnswer SecurityTokenManager::get_security_token(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                             const QString &mfa_device, const QString &mfa_token)
{
    try {
        // provider_mutex is not held here, so a request that blocks does not hold up
        // set_provider() or the construction of other managers.
        return _provider->get_security_token(region, auth, mfa_device, mfa_token);
    } catch (...) {
        return {OPResult::from_current_exception(QStringLiteral("Could not get a security token")), nullptr};
    }
}

void SecurityTokenManager::set_provider(std::shared_ptr<SecurityTokenProvider> provider)
{
    QMutexLocker lock(&provider_mutex);
    installed_provider() = provider ? std::move(provider) : std::make_shared<NoCloudSecurityTokenProvider>();
}

std::shared_ptr<SecurityTokenProvider> SecurityTokenManager::provider()
{
    QMutexLocker lock(&provider_mutex);
    // Copied before the lock is released; the copy keeps a provider alive for its managers after
    // it has been replaced.
    return installed_provider();
}

}  // namespace vantrelcore
