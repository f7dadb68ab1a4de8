#include "hierarchy_models/vtl_file_transfer_tree_element.h"

#include "shared/text_util.h"

#include <cmath>

namespace vantrel {

VTLFileTransferTreeElement::VTLFileTransferTreeElement(QString file_path, int64_t file_size, double file_epoch,
                                                       QList<VTLFileTransferTreeElementPtr> sub_elements)
    : file_path(std::move(file_path)), file_size(file_size), file_epoch(file_epoch), sub_elements(std::move(sub_elements))
{
    // Whole milliseconds, rounded down like the seconds the row shows. A time that is no number
    // or lies beyond any date (NaN, infinite or out of range, from a damaged listing) has no
    // date: the row shows the epoch's start rather than the whole transfer list failing over one
    // file's time. The bound keeps the conversion to whole milliseconds defined.
    const double ms = std::floor(file_epoch * 1000.0);
    constexpr double limit = 9.0e18;
    const bool has_date = std::isfinite(ms) && ms > -limit && ms < limit;
    date_modified = QDateTime::fromMSecsSinceEpoch(has_date ? qint64(ms) : 0, Qt::LocalTime);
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
