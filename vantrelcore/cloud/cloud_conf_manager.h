#pragma once
// The store of cloud user configurations: reads them from the core configuration, names the
// default one and keeps the security tokens obtained with multi-factor sign-in. Tokens are
// kept in memory only, for this run: they expire anyway and are never written anywhere.
// Configurations are read on the GUI thread; the token store is locked and serves any thread.

#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/security_token.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

namespace vantrelcore {

class CoreConf;

class CloudConfManager {
public:
    explicit CloudConfManager(CoreConf &core_conf);

    // One configuration per entry of the core configuration's cloud_config_list, in order.
    QList<CloudConfPtr> get_cloud_config_list() const;
    CloudConfPtr from_conf_dict(const QVariantMap &conf_dict) const { return CloudConf::from_conf_dict(conf_dict); }
    // The configuration at cloud.default_config_index; null when that designates none. While
    // the debug flag is set and no configuration exists: the built-in local configuration.
    CloudConfPtr get_default_cloud_conf() const;
    // The configuration of the local test node: no keys, the LOCAL cloud's one region. Offered
    // only as the default above; never part of the stored list, never written.
    static CloudConfPtr local_debug_cloud_conf();
    // A configuration that uses the named local AWS profile. It names the profile only: the keys
    // stay in the profile's file and are read when a call needs them. Ready when the profile
    // exists and holds both parts of a key pair.
    CloudConfPtr from_profile(const QString &profile) const;

    // Keeps the token for the device (replacing an earlier one); a null token forgets it.
    void save_security_token(const QString &mfa_device, SecurityTokenPtr security_token);
    // The token kept for the device; null when none.
    SecurityTokenPtr get_saved_security_token(const QString &mfa_device) const;

private:
    CoreConf &_core_conf;
    mutable QMutex _token_mutex;
    QHash<QString, SecurityTokenPtr> _tokens;
};

}  // namespace vantrelcore
