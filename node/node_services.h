#pragma once
// The known web services of vantrel-node (Jupyter Lab, MLflow, Airflow): started on request
// from an argument list, bound to the node's loopback address on a free port, one instance per
// service. A service whose program is not installed on the node says so. Secrets in the start
// arguments (MLflow's database address) go to the service's environment, never onto its
// command line, and nothing of them is logged. A caller's arguments never set the binding, the
// token or a detached start; a service ends with the node.

#include "node_dispatcher.h"

namespace vantrelnode {

class NodeServices {
public:
    static void register_handlers(NodeDispatcher &dispatcher);
    // Stops the services this node started, with all they started; on the main thread.
    static void stop_all();
    // The main-thread object on whose thread services are started; set while the node serves.
    static void set_host(QObject *host);
};

}  // namespace vantrelnode
