#pragma once
// VTLFileTransferTreeNode: a file's row in the file transfer list. GUI thread.

#include "hierarchy_models/tree_node.h"
#include "hierarchy_models/vtl_file_transfer_tree_element.h"

namespace vantrel {

class VTLFileTransferTreeNode : public ElementTreeNode<VTLFileTransferTreeNode, VTLFileTransferTreeElement> {
private:
    using ElementTreeNode::ElementTreeNode;
    friend class ElementTreeNode<VTLFileTransferTreeNode, VTLFileTransferTreeElement>;
};

}  // namespace vantrel
