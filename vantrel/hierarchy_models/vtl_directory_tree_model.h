#pragma once
// VTLDirectoryTreeModel: the item model of the file-store explorers' navigation tree: name,
// last change, size and estimated rows, an icon per file kind, folders filled when opened and
// rows found again by uuid or key. GUI thread.

#include "hierarchy_models/tree_model.h"
#include "hierarchy_models/vtl_directory_tree_node.h"

namespace vantrel {

class IconManager;

class VTLDirectoryTreeModel : public ElementTreeModel<VTLDirectoryTreeModel, VTLDirectoryTreeNode> {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 4;
    static constexpr int COLUMN_INDEX_NAME = 0;
    static constexpr int COLUMN_INDEX_LAST_MODIFIED = 1;
    static constexpr int COLUMN_INDEX_SIZE = 2;
    static constexpr int COLUMN_INDEX_TOTAL_ROWS = 3;
    static constexpr const char *HEADER_COLUMN_NAME_TEXT = "Name";
    static constexpr const char *HEADER_COLUMN_LAST_MODIFIED_TEXT = "Last Modified";
    static constexpr const char *HEADER_COLUMN_SIZE_TEXT = "Size";
    static constexpr const char *HEADER_COLUMN_TOTAL_ROWS = "Total Rows";

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The first row, depth first from the first root row, whose key equals `key` when letter
    // case is ignored; a row whose key equals it exactly is preferred. An invalid index when
    // there is none.
    QModelIndex find_by_key(const QString &key) const;

    IconManager &icons;

protected:
    explicit VTLDirectoryTreeModel(QList<VTLDirectoryTreeElementPtr> root_elements);

private:
    friend class ElementTreeModel<VTLDirectoryTreeModel, VTLDirectoryTreeNode>;
};

}  // namespace vantrel
