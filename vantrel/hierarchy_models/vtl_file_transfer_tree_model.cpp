#include "hierarchy_models/vtl_file_transfer_tree_model.h"

#include "hierarchy_models/date_time_text.h"

namespace vantrel {

VTLFileTransferTreeModel::VTLFileTransferTreeModel(QList<VTLFileTransferTreeElementPtr> root_elements)
    : ElementTreeModel(std::move(root_elements))
{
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
    return _find_node([&file_path](const TreeNode &node) {
        return static_cast<const VTLFileTransferTreeNode &>(node).ref->file_path == file_path;
    });
}

void VTLFileTransferTreeModel::increment_completed_size(const QString &file_path, int64_t transferred_size)
{
    VTLFileTransferTreeElement *e = element_of(find_by_file_path(file_path));
    if (!e)
        return;
    beginResetModel();
    e->increment_completed_size(transferred_size);
    endResetModel();
}

void VTLFileTransferTreeModel::reset_file_transfer_rates()
{
    beginResetModel();
    for (const auto &element : root_elements)
        element->completed_size = 0;
    endResetModel();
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
