#include "vantrelcore/cloud/node_clean_up.h"

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/log_manager.h"

namespace vantrelcore {

NodeCleanUp::NodeCleanUp(std::shared_ptr<CloudManager> manager) : cloud_manager(std::move(manager)) {}

void NodeCleanUp::clean_up_workers()
{
    if (!cloud_manager)
        return;
    Logger &logger = log_manager_glbl.get_logger();
    APIManager api_manager(cloud_manager);
    // A copy: the list may change while requests block.
    const QList<std::shared_ptr<CloudNode>> nodes = cloud_manager->node_list;
    for (const auto &node : nodes) {
        if (!node || !node->ready || node->worker_id_list.isEmpty())
            continue;
        const QString failed = QStringLiteral("Could not kill workers of %1. Consider resetting cloud node").arg(node->name);
        try {
            logger.debug(QStringLiteral("Killing %1 workers of %2").arg(node->worker_id_list.size()).arg(node->name));
            const OPResult result = api_manager.kill_workers(*node, node->worker_id_list);
            if (!result.success)
                logger.info(failed);
        } catch (...) {
            logger.info(failed, true);
        }
    }
    // Lets go of the provider's connections and of a local node process it started.
    try {
        APIManager::provider()->shut_down();
    } catch (...) {
        logger.info(QStringLiteral("Could not close the connections to the cloud nodes"), true);
    }
}

}  // namespace vantrelcore
