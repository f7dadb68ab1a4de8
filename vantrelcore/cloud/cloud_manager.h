#pragma once
// The engine's cloud manager: the store of cloud user configurations and the list of the
// user's cloud nodes. One per application state; the node list is read and changed on the
// GUI thread.

#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_node.h"

#include <QList>

#include <memory>

namespace vantrelcore {

class CoreConf;

class CloudManager {
public:
    // Reads the configurations of core_conf (the process-wide one when none is given).
    explicit CloudManager(CoreConf *core_conf = nullptr);

    std::shared_ptr<CloudConfManager> cloud_conf_manager;
    // The user's nodes as last listed; empty until listed.
    QList<std::shared_ptr<CloudNode>> node_list;

    // The listed node with that instance id, or none.
    std::shared_ptr<CloudNode> find_node_by_instance_id(const QString &instance_id) const;
    // The listed node with that uuid, or none.
    std::shared_ptr<CloudNode> find_node_by_uuid(const QString &uuid) const;
    // The node to use when none was chosen: the first ready node of the list, or none.
    std::shared_ptr<CloudNode> get_ready_node_next_in_line() const;
};

}  // namespace vantrelcore
