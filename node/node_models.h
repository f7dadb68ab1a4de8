#pragma once
// The model, profile and system requests of vantrel-node. What this computer can serve is
// served: the node's memory and disk figures and downloads of node files. Model builds,
// registrations, searches and metadata need an MLflow tracking server and a model-building
// service, and data profiles a profiling service, none of which the local node has: those
// requests fail with a message naming what is missing, never with a success.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeModels {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
};

}  // namespace vantrelnode
