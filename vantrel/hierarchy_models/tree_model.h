#pragma once
// TreeModel: the generic Qt item model over a tree of TreeNodes. Every model index carries its
// node as the internal pointer; the model owns its root nodes, each node its sub-nodes. The
// families derive from it and add columns, data and look-ups. Lives on the GUI thread.

#include "hierarchy_models/tree_node.h"

#include <QAbstractItemModel>
#include <QList>

#include <functional>

namespace vantrel {

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    ~TreeModel() override;

    // Builds rootNodes through _get_root_nodes(), once. Whoever makes a model calls it right
    // after construction; the families' create() factories do.
    void init();

    // The node an index carries; null for an invalid index.
    static TreeNode *get_node(const QModelIndex &index);

    // An invalid index for a row or column outside the parent's rows and columns.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    using QObject::parent;
    // Invalid for a top-level row; otherwise column 0 of the parent's row.
    QModelIndex parent(const QModelIndex &child) const override;
    // The root rows for an invalid parent, the node's sub-nodes for column 0 of a row; rows
    // have children in column 0 only.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    // Appends a child node for `child` under the node at `index`. Nothing for an invalid index.
    void add_child(const QModelIndex &index, const TreeElementPtr &child);
    // Replaces the children of the node at `index` with nodes for `children`, in that order
    // (fills a lazily loaded folder); the views keep the rest of the tree and its expanded
    // rows. Nothing for an invalid index.
    void refresh_children(const QModelIndex &index, const QList<TreeElementPtr> &children);
    template <class Element>
    void refresh_children(const QModelIndex &index, const QList<std::shared_ptr<Element>> &children)
    {
        QList<TreeElementPtr> elements;
        elements.reserve(children.size());
        for (const auto &child : children)
            elements.append(child);
        refresh_children(index, elements);
    }
    // The first row, depth first from the first root row, whose what's-this text begins with
    // `uuid` (letter case ignored); an invalid index when there is none.
    QModelIndex find_by_uuid(const QString &uuid) const;
    // Makes the views repaint every row (after element fields were changed in place): one
    // dataChanged over all top-level cells; nothing for a model without rows.
    void reset_data();
    // Removes the node at `index` with its subtree; the following siblings move up one row.
    // Nothing for an invalid index.
    void delete_node(const QModelIndex &index);

    // The top-level nodes in display order.
    TreeNodeList rootNodes;

protected:
    TreeModel();

    // The top-level nodes, each with a null parent and its position as row.
    virtual TreeNodeList _get_root_nodes() = 0;

    // Top-level nodes of kind `Node` for `elements`, in order: the usual _get_root_nodes().
    template <typename Node, typename Elements>
    static TreeNodeList _make_root_nodes(const Elements &elements)
    {
        TreeNodeList nodes;
        nodes.reserve(size_t(elements.size()));
        for (const auto &element : elements)
            nodes.push_back(Node::create(element, nullptr, int(nodes.size())));
        return nodes;
    }

    // Column 0 of the first node, depth first in row order, for which `pred` holds; an
    // invalid index when there is none.
    QModelIndex _find_node(const std::function<bool(const TreeNode &)> &pred) const;

private:
    bool _initialised = false;
};

// The model behind a family's model class: keeps the family's top-level elements as
// `root_elements`, builds a node of kind Node for each, finds the element behind an index and
// has the family's COLUMN_COUNT columns.
// Model is the family's model class (it derives from this template and befriends it), Node
// the family's node class.
template <class Model, class Node>
class ElementTreeModel : public TreeModel {
public:
    using ElementPtr = typename Node::ElementPtr;
    using Element = typename ElementPtr::element_type;

    // A model over the top-level elements, with every node built.
    static std::unique_ptr<Model> create(QList<ElementPtr> root_elements)
    {
        std::unique_ptr<Model> model(new Model(std::move(root_elements)));
        model->init();
        return model;
    }

    // The family's COLUMN_COUNT, whatever the parent.
    int columnCount(const QModelIndex & = QModelIndex()) const override { return Model::COLUMN_COUNT; }

    // The top-level elements the model was built from.
    const QList<ElementPtr> root_elements;

protected:
    explicit ElementTreeModel(QList<ElementPtr> root_elements) : root_elements(std::move(root_elements)) {}

    TreeNodeList _get_root_nodes() override { return _make_root_nodes<Node>(root_elements); }

    // The element behind an index; null for an invalid index.
    static Element *element_of(const QModelIndex &index)
    {
        auto *node = static_cast<Node *>(get_node(index));
        return node ? node->ref.get() : nullptr;
    }
};

}  // namespace vantrel
