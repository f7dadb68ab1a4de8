#include "hierarchy_models/vtl_cloud_node_tree_element.h"

#include "shared/text_util.h"
#include "vantrelcore/frame/value_format.h"

#include <cmath>

namespace vantrel {

namespace {

// The shortest text that reads back as the same number, with ".0" for a whole value.
QString float_text(double value)
{
    return QString::fromStdString(vantrelcore::ValueFormat::float_repr(value));
}

std::optional<QString> bytes_text(const std::optional<int64_t> &bytes)
{
    if (!bytes || *bytes == 0)
        return std::nullopt;
    return QString::fromStdString(TextUtil::bytes_to_text(*bytes));
}

}  // namespace

VTLCloudNodeTreeElement::VTLCloudNodeTreeElement(const VTLCloudNodeTreeElementArgs &args)
    : state(args.state),
      ready(args.ready),
      name(args.name),
      instance_id(args.instance_id),
      tree_type(args.tree_type),
      cpu_cores(args.cpu_cores),
      gpu_cores(args.gpu_cores),
      total_mem_gb(args.total_memory_gb),
      free_mem_gb(args.free_memory_gb),
      free_mem_percentage(args.free_memory_percentage),
      disk_total(args.disk_total),
      disk_free(args.disk_free),
      disk_free_percentage(args.disk_free_percentage),
      workers(args.workers),
      sub_elements(args.sub_elements)
{
    if (ready)
        ready_text = QStringLiteral("Ready!");
    else if (state == vantrelcore::NodeState::RUNNING)
        ready_text = QStringLiteral("Waiting..");

    total_mem_text = float_text(total_mem_gb) + QStringLiteral(" GB");
    if (free_mem_gb)
        free_mem_text = float_text(*free_mem_gb) + QStringLiteral(" GB");

    // Zero, like a missing figure, leaves the cell empty (node agents report 0 before they have
    // measured); a full disk still shows through the red colour of its cell. Not-a-number is no
    // figure either.
    if (free_mem_percentage && !std::isnan(*free_mem_percentage) && *free_mem_percentage != 0.0)
        free_memory_percentage_text = float_text(*free_mem_percentage);

    disk_total_text = bytes_text(disk_total);
    disk_free_text = bytes_text(disk_free);

    // A share that is no number or infinite has no whole number to show: no figure, while its
    // cell keeps the colour rule of the stored value.
    if (disk_free_percentage && std::isfinite(*disk_free_percentage) && *disk_free_percentage != 0.0) {
        // The default rounding mode takes halves to the even neighbour; a small share that rounds
        // to nothing still shows as "0".
        const double rounded = std::nearbyint(*disk_free_percentage);
        disk_free_percentage_text = QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 0);
    }
}

}  // namespace vantrel
