#include "accountwizard/save_user_info_thread.h"

#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/user_manager.h"
#include "vantrelcore/conf/core_conf.h"

namespace vantrel {

SaveUserInfoThread::SaveUserInfoThread(QObject *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                                       vantrelcore::CloudAuthPtr cloud_auth, const std::optional<QString> &mfa_device,
                                       std::function<void()> on_finished, const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      cloud_auth(std::move(cloud_auth)),
      region(std::move(region)),
      mfa_device(mfa_device)
{
}

void SaveUserInfoThread::_run()
{
    logger.debug(QStringLiteral("Starting to set user info to config "));
    if (!region || !cloud_auth)
        throw vantrelcore::VTLError(QStringLiteral("A region and credentials are needed to save the cloud user"));
    vantrelcore::UserManager usr_mgr;
    const auto [user, result] = usr_mgr.who_am_i(region, *cloud_auth);
    op_result = result;
    if (!op_result.success)
        return;
    // No check of the credentials' kind here: the only cloud credentials are AWS ones (a
    // profile or a key pair), so every CloudAuth can be stored; a missing one failed above.
    vantrelcore::CloudConf cloud_conf;
    cloud_conf.cloud_name = region->cloud;
    cloud_conf.cloud_region_def = region;
    cloud_conf.account_id = user.account_id;
    cloud_conf.user_name = user.username;
    // A profile is stored by its name only: its keys stay in the profile's own file. Credentials
    // name a profile by a non-empty name: a profile file cannot declare an empty section name,
    // and the core reads an empty name as "no profile" everywhere (CloudAuth::is_valid).
    if (cloud_auth->profile.isEmpty()) {
        cloud_conf.access_key = cloud_auth->access_key;
        cloud_conf.secret_key = cloud_auth->secret_key;
    }
    cloud_conf.profile = cloud_auth->profile;
    cloud_conf.mfa_device = mfa_device.value_or(QString());
    vantrelcore::core_conf_glbl.add_cloud_config_as_default(cloud_conf.to_conf_dict());
    logger.debug(QStringLiteral("User saved to config : ") + user.describe());
}

}  // namespace vantrel
