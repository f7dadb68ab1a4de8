#pragma once
// The states of a cloud worker node and the texts the application shows for them. Plain
// values and pure functions: any thread.

#include <QString>

namespace vantrelcore {

// The life-cycle state of a cloud worker node. UNKNOWN stands for a state the cloud reports
// that none of the others names.
enum class NodeState {
    PENDING,
    STARTING,
    RUNNING,
    STOPPING,
    SHUTTING_DOWN,
    STOPPED,
    TERMINATED,
    UNKNOWN,
};

// How a node state is shown to the user; `value` is the text.
struct NodeDisplayState {
    QString value;
};

// The display form of a state ("Running", "Shutting Down", ...).
NodeDisplayState to_display_state(NodeState state);

}  // namespace vantrelcore
