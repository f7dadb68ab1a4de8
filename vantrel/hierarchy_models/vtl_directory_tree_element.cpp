/*
 * Builds the row of one file or folder: the constructor takes over the listing's values and makes
 * the size and date texts from them, and needs_load() tells whether a folder still has to be
 * listed.
 */
#include "hierarchy_models/vtl_directory_tree_element.h"

#include "hierarchy_models/date_time_text.h"
#include "shared/text_util.h"

namespace vantrel {

VTLDirectoryTreeElement::VTLDirectoryTreeElement(QString name, QString key, QString prefix,
                                                 std::optional<int64_t> size, bool is_folder,
                                                 std::optional<QDateTime> last_modified,
                                                 QList<VTLDirectoryTreeElementPtr> sub_elements,
                                                 bool children_loaded, std::optional<int64_t> total_rows)
    : name(std::move(name)),
      key(std::move(key)),
      prefix(std::move(prefix)),
      size(size),
      is_folder(is_folder),
      last_modified(std::move(last_modified)),
      sub_elements(std::move(sub_elements)),
      children_loaded(children_loaded),
      total_rows(total_rows)
{
    // The parameters hide the members of the same name, and last_modified has already been moved
    // from, so the members are read through this->. A folder, a missing size or a size of 0 leaves
    // the text empty.
    if (this->size && *this->size != 0 && !this->is_folder)
        size_text = QString::fromStdString(TextUtil::bytes_to_text(*this->size));
    if (this->last_modified)
        last_modified_text = date_time_text(*this->last_modified);
}

VTLDirectoryTreeElementPtr VTLDirectoryTreeElement::dummy_element()
{
    // Not a folder, so needs_load() is false for it although its children_loaded is false too.
    return std::make_shared<VTLDirectoryTreeElement>(QStringLiteral("Loading..."), QString(), QString(),
                                                     std::nullopt, false, std::nullopt,
                                                     QList<VTLDirectoryTreeElementPtr>(), false);
}

bool VTLDirectoryTreeElement::needs_load() const
{
    return is_folder && !children_loaded;
}

}  // namespace vantrel
