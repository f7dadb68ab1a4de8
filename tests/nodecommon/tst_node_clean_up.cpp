// The shut-down clean-up of cloud nodes: which nodes are asked, failures logged node by node,
// and the no-cloud provider.
#include <QtTest>

#include "vantrelcore/cloud/api_manager.h"
#include "nodecommon/node_clean_up.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"

#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace vantrelcore;
using vantrel::NodeCleanUp;

namespace {

std::shared_ptr<CloudNode> node(const QString &name, bool ready, const QStringList &workers)
{
    auto n = std::make_shared<CloudNode>();
    n->name = name;
    n->ready = ready;
    n->worker_id_list = workers;
    return n;
}

// A node provider that, while a kill request is under way, rewrites the listed nodes in place
// as a refresh job does, and notes whether another thread could take the list's lock meanwhile.
class RewritingProvider : public ScriptedNodeRequestProvider {
public:
    std::shared_ptr<CloudManager> manager;
    QString name_seen;
    QStringList workers_seen;
    bool lock_free = false;

    OPResult kill_workers(const CloudNode &node, const QStringList &worker_id_list) override
    {
        std::unique_ptr<QThread> probe(QThread::create([this] {
            if (manager->lock().tryLock()) {
                lock_free = true;
                manager->lock().unlock();
            }
        }));
        probe->start();
        probe->wait();
        {
            QMutexLocker lock(&manager->lock());
            for (const auto &listed : std::as_const(manager->node_list)) {
                listed->name = QStringLiteral("renamed");
                listed->worker_id_list = {QStringLiteral("other")};
            }
        }
        name_seen = node.name;
        workers_seen = worker_id_list;
        return ScriptedNodeRequestProvider::kill_workers(node, worker_id_list);
    }
};

// A scripted provider that notes when it is let go: how many requests it had answered by then,
// and how often; it may fail while letting go.
class ClosingProvider : public ScriptedNodeRequestProvider {
public:
    bool fails = false;
    QList<qsizetype> requests_at_shut_down;

    void shut_down() override
    {
        requests_at_shut_down << requests().size();
        if (fails)
            throw VTLError(QStringLiteral("socket already gone"));
    }
};

}  // namespace

class TestNodeCleanUp : public QObject {
    Q_OBJECT
    QList<QPair<LogLevel, QString>> entries;

private Q_SLOTS:
    void init()
    {
        entries.clear();
        log_manager_glbl.get_logger().set_stderr_enabled(false);
        log_manager_glbl.get_logger().set_listener([this](LogLevel level, const QString &text) { entries << qMakePair(level, text); });
    }
    void cleanup()
    {
        APIManager::set_provider(nullptr);
        log_manager_glbl.get_logger().set_listener({});
        log_manager_glbl.get_logger().set_stderr_enabled(true);
    }

