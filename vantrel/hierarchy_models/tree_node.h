#pragma once
// TreeNode: an element's place in a tree model: its parent node, its row under that parent and
// its child nodes. A node owns its sub-nodes; it shares its element. GUI thread.

#include "hierarchy_models/tree_element.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace vantrel {

class TreeNode;
using TreeNodeList = std::vector<std::unique_ptr<TreeNode>>;

class TreeNode {
public:
    virtual ~TreeNode() = default;
    TreeNode(const TreeNode &) = delete;
    TreeNode &operator=(const TreeNode &) = delete;

    // Builds sub_nodes (and so the whole subtree) through _get_children(). Whoever makes a node
    // calls it right after construction; the families' create() factories do.
    void init();

    // Wraps the element in a new child node (parent this node, row the current number of
    // sub-nodes) and appends it to sub_nodes. Throws std::invalid_argument for an element of
    // another family.
    virtual void add_child(const TreeElementPtr &item) = 0;

    // The element the node shows.
    virtual TreeElementPtr element() const = 0;

    // Null for a top-level node.
    TreeNode *parent = nullptr;
    // The position in the parent's sub_nodes (or in the model's rootNodes).
    int row = 0;
    // The child nodes in display order.
    TreeNodeList sub_nodes;

protected:
    TreeNode(TreeNode *parent, int row);

    // The child nodes of a node under construction, each with this node as parent and its
    // position as row.
    virtual TreeNodeList _get_children() = 0;
};

// The node behind a family's node class: keeps the family's element as `ref` and makes its
// children from the element's sub_elements. Node is the family's node class (it derives from
// this template), Element its element class, which holds `sub_elements`, a list of
// std::shared_ptr<Element>.
template <class Node, class Element>
class ElementTreeNode : public TreeNode {
public:
    using ElementPtr = std::shared_ptr<Element>;

    // A node for `ref` with its whole subtree.
    static std::unique_ptr<Node> create(ElementPtr ref, TreeNode *parent, int row)
    {
        std::unique_ptr<Node> node(new Node(std::move(ref), parent, row));
        node->init();
        return node;
    }

    void add_child(const TreeElementPtr &item) override
    {
        auto element = std::dynamic_pointer_cast<Element>(item);
        if (!element)
            throw std::invalid_argument("The element does not belong to this tree");
        const int row = int(sub_nodes.size());
        sub_nodes.push_back(create(std::move(element), this, row));
    }

    TreeElementPtr element() const override { return ref; }

    const ElementPtr ref;

protected:
    ElementTreeNode(ElementPtr ref, TreeNode *parent, int row) : TreeNode(parent, row), ref(std::move(ref)) {}

    TreeNodeList _get_children() override
    {
        TreeNodeList children;
        if (!ref)
            return children;
        children.reserve(size_t(ref->sub_elements.size()));
        for (const auto &sub : ref->sub_elements)
            children.push_back(create(sub, this, int(children.size())));
        return children;
    }
};

}  // namespace vantrel
