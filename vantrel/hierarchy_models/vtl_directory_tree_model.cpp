/*
 * Serves the file and folder rows to the views and finds a row by its key. data() picks the text
 * by column, and the icon from the folder flag and then the end of the name. The size and date
 * texts come ready from the element, but the row count is formatted on each call because it is set
 * after the element was built.
 */
#include "hierarchy_models/vtl_directory_tree_model.h"

#include "glyphstore/icon_manager.h"
#include "shared/text_util.h"
#include "vantrelcore/core_def.h"

#include <QIcon>

namespace vantrel {

VTLDirectoryTreeModel::VTLDirectoryTreeModel(QList<VTLDirectoryTreeElementPtr> root_elements)
    : ElementTreeModel(std::move(root_elements)), icons(icons_glbl)
{
}

QVariant VTLDirectoryTreeModel::data(const QModelIndex &index, int role) const
{
    const VTLDirectoryTreeElement *e = element_of(index);
    if (!e)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case COLUMN_INDEX_NAME: return e->name;
        case COLUMN_INDEX_LAST_MODIFIED: return e->last_modified_text;
        case COLUMN_INDEX_SIZE: return e->size_text;
        case COLUMN_INDEX_TOTAL_ROWS:
            // An unknown count and a count of 0 both leave the cell empty.
            if (!e->total_rows || *e->total_rows == 0)
                return QString();
            return QString::fromStdString(TextUtil::rows_to_text(*e->total_rows, true, false));
        default: return {};
        }
    case Qt::WhatsThisRole:
        // The uuid comes first because find_by_uuid() matches the beginning of this text; the key
        // follows between "##" marks, as in "<uuid>##data/a.csv##".
        return e->uuid + QStringLiteral("##") + e->key + QStringLiteral("##");
    case Qt::DecorationRole: {
        if (column != COLUMN_INDEX_NAME)
            return {};
        const QString &name = e->name;
        // Tested before the name endings, so a folder called "sales.parquet" still gets the folder
        // icon.
        if (e->is_folder)
            return icons.folder_mini_icon();
        // These comparisons respect letter case: "a.csv" gets the table icon, "a.CSV" the one for
        // other files.
        if (name.endsWith(QLatin1String(".csv")) || name.endsWith(QLatin1String(".parquet"))
            || name.endsWith(QLatin1String(".part")))
            return icons.table_mini_icon();
        if (name.endsWith(QLatin1String(".xlsx")))
            return icons.xl_mini_icon();
        if (name.endsWith(vantrelcore::CoreDef::APP_FILE_TYPE))
            return icons.vantrel_mini_icon;
        if (name.endsWith(QLatin1String(".ipynb")))
            return icons.notebook_mini_icon();
        if (name.endsWith(QLatin1String(".sh")))
            return icons.script_mini_icon();
        if (name.endsWith(QLatin1String(".py")))
            return icons.python_mini_icon();
        return icons.other_mini_icon();
    }
    default: return {};
    }
}

QVariant VTLDirectoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case COLUMN_INDEX_NAME: return QString::fromLatin1(HEADER_COLUMN_NAME_TEXT);
    case COLUMN_INDEX_LAST_MODIFIED: return QString::fromLatin1(HEADER_COLUMN_LAST_MODIFIED_TEXT);
    case COLUMN_INDEX_SIZE: return QString::fromLatin1(HEADER_COLUMN_SIZE_TEXT);
    case COLUMN_INDEX_TOTAL_ROWS: return QString::fromLatin1(HEADER_COLUMN_TOTAL_ROWS);
    default: return {};
    }
}

// Walks the tree up to twice, depth first. With the rows "A.csv" and "a.csv", the key "a.csv"
// finds the second row in the first walk, while "A.CSV" finds the first row in the second walk.
// Rows not loaded yet cannot be found, and an empty key matches the first row without a key, such
// as a "Loading..." placeholder.
QModelIndex VTLDirectoryTreeModel::find_by_key(const QString &key) const
{
    // Keys are compared without regard to letter case, but a row whose key is exactly `key`
    // comes first: on a store where case counts, "a.csv" and "A.csv" are two files.
    const QModelIndex exact = _find_node([&key](const TreeNode &node) {
        // The cast holds because root nodes and child nodes alike are made by
        // VTLDirectoryTreeNode's create().
        return static_cast<const VTLDirectoryTreeNode &>(node).ref->key == key;
    });
    if (exact.isValid())
        return exact;
    return _find_node([&key](const TreeNode &node) {
        return static_cast<const VTLDirectoryTreeNode &>(node).ref->key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

}  // namespace vantrel
