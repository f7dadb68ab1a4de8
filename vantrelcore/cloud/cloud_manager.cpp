#include "vantrelcore/cloud/cloud_manager.h"

#include "vantrelcore/conf/core_conf.h"

namespace vantrelcore {

CloudManager::CloudManager(CoreConf *core_conf)
    : cloud_conf_manager(std::make_shared<CloudConfManager>(core_conf ? *core_conf : core_conf_glbl))
{
}

}  // namespace vantrelcore
