#pragma once
// One cloud worker node as the core engine's cloud manager lists it: identity, state and the
// latest resource figures. A plain record shared as std::shared_ptr<CloudNode>; the cloud
// manager owns the list and changes it on the GUI thread.

#include "vantrelcore/cloud/cloud_instance_type_def.h"
#include "vantrelcore/cloud/cloud_region.h"
#include "vantrelcore/cloud/node_state.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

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
    // The region the node runs in; none when unknown.
    CloudRegionDefPtr region;
    // Resource figures; none until the node has reported them.
    std::optional<double> free_mem_gb;
    std::optional<double> free_mem_percentage;
    std::optional<int64_t> disk_total;
    std::optional<int64_t> disk_free;
    std::optional<double> disk_free_percentage;
    int workers_count = 0;
    // The ids of the workers the application started on the node.
    QStringList worker_id_list;
};

}  // namespace vantrelcore
