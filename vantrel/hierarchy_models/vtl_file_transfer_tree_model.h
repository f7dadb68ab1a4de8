#pragma once
// VTLFileTransferTreeModel: the item model of the file transfer tab's file list: path, size,
// modification time and the share already copied. A change of progress is announced as a
// dataChanged of the rows it touches. GUI thread.

#include "hierarchy_models/tree_model.h"
#include "hierarchy_models/vtl_file_transfer_tree_node.h"

#include <QHash>

namespace vantrel {

class VTLFileTransferTreeModel : public ElementTreeModel<VTLFileTransferTreeModel, VTLFileTransferTreeNode> {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 4;
    static constexpr int COLUMN_INDEX_FILE_PATH = 0;
    static constexpr int COLUMN_INDEX_FILE_SIZE = 1;
    static constexpr int COLUMN_INDEX_FILE_MODIFIED = 2;
    static constexpr int COLUMN_INDEX_COMPLETED_PERCENTAGE = 3;
    static constexpr const char *HEADER_COLUMN_FILE_PATH = "File Path";
    static constexpr const char *HEADER_COLUMN_FILE_SIZE = "Size";
    static constexpr const char *HEADER_COLUMN_FILE_MODIFIED = "Last Modified";
    static constexpr const char *HEADER_COLUMN_COMPLETED_PERCENTAGE = "Completed %";

    // A call without a role is a call for the display role, as everywhere in Qt's item-model
    // interface: a call through QAbstractItemModel gets that default whatever this class
    // declares (default arguments follow the caller's static type), so a different default here
    // would make the same call answer differently depending on the pointer it went through.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The first row, depth first from the first root row, whose path equals `file_path`
    // exactly; an invalid index when there is none.
    QModelIndex find_by_file_path(const QString &file_path) const;
    // Adds the bytes to the file's copied size, announced for that row's completion cell;
    // nothing (and no notification) for a path that no row holds.
    void increment_completed_size(const QString &file_path, int64_t transferred_size);
    // Sets the copied size of every top-level file back to 0, announced for the completion
    // column.
    void reset_file_transfer_rates();
    // True when every top-level file is copied (an empty list counts as done).
    bool all_completed() const;

protected:
    explicit VTLFileTransferTreeModel(QList<VTLFileTransferTreeElementPtr> root_elements);

private:
    // The first top-level row of each path, for lists without sub-rows (the transfer list):
    // a look-up per progress report stays cheap for long lists. Used only while _flat holds:
    // no row has had a sub-row, whether built with the model or added to it later.
    mutable QHash<QString, int> _top_row_of_path;
    mutable bool _top_rows_indexed = false;
    bool _flat = true;

    friend class ElementTreeModel<VTLFileTransferTreeModel, VTLFileTransferTreeNode>;
};

}  // namespace vantrel
