#include "hierarchy_models/vtl_file_transfer_tree_element.h"

#include "shared/text_util.h"

#include <cmath>

namespace vantrel {

VTLFileTransferTreeElement::VTLFileTransferTreeElement(QString file_path, int64_t file_size, double file_epoch,
                                                       QList<VTLFileTransferTreeElementPtr> sub_elements)
    : file_path(std::move(file_path)), file_size(file_size), file_epoch(file_epoch), sub_elements(std::move(sub_elements))
{
    // Whole milliseconds, rounded down like the seconds the row shows.
    const double ms = std::floor(file_epoch * 1000.0);
    date_modified = QDateTime::fromMSecsSinceEpoch(std::isfinite(ms) ? qint64(ms) : 0, Qt::LocalTime);
    if (file_size != 0)
        file_size_text = QString::fromStdString(TextUtil::bytes_to_text(file_size));
}

double VTLFileTransferTreeElement::completed_percentage() const
{
    if (file_size <= 0)
        return 100.0;
    return double(completed_size) / double(file_size) * 100.0;
}

void VTLFileTransferTreeElement::increment_completed_size(int64_t transferred_size)
{
    completed_size += transferred_size;
}

}  // namespace vantrel
