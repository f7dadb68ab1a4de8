#pragma once
// The cloud user calls: who owns a set of credentials, create a minimum-privileged user of the
// application and give it an access key pair. Each call goes to the installed cloud provider;
// blocking, any thread.

#include "vantrelcore/cloud/cloud_provider.h"

namespace vantrelcore {

class UserManager {
public:
    std::pair<CloudUser, OPResult> create_vtl_user(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &username,
                                                   const QString &email, bool is_vtl_admin);
    std::pair<CloudAuth, OPResult> create_user_auth(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &user_name);
    std::pair<CloudUser, OPResult> who_am_i(const CloudRegionDefPtr &region, const CloudAuth &auth);
};

// The names of the AWS credential profiles of this computer's user: the sections of the shared
// credentials file (AWS_SHARED_CREDENTIALS_FILE, else .aws/credentials in the home folder) and
// of the configuration file (AWS_CONFIG_FILE, else .aws/config, where "profile " is dropped),
// sorted, each once. Names only: no key is read.
QStringList aws_profile_names();

}  // namespace vantrelcore
