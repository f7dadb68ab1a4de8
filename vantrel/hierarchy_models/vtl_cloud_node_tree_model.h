#pragma once
// VTLCloudNodeTreeModel: the item model of the cloud nodes tab's node table: fourteen columns
// of state, readiness, type and resource figures, a state icon and a text colour per row that
// follows the node's state. One snapshot of the node list; GUI thread.

#include "hierarchy_models/tree_model.h"
#include "hierarchy_models/vtl_cloud_node_tree_node.h"

namespace vantrel {

class IconManager;

class VTLCloudNodeTreeModel : public ElementTreeModel<VTLCloudNodeTreeModel, VTLCloudNodeTreeNode> {
    Q_OBJECT
public:
    static constexpr int COLUMN_COUNT = 14;
    static constexpr int COLUMN_INDEX_STATE = 0;
    static constexpr int COLUMN_INDEX_READY = 1;
    static constexpr int COLUMN_INDEX_NAME = 2;
    static constexpr int COLUMN_INDEX_TYPE = 3;
    static constexpr int COLUMN_INDEX_CPU_CORES = 4;
    static constexpr int COLUMN_INDEX_GPU_CORES = 5;
    static constexpr int COLUMN_INDEX_TOTAL_MEM = 6;
    static constexpr int COLUMN_INDEX_FREE_MEM = 7;
    static constexpr int COLUMN_INDEX_FREE_MEM_PERCENTAGE = 8;
    static constexpr int COLUMN_INDEX_DISK_TOTAL = 9;
    static constexpr int COLUMN_INDEX_DISK_FREE = 10;
    static constexpr int COLUMN_INDEX_DISK_FREE_PERCENTAGE = 11;
    static constexpr int COLUMN_INDEX_WORKERS = 12;
    static constexpr int COLUMN_INDEX_INSTANCE_ID = 13;
    static constexpr const char *HEADER_COLUMN_STATE_TEXT = "Status";
    static constexpr const char *HEADER_COLUMN_READY_TEXT = "Ready?";
    static constexpr const char *HEADER_COLUMN_NAME_TEXT = "Name";
    static constexpr const char *HEADER_COLUMN_TYPE_TEXT = "Type";
    static constexpr const char *HEADER_COLUMN_CPU_CORES_TEXT = "vCPU";
    static constexpr const char *HEADER_COLUMN_GPU_CORES_TEXT = "GPU";
    static constexpr const char *HEADER_COLUMN_TOTAL_MEM_TEXT = "Total Memory";
    static constexpr const char *HEADER_COLUMN_FREE_MEM_TEXT = "Free Memory";
    static constexpr const char *HEADER_COLUMN_FREE_MEM_PERCENTAGE_TEXT = "Free Mem %";
    static constexpr const char *HEADER_COLUMN_DISK_TOTAL_TEXT = "Total Disk";
    static constexpr const char *HEADER_COLUMN_DISK_FREE_TEXT = "Free Disk";
    static constexpr const char *HEADER_COLUMN_DISK_FREE_PERCENTAGE_TEXT = "Free Disk %";
    static constexpr const char *HEADER_COLUMN_WORKERS_TEXT = "Workers";
    static constexpr const char *HEADER_COLUMN_INSTANCE_ID_TEXT = "Instance Id";

    // Below this free-disk percentage the Free Disk % cell turns red.
    static constexpr double DISK_FREE_PERCENTAGE_WARNING = 10.0;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    IconManager &icons;

protected:
    explicit VTLCloudNodeTreeModel(QList<VTLCloudNodeTreeElementPtr> root_elements);

private:
    friend class ElementTreeModel<VTLCloudNodeTreeModel, VTLCloudNodeTreeNode>;
};

}  // namespace vantrel
