#pragma once
// The levels below which a cloud node runs low: free disk and free memory, in percent. A
// figure at or below its level is low. Plain constants; any thread.

#include "vantrelcore/cloud/node_def.h"

namespace vantrelcore {

struct NodeCapacity {
    // The same levels as the Cloud Nodes tab's warnings, so that the two never drift apart.
    static constexpr double LOW_DISK_WARNING_LEVEL_PERCENTAGE = NodeDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE;
    static constexpr double LOW_MEMORY_WARNING_LEVEL_PERCENTAGE = NodeDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE;
};

}  // namespace vantrelcore
