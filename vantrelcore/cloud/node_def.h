#pragma once
// Fixed places on a cloud node's file system.

#include "vantrelcore/core_def.h"

#include <QString>

namespace vantrelcore {

struct NodeDef {
    // The node user's home folder.
    static inline const QString NODE_HOME_PATH = QStringLiteral("/home/ubuntu");
    // Where files uploaded for a worksheet go on a node, and on a node that runs on this
    // computer: there relative to the node folder, so that it is CoreDef::UPLOAD_FOLDER_IN_LOCAL_NODE
    // for the usual node folder and stays inside any other one.
    static inline const QString UPLOAD_FOLDER_IN_NODE = CoreDef::UPLOAD_FOLDER_IN_NODE;
    static inline const QString UPLOAD_FOLDER_IN_LOCAL_NODE = QStringLiteral("uploads/");
    // The node levels of the core's definitions, also reachable here with the node's places.
    static constexpr double LOW_DISK_WARNING_LEVEL_PERCENTAGE = CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE;
    static constexpr double LOW_MEMORY_WARNING_LEVEL_PERCENTAGE = CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE;
    static constexpr int STARTING_NODE_INITIAL_SLEEP_SEC = CoreDef::STARTING_NODE_INITIAL_SLEEP_SEC;
};

}  // namespace vantrelcore
