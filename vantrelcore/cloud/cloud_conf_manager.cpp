/*
 * Builds cloud user configurations on demand from the core configuration, the debug setup or a
 * local AWS profile, and keeps security tokens by MFA device. Stored entries are parsed anew at
 * each read, so changing a returned object does not change the store. The token map has its own
 * mutex, which the configuration methods do not take.
 */
#include "vantrelcore/cloud/cloud_conf_manager.h"

#include "vantrelcore/cloud/user_manager.h"

#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"

namespace vantrelcore {

CloudConfManager::CloudConfManager(CoreConf &core_conf) : _core_conf(core_conf) {}

QList<CloudConfPtr> CloudConfManager::get_cloud_config_list() const
{
    QList<CloudConfPtr> out;
    for (const QVariantMap &entry : _core_conf.cloud_config_list)
        out << CloudConf::from_conf_dict(entry);
    return out;
}

CloudConfPtr CloudConfManager::get_default_cloud_conf() const
{
    if (_core_conf.cloud_config_list.isEmpty())
        return CoreDef::DEBUG ? local_debug_cloud_conf() : nullptr;
    const int index = _core_conf.cloud.default_config_index;
    // With two entries, indexes 0 and 1 are valid; -1 or 2 gives null, even under the debug flag.
    if (index < 0 || index >= _core_conf.cloud_config_list.size())
        return nullptr;
    return CloudConf::from_conf_dict(_core_conf.cloud_config_list.at(index));
}

CloudConfPtr CloudConfManager::local_debug_cloud_conf()
{
    auto conf = std::make_shared<CloudConf>();
    conf->cloud_name = CloudRegions::LOCAL;
    conf->user_name = QStringLiteral("local");
    conf->cloud_region_def = CloudRegions::local_region();
    // Set by hand, because there is no cloud_auth here from which readiness could follow.
    conf->is_ready = true;
    return conf;
}

CloudConfPtr CloudConfManager::from_profile(const QString &profile) const
{
    auto conf = std::make_shared<CloudConf>();
    conf->profile = profile;
    CloudAuth auth;
    auth.profile = profile;
    conf->cloud_auth = std::make_shared<const CloudAuth>(auth);
    // Checked, not kept: the keys are read again at use.
    const CloudAuth keys = auth.with_profile_keys();
    // cloud_auth is set even when this test fails, so callers must look at is_ready.
    conf->is_ready = !profile.isEmpty() && aws_profile_names().contains(profile) && !keys.access_key.isEmpty() && !keys.secret_key.isEmpty();
    return conf;
}

void CloudConfManager::save_security_token(const QString &mfa_device, SecurityTokenPtr security_token)
{
    QMutexLocker lock(&_token_mutex);
    if (security_token)
        _tokens.insert(mfa_device, std::move(security_token));
    else
        _tokens.remove(mfa_device);
}

SecurityTokenPtr CloudConfManager::get_saved_security_token(const QString &mfa_device) const
{
    QMutexLocker lock(&_token_mutex);
    // A token is returned as saved; its expiry is not checked here.
    return _tokens.value(mfa_device);
}

}  // namespace vantrelcore
