#pragma once
// Requests to the workers on cloud nodes. Each request goes to the process-wide provider:
// by default one that answers that no cloud is reachable; tests install a scripted one.
// Requests may block and run on any thread; providers must be thread-safe.

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_def.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <memory>

namespace vantrelcore {

class NodeRequestProvider {
public:
    virtual ~NodeRequestProvider() = default;
    // Ends the given workers on the node.
    virtual OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) = 0;
};

// Answers every request with the error that no cloud is reachable.
class NoCloudNodeRequestProvider : public NodeRequestProvider {
public:
    static inline const QString ERROR_MSG = QStringLiteral("No cloud is reachable: cloud nodes cannot be contacted in this installation.");
    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override;
};

// For tests: records every request and answers with the result scripted for the node's name
// (success when none is scripted); a node named in `failing_nodes` makes the request throw.
class ScriptedNodeRequestProvider : public NodeRequestProvider {
public:
    struct Request {
        QString node_name;
        QStringList worker_id_list;
    };
    void set_result(const QString &node_name, const OPResult &result);
    void set_throws(const QString &node_name);
    QList<Request> requests() const;

    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override;

private:
    mutable QMutex _mutex;
    QHash<QString, OPResult> _results;
    QStringList _throwing;
    QList<Request> _requests;
};

class APIManager {
public:
    explicit APIManager(std::shared_ptr<CloudManager> cloud_manager);

    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list);

    std::shared_ptr<CloudManager> cloud_manager;

    // Installs the provider of every manager constructed afterwards; null restores the
    // no-cloud provider.
    static void set_provider(std::shared_ptr<NodeRequestProvider> provider);
    static std::shared_ptr<NodeRequestProvider> provider();

private:
    std::shared_ptr<NodeRequestProvider> _provider;
};

}  // namespace vantrelcore
