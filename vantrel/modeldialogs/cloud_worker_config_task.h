#pragma once
// Why the cloud worker configuration dialog is opened; the dialog lays itself out by it and the
// worksheet tab reads it back after OK. Members are only compared with one another.

namespace vantrel {

enum class CloudWorkerConfigTask {
    DEFAULT,
    UPLOAD_TO_CLOUD,
    CHANGE_DATA_SOURCE,
    CHANGE_NODE,
    CHANGE_ENGINE,
    CHANGE_SAMPLING_SETTINGS,
    VIEW_NODE_DETAILS,
    LOAD_FROM_ORIGINAL_SOURCE,
    REPLICATE,
};

}  // namespace vantrel
