#pragma once
// The SSH key pairs nodes are launched with: one per region, created through the cloud provider
// when the folder holds none yet, its private key kept owner-only (0600) in the folder. Any
// thread; blocking.

#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <tuple>

namespace vantrelcore {

class KeyPairManager {
public:
    explicit KeyPairManager(const QString &folder);

    // (key pair name, private key path, whether it was created now). Throws VTLError.
    std::tuple<QString, QString, bool> get_latest_key_pair_name_and_path(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                                                          const QString &user_name);

private:
    QString _folder;
};

}  // namespace vantrelcore
