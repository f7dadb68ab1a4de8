#include "vantrelcore/cloud/api_manager.h"

namespace vantrelcore {

namespace {

QMutex provider_mutex;

std::shared_ptr<NodeRequestProvider> &installed_provider()
{
    static std::shared_ptr<NodeRequestProvider> provider = std::make_shared<NoCloudNodeRequestProvider>();
    return provider;
}

}  // namespace

OPResult NoCloudNodeRequestProvider::kill_workers(const CloudNode &, const QStringList &)
{
    return OPResult::fail(ERROR_MSG);
}

void ScriptedNodeRequestProvider::set_result(const QString &node_name, const OPResult &result)
{
    QMutexLocker lock(&_mutex);
    _results.insert(node_name, result);
}

void ScriptedNodeRequestProvider::set_throws(const QString &node_name)
{
    QMutexLocker lock(&_mutex);
    _throwing << node_name;
}

QList<ScriptedNodeRequestProvider::Request> ScriptedNodeRequestProvider::requests() const
{
    QMutexLocker lock(&_mutex);
    return _requests;
}

OPResult ScriptedNodeRequestProvider::kill_workers(const CloudNode &node, const QStringList &worker_id_list)
{
    QMutexLocker lock(&_mutex);
    _requests << Request{node.name, worker_id_list};
    if (_throwing.contains(node.name))
        throw VTLError(QStringLiteral("Connection to %1 refused").arg(node.name));
    return _results.value(node.name, OPResult::ok());
}

APIManager::APIManager(std::shared_ptr<CloudManager> manager) : cloud_manager(std::move(manager)), _provider(provider()) {}

OPResult APIManager::kill_workers(const CloudNode &node, const QStringList &worker_id_list)
{
    return _provider->kill_workers(node, worker_id_list);
}

void APIManager::set_provider(std::shared_ptr<NodeRequestProvider> new_provider)
{
    QMutexLocker lock(&provider_mutex);
    installed_provider() = new_provider ? std::move(new_provider) : std::make_shared<NoCloudNodeRequestProvider>();
}

std::shared_ptr<NodeRequestProvider> APIManager::provider()
{
    QMutexLocker lock(&provider_mutex);
    return installed_provider();
}

}  // namespace vantrelcore
