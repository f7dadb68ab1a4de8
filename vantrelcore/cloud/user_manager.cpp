/*
 * Passes the user calls straight to the cloud provider and lists the AWS profile names found in
 * two local files. The calls keep no state and look the provider up each time. The listing reads
 * the credentials file, then the configuration file, and merges their section names into one
 * sorted list; a file that cannot be opened just adds no names.
 */
#include "vantrelcore/cloud/user_manager.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vantrelcore {

std::pair<CloudUser, OPResult> UserManager::create_vtl_user(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                            const QString &username, const QString &email, bool is_vtl_admin)
{
    return CloudProvider::provider()->create_vtl_user(region, auth, username, email, is_vtl_admin);
}

std::pair<CloudAuth, OPResult> UserManager::create_user_auth(const CloudRegionDefPtr &region, const CloudAuth &auth,
                                                             const QString &user_name)
{
    return CloudProvider::provider()->create_user_auth(region, auth, user_name);
}

std::pair<CloudUser, OPResult> UserManager::who_am_i(const CloudRegionDefPtr &region, const CloudAuth &auth)
{
    return CloudProvider::provider()->who_am_i(region, auth);
}

namespace {

QString aws_file(const char *env_var, const QString &name)
{
    const QString path = qEnvironmentVariable(env_var);
    // A variable that is set but empty counts as unset, so the path falls back to the home folder.
    return path.isEmpty() ? QDir::homePath() + QStringLiteral("/.aws/") + name : path;
}

QStringList section_names(const QString &path, bool config_file)
{
    QFile file(path);
    QStringList out;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // A header must end with the bracket: "[dev] # mine" is passed over.
        if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
            continue;
        QString name = line.mid(1, line.size() - 2).trimmed();
        // In the configuration file "[profile dev]" gives "dev" and a bare "[dev]" is skipped; in
        // the credentials file "[dev]" gives "dev".
        if (config_file && name.startsWith(QStringLiteral("profile ")))
            name = name.mid(8).trimmed();
        else if (config_file && name != QStringLiteral("default"))
            continue;  // sso-session and services sections are no profiles
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

}  // namespace

QStringList aws_profile_names()
{
    QStringList names = section_names(aws_file("AWS_SHARED_CREDENTIALS_FILE", QStringLiteral("credentials")), false);
    names += section_names(aws_file("AWS_CONFIG_FILE", QStringLiteral("config")), true);
    // std::unique() drops only equal neighbours, so the sort must come first; a profile present in
    // both files is then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace vantrelcore
