#pragma once
// VTLCloudNodeTreeElement: one cloud worker node's row of the cloud nodes tab, with every text
// the row shows made once, when the element is built. GUI thread.

#include "hierarchy_models/tree_element.h"
#include "vantrelcore/cloud/node_state.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantrel {

class VTLCloudNodeTreeElement;
using VTLCloudNodeTreeElementPtr = std::shared_ptr<VTLCloudNodeTreeElement>;

// The constructor's arguments, by name. The memory figures are stored under shorter names
// (total_memory_gb as total_mem_gb, free_memory_gb as free_mem_gb, free_memory_percentage as
// free_mem_percentage).
// Every member up to `workers` is required: the cloud nodes tab fills each one from the node.
// They have defaults only because a record written with designated initialisers cannot make a
// member required; the optional figures stay none unless given, and sub_elements stays empty.
struct VTLCloudNodeTreeElementArgs {
    vantrelcore::NodeState state = vantrelcore::NodeState::UNKNOWN;
    bool ready = false;
    QString name;
    QString instance_id;
    // The instance type's name.
    QString tree_type;
    int cpu_cores = 0;
    int gpu_cores = 0;
    double total_memory_gb = 0.0;
    std::optional<double> free_memory_gb;
    std::optional<double> free_memory_percentage;
    // Bytes.
    std::optional<int64_t> disk_total;
    std::optional<int64_t> disk_free;
    std::optional<double> disk_free_percentage;
    int workers = 0;
    QList<VTLCloudNodeTreeElementPtr> sub_elements;
};

class VTLCloudNodeTreeElement : public TreeElement {
public:
    explicit VTLCloudNodeTreeElement(const VTLCloudNodeTreeElementArgs &args);

    vantrelcore::NodeState state;
    bool ready;
    QString name;
    QString instance_id;
    QString tree_type;
    int cpu_cores;
    int gpu_cores;
    double total_mem_gb;
    std::optional<double> free_mem_gb;
    std::optional<double> free_mem_percentage;
    std::optional<int64_t> disk_total;
    std::optional<int64_t> disk_free;
    std::optional<double> disk_free_percentage;
    int workers;
    QList<VTLCloudNodeTreeElementPtr> sub_elements;

    // "Ready!", "Waiting.." (running, not ready yet) or empty.
    QString ready_text;
    // "16.0 GB", "15.25 GB".
    QString total_mem_text;
    // None without a figure; zero shows as "0.0 GB".
    std::optional<QString> free_mem_text;
    // The value with all its decimals, no per-cent sign; none for no figure or zero.
    std::optional<QString> free_memory_percentage_text;
    // Byte texts; none for no figure or zero.
    std::optional<QString> disk_total_text;
    std::optional<QString> disk_free_text;
    // The value rounded to a whole number (halves to even), no per-cent sign; none for no
    // figure or zero.
    std::optional<QString> disk_free_percentage_text;
};

}  // namespace vantrel
