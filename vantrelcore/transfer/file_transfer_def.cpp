/*
 * Builds the texts that show where a transfer reads from and writes to. The transfer kind is
 * reduced to one end for the source and one for the target, each end becomes a label, and the path
 * follows it. The kind and the nodes must therefore be set before the texts are filled.
 */
#include "vantrelcore/transfer/file_transfer_def.h"

#include "vantrelcore/cloud/cloud_node.h"

namespace vantrelcore {

namespace {

enum class End { LOCAL, NODE, CLOUD };

End source_end(FileTransferType type)
{
    switch (type) {
    case FileTransferType::NODE_TO_LOCAL:
    case FileTransferType::NODE_TO_NODE:
    case FileTransferType::NODE_TO_CLOUD: return End::NODE;
    case FileTransferType::CLOUD_TO_LOCAL:
    case FileTransferType::CLOUD_TO_NODE:
    case FileTransferType::CLOUD_TO_CLOUD: return End::CLOUD;
    // The kinds that start with LOCAL_TO_ arrive here, as would a value not listed above.
    default: return End::LOCAL;
    }
}

End target_end(FileTransferType type)
{
    switch (type) {
    case FileTransferType::LOCAL_TO_NODE:
    case FileTransferType::NODE_TO_NODE:
    case FileTransferType::CLOUD_TO_NODE: return End::NODE;
    case FileTransferType::LOCAL_TO_CLOUD:
    case FileTransferType::NODE_TO_CLOUD:
    case FileTransferType::CLOUD_TO_CLOUD: return End::CLOUD;
    default: return End::LOCAL;
    }
}

QString end_text(End end, const std::shared_ptr<CloudNode> &node)
{
    switch (end) {
    case End::NODE:
        // A missing node or one without a name gives plain "Node", so a null pointer is allowed
        // here.
        return node && !node->name.isEmpty() ? QStringLiteral("Node ") + node->name : QStringLiteral("Node");
    case End::CLOUD: return QStringLiteral("Cloud storage");
    case End::LOCAL: break;
    }
    return QStringLiteral("Local");
}

}  // namespace

// A text that is already set is kept, so a second call does not pick up a changed path or node. A
// CLOUD_TO_NODE transfer of "in/a.csv" and "in/b.csv" gives the source text "Cloud storage:
// in/a.csv and 1 more".
void FileTransferDef::fill_display_texts()
{
    if (source_text.isEmpty()) {
        // value(0) gives an empty text for an empty path list, where at(0) would be out of range.
        source_text = end_text(source_end(file_transfer_type), source_node) + QStringLiteral(": ") +
                      source_path_list.value(0);
        if (source_path_list.size() > 1)
            source_text += QStringLiteral(" and %1 more").arg(source_path_list.size() - 1);
    }
    if (target_text.isEmpty())
        target_text = end_text(target_end(file_transfer_type), target_node) + QStringLiteral(": ") + target_dir_path;
}

}  // namespace vantrelcore
