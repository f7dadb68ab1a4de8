#pragma once
// The levels below which a cloud node runs low: free disk and free memory, in percent. A
// figure at or below its level is low. Plain constants; any thread.

namespace vantrelcore {

struct NodeCapacity {
    static constexpr double LOW_DISK_WARNING_LEVEL_PERCENTAGE = 10.0;
    static constexpr double LOW_MEMORY_WARNING_LEVEL_PERCENTAGE = 10.0;
};

}  // namespace vantrelcore
