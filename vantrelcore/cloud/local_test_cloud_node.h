#pragma once
// The local test node: a cloud node that runs on this computer. Its worker is the program
// vantrel-node, started on first use and reached over a loopback web socket. A plain record
// like CloudNode; refresh_system_stat reads its figures from this computer.

#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/core_def.h"

namespace vantrelcore {

class LocalTestCloudNode : public CloudNode {
public:
    static inline const QString INSTANCE_ID = QStringLiteral("local-test-node");
    static inline const QString NAME = QStringLiteral("Local Test Node");

    explicit LocalTestCloudNode(NodeState state = NodeState::RUNNING);

    // True for a node that runs on this computer (told by its instance id).
    static bool is_local(const CloudNode &node);
    // The folder the local test node serves: that of the installed local provider, else
    // CoreDef::NODE_HOME_LOCAL. Absolute, without a trailing separator.
    static QString node_home();
    // Reads the free memory of this computer and the disk figures of the node's home.
    OPResult refresh_system_stat(const QString &node_home = CoreDef::NODE_HOME_LOCAL);
};

}  // namespace vantrelcore
