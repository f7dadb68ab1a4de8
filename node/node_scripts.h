#pragma once
// Running script files of the node home as child processes: an argument list, never a shell
// command line; output captured; ended when the time limit passes. Pool threads.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeScripts {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
};

}  // namespace vantrelnode
