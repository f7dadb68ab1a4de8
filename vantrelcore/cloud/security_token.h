#pragma once
// Temporary cloud credentials obtained with a multi-factor code, and the manager that asks
// for them. The manager hands each request to the process-wide provider: by default one
// that answers that no cloud is reachable; tests install a scripted provider. Requests run
// on worker threads; providers must be thread-safe. Tokens are never logged.

#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/core_def.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include <deque>
#include <memory>
#include <utility>

namespace vantrelcore {

class SecurityToken {
public:
    QString access_key;
    QString secret_key;
    QString session_token;
    QDateTime expiration;

    // Temporary credentials usable like a key pair.
    CloudAuth to_cloud_auth() const { return CloudAuth{{}, access_key, secret_key, session_token}; }
};

using SecurityTokenPtr = std::shared_ptr<const SecurityToken>;
using SecurityTokenAnswer = std::pair<OPResult, SecurityTokenPtr>;

// Where the security-token manager's requests go.
class SecurityTokenProvider {
public:
    virtual ~SecurityTokenProvider() = default;
    // Blocks until the cloud answers; a failed result carries no token.
    virtual SecurityTokenAnswer get_security_token(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                   const QString &mfa_device, const QString &mfa_token) = 0;
};

// Answers every request with the error that no cloud is reachable.
class NoCloudSecurityTokenProvider : public SecurityTokenProvider {
public:
    static inline const QString ERROR_MSG =
        QStringLiteral("No cloud is reachable: security tokens cannot be requested in this installation.");
    SecurityTokenAnswer get_security_token(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                           const QString &mfa_device, const QString &mfa_token) override;
};

// For tests: answers from a queue filled beforehand and records each request (the code
// included, so that a test can check it; nothing is logged).
class ScriptedSecurityTokenProvider : public SecurityTokenProvider {
public:
    struct Request {
        QString region_name;
        QString auth_text;  // CloudAuth::describe()
        QString mfa_device;
        QString mfa_token;
    };

    void push_answer(SecurityTokenAnswer answer);
    void push_success(SecurityTokenPtr token);
    void push_failure(const QString &msg);
    QList<Request> requests() const;

    // With an empty queue: a failure saying that no answer was scripted.
    SecurityTokenAnswer get_security_token(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                           const QString &mfa_device, const QString &mfa_token) override;

private:
    mutable QMutex _mutex;
    std::deque<SecurityTokenAnswer> _answers;
    QList<Request> _requests;
};

class SecurityTokenManager {
public:
    // Uses the provider installed when it is constructed.
    SecurityTokenManager();

    // Blocks; any thread. Failed result and null token when the request fails.
    SecurityTokenAnswer get_security_token(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                           const QString &mfa_device, const QString &mfa_token);

    // Installs the provider of every manager constructed afterwards; null restores the
    // no-cloud provider.
    static void set_provider(std::shared_ptr<SecurityTokenProvider> provider);
    static std::shared_ptr<SecurityTokenProvider> provider();

private:
    std::shared_ptr<SecurityTokenProvider> _provider;
};

}  // namespace vantrelcore
