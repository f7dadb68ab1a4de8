/*
 * Keeps construction and child building apart, because _get_children() is virtual.
 */
#include "hierarchy_models/tree_node.h"

namespace vantrel {

TreeNode::TreeNode(TreeNode *parent, int row) : parent(parent), row(row) {}

void TreeNode::init()
{
    sub_nodes = _get_children();
}

}  // namespace vantrel
