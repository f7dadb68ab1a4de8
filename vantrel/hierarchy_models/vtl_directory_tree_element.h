#pragma once
// VTLDirectoryTreeElement: one file or folder of a folder or object-storage listing, with the
// texts its row shows. Built by the file-store explorers on the GUI thread.

#include "hierarchy_models/tree_element.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantrel {

class VTLDirectoryTreeElement;
using VTLDirectoryTreeElementPtr = std::shared_ptr<VTLDirectoryTreeElement>;

class VTLDirectoryTreeElement : public TreeElement {
public:
    VTLDirectoryTreeElement(QString name, QString key, QString prefix, std::optional<int64_t> size,
                            bool is_folder, std::optional<QDateTime> last_modified,
                            QList<VTLDirectoryTreeElementPtr> sub_elements, bool children_loaded,
                            std::optional<int64_t> total_rows = std::nullopt);

    // The placeholder child of a folder not listed yet: "Loading...", no key, no children.
    static VTLDirectoryTreeElementPtr dummy_element();
    // True for a folder whose children were not listed yet.
    bool needs_load() const;

    // The name shown in the first column.
    QString name;
    // The full key or path; a folder's key is the prefix its children are listed under.
    QString key;
    // The prefix this entry was listed under.
    QString prefix;
    // Bytes; none when the listing gives no size.
    std::optional<int64_t> size;
    bool is_folder = false;
    std::optional<QDateTime> last_modified;
    // The children; a folder not listed yet holds the placeholder only.
    QList<VTLDirectoryTreeElementPtr> sub_elements;
    bool children_loaded = false;
    // Estimated number of data rows, set by the explorer after a preview.
    std::optional<int64_t> total_rows;

    // Made once by the constructor; later changes of size or last_modified do not reach them.
    QString size_text;
    QString last_modified_text;
};

}  // namespace vantrel
