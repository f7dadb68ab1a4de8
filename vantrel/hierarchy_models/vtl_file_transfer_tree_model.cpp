#include "hierarchy_models/vtl_file_transfer_tree_model.h"

#include "hierarchy_models/date_time_text.h"

namespace vantrel {

VTLFileTransferTreeModel::VTLFileTransferTreeModel(QList<VTLFileTransferTreeElementPtr> root_elements)
    : ElementTreeModel(std::move(root_elements))
{
    for (const auto &element : this->root_elements)
        if (!element->sub_elements.isEmpty())
            _flat = false;
    // Rows added later under a row (add_child, refresh_children) end the shortcut of
    // find_by_file_path for good: a sub-row comes before the following top-level rows in the
    // search order, and the path index knows only the top level.
    connect(this, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int, int) {
        if (parent.isValid())
            _flat = false;
    });
}

QVariant VTLFileTransferTreeModel::data(const QModelIndex &index, int role) const
{
    const VTLFileTransferTreeElement *e = element_of(index);
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case COLUMN_INDEX_FILE_PATH: return e->file_path;
        case COLUMN_INDEX_FILE_SIZE: return e->file_size_text;
        case COLUMN_INDEX_FILE_MODIFIED: return local_date_time_text(e->date_modified);
        case COLUMN_INDEX_COMPLETED_PERCENTAGE: return e->completed_percentage();
        default: return {};
        }
    case Qt::WhatsThisRole:
        return e->file_path;
    default: return {};
    }
}

QVariant VTLFileTransferTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case COLUMN_INDEX_FILE_PATH: return QString::fromLatin1(HEADER_COLUMN_FILE_PATH);
    case COLUMN_INDEX_FILE_SIZE: return QString::fromLatin1(HEADER_COLUMN_FILE_SIZE);
    case COLUMN_INDEX_FILE_MODIFIED: return QString::fromLatin1(HEADER_COLUMN_FILE_MODIFIED);
    case COLUMN_INDEX_COMPLETED_PERCENTAGE: return QString::fromLatin1(HEADER_COLUMN_COMPLETED_PERCENTAGE);
    default: return {};
    }
}

QModelIndex VTLFileTransferTreeModel::find_by_file_path(const QString &file_path) const
{
    if (_flat && int(rootNodes.size()) == root_elements.size()) {
        if (!_top_rows_indexed) {
            _top_row_of_path.reserve(root_elements.size());
            // insert() replaces: walk backwards so that the first row of a path wins.
            for (int row = int(root_elements.size()) - 1; row >= 0; --row)
                _top_row_of_path.insert(root_elements.at(row)->file_path, row);
            _top_rows_indexed = true;
        }
        const auto it = _top_row_of_path.constFind(file_path);
        if (it == _top_row_of_path.cend())
            return {};
        const QModelIndex found = index(*it, 0);
        if (const VTLFileTransferTreeElement *e = element_of(found); e && e->file_path == file_path)
            return found;
    }
    return _find_node([&file_path](const TreeNode &node) {
        return static_cast<const VTLFileTransferTreeNode &>(node).ref->file_path == file_path;
    });
}

void VTLFileTransferTreeModel::increment_completed_size(const QString &file_path, int64_t transferred_size)
{
    VTLFileTransferTreeElement *e = element_of(find_by_file_path(file_path));
    if (!e)
        return;
    e->increment_completed_size(transferred_size);
    // Only this cell changed: a model reset per chunk would make every view query all rows again
    // and lose its current and selected rows many times a second.
    const QModelIndex cell = find_by_file_path(file_path).siblingAtColumn(COLUMN_INDEX_COMPLETED_PERCENTAGE);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
}

void VTLFileTransferTreeModel::reset_file_transfer_rates()
{
    for (const auto &element : root_elements)
        element->completed_size = 0;
    // As for an increment: the percentages changed, not the rows, so the views keep their
    // current and selected rows.
    const int rows = rowCount();
    if (rows > 0)
        Q_EMIT dataChanged(index(0, COLUMN_INDEX_COMPLETED_PERCENTAGE), index(rows - 1, COLUMN_INDEX_COMPLETED_PERCENTAGE),
                           {Qt::DisplayRole});
}

bool VTLFileTransferTreeModel::all_completed() const
{
    for (const auto &element : root_elements) {
        if (element->completed_percentage() < 100.0)
            return false;
    }
    return true;
}

}  // namespace vantrel
