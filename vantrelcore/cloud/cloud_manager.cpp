/*
 * Keeps the list of the user's cloud nodes and answers lookups on it. A refresh first gathers
 * nodes from the provider without holding the lock, then merges them into the existing objects and
 * swaps the list in under the lock. If the provider throws, the old list stays as it was. The
 * lookups return shared objects, so their fields still need lock() when another thread may
 * refresh.
 */
#include "vantrelcore/cloud/cloud_manager.h"

#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conf/core_conf.h"

namespace vantrelcore {

// The configuration store keeps a reference, so core_conf must outlive it.
CloudManager::CloudManager(CoreConf *core_conf)
    : cloud_conf_manager(std::make_shared<CloudConfManager>(core_conf ? *core_conf : core_conf_glbl))
{
}

QList<std::shared_ptr<CloudNode>> CloudManager::snapshot() const
{
    // Only the pointers are copied; the nodes are the same objects a refresh updates.
    QMutexLocker lock(&_mutex);
    return node_list;
}

void CloudManager::refresh_node_list(const CloudRegionDefPtr &region, const CloudAuthPtr &auth, const QString &username)
{
    // Tickets order overlapping refreshes by their start: if refresh 2 has been applied when the
    // slower refresh 1 arrives, 1 < 2 and the older answer is dropped.
    const quint64 ticket = ++_next_ticket;
    QList<std::shared_ptr<CloudNode>> fresh;
    if (CoreDef::DEBUG)
        fresh << LocalTestNodeControl::listed_node();
    const bool vendor_region = region && !region->cloud.startsWith(QStringLiteral("local"), Qt::CaseInsensitive);
    if (vendor_region) {
        if (!auth || !auth->is_valid())
            throw VTLError(QStringLiteral("The cloud configuration holds no usable credentials"));
        fresh += CloudProvider::provider()->list_nodes(region, *auth, username);
    }
    QMutexLocker lock(&_mutex);
    if (ticket < _applied_ticket)
        return;
    _applied_ticket = ticket;
    QList<std::shared_ptr<CloudNode>> merged;
    for (const std::shared_ptr<CloudNode> &node : std::as_const(fresh)) {
        if (!node)
            continue;
        // Locks the mutex a second time on this thread, which works only because it is recursive.
        // The search still sees the old list, as node_list is replaced after the loop. A node with
        // an empty instance id never matches and gets a new object.
        std::shared_ptr<CloudNode> kept = find_node_by_instance_id(node->instance_id);
        if (kept) {
            // The assignment below overwrites the whole record, so the worker ids are set aside
            // and put back.
            const QStringList workers = kept->worker_id_list;
            *kept = *node;
            kept->worker_id_list = workers;
            merged << kept;
        } else {
            merged << node;
        }
    }
    node_list = merged;
}

QList<InstanceTemplate> CloudManager::list_current_instance_templates(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                                                      bool is_public)
{
    if (!region)
        throw VTLError(QStringLiteral("No cloud region is selected"));
    if (!auth)
        throw VTLError(QStringLiteral("The cloud configuration holds no usable credentials"));
    return CloudProvider::provider()->list_instance_templates(region, *auth, is_public);
}

std::shared_ptr<CloudNode> CloudManager::find_node_by_instance_id(const QString &instance_id) const
{
    QMutexLocker lock(&_mutex);
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && !instance_id.isEmpty() && node->instance_id == instance_id)
            return node;
    return nullptr;
}

std::shared_ptr<CloudNode> CloudManager::find_node_by_uuid(const QString &uuid) const
{
    QMutexLocker lock(&_mutex);
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && !uuid.isEmpty() && node->uuid == uuid)
            return node;
    return nullptr;
}

std::shared_ptr<CloudNode> CloudManager::get_ready_node_next_in_line() const
{
    QMutexLocker lock(&_mutex);
    // List order decides and nothing rotates: repeated calls return the same node while it stays
    // first and ready.
    for (const std::shared_ptr<CloudNode> &node : node_list)
        if (node && node->ready)
            return node;
    return nullptr;
}

}  // namespace vantrelcore
