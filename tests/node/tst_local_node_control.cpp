// The Cloud Nodes tab's operations on the real local test node: with the debug flag it is
// listed; its log is read; a reset and a reboot give a new worker process; stop ends the
// process and refuses requests until start; terminate keeps the node's folder; replication
// says that it needs cloud nodes.
#include "local_node_fixture.h"

#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/frame/value_format.h"

#include <QRegularExpression>

using vantrelcore::LocalNodeProcess;
using vantrelcore::NodeState;

class TestLocalNodeControl : public QObject {
    Q_OBJECT

    static qint64 running_pid(const QString &home)
    {
        const auto endpoint = LocalNodeProcess::read_endpoint(home);
        return endpoint ? endpoint->pid : 0;
    }

private Q_SLOTS:
    // The memory figures the Cloud Nodes tab shows read as a person writes them.
    void memory_figures_have_two_decimals()
    {
        QTemporaryDir dir;
        vantrelcore::LocalTestCloudNode node;
        QVERIFY(node.refresh_system_stat(dir.path()).success);
        QVERIFY(node.free_mem_gb && node.free_mem_percentage);
        const QRegularExpression short_text(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
        for (const double value : {node.instance_type_def.memory_gb, *node.free_mem_gb, *node.free_mem_percentage}) {
            const QString text = QString::fromStdString(vantrelcore::ValueFormat::float_repr(value));
            QVERIFY2(short_text.match(text).hasMatch(), qPrintable(text));
        }
    }

    void listed_and_driven()
    {
        testsupport::LocalNodeFixture f;
        const bool saved_debug = vantrelcore::CoreDef::DEBUG;
        vantrelcore::CoreDef::DEBUG = true;
        const auto restore = qScopeGuard([saved_debug] { vantrelcore::CoreDef::DEBUG = saved_debug; });
        auto manager = std::make_shared<vantrelcore::CloudManager>();
        vantrelcore::APIManager api(manager);
        const QString id = vantrelcore::LocalTestCloudNode::INSTANCE_ID;

        manager->refresh_node_list(nullptr, nullptr, QStringLiteral("local"));
        QCOMPARE(manager->snapshot().size(), 1);
        const auto listed = manager->find_node_by_instance_id(id);
        QVERIFY(listed && listed->ready && listed->state == NodeState::RUNNING);
        listed->worker_id_list = {QStringLiteral("w1")};

        // Never used: no log yet, which the log says rather than failing.
        {
            const auto [unused_log, unused_audit, unused_result] = api.view_logs(*listed, 0);
            QVERIFY2(unused_result.success, qPrintable(unused_result.msg));
            QVERIFY(unused_log.contains(QStringLiteral("has not written a log yet")));
        }
        // A reset starts the worker; the log is then there to read.
        QVERIFY(api.restart_node_svc(*listed, QStringLiteral("Service restart requested by the user")).success);
        const qint64 first = running_pid(f.home);
        QVERIFY(first > 0);
        const auto [core_log, audit_log, result] = api.view_logs(*listed, 0);
        QVERIFY2(result.success, qPrintable(result.msg));
        QVERIFY(!core_log.isEmpty());

        api.start_node(nullptr, nullptr, id, false, true);
        const qint64 rebooted = running_pid(f.home);
        QVERIFY(rebooted > 0 && rebooted != first);

        // Stop: the process ends, requests are refused, the list says stopped and the object
        // stays the one listed before, with the application's worker ids.
        api.stop_node(nullptr, nullptr, id);
        QCOMPARE(running_pid(f.home), 0);
        QVERIFY(!f.api->get_op_result(vantrelcore::CreateFolderRequest{.full_path = f.path(QStringLiteral("refused"))}, f.client()).success);
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("refused"))));
        manager->refresh_node_list(nullptr, nullptr, QStringLiteral("local"));
        QCOMPARE(manager->find_node_by_instance_id(id).get(), listed.get());
        QCOMPARE(listed->state, NodeState::STOPPED);
        QVERIFY(!listed->ready);
        QCOMPARE(listed->worker_id_list, QStringList{QStringLiteral("w1")});
        QVERIFY(!api.wait_until_node_to_be_ready(nullptr, nullptr, id, QStringLiteral("local"), 0, false));

        api.start_node(nullptr, nullptr, id, false, false);
        QVERIFY(running_pid(f.home) > 0);
        QVERIFY(api.wait_until_node_to_be_ready(nullptr, nullptr, id, QStringLiteral("local"), 0, false));
        QVERIFY(listed->ready);

        // Terminate keeps the folder; replication needs cloud nodes.
        QVERIFY(QFile(f.path(QStringLiteral("keep.txt"))).open(QIODevice::WriteOnly));
        api.terminate_node(nullptr, nullptr, id);
        QCOMPARE(running_pid(f.home), 0);
        QVERIFY(QFile::exists(f.path(QStringLiteral("keep.txt"))));
        manager->refresh_node_list(nullptr, nullptr, QStringLiteral("local"));
        QCOMPARE(listed->state, NodeState::TERMINATED);
        const auto replicated = api.replicate_node(*listed, *listed);
        QVERIFY(replicated && !replicated->success);
        QVERIFY(replicated->msg.contains(QStringLiteral("needs cloud nodes")));
    }
};

QTEST_MAIN(TestLocalNodeControl)
#include "tst_local_node_control.moc"
