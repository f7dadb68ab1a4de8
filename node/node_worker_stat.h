#pragma once
// The worker-statistics request of vantrel-node: a worker's process id and the memory it uses.
// The workers are threads of this one program, so both figures are the program's own.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeWorkerStat {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
    // The resident memory of this program in bytes; none when it cannot be read.
    static std::optional<qint64> resident_bytes();
    // The version text the node reports about itself.
    static QString version();
};

}  // namespace vantrelnode
