#include "vantrelcore/cloud/key_pair_manager.h"

#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/instance_files_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vantrelcore {

KeyPairManager::KeyPairManager(const QString &folder) : _folder(folder) {}

std::tuple<QString, QString, bool> KeyPairManager::get_latest_key_pair_name_and_path(const CloudRegionDefPtr &region,
                                                                                      const CloudAuthPtr &auth, const QString &user_name)
{
    if (!region || !auth)
        throw VTLError(QStringLiteral("A region and credentials are needed for a key pair"));
    // Only plain characters reach the file name.
    QString safe_user = user_name;
    safe_user.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString name = QStringLiteral("vantrel-%1-%2").arg(safe_user, region->name);
    const QString path = QDir(_folder).filePath(name + QStringLiteral(".pem"));
    if (QFileInfo::exists(path))
        return {name, path, false};
    auto [created_name, private_key, result] = CloudProvider::provider()->create_key_pair(region, *auth, name);
    if (!result.success)
        throw VTLError(result.msg.isEmpty() ? QStringLiteral("Could not create a key pair") : result.msg);
    QDir().mkpath(_folder);
    write_private_file(path, private_key);
    return {created_name.isEmpty() ? name : created_name, path, true};
}

}  // namespace vantrelcore
