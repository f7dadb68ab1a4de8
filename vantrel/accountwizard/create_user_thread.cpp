#include "accountwizard/create_user_thread.h"

#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/user_manager.h"
#include "vantrelcore/conf/core_conf.h"

namespace vantrel {

CreateUserThread::CreateUserThread(QObject *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                                   vantrelcore::CloudAuthPtr cloud_auth, const QString &username, const QString &email,
                                   bool is_vtl_admin, std::function<void()> on_finished, const QString &success_msg,
                                   const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      cloud_auth(std::move(cloud_auth)),
      region(std::move(region)),
      username(username),
      email(email),
      is_vtl_admin(is_vtl_admin)
{
}

void CreateUserThread::_run()
{
    logger.debug(QStringLiteral("Running CreateUserThread"));
    if (!region || !cloud_auth)
        throw vantrelcore::VTLError(QStringLiteral("A region and credentials are needed to create a user"));
    vantrelcore::UserManager usr_mgr;
    const auto [user, created] = usr_mgr.create_vtl_user(region, *cloud_auth, username, email, is_vtl_admin);
    op_result = created;
    if (!op_result.success)
        return;
    const auto [created_cloud_auth, auth_result] = usr_mgr.create_user_auth(region, *cloud_auth, username);
    op_result = auth_result;
    if (!op_result.success)
        return;
    logger.debug(QStringLiteral("User Created- ") + user.describe());
    // Credentials here are always a key pair (there is no other kind of cloud credentials); what
    // must hold is that the cloud really handed the new user one. A user left without keys could
    // not be stored usefully, so the job fails and stores nothing.
    if (created_cloud_auth.access_key.isEmpty() || created_cloud_auth.secret_key.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The cloud gave the new user no key pair"));
    vantrelcore::CloudConf cloud_conf;
    cloud_conf.cloud_name = region->cloud;
    cloud_conf.cloud_region_def = region;
    cloud_conf.account_id = user.account_id;
    cloud_conf.user_name = user.username;
    cloud_conf.access_key = created_cloud_auth.access_key;
    cloud_conf.secret_key = created_cloud_auth.secret_key;
    vantrelcore::core_conf_glbl.add_cloud_config_as_default(cloud_conf.to_conf_dict());
    logger.debug(QStringLiteral("User saved to config : ") + user.describe());
}

}  // namespace vantrel
