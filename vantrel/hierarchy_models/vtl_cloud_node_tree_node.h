#pragma once
// VTLCloudNodeTreeNode: a cloud node's row in the cloud node tree. GUI thread.

#include "hierarchy_models/tree_node.h"
#include "hierarchy_models/vtl_cloud_node_tree_element.h"

namespace vantrel {

class VTLCloudNodeTreeNode : public ElementTreeNode<VTLCloudNodeTreeNode, VTLCloudNodeTreeElement> {
private:
    using ElementTreeNode::ElementTreeNode;
    friend class ElementTreeNode<VTLCloudNodeTreeNode, VTLCloudNodeTreeElement>;
};

}  // namespace vantrel
