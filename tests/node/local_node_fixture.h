#pragma once
// A local test node for one test suite: its own node home in a temporary folder, a real
// vantrel-node process started on first request, and the provider installed behind APIManager.

#include <QtTest>

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class LocalNodeFixture {
public:
    LocalNodeFixture()
    {
        home = dir.path() + QStringLiteral("/node");
        QDir().mkpath(home);
        provider = std::make_shared<vantrelcore::LocalNodeRequestProvider>(
            vantrelcore::LocalNodeProviderOptions{.node_home = home, .program = QStringLiteral(VANTREL_NODE_PROGRAM_PATH)});
        vantrelcore::APIManager::set_provider(provider);
        api = std::make_shared<vantrelcore::APIManager>(nullptr);
        node = std::make_shared<vantrelcore::LocalTestCloudNode>();
        node->ready = true;
    }
    ~LocalNodeFixture()
    {
        provider->shut_down();
        vantrelcore::APIManager::set_provider(nullptr);
    }

    // A client for requests that need no worksheet worker.
    vantrelcore::WebSocketClient client() const { return vantrelcore::WebSocketClient(node, QString()); }
    // The absolute path of a path inside the node home.
    QString path(const QString &relative) const { return home + QLatin1Char('/') + relative; }

    QTemporaryDir dir;
    QString home;
    std::shared_ptr<vantrelcore::LocalNodeRequestProvider> provider;
    std::shared_ptr<vantrelcore::APIManager> api;
    std::shared_ptr<vantrelcore::LocalTestCloudNode> node;
};

}  // namespace testsupport
