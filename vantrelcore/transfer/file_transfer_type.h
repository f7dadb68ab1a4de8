#pragma once
// The direction of a file transfer between the local disk, a cloud node and cloud storage.
// A plain value: any thread.

namespace vantrelcore {

enum class FileTransferType {
    LOCAL_TO_LOCAL,
    LOCAL_TO_NODE,
    LOCAL_TO_CLOUD,
    NODE_TO_LOCAL,
    NODE_TO_NODE,
    NODE_TO_CLOUD,
    CLOUD_TO_LOCAL,
    CLOUD_TO_NODE,
    CLOUD_TO_CLOUD,
};

}  // namespace vantrelcore