    void ready_nodes_with_workers_are_asked()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        scripted->set_result(QStringLiteral("beta"), OPResult::fail(QStringLiteral("busy")));
        scripted->set_throws(QStringLiteral("gamma"));
        APIManager::set_provider(scripted);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        auto manager = std::make_shared<CloudManager>(&conf);
        manager->node_list = {node(QStringLiteral("alpha"), true, {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w7")}),
                              nullptr,
                              node(QStringLiteral("stopped"), false, {QStringLiteral("w3")}),
                              node(QStringLiteral("idle"), true, {}),
                              node(QStringLiteral("beta"), true, {QStringLiteral("w4")}),
                              node(QStringLiteral("gamma"), true, {QStringLiteral("w5")}),
                              node(QStringLiteral("delta"), true, {QStringLiteral("w6")})};
        NodeCleanUp(manager).clean_up_workers();
        const auto requests = scripted->requests();
        QStringList asked;
        for (const auto &r : requests)
            asked << r.node_name;
        // A failing node does not stop the others.
        QCOMPARE(asked, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("delta")}));
        QCOMPARE(requests.at(0).worker_id_list, (QStringList{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w7")}));
        QVERIFY(entries.contains(qMakePair(LogLevel::DEBUG_LEVEL, QStringLiteral("Killing 3 workers of alpha"))));
        // Skipped nodes leave no trace in the log.
        for (const auto &e : std::as_const(entries))
            QVERIFY2(!e.second.contains(QStringLiteral("stopped")) && !e.second.contains(QStringLiteral("idle")), qPrintable(e.second));
        QCOMPARE(entries.count(qMakePair(LogLevel::INFO, QStringLiteral("Could not kill workers of beta. Consider resetting cloud node"))), 1);
        int beta_lines = 0;
        for (const auto &e : std::as_const(entries))
            beta_lines += e.second.contains(QStringLiteral("workers of beta")) && e.first == LogLevel::INFO ? 1 : 0;
        QCOMPARE(beta_lines, 1);
        // The request that threw: one info line, the error text with the traceback attached.
        QStringList gamma_lines;
        for (const auto &e : std::as_const(entries))
            if (e.first == LogLevel::INFO && e.second.contains(QStringLiteral("workers of gamma")))
                gamma_lines << e.second;
        QCOMPARE(gamma_lines.size(), 1);
        QVERIFY2(gamma_lines.first().startsWith(QStringLiteral("Could not kill workers of gamma. Consider resetting cloud node"))
                     && gamma_lines.first().contains(QStringLiteral("Connection to gamma refused")),
                 qPrintable(gamma_lines.first()));
        for (const auto &e : std::as_const(entries))
            QVERIFY2(!e.second.contains(QStringLiteral("of alpha.")) && !e.second.contains(QStringLiteral("of delta.")), qPrintable(e.second));
    }

    // A refresh that rewrites a listed node while its kill request is under way changes
    // nothing of that request, and is not held up by it.
    void request_works_on_the_node_as_read()
    {
        auto provider = std::make_shared<RewritingProvider>();
        APIManager::set_provider(provider);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        provider->manager = std::make_shared<CloudManager>(&conf);
        provider->manager->node_list = {node(QStringLiteral("alpha"), true, {QStringLiteral("w1"), QStringLiteral("w2")})};
        NodeCleanUp(provider->manager).clean_up_workers();
        QCOMPARE(provider->name_seen, QStringLiteral("alpha"));
        QCOMPARE(provider->workers_seen, (QStringList{QStringLiteral("w1"), QStringLiteral("w2")}));
        QVERIFY(provider->lock_free);
        QCOMPARE(provider->requests().size(), 1);
        QCOMPARE(provider->requests().first().node_name, QStringLiteral("alpha"));
    }

    // Once every node was asked, the provider lets go of its connections (and of a local node
    // process it started): after the last request, once per clean-up. A failure to let go is only
    // logged. The clean-up clears no list, so a second one asks the same nodes again.
    void provider_let_go_after_the_requests_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("closes") << false;
        QTest::newRow("fails to close") << true;
    }
    void provider_let_go_after_the_requests()
    {
        QFETCH(bool, fails);
        auto provider = std::make_shared<ClosingProvider>();
        provider->fails = fails;
        provider->set_throws(QStringLiteral("beta"));
        APIManager::set_provider(provider);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        auto manager = std::make_shared<CloudManager>(&conf);
        manager->node_list = {node(QStringLiteral("alpha"), true, {QStringLiteral("w1")}),
                              node(QStringLiteral("beta"), true, {QStringLiteral("w2")}),
                              node(QStringLiteral("gamma"), true, {QStringLiteral("w3")})};
        NodeCleanUp(manager).clean_up_workers();
        QCOMPARE(provider->requests_at_shut_down, QList<qsizetype>{3});
        int close_lines = 0;
        for (const auto &e : std::as_const(entries))
            close_lines += e.first == LogLevel::INFO && e.second.startsWith(QStringLiteral("Could not close the connections to the cloud nodes"))
                               ? 1
                               : 0;
        QCOMPARE(close_lines, fails ? 1 : 0);
        NodeCleanUp(manager).clean_up_workers();
        QStringList asked;
        for (const auto &r : provider->requests())
            asked << r.node_name;
        QCOMPARE(asked, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"),
                                     QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    }

    void no_nodes_no_requests()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        APIManager::set_provider(scripted);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        NodeCleanUp(std::make_shared<CloudManager>(&conf)).clean_up_workers();
        NodeCleanUp(nullptr).clean_up_workers();
        QVERIFY(scripted->requests().isEmpty());
        QVERIFY(entries.isEmpty());
    }

    void no_cloud_provider_fails_clearly()
    {
        APIManager::set_provider(nullptr);
        QTemporaryDir dir;
        CoreConf conf(dir.path());
        auto manager = std::make_shared<CloudManager>(&conf);
        const OPResult result = APIManager(manager).kill_workers(*node(QStringLiteral("n"), true, {QStringLiteral("w")}), {QStringLiteral("w")});
        QVERIFY(!result.success);
        QVERIFY(result.msg.contains(QStringLiteral("No cloud is reachable")));
        QVERIFY(manager->cloud_conf_manager);
        QVERIFY(!manager->cloud_conf_manager->get_default_cloud_conf());
    }
};

QTEST_GUILESS_MAIN(TestNodeCleanUp)
#include "tst_node_clean_up.moc"
