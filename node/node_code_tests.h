#pragma once
// Code tests on vantrel-node: a worker samples its worksheet's data and runs a Python function
// (in the Python child) or an SQL query (the engine's SQL step, the table name quoted as an
// identifier) on the sample, answering with the result as Base64 of UTF-8 CSV. Runs on the
// worker's own thread, after its loads and step runs.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeCodeTests {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
};

}  // namespace vantrelnode
