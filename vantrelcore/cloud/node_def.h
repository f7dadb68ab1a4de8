#pragma once
// Fixed places on a cloud node's file system.

#include <QString>

namespace vantrelcore {

struct NodeDef {
    // The node user's home folder.
    static inline const QString NODE_HOME_PATH = QStringLiteral("/home/ubuntu");
    // Where files uploaded for a worksheet go on a node, and on a node that runs on this
    // computer (inside its node folder).
    static inline const QString UPLOAD_FOLDER_IN_NODE = QStringLiteral("/home/ubuntu/vantrel/uploads/");
    static inline const QString UPLOAD_FOLDER_IN_LOCAL_NODE = QStringLiteral("vantrel/uploads/");
};

}  // namespace vantrelcore
