#pragma once
// One stored cloud user configuration: who the user is, the credentials and the region,
// and the MFA device when sign-in needs a code. Plain values; any thread. Its dictionary
// form is what the core configuration stores (secrets encrypted there).

#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace vantrelcore {

class CloudConf {
public:
    QString cloud_name = CloudRegions::AWS;
    QString user_name;
    QString account_id;
    QString profile;
    QString access_key;
    QString secret_key;
    // The MFA device identifier; empty when sign-in needs no code.
    QString mfa_device;
    // Null when the configuration names no region (or one that is not known).
    CloudRegionDefPtr cloud_region_def;
    // Null when the credentials cannot be used.
    CloudAuthPtr cloud_auth;
    // The instance profile its nodes are launched with; empty when none.
    QString instance_profile_name;
    // True when the credentials can be used.
    bool is_ready = false;

    // The region's name; none when the configuration names no region.
    std::optional<QString> cloud_region_name() const
    {
        return cloud_region_def ? std::optional(cloud_region_def->name) : std::nullopt;
    }

    QVariantMap to_conf_dict() const;
    // Unknown keys are ignored; cloud_auth is built from the profile or the key pair.
    static std::shared_ptr<CloudConf> from_conf_dict(const QVariantMap &conf_dict);
};

using CloudConfPtr = std::shared_ptr<CloudConf>;

}  // namespace vantrelcore
