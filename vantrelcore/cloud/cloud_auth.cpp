/*
 * Turns credentials into masked text for logs and into a key pair for a worker, reading the shared
 * credentials file only for a profile that lacks a full pair of its own.
 */
#include "vantrelcore/cloud/cloud_auth.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vantrelcore {

QString mask_secret(const QString &secret)
{
    if (secret.isEmpty())
        return QString();
    // The tail shows only past eight characters: a 20-character key gives "****" plus its last
    // four, an 8-character key just "****".
    return QStringLiteral("****") + (secret.size() > 8 ? secret.right(4) : QString());
}

QString CloudAuth::describe() const
{
    if (!profile.isEmpty())
        return QStringLiteral("profile ") + profile;
    return QStringLiteral("access key ") + mask_secret(access_key);
}

CloudAuth CloudAuth::with_profile_keys() const
{
    CloudAuth out = *this;
    if (profile.isEmpty() || (!access_key.isEmpty() && !secret_key.isEmpty()))
        return out;
    QString path = qEnvironmentVariable("AWS_SHARED_CREDENTIALS_FILE");
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/.aws/credentials");
    if (!QFileInfo(path).isFile())
        return out;
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup(profile);
    // All three values are replaced, so they come from one section and never mix with a
    // half-filled pair.
    out.access_key = file.value(QStringLiteral("aws_access_key_id")).toString();
    out.secret_key = file.value(QStringLiteral("aws_secret_access_key")).toString();
    out.session_token = file.value(QStringLiteral("aws_session_token")).toString();
    file.endGroup();
    return out;
}

}  // namespace vantrelcore
