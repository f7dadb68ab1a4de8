/*
 * Turns a node state into the English text shown to the user, through one switch with a case for
 * each enumerator.
 */
#include "vantrelcore/cloud/node_state.h"

namespace vantrelcore {

NodeDisplayState to_display_state(NodeState state)
{
    switch (state) {
    case NodeState::PENDING: return {QStringLiteral("Pending")};
    case NodeState::STARTING: return {QStringLiteral("Starting")};
    case NodeState::RUNNING: return {QStringLiteral("Running")};
    case NodeState::STOPPING: return {QStringLiteral("Stopping")};
    case NodeState::SHUTTING_DOWN: return {QStringLiteral("Shutting Down")};
    case NodeState::STOPPED: return {QStringLiteral("Stopped")};
    case NodeState::TERMINATED: return {QStringLiteral("Terminated")};
    // With no default label a compiler can warn about an enumerator without a case; UNKNOWN and
    // values outside the enumeration end at the text below.
    case NodeState::UNKNOWN: break;
    }
    return {QStringLiteral("Unknown")};
}

}  // namespace vantrelcore
