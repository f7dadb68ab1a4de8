#pragma once
// The shut-down clean-up of cloud nodes: ends the workers the application started on every
// ready node. Runs on its caller's thread and blocks for the node requests.

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/log_manager.h"

#include <memory>

namespace vantrel {

class NodeCleanUp {
public:
    explicit NodeCleanUp(std::shared_ptr<vantrelcore::CloudManager> cloud_manager);

    // For each ready node with workers, asks the node to end them; a node that fails is
    // logged ("Could not kill workers of ...") and the next one follows. Then the request
    // provider closes its connections (ending a local node process it started).
    void clean_up_workers();

    vantrelcore::Logger &logger;
    std::shared_ptr<vantrelcore::CloudManager> cloud_manager;
};

}  // namespace vantrel
