/*
 * Converts a cloud user configuration to and from its dictionary form. Only plain fields travel:
 * to_conf_dict leaves out cloud_auth and is_ready, and from_conf_dict derives both again from the
 * profile and keys. The key names must match in both functions, since an absent key simply reads
 * as empty text.
 */
#include "vantrelcore/cloud/cloud_conf.h"

#include "vantrelcore/core_def.h"

namespace vantrelcore {

QVariantMap CloudConf::to_conf_dict() const
{
    QVariantMap out;
    out.insert(QStringLiteral("cloud_name"), cloud_name);
    out.insert(QStringLiteral("user_name"), user_name);
    out.insert(QStringLiteral("account_id"), account_id);
    out.insert(QStringLiteral("profile"), profile);
    out.insert(QStringLiteral("access_key"), access_key);
    out.insert(QStringLiteral("secret_key"), secret_key);
    out.insert(QStringLiteral("mfa_device"), mfa_device);
    out.insert(QStringLiteral("region"), cloud_region_def ? cloud_region_def->name : QString());
    out.insert(QStringLiteral("instance_profile_name"), instance_profile_name);
    return out;
}

std::shared_ptr<CloudConf> CloudConf::from_conf_dict(const QVariantMap &conf_dict)
{
    auto conf = std::make_shared<CloudConf>();
    const auto text = [&conf_dict](const char *key) { return conf_dict.value(QString::fromLatin1(key)).toString(); };
    // An empty name keeps the AWS default, which the region lookup below then uses.
    if (!text("cloud_name").isEmpty())
        conf->cloud_name = text("cloud_name");
    conf->user_name = text("user_name");
    conf->account_id = text("account_id");
    conf->profile = text("profile");
    conf->access_key = text("access_key");
    conf->secret_key = text("secret_key");
    conf->mfa_device = text("mfa_device");
    conf->instance_profile_name = text("instance_profile_name");
    const QString region = text("region");
    if (!region.isEmpty()) {
        try {
            conf->cloud_region_def = CloudRegions::find(conf->cloud_name, region);
        } catch (const VTLError &) {
            // An unknown region does not fail the load; the configuration goes on without one.
            conf->cloud_region_def = nullptr;
        }
    }
    // Filled by position: all four members are QString, so a changed member order would still
    // compile. The session token starts empty.
    CloudAuth auth{conf->profile, conf->access_key, conf->secret_key, {}};
    if (auth.is_valid())
        conf->cloud_auth = std::make_shared<const CloudAuth>(auth);
    conf->is_ready = conf->cloud_auth != nullptr;
    return conf;
}

}  // namespace vantrelcore
