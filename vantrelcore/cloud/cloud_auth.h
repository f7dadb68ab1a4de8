#pragma once
// Credentials of one cloud user: a named local profile or an access key pair, with the
// session token of temporary credentials. Plain values; any thread. The secret parts never
// appear in text forms: describe() masks them.

#include <QString>

#include <memory>

namespace vantrelcore {

class CloudAuth {
public:
    QString profile;
    QString access_key;
    QString secret_key;
    QString session_token;

    // Usable: a profile, or both parts of a key pair.
    bool is_valid() const { return !profile.isEmpty() || (!access_key.isEmpty() && !secret_key.isEmpty()); }
    // The key pair to hand to a worker: this one's own keys, or for a named profile the keys
    // that the local shared credentials file holds for it (the file named by
    // AWS_SHARED_CREDENTIALS_FILE, else .aws/credentials in the home folder). Keys the file
    // does not hold stay empty. Reads the file; never logs a secret.
    CloudAuth with_profile_keys() const;
    // For logs and messages: the profile or the access key's last four characters; never a secret.
    QString describe() const;
};

using CloudAuthPtr = std::shared_ptr<const CloudAuth>;
// The credentials of an AWS user: the only kind of cloud credentials there is.
using AWSCloudAuth = CloudAuth;

// "****" and the last four characters of a key; the empty text for an empty key.
QString mask_secret(const QString &secret);

}  // namespace vantrelcore
