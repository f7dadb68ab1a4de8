/*
 * Answers the views' questions about the cloud node table: data() finds the element behind an
 * index and picks text, icon or colour by role, and headerData() gives the column titles. The
 * memory and disk texts are handed out as the element's constructor made them, while icon and
 * colours are worked out from the state on each call. Nothing here changes an element, so a field
 * changed in place shows once the views ask again, for instance after reset_data().
 */
#include "hierarchy_models/vtl_cloud_node_tree_model.h"

#include "glyphstore/icon_manager.h"

#include <QBrush>
#include <QColor>
#include <QIcon>

namespace vantrel {

using vantrelcore::NodeState;

namespace {

// A missing text becomes an invalid QVariant, which leaves the cell blank.
QVariant optional_text(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// The SVG colour name of a row's text; "darkGray" is lighter than "gray".
QLatin1String state_colour(const VTLCloudNodeTreeElement &e)
{
    // The ready flag counts only while the node is RUNNING; a STOPPED, TERMINATED or UNKNOWN node
    // falls through to gray.
    switch (e.state) {
    case NodeState::RUNNING: return e.ready ? QLatin1String("green") : QLatin1String("orange");
    case NodeState::PENDING:
    case NodeState::STARTING: return QLatin1String("orange");
    case NodeState::STOPPING:
    case NodeState::SHUTTING_DOWN: return QLatin1String("darkGray");
    default: return QLatin1String("gray");
    }
}

}  // namespace

VTLCloudNodeTreeModel::VTLCloudNodeTreeModel(QList<VTLCloudNodeTreeElementPtr> root_elements)
    : ElementTreeModel(std::move(root_elements)), icons(icons_glbl)
{
}

QVariant VTLCloudNodeTreeModel::data(const QModelIndex &index, int role) const
{
    const VTLCloudNodeTreeElement *e = element_of(index);
    if (!e)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case COLUMN_INDEX_STATE: return vantrelcore::to_display_state(e->state).value;
        case COLUMN_INDEX_READY: return e->ready_text;
        case COLUMN_INDEX_NAME: return e->name;
        case COLUMN_INDEX_TYPE: return e->tree_type;
        case COLUMN_INDEX_CPU_CORES: return e->cpu_cores;
        // Zero GPUs show as an empty text, not "0"; both branches are wrapped in QVariant because
        // the conditional needs one common type.
        case COLUMN_INDEX_GPU_CORES: return e->gpu_cores > 0 ? QVariant(e->gpu_cores) : QVariant(QString());
        case COLUMN_INDEX_TOTAL_MEM: return e->total_mem_text;
        case COLUMN_INDEX_FREE_MEM: return optional_text(e->free_mem_text);
        case COLUMN_INDEX_FREE_MEM_PERCENTAGE: return optional_text(e->free_memory_percentage_text);
        case COLUMN_INDEX_DISK_TOTAL: return optional_text(e->disk_total_text);
        case COLUMN_INDEX_DISK_FREE: return optional_text(e->disk_free_text);
        case COLUMN_INDEX_DISK_FREE_PERCENTAGE: return optional_text(e->disk_free_percentage_text);
        case COLUMN_INDEX_WORKERS: return e->workers;
        case COLUMN_INDEX_INSTANCE_ID: return e->instance_id;
        default: return {};
        }
    case Qt::WhatsThisRole:
        // The same for each column of the row, and what find_by_uuid() compares with.
        return e->uuid;
    case Qt::DecorationRole:
        if (column != COLUMN_INDEX_STATE)
            return {};
        switch (e->state) {
        case NodeState::RUNNING: return e->ready ? icons.start_icon() : icons.start_orange_icon();
        case NodeState::PENDING:
        case NodeState::STARTING: return icons.start_orange_icon();
        case NodeState::STOPPING:
        case NodeState::SHUTTING_DOWN:
        case NodeState::STOPPED: return icons.stop_icon();
        case NodeState::TERMINATED: return icons.terminate_icon();
        default: return {};
        }
    case Qt::ForegroundRole:
        // Tested before the row colour so that it wins for this one cell. The stored value is
        // compared, not the rounded text: 9.6 shows as "10" and is still red, exactly 10.0 is not,
        // and 0 colours a cell without text. Not-a-number compares false and keeps the row colour.
        if (column == COLUMN_INDEX_DISK_FREE_PERCENTAGE && e->disk_free_percentage
            && *e->disk_free_percentage < DISK_FREE_PERCENTAGE_WARNING)
            return QBrush(QColor(QLatin1String("red")));
        return QBrush(QColor(state_colour(*e)));
    default: return {};
    }
}

QVariant VTLCloudNodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order must follow the COLUMN_INDEX_ values, since the section number is used directly as
    // the array index.
    static constexpr const char *headers[COLUMN_COUNT] = {
        HEADER_COLUMN_STATE_TEXT,       HEADER_COLUMN_READY_TEXT,
        HEADER_COLUMN_NAME_TEXT,        HEADER_COLUMN_TYPE_TEXT,
        HEADER_COLUMN_CPU_CORES_TEXT,   HEADER_COLUMN_GPU_CORES_TEXT,
        HEADER_COLUMN_TOTAL_MEM_TEXT,   HEADER_COLUMN_FREE_MEM_TEXT,
        HEADER_COLUMN_FREE_MEM_PERCENTAGE_TEXT, HEADER_COLUMN_DISK_TOTAL_TEXT,
        HEADER_COLUMN_DISK_FREE_TEXT,   HEADER_COLUMN_DISK_FREE_PERCENTAGE_TEXT,
        HEADER_COLUMN_WORKERS_TEXT,     HEADER_COLUMN_INSTANCE_ID_TEXT,
    };
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMN_COUNT)
        return {};
    return QString::fromLatin1(headers[section]);
}

}  // namespace vantrel
