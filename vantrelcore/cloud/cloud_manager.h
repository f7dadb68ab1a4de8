#pragma once
// The engine's cloud manager: the store of cloud user configurations and the list of the
// user's cloud nodes. One per application state. The list is refreshed by jobs on their own
// threads while the GUI thread reads it: a refresh swaps in a new list under the manager's
// lock, and a node that stays listed keeps its object (matched by instance id), whose fields
// are updated under the same lock. Readers on other threads take snapshot().

#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_instance_config.h"
#include "vantrelcore/cloud/cloud_node.h"

#include <QList>
#include <QRecursiveMutex>

#include <memory>

namespace vantrelcore {

class CoreConf;

class CloudManager {
public:
    // Reads the configurations of core_conf (the process-wide one when none is given).
    explicit CloudManager(CoreConf *core_conf = nullptr);

    std::shared_ptr<CloudConfManager> cloud_conf_manager;
    // The user's nodes as last listed; empty until listed. Written only under lock().
    QList<std::shared_ptr<CloudNode>> node_list;

    // A copy of the list, taken under the lock.
    QList<std::shared_ptr<CloudNode>> snapshot() const;
    // The lock that guards the list and the fields of the listed nodes.
    QRecursiveMutex &lock() const { return _mutex; }

    // Lists the nodes again: the vendor's nodes of the region (none asked while no region, or
    // the local region, is given) and, under the debug flag, the local test node first. A node
    // listed before keeps its object and the worker ids the application gave it. Blocking, any
    // thread; throws VTLError when the vendor cannot be asked.
    void refresh_node_list(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &username);
    // The node templates the vendor offers in the region. Blocking; throws VTLError.
    QList<InstanceTemplate> list_current_instance_templates(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, bool is_public);

    // The listed node with that instance id (or uuid), or none.
    std::shared_ptr<CloudNode> find_node_by_instance_id(const QString &instance_id) const;
    std::shared_ptr<CloudNode> find_node_by_uuid(const QString &uuid) const;
    // The first ready node, or none.
    std::shared_ptr<CloudNode> get_ready_node_next_in_line() const;

private:
    mutable QRecursiveMutex _mutex;
};

}  // namespace vantrelcore
