#include "nodecommon/node_clean_up.h"

#include "vantrelcore/cloud/api_manager.h"

#include <QMutexLocker>

namespace vantrel {

NodeCleanUp::NodeCleanUp(std::shared_ptr<vantrelcore::CloudManager> manager)
    : logger(vantrelcore::log_manager_glbl.get_logger()), cloud_manager(std::move(manager))
{
}

void NodeCleanUp::clean_up_workers()
{
    if (!cloud_manager)
        return;
    // A copy taken under the list's lock: a refresh job may still replace the list while the
    // requests block.
    const QList<std::shared_ptr<vantrelcore::CloudNode>> nodes = cloud_manager->snapshot();
    for (const auto &listed : nodes) {
        if (!listed)
            continue;
        // The jobs are ended only after this clean-up, so a refresh may still rewrite the
        // listed nodes in place (under the list's lock) while the requests go out: each node is
        // read from a copy taken under that lock, and the lock is not held while a request
        // blocks, so the refresh is not held up by it.
        vantrelcore::CloudNode node;
        {
            QMutexLocker lock(&cloud_manager->lock());
            node = *listed;
        }
        if (!node.ready || node.worker_id_list.isEmpty())
            continue;
        const QString failed = QStringLiteral("Could not kill workers of ") + node.name
                               + QStringLiteral(". Consider resetting cloud node");
        try {
            logger.debug(QStringLiteral("Killing %1 workers of %2").arg(node.worker_id_list.size()).arg(node.name));
            vantrelcore::APIManager api_manager(cloud_manager);
            const vantrelcore::OPResult result = api_manager.kill_workers(node, node.worker_id_list);
            if (!result.success)
                logger.info(failed);
        } catch (...) {
            logger.info(failed, true);
        }
    }
    // This is the last point of the shut-down at which nodes are spoken to: the tunnels close and
    // the jobs end next. So the provider lets go of its connections here, once every node was
    // asked (the requests need them), and a local node process it started does not outlive the
    // application. A failure to let go is only logged, like a node that could not be reached.
    try {
        vantrelcore::APIManager::provider()->shut_down();
    } catch (...) {
        logger.info(QStringLiteral("Could not close the connections to the cloud nodes"), true);
    }
}

}  // namespace vantrel
