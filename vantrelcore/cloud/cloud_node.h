#pragma once
// One cloud worker node as the core engine's cloud manager lists it: identity, state and the
// latest resource figures. A plain record shared as std::shared_ptr<CloudNode>; the cloud
// manager owns the list; a refresh on a job's thread replaces it under the manager's lock
// while the GUI thread reads it.

#include "vantrelcore/cloud/cloud_instance_type_def.h"
#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/cloud/node_state.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <utility>

namespace vantrelcore {

class CloudNode {
public:
    QString uuid;
    QString instance_id;
    QString name;
    NodeState state = NodeState::UNKNOWN;
    // True when the node can take work.
    bool ready = false;
    CloudInstanceTypeDef instance_type_def;
    // The instance profile the node was launched with; empty when none.
    QString instance_profile_name;
    // The node's public DNS name; empty while unknown.
    QString dns_address;
    // The region the node runs in; none when unknown.
    CloudRegionDefPtr region;
    // Resource figures; none until the node has reported them.
    std::optional<double> free_mem_gb;
    std::optional<double> free_mem_percentage;
    std::optional<int64_t> disk_total;
    std::optional<int64_t> disk_free;
    std::optional<double> disk_free_percentage;
    // Free memory in bytes; none until the node has reported it.
    std::optional<int64_t> free_mem_bytes;
    int workers_count = 0;
    // The ids of the workers the application started on the node.
    QStringList worker_id_list;
    // The software version the node reported; empty until it has.
    QString version;
    // The figures of the node's last statistics answer as it sent them; none until the node
    // has answered one.
    std::optional<QVariantMap> system_stat;

    // The name, with the instance type when it is known: "Local Test Node (local)".
    QString short_desc() const;
    // The region's name; empty when the region is unknown.
    QString region_name() const { return region ? region->name : QString(); }

    // Asks the node about one of its workers: (its process id, the bytes of memory it uses).
    // Either is none when the node does not know the worker or cannot be asked (no cloud
    // reachable, no worker id). Blocks; any thread.
    std::pair<std::optional<qint64>, std::optional<qint64>> get_worker_stat(const std::optional<QString> &worker_id) const;
};

}  // namespace vantrelcore
