#include "vantrelcore/cloud/cloud_manager.h"

#include "vantrelcore/conf/core_conf.h"

namespace vantrelcore {

CloudManager::CloudManager(CoreConf *core_conf)
    : cloud_conf_manager(std::make_shared<CloudConfManager>(core_conf ? *core_conf : core_conf_glbl))
{
}

std::shared_ptr<CloudNode> CloudManager::find_node_by_instance_id(const QString &instance_id) const
{
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && !instance_id.isEmpty() && node->instance_id == instance_id)
            return node;
    return nullptr;
}

std::shared_ptr<CloudNode> CloudManager::find_node_by_uuid(const QString &uuid) const
{
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && !uuid.isEmpty() && node->uuid == uuid)
            return node;
    return nullptr;
}

std::shared_ptr<CloudNode> CloudManager::get_ready_node_next_in_line() const
{
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && node->ready)
            return node;
    return nullptr;
}

}  // namespace vantrelcore
