#include "hierarchy_models/tree_model.h"

#include <algorithm>

namespace vantrel {

TreeModel::TreeModel() : QAbstractItemModel(nullptr) {}

TreeModel::~TreeModel() = default;

void TreeModel::init()
{
    if (_initialised)
        return;
    _initialised = true;
    rootNodes = _get_root_nodes();
}

TreeNode *TreeModel::get_node(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    return static_cast<TreeNode *>(index.internalPointer());
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // A row or column outside the model gives the invalid index rather than the last row or a
    // column past the end: Qt's views and proxies take any valid index they are given as a real
    // cell, and an index whose row differs from the one asked for breaks their bookkeeping.
    if (!hasIndex(row, column, parent))
        return {};
    const TreeNode *parent_node = get_node(parent);
    const TreeNodeList &list = parent_node ? parent_node->sub_nodes : rootNodes;
    return createIndex(row, column, list[size_t(row)].get());
}

QModelIndex TreeModel::parent(const QModelIndex &child) const
{
    const TreeNode *node = get_node(child);
    if (!node || !node->parent)
        return {};
    return createIndex(node->parent->row, 0, node->parent);
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(rootNodes.size());
    // Only column 0 has children: the Qt views ask there, and a child's parent index is
    // always in column 0.
    if (parent.column() != 0)
        return 0;
    const TreeNode *node = get_node(parent);
    return node ? int(node->sub_nodes.size()) : 0;
}

void TreeModel::add_child(const QModelIndex &index, const TreeElementPtr &child)
{
    TreeNode *node = get_node(index);
    if (!node)
        return;
    const QModelIndex parent_index = index.sibling(index.row(), 0);
    const int n = int(node->sub_nodes.size());
    // The node is made before the insertion is announced, so an element of another family
    // fails without leaving an announcement open; it is taken out again until the views are told.
    node->add_child(child);
    std::unique_ptr<TreeNode> added = std::move(node->sub_nodes.back());
    node->sub_nodes.pop_back();
    beginInsertRows(parent_index, n, n);
    node->sub_nodes.push_back(std::move(added));
    endInsertRows();
}

void TreeModel::refresh_children(const QModelIndex &index, const QList<TreeElementPtr> &children)
{
    TreeNode *node = get_node(index);
    if (!node)
        return;
    const QModelIndex parent_index = index.sibling(index.row(), 0);
    // Removing the old rows and inserting the new ones keeps the folder and the rest of the
    // tree expanded, which a model reset would not.
    if (!node->sub_nodes.empty()) {
        beginRemoveRows(parent_index, 0, int(node->sub_nodes.size()) - 1);
        node->sub_nodes.clear();
        endRemoveRows();
    }
    if (children.isEmpty())
        return;
    // The new nodes are made before the insertion is announced (see add_child); a failure
    // leaves the folder empty.
    try {
        for (const auto &child : children)
            node->add_child(child);
    } catch (...) {
        node->sub_nodes.clear();
        throw;
    }
    TreeNodeList fresh;
    fresh.swap(node->sub_nodes);
    beginInsertRows(parent_index, 0, int(fresh.size()) - 1);
    node->sub_nodes.swap(fresh);
    endInsertRows();
}

QModelIndex TreeModel::find_by_uuid(const QString &uuid) const
{
    const QModelIndex start = index(0, 0);
    if (!start.isValid())
        return {};
    const QModelIndexList hits =
        match(start, Qt::WhatsThisRole, uuid, 1, Qt::MatchRecursive | Qt::MatchStartsWith);
    return hits.isEmpty() ? QModelIndex() : hits.first();
}

void TreeModel::reset_data()
{
    // A range from the first to the last top-level cell makes the views repaint their whole
    // viewport, children included; a notification with invalid corners is not a valid one.
    const int rows = rowCount();
    const int columns = columnCount();
    if (rows == 0 || columns == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(rows - 1, columns - 1));
}

void TreeModel::delete_node(const QModelIndex &index)
{
    TreeNode *node = get_node(index);
    if (!node)
        return;
    TreeNodeList &list = node->parent ? node->parent->sub_nodes : rootNodes;
    auto it = std::find_if(list.begin(), list.end(), [node](const auto &n) { return n.get() == node; });
    if (it == list.end())
        return;
    const int r = int(it - list.begin());
    beginRemoveRows(index.parent(), r, r);
    std::unique_ptr<TreeNode> removed = std::move(*it);
    list.erase(it);
    removed->parent = nullptr;
    // The following siblings move up, so their parent indexes stay right.
    for (size_t i = size_t(r); i < list.size(); ++i)
        list[i]->row = int(i);
    endRemoveRows();
}

QModelIndex TreeModel::_find_node(const std::function<bool(const TreeNode &)> &pred) const
{
    std::function<QModelIndex(const TreeNodeList &)> walk = [&](const TreeNodeList &list) -> QModelIndex {
        for (size_t i = 0; i < list.size(); ++i) {
            TreeNode *node = list[i].get();
            if (pred(*node))
                return createIndex(int(i), 0, node);
            const QModelIndex hit = walk(node->sub_nodes);
            if (hit.isValid())
                return hit;
        }
        return {};
    };
    return walk(rootNodes);
}

}  // namespace vantrel
