#pragma once
// VTLDirectoryTreeNode: a file or folder's place in the directory tree. GUI thread.

#include "hierarchy_models/tree_node.h"
#include "hierarchy_models/vtl_directory_tree_element.h"

namespace vantrel {

class VTLDirectoryTreeNode : public ElementTreeNode<VTLDirectoryTreeNode, VTLDirectoryTreeElement> {
private:
    using ElementTreeNode::ElementTreeNode;
    friend class ElementTreeNode<VTLDirectoryTreeNode, VTLDirectoryTreeElement>;
};

}  // namespace vantrel
