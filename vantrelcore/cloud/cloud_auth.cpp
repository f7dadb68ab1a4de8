#include "vantrelcore/cloud/cloud_auth.h"

namespace vantrelcore {

QString mask_secret(const QString &secret)
{
    if (secret.isEmpty())
        return QString();
    return QStringLiteral("****") + (secret.size() > 8 ? secret.right(4) : QString());
}

QString CloudAuth::describe() const
{
    if (!profile.isEmpty())
        return QStringLiteral("profile ") + profile;
    return QStringLiteral("access key ") + mask_secret(access_key);
}

}  // namespace vantrelcore
