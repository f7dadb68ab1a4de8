// The Cloud Nodes tab's jobs on their own over the scripted cloud: what each hands to the
// engine, what it leaves in its fields and its outcome, and which waits the tab asks for.
#include <QScopeGuard>
#include "cloud_tab_fixture.h"

#include "runtimecontext/app_state.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/core_def.h"

using namespace nodepane_test;
using vantrel::LaunchNodeThread;
using vantrel::NodeLogsThread;
using vantrel::ReplicateNodeThread;
using vantrel::StartNodeThread;
using vantrel::StopNodeThread;
using vantrel::TerminateNodeThread;
using vantrel::WaitNodeUntilReadyThread;

namespace {

// Runs a job to its end on its own thread.
void run(QThread &job)
{
    // Once wait() returns true the job's thread has ended, so callers can read the job's fields
    // without a lock. The 20 second limit turns a job that hangs into a failed check rather than a
    // test binary that never ends.
    job.start();
    QVERIFY(job.wait(20000));
}

// Builds a new object on every call, so two results are equal in content but not in pointer. That
// is why the tests compare credentials through describe() and not by address.
vantrelcore::CloudAuthPtr auth()
{
    auto a = std::make_shared<vantrelcore::CloudAuth>();
    a->access_key = QStringLiteral("AKIAEXAMPLEKEY1");
    a->secret_key = QStringLiteral("secret-part");
    return a;
}

// A cloud whose launch answers with an outcome it never settled.
class UnsettledLaunchCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    // The base class still does the launch, so the request is recorded and a node comes back. Only
    // the second half of the pair is swapped for a default OPResult, which has been settled
    // neither as success nor as failure.
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const vantrelcore::LaunchNodeRequest &request) override
    {
        auto launched = ScriptedCloudProvider::launch_node(request);
        return {launched.first, OPResult()};
    }
};

// The vendor refuses the launch yet names the node it had begun with.
class RefusedLaunchCloud : public vantrelcore::ScriptedCloudProvider {
public:
    using ScriptedCloudProvider::ScriptedCloudProvider;
    // As above the base class launches and supplies the node, but the outcome becomes a definite
    // failure. The pair holds a node and an error together, which the scripted failure used in
    // launch_job does not give.
    std::pair<std::shared_ptr<CloudNode>, OPResult> launch_node(const vantrelcore::LaunchNodeRequest &request) override
    {
        auto launched = ScriptedCloudProvider::launch_node(request);
        return {launched.first, OPResult::fail(QStringLiteral("no capacity"))};
    }
};

// Launches "Node 4" (m5.large) against the given cloud and runs the job to its end.
std::unique_ptr<LaunchNodeThread> launch_node_4(CloudTabFixture &f, std::shared_ptr<vantrelcore::CloudProvider> cloud)
{
    // The provider is set through a static call and the job is not handed the cloud as an
    // argument. This has to come before start(), and after the caller has built its fixture, which
    // works with a scripted cloud of its own.
    vantrelcore::CloudProvider::set_provider(std::move(cloud));
    vantrelcore::CloudInstanceTypeDef type;
    type.instance_type = QStringLiteral("m5.large");
    vantrelcore::CloudInstanceConfig config;
    config.node_name = QStringLiteral("Node 4");
    // The false is the flag for waiting on the vendor, which launch_job passes as true. The empty
    // std::function is spelled out because a bare {} has no type that make_unique could deduce and
    // forward.
    auto job = std::make_unique<LaunchNodeThread>(
        nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager), f.region, auth(), type,
        config, QStringLiteral("analyst"), false, std::function<void()>{}, QStringLiteral("Launching cloud node is successful"),
        QStringLiteral("Could not launch cloud node"));
    job->start();
    // The result of wait() is not checked here: QVERIFY expands to a plain return, which does not
    // compile in a function that returns a value. Callers check isFinished() on the returned job
    // instead.
    job->wait(20000);
    return job;
}

// How many of the nine node jobs `Job` is a kind of, itself included.
template <typename Job>
int job_kinds_of()
{
    using vantrel::GetInstanceTemplatesThread;
    using vantrel::RefreshNodesThread;
    // is_base_of_v is true for a class and itself, so a job that stands alone counts 1. Were
    // TerminateNodeThread derived from StopNodeThread, it would match both terms and count 2. A
    // new job class needs its own term here, and its own row in the table below, to be covered.
    return (int(std::is_base_of_v<StartNodeThread, Job>) + int(std::is_base_of_v<StopNodeThread, Job>) +
            int(std::is_base_of_v<TerminateNodeThread, Job>) + int(std::is_base_of_v<LaunchNodeThread, Job>) +
            int(std::is_base_of_v<WaitNodeUntilReadyThread, Job>) + int(std::is_base_of_v<GetInstanceTemplatesThread, Job>) +
            int(std::is_base_of_v<NodeLogsThread, Job>) + int(std::is_base_of_v<RefreshNodesThread, Job>) +
            int(std::is_base_of_v<ReplicateNodeThread, Job>));
}

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the rows for
// the slot of the same name without the suffix. Each row is a fresh call of the test function, so
// fixtures are built inside the functions and no state is kept in members.
class TestNodeJobs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The nine jobs stand side by side on VTLThread: none is a kind of another, so that a
    // terminate job is never taken for a stop job (nor any job for another) by whoever looks
    // for jobs of one kind.
    void jobs_stand_side_by_side_data()
    {
        // Columns must be declared before the first row, and each row streams its values in column
        // order with exactly the declared types. QFETCH later looks a column up by name and type.
        QTest::addColumn<int>("kinds");
        QTest::addColumn<bool>("is_job");
        QTest::newRow("StartNodeThread") << job_kinds_of<StartNodeThread>() << std::is_base_of_v<vantrel::VTLThread, StartNodeThread>;
        QTest::newRow("StopNodeThread") << job_kinds_of<StopNodeThread>() << std::is_base_of_v<vantrel::VTLThread, StopNodeThread>;
        QTest::newRow("TerminateNodeThread") << job_kinds_of<TerminateNodeThread>()
                                             << std::is_base_of_v<vantrel::VTLThread, TerminateNodeThread>;
        QTest::newRow("LaunchNodeThread") << job_kinds_of<LaunchNodeThread>() << std::is_base_of_v<vantrel::VTLThread, LaunchNodeThread>;
        QTest::newRow("WaitNodeUntilReadyThread") << job_kinds_of<WaitNodeUntilReadyThread>()
                                                  << std::is_base_of_v<vantrel::VTLThread, WaitNodeUntilReadyThread>;
        QTest::newRow("GetInstanceTemplatesThread") << job_kinds_of<vantrel::GetInstanceTemplatesThread>()
                                                    << std::is_base_of_v<vantrel::VTLThread, vantrel::GetInstanceTemplatesThread>;
        QTest::newRow("NodeLogsThread") << job_kinds_of<NodeLogsThread>() << std::is_base_of_v<vantrel::VTLThread, NodeLogsThread>;
        QTest::newRow("RefreshNodesThread") << job_kinds_of<vantrel::RefreshNodesThread>()
                                            << std::is_base_of_v<vantrel::VTLThread, vantrel::RefreshNodesThread>;
        QTest::newRow("ReplicateNodeThread") << job_kinds_of<ReplicateNodeThread>()
                                             << std::is_base_of_v<vantrel::VTLThread, ReplicateNodeThread>;
    }
    void jobs_stand_side_by_side()
    {
        QFETCH(int, kinds);
        QFETCH(bool, is_job);
        // Being a VTLThread is checked apart from the count, because job_kinds_of compares the
        // nine jobs with one another and says nothing of their common base.
        QVERIFY(is_job);
        QCOMPARE(kinds, 1);
    }

    void start_job_data()
    {
        QTest::addColumn<bool>("reboot");
        QTest::addColumn<bool>("fails");
        QTest::newRow("start") << false << false;
        QTest::newRow("reboot") << true << false;
        QTest::newRow("start fails") << false << true;
        QTest::newRow("reboot fails") << true << true;
    }
    // The engine gets the reboot flag, never the node's name, and the list is read after it;
    // the node's tunnels are left as they are. A call the engine refuses ends the job before
    // the list is read, as a failure with the tab's text and the engine's cause.
    void start_job()
    {
        QFETCH(bool, reboot);
        QFETCH(bool, fails);
        bool tunnel_closed = false;  // outlives the fixture, whose tunnel manager closes what is left
        CloudTabFixture f;
        // The node starts out stopped, so that a start has something to do. The reboot rows use
        // the same node, since the scripted engine is only asked to record the flag.
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1"), NodeState::STOPPED));
        // The tunnel carries both the node's uuid and its instance id, which differ. Both tunnels
        // share one flag, so closing either of them is enough to fail the checks below.
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-1")), .remote_port = 8888,
                                                     .local_port = 38888, .close = [&tunnel_closed] { tunnel_closed = true; },
                                                     .instance_id = QStringLiteral("i-1")});
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-1")), .remote_port = 5000,
                                                     .local_port = 35000, .close = [&tunnel_closed] { tunnel_closed = true; },
                                                     .instance_id = QStringLiteral("i-1")});
        auto api = std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager);
        // The text follows the row: reboot = true gives "Could not reboot node", false gives
        // "Could not start node". The job gets it ready made and does not choose between the two
        // itself.
        const QString error = QStringLiteral("Could not ") + (reboot ? QStringLiteral("reboot") : QStringLiteral("start")) +
                              QStringLiteral(" node");
        // The failure is scripted under start_node for the reboot rows too, because a reboot is
        // the same engine call with a flag and has no call name of its own.
        if (fails)
            f.cloud->fail(QStringLiteral("start_node"), QStringLiteral("insufficient capacity"));
        // The true before reboot asks for the wait on the cloud provider, which is checked in the
        // recorded arguments below. The {} is an empty finished handler and the empty QString the
        // success text.
        StartNodeThread job(nullptr, f.state.get(), api, f.region, auth(), QStringLiteral("i-1"), QStringLiteral("analyst"),
                            QStringLiteral("my node"), true, reboot, {}, QString(), error);
        run(job);
        QCOMPARE(job.op_result.success, !fails);
        // The name stays on the job for its owner to read, and is there whether or not the call
        // failed.
        QCOMPARE(job.node_name, std::optional<QString>(QStringLiteral("my node")));
        // The calls are fetched once, after the job's thread has ended, so the indexes used below
        // refer to a list that no longer grows.
        const auto calls = f.cloud->calls();
        if (fails) {
            // With true, call_names puts the instance id after the name of a call that has one, so
            // the call's target is checked together with its order. Exactly one entry here proves
            // that the list was not read after the refusal.
            QCOMPARE(f.cloud->call_names(true), QStringList{QStringLiteral("start_node i-1")});
            // The job's own text is the message and the engine's cause sits in the details. A user
            // sees a stable sentence first and can still find the reason behind it.
            QCOMPARE(job.op_result.msg, error);
            QVERIFY2(job.op_result.details.contains(QStringLiteral("insufficient capacity")), qPrintable(job.op_result.details));
            QVERIFY(!tunnel_closed);
            return;
        }
        QCOMPARE(f.cloud->call_names(true), (QStringList{QStringLiteral("start_node i-1"), QStringLiteral("list_nodes")}));
        QCOMPARE(calls[0].args.value(QStringLiteral("reboot")).toBool(), reboot);
        QCOMPARE(calls[0].args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), true);
        // The loop looks at the values whatever their keys, so the name would be caught under any
        // argument and not just under an expected one.
        for (const auto &value : calls[0].args)
            QVERIFY(value.toString() != QStringLiteral("my node"));
        // The engine and the list are both asked in the job's region with the job's credentials.
        for (const auto &call : calls) {
            QCOMPARE(call.args.value(QStringLiteral("region")).toString(), f.region->name);
            QCOMPARE(call.args.value(QStringLiteral("auth")).toString(), auth()->describe());
        }
        QCOMPARE(calls[1].args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
        QVERIFY(!tunnel_closed);
        // Both tunnels are still registered, which the flag alone would not show: a tunnel could
        // be dropped from the manager without its close function being called.
        QCOMPARE(f.state->tcp_tunnel_manager->tcp_tunnels().size(), 2);
        // Built from its required arguments alone.
        StartNodeThread bare(nullptr, f.state.get(), api, f.region, auth(), QStringLiteral("i-1"), QStringLiteral("analyst"));
        QVERIFY(!bare.node_name);
        QVERIFY(!bare.wait_until_cloud_provider_ready);
        QVERIFY(!bare.reboot);
        QVERIFY(!bare.on_finished_handler);
        QVERIFY(bare.success_msg.isEmpty() && bare.error_msg.isEmpty());
    }

    void stop_job_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("listed");  // the node is in the cloud manager's list
        // The two rows with an unlisted node have no failing twin, as the failure path is already
        // covered by the listed rows.
        QTest::newRow("stop") << false << false << true;
        QTest::newRow("stop fails") << false << true << true;
        QTest::newRow("terminate") << true << false << true;
        QTest::newRow("terminate fails") << true << true << true;
        QTest::newRow("stop, node not listed") << false << false << false;
        QTest::newRow("terminate, node not listed") << true << false << false;
    }
    // Both tunnels to the node close before the vendor is asked and stay closed when it fails;
    // they are found by the node's instance id, also once the node is no longer listed (its uuid
    // is not its instance id). Another node's tunnel stays open. A failed call ends the job
    // before the list is read.
    void stop_job()
    {
        QFETCH(bool, terminate);
        QFETCH(bool, fails);
        QFETCH(bool, listed);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        f.cloud->add_node(f.node(QStringLiteral("i-2"), QStringLiteral("n2")));
        if (listed) {
            // Refreshing through the manager puts both nodes in its list, but also records a
            // list_nodes call. Without clear_calls() the close functions below would find a call
            // already made and record no port, and the expected call list would be one entry
            // short.
            f.state->cloud_manager->refresh_node_list(f.region, auth(), QStringLiteral("analyst"));
            // Pins what the tunnels below rely on: the listed node's uuid is the one they are
            // registered under, and it is not the instance id that the job receives.
            QCOMPARE(f.state->cloud_manager->find_node_by_instance_id(QStringLiteral("i-1"))->uuid, CloudTabFixture::uuid_of(QStringLiteral("i-1")));
            f.cloud->clear_calls();
        }
        bool other_closed = false;
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-2")), .remote_port = 8888,
                                                     .local_port = 40002, .close = [&other_closed] { other_closed = true; },
                                                     .instance_id = QStringLiteral("i-2")});
        // One name serves twice, as the key under which the failure is scripted and as the first
        // call expected afterwards, so the two cannot drift apart.
        const QString call = terminate ? QStringLiteral("terminate_node") : QStringLiteral("stop_node");
        const QString error = terminate ? QStringLiteral("Could not terminate cloud node") : QStringLiteral("Could not stop cloud node");
        if (fails)
            f.cloud->fail(call, QStringLiteral("quota exceeded"));
        // Filled by the close functions while the job runs, and read after run() has waited for
        // its end.
        QStringList closed_before_call;
        // The local ports become 38888 and 35000, distinct from the 40002 of the other node's
        // tunnel.
        for (int port : {8888, 5000})
            f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-1")), .remote_port = port,
                                                         .local_port = port + 30000,
                                                         .close = [&closed_before_call, port, &f] {
                                                             // A port is noted only while the cloud has recorded
                                                             // no call. A tunnel closed after the vendor was
                                                             // asked leaves no entry, so the list proves the
                                                             // order as well as the closing.
                                                             if (f.cloud->calls().isEmpty())
                                                                 closed_before_call << QString::number(port);
                                                         },
                                                         .instance_id = QStringLiteral("i-1")});
        auto api = std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager);
        // Both kinds are held through their common base, which has the op_result that the checks
        // read. They can share the rest of the test although neither is a kind of the other.
        std::unique_ptr<vantrel::VTLThread> job;
        if (terminate)
            job = std::make_unique<TerminateNodeThread>(nullptr, f.state.get(), api, f.region, auth(), QStringLiteral("i-1"),
                                                        QStringLiteral("analyst"), std::function<void()>(), QString(), error);
        else
            job = std::make_unique<StopNodeThread>(nullptr, f.state.get(), api, f.region, auth(), QStringLiteral("i-1"),
                                                   QStringLiteral("analyst"), std::function<void()>(), QString(), error);
        run(*job);
        // Sorting removes the order in which the two tunnels were closed, which is not part of the
        // rule. The sort is by text, which puts "5000" before "8888".
        closed_before_call.sort();
        QCOMPARE(closed_before_call, (QStringList{QStringLiteral("5000"), QStringLiteral("8888")}));
        QVERIFY(!other_closed);
        // The one left is the tunnel of i-2. The count also shows that the closed tunnels were
        // taken out of the manager and not merely had their close functions called.
        QCOMPARE(f.state->tcp_tunnel_manager->tcp_tunnels().size(), 1);
        QCOMPARE(f.cloud->call_names(true), fails ? QStringList{call + QStringLiteral(" i-1")}
                                                  : (QStringList{call + QStringLiteral(" i-1"), QStringLiteral("list_nodes")}));
        // The vendor call and the list: the job's region and credentials, the list for the job's user.
        for (const auto &made : f.cloud->calls()) {
            QCOMPARE(made.args.value(QStringLiteral("region")).toString(), f.region->name);
            QCOMPARE(made.args.value(QStringLiteral("auth")).toString(), auth()->describe());
            if (made.name == QLatin1String("list_nodes"))
                QCOMPARE(made.args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
        }
        QCOMPARE(job->op_result.success, !fails);
        if (fails) {
            QCOMPARE(job->op_result.msg, error);
            QVERIFY2(job->op_result.details.contains(QStringLiteral("quota exceeded")), qPrintable(job->op_result.details));
        }
    }

    // A stop or terminate without an instance id fails before it closes anything: an empty key
    // would close the tunnels of every node.
    void stop_without_an_instance_id_closes_nothing()
    {
        // No node is added to the cloud, because the jobs are expected to give up before they
        // would look for one.
        CloudTabFixture f;
        bool closed = false;
        f.state->tcp_tunnel_manager->add_tcp_tunnel({.node_uuid = CloudTabFixture::uuid_of(QStringLiteral("i-2")), .remote_port = 8888,
                                                     .local_port = 40002, .close = [&closed] { closed = true; },
                                                     .instance_id = QStringLiteral("i-2")});
        auto api = std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager);
        // Both kinds run against the same fixture and the same tunnel, so the checks after the
        // loop hold for the two runs together.
        for (const bool terminate : {false, true}) {
            const QString error = terminate ? QStringLiteral("Could not terminate cloud node") : QStringLiteral("Could not stop cloud node");
            std::unique_ptr<vantrel::VTLThread> job;
            if (terminate)
                job = std::make_unique<TerminateNodeThread>(nullptr, f.state.get(), api, f.region, auth(), QString(),
                                                            QStringLiteral("analyst"), std::function<void()>(), QString(), error);
            else
                job = std::make_unique<StopNodeThread>(nullptr, f.state.get(), api, f.region, auth(), QString(),
                                                       QStringLiteral("analyst"), std::function<void()>(), QString(), error);
            // The finished job has to report a failure with its own text. Leaving early without
            // settling an outcome would not be enough.
            run(*job);
            QVERIFY(!job->op_result.success);
            QCOMPARE(job->op_result.msg, error);
        }
        QVERIFY(!closed);
        QCOMPARE(f.state->tcp_tunnel_manager->tcp_tunnels().size(), 1);
        // The vendor was not asked either, so the missing id is caught ahead of the call and not
        // by an error that the call returned.
        QVERIFY(f.cloud->calls().isEmpty());
    }

    void refresh_job_without_credentials_data()
    {
        QTest::addColumn<bool>("debugging");
        QTest::addColumn<bool>("with_region");
        QTest::addColumn<QString>("listed");  // the listed instance ids; "<fails>": the pass fails
        // "<fails>" cannot be mistaken for an instance id, so a single column says both whether
        // the pass succeeds and which ids it lists.
        QTest::newRow("not debugging") << false << false << "<fails>";
        QTest::newRow("debugging, no region") << true << false << vantrelcore::LocalTestCloudNode::INSTANCE_ID;
        QTest::newRow("debugging, vendor region") << true << true << "<fails>";
    }
    // Without credentials a pass fails, unless the local test node is offered while debugging:
    // then that node is listed, while a vendor's region is still refused.
    void refresh_job_without_credentials()
    {
        QFETCH(bool, debugging);
        QFETCH(bool, with_region);
        QFETCH(QString, listed);
        CloudTabFixture f;
        // The vendor does have a node. Should a pass reach the vendor without credentials, i-1
        // would turn up in the list and the call in the record.
        f.cloud->add_node(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        // DEBUG is a static flag shared by the whole process. The guard sets it back to false even
        // when a failing check returns early, so that later tests do not run in debugging mode.
        vantrelcore::CoreDef::DEBUG = debugging;
        const auto restore = qScopeGuard([] { vantrelcore::CoreDef::DEBUG = false; });
        auto api = std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager);
        // The first nullptr stands for a missing region and the second for the missing
        // credentials. The latter is the same in all three rows; the region and the flag are what
        // vary.
        vantrel::RefreshNodesThread job(nullptr, f.state.get(), api, with_region ? f.region : nullptr, nullptr, QStringLiteral("analyst"),
                                        std::nullopt, std::nullopt, {}, {}, QStringLiteral("Could not refresh cloud nodes"));
        run(job);
        QCOMPARE(job.op_result.success, listed != QStringLiteral("<fails>"));
        QStringList ids;
        // Reads the manager that the job's API manager was built over, so this is the list the
        // pass left behind and not a value returned by the job.
        for (const auto &node : f.state->cloud_manager->snapshot())
            ids << node->instance_id;
        // Joining the ids compares the whole list at once: one extra node would add a comma and a
        // second id. After a failure the list has to be empty.
        QCOMPARE(ids.join(QLatin1Char(',')), job.op_result.success ? listed : QString());
        if (!job.op_result.success)
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not refresh cloud nodes"));
        // This holds for the successful row too, so the local test node is listed without the
        // vendor being asked.
        QVERIFY(f.cloud->call_names().isEmpty());
    }

    void log_job_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("audit");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QString>("shown");  // the job's text; "<none>": none
        // In the source "\\n" is a backslash and an n, as two characters, and the job turns each
        // such pair into a real line break. The audit text a1\na2\n keeps its last break and the
        // job adds one more before "Core Log:", which gives the empty line between the two parts.
        QTest::newRow("escaped breaks in both") << "c1\\nc2" << "a1\\na2\\n" << true << false << "Audit Log:\na1\na2\n\nCore Log:\nc1\nc2";
        // A backslash followed by a space and an n is no escaped break and has to survive. A break
        // that is already real is not doubled. Without a trailing break in the audit text there is
        // no empty line before "Core Log:".
        QTest::newRow("plain texts unchanged") << "core\nline \\ n" << "audit" << true << false << "Audit Log:\naudit\nCore Log:\ncore\nline \\ n";
        // The log texts that come with a failed answer are dropped. In their place the job's text
        // carries the answer's message, an empty line and its details.
        QTest::newRow("failed answer") << "ignored" << "ignored" << false << false
                                       << "Could not view cloud node logs. Message:\nnode unreachable\n\ntimeout";
        // The success column describes the scripted answer, which is not reached when the request
        // raises. The expected outcome is therefore success and not raises, here false.
        QTest::newRow("request raises") << QString() << QString() << true << true << "<none>";
    }
    void log_job()
    {
        QFETCH(QString, core);
        QFETCH(QString, audit);
        QFETCH(bool, success);
        QFETCH(bool, raises);
        QFETCH(QString, shown);
        CloudTabFixture f;
        const OPResult answer = success ? OPResult::ok() : OPResult::fail(QStringLiteral("node unreachable"), QStringLiteral("timeout"));
        f.cloud->set_logs(core, audit, answer);
        if (raises)
            f.cloud->fail(QStringLiteral("view_logs"), QStringLiteral("connection reset"));
        // The job takes the node itself and not an id to look up, so the node need not be added to
        // the cloud or listed.
        auto node = std::make_shared<CloudNode>(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        NodeLogsThread job(nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager), node, {}, QString(),
                           QStringLiteral("Could not complete loading cloud node logs"));
        // Unset is distinct from empty: until the job has run there is no text at all, and a
        // raising request leaves it that way.
        QVERIFY(!job.node_logs);
        run(job);
        QCOMPARE(job.node_logs.value_or(QStringLiteral("<none>")), shown);
        QCOMPARE(job.op_result.success, success && !raises);
        // The two failures differ in whose words win. A raised error is reported with the job's
        // own text, while a failed answer keeps the message the engine gave.
        if (raises)
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not complete loading cloud node logs"));
        else if (!success)
            QCOMPARE(job.op_result.msg, QStringLiteral("node unreachable"));
        // Checked in every row, since the scripted cloud records a request even when it is set up
        // to fail it.
        QCOMPARE(f.cloud->calls().first().args.value(QStringLiteral("worker_id")).toInt(), 0);
        QCOMPARE(f.cloud->calls().first().instance_id, QStringLiteral("i-1"));
    }

    // No result before the run; the engine's failed result unchanged after it.
    void replicate_job()
    {
        CloudTabFixture f;
        auto source = std::make_shared<CloudNode>(f.node(QStringLiteral("i-1"), QStringLiteral("n1")));
        auto target = std::make_shared<CloudNode>(f.node(QStringLiteral("i-2"), QStringLiteral("n2")));
        OPResult failed = OPResult::fail(QStringLiteral("copy failed"), QStringLiteral("disk full"));
        f.cloud->set_replicate_result(failed);
        // Built without the trailing handler and texts, so the message checked later can only have
        // come from the engine's result.
        ReplicateNodeThread job(nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager), source, target);
        QVERIFY(!job.replicate_result);
        run(job);
        // Must come before the checks below, which dereference the optional.
        QVERIFY(job.replicate_result);
        QCOMPARE(job.replicate_result->msg, failed.msg);
        QCOMPARE(job.replicate_result->details, failed.details);
        QCOMPARE(job.replicate_result->success, false);
        // The same failure is also the job's general outcome, so code that knows only op_result
        // sees it too.
        QCOMPARE(job.op_result.msg, failed.msg);
        QCOMPARE(f.cloud->calls().first().instance_id, QStringLiteral("i-1"));
        QCOMPARE(f.cloud->calls().first().args.value(QStringLiteral("target")).toString(), QStringLiteral("i-2"));
    }

    void launch_job_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("launched") << "launched";
        QTest::newRow("failed result") << "failed result";
        QTest::newRow("raises") << "raises";
    }
    void launch_job()
    {
        QFETCH(QString, outcome);
        CloudTabFixture f;
        // Unlike start_node, a scripted failure of launch_node comes back as a failed result and
        // not as an error. The check below therefore expects "no capacity" itself as the message,
        // and not the job's own text.
        if (outcome == QStringLiteral("failed result"))
            f.cloud->fail(QStringLiteral("launch_node"), QStringLiteral("no capacity"));
        vantrelcore::CloudInstanceTypeDef type;
        type.instance_type = QStringLiteral("m5.large");
        vantrelcore::CloudInstanceConfig config;
        config.node_name = QStringLiteral("Node 4");
        // Without credentials the engine raises before it asks the vendor.
        LaunchNodeThread job(nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager), f.region,
                             outcome == QStringLiteral("raises") ? nullptr : auth(), type, config, QStringLiteral("analyst"), true, {},
                             QStringLiteral("Launching cloud node is successful"), QStringLiteral("Could not launch cloud node"));
        // Before the run there is no node and the outcome is unknown, which keeps a job that has
        // not run apart from one that failed.
        QVERIFY(!job.node);
        QCOMPARE(job.op_result.status, OPResult::STATUS_UNKNOWN);
        run(job);
        // Whenever the cloud was asked, it got the job's own choices unchanged.
        if (outcome != QStringLiteral("raises")) {
            const auto calls = f.cloud->calls();
            // Exactly one call: the job asks for the launch and does not read the node list
            // afterwards, neither on success nor on a failed result.
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls.first().name, QStringLiteral("launch_node"));
            QCOMPARE(calls.first().args.value(QStringLiteral("region")).toString(), f.region->name);
            QCOMPARE(calls.first().args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
            QCOMPARE(calls.first().args.value(QStringLiteral("instance_type")).toString(), QStringLiteral("m5.large"));
            QCOMPARE(calls.first().args.value(QStringLiteral("node_name")).toString(), QStringLiteral("Node 4"));
            QCOMPARE(calls.first().args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), true);
        }
        if (outcome == QStringLiteral("launched")) {
            QVERIFY(job.op_result.success);
            // "Launched" is the engine's message. The success text given to the constructor does
            // not replace it in op_result.
            QCOMPARE(job.op_result.msg, QStringLiteral("Launched"));
            // Checked before the name is read, as the comparison below would otherwise go through
            // a null pointer.
            QVERIFY(job.node);
            QCOMPARE(job.node->name, QStringLiteral("Node 4"));
        } else if (outcome == QStringLiteral("failed result")) {
            QVERIFY(!job.op_result.success);
            QCOMPARE(job.op_result.msg, QStringLiteral("no capacity"));
            QVERIFY(!job.node);
        } else {
            QVERIFY(!job.op_result.success);
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not launch cloud node"));
            // The cause travels with the job's own text, for the error box's details.
            QVERIFY2(job.op_result.details.contains(QStringLiteral("holds no usable credentials")), qPrintable(job.op_result.details));
            QVERIFY(!job.node);
        }
    }

    // An outcome the engine left open is no launch: the job fails, and the node it named is kept
    // for what it is worth.
    void launch_job_with_an_unsettled_answer()
    {
        CloudTabFixture f;
        // The provider takes the time from the fixture's now through the lambda. The fixture is
        // captured by reference and has to outlive the run, which it does as the first local here.
        auto job = launch_node_4(f, std::make_shared<UnsettledLaunchCloud>([&f] { return f.now; }));
        QVERIFY(job);
        QVERIFY(job->isFinished());
        QVERIFY(!job->op_result.success);
        // Checked apart from success, because an unknown outcome is not a success either: the job
        // has to settle what the engine left open.
        QVERIFY(!job->op_result.is_unknown());
        QCOMPARE(job->op_result.msg, QStringLiteral("The cloud did not say whether the node was launched"));
        QVERIFY(job->node);
    }

    // A refused launch is no error of the job: both items of the answer are kept as given,
    // the node that the refusal names included.
    void launch_job_keeps_both_items_of_a_refusal()
    {
        CloudTabFixture f;
        auto job = launch_node_4(f, std::make_shared<RefusedLaunchCloud>([&f] { return f.now; }));
        QVERIFY(job);
        QVERIFY(job->isFinished());
        QVERIFY(!job->op_result.success);
        QCOMPARE(job->op_result.msg, QStringLiteral("no capacity"));
        QVERIFY(job->node);
        // In the "failed result" row of launch_job the node is missing because that answer had
        // none. Here it is present, which shows that the job passes on what it gets and does not
        // clear the node on failure.
        QCOMPARE(job->node->name, QStringLiteral("Node 4"));
    }

    void wait_job_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("ready") << "ready";
        QTest::newRow("not ready") << "not ready";
        QTest::newRow("raises") << "raises";
    }
    // The wait hands its initial wait unchanged to the engine; a node that never got ready is a
    // success carrying the not-ready sentence in both texts.
    void wait_job()
    {
        QFETCH(QString, outcome);
        CloudTabFixture f;
        f.cloud->add_node(f.node(QStringLiteral("i-4"), QStringLiteral("Node 4")));
        // The node stays known to the cloud and merely never becomes ready, so the wait ends with
        // a regular answer and not with an error.
        if (outcome == QStringLiteral("not ready"))
            f.cloud->set_never_ready(QStringLiteral("i-4"));
        if (outcome == QStringLiteral("raises"))
            f.cloud->fail(QStringLiteral("wait_until_node_to_be_ready"), QStringLiteral("throttled"));
        // The 7 is the initial wait in seconds and the true the wait for the cloud provider. Both
        // are values that differ from the defaults checked at the end, so an argument lost on the
        // way would show.
        WaitNodeUntilReadyThread job(nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager), f.region,
                                     auth(), QStringLiteral("i-4"), QStringLiteral("analyst"), QStringLiteral("Node 4"), 7, true, {},
                                     QStringLiteral("New Cloud Node is ready"), QStringLiteral("Could not get cloud node ready"));
        run(job);
        QVERIFY(!f.cloud->calls().isEmpty());
        // Only the first call is looked at, as the wait has to come first; whatever the job may
        // ask after it is left open here.
        const auto wait = f.cloud->calls().first();
        QCOMPARE(wait.name, QStringLiteral("wait_until_node_to_be_ready"));
        QCOMPARE(wait.instance_id, QStringLiteral("i-4"));
        QCOMPARE(wait.args.value(QStringLiteral("region")).toString(), f.region->name);
        // The engine waits with the job's own credentials, not the tab's default ones.
        QCOMPARE(wait.args.value(QStringLiteral("auth")).toString(), auth()->describe());
        QCOMPARE(wait.args.value(QStringLiteral("username")).toString(), QStringLiteral("analyst"));
        QCOMPARE(wait.args.value(QStringLiteral("initial_wait_secs")).toInt(), 7);
        QCOMPARE(wait.args.value(QStringLiteral("wait_until_cloud_provider_ready")).toBool(), true);
        // The sentence ends with the node's name as given to the job, which is the one place where
        // that argument shows in the result.
        const QString not_ready = QStringLiteral("Cloud node did not get ready, please try again later: Node 4");
        if (outcome == QStringLiteral("ready")) {
            QVERIFY(job.op_result.success);
            QCOMPARE(job.op_result.msg, QStringLiteral("New Cloud Node is ready"));
            // When the node got ready both texts are as they were constructed, which sets this
            // case apart from the next one, where the job overwrites them.
            QCOMPARE(job.success_msg, QStringLiteral("New Cloud Node is ready"));
            QCOMPARE(job.error_msg, QStringLiteral("Could not get cloud node ready"));
        } else if (outcome == QStringLiteral("not ready")) {
            QVERIFY(job.op_result.success);
            QCOMPARE(job.op_result.msg, not_ready);
            // The job replaces its own success and error texts while it runs, so a reader of
            // either has to wait for the job to end before using them.
            QCOMPARE(job.success_msg, not_ready);
            QCOMPARE(job.error_msg, not_ready);
        } else {
            QVERIFY(!job.op_result.success);
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not get cloud node ready"));
            QVERIFY2(job.op_result.details.contains(QStringLiteral("throttled")), qPrintable(job.op_result.details));
        }
        // Built with the required arguments alone: no name, no initial wait, no vendor wait.
        WaitNodeUntilReadyThread bare(nullptr, f.state.get(), nullptr, f.region, auth(), QStringLiteral("i-4"), QStringLiteral("analyst"));
        QVERIFY(!bare.node_name);
        QVERIFY(!bare.initial_wait_secs);
        QVERIFY(!bare.wait_until_cloud_provider_ready);
    }

    void template_job_defaults()
    {
        CloudTabFixture f;
        vantrel::GetInstanceTemplatesThread job(nullptr, f.state.get(), f.region, auth());
        // Public templates are the default; asking for the others takes an explicit false, as in
        // template_job_logs_its_fetch.
        QVERIFY(job.is_public);
        QVERIFY(!job.on_finished_handler);
        QVERIFY(job.success_msg.isEmpty() && job.error_msg.isEmpty());
        QVERIFY(!job.instance_templates);
    }

    // A refresh built from its required arguments alone neither waits first nor keeps refreshing:
    // run, it lists the region's nodes once without sleeping.
    void refresh_job_defaults()
    {
        CloudTabFixture f;
        int sleeps = 0;
        // The sleeper is a static hook shared by all refresh jobs, and it holds a reference to the
        // local counter. The guard is declared after the counter and so runs before it goes away,
        // also when a check returns early.
        vantrel::RefreshNodesThread::sleeper = [&sleeps](QThread &, int) { ++sleeps; };
        const auto restore = qScopeGuard([] { vantrel::RefreshNodesThread::sleeper = {}; });
        vantrel::RefreshNodesThread job(nullptr, f.state.get(), std::make_shared<vantrelcore::APIManager>(f.state->cloud_manager),
                                        f.region, auth(), QStringLiteral("analyst"));
        QVERIFY(!job.auto_refresh_until);
        QVERIFY(!job.initial_sleep);
        QVERIFY(!job.on_finished_handler);
        QVERIFY(job.success_msg.isEmpty() && job.error_msg.isEmpty());
        run(job);
        QVERIFY(job.op_result.success);
        // The counter is written on the job's thread, and reading it is sound because run() has
        // waited for that thread to end.
        QCOMPARE(sleeps, 0);
        QCOMPARE(f.cloud->call_names(), QStringList{QStringLiteral("list_nodes")});
    }

    // A fetch logs its start and its end with the count of the templates it loaded; without a
    // region it fails before asking the cloud.
    void template_job_logs_its_fetch()
    {
        CloudTabFixture f;
        // Two templates that differ in their last field. Both are loaded, and their number is what
        // the closing log line has to report.
        f.cloud->set_templates({{QStringLiteral("ami-1"), QStringLiteral("base"), false},
                                {QStringLiteral("ami-2"), QStringLiteral("gpu"), true}});
        // The capture has to exist before the job runs, and at debug level, since both lines are
        // logged at that level.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        vantrel::GetInstanceTemplatesThread job(nullptr, f.state.get(), f.region, auth(), false);
        run(job);
        // On failure the whole outcome text is printed, which would name the cause that a bare
        // false hides.
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QVERIFY(job.instance_templates);
        QCOMPARE(job.instance_templates->size(), 2);
        // filter keeps the lines containing the job's name, so other logging during the run does
        // not disturb the comparison. What remains must be exactly two lines, the start before the
        // end.
        QCOMPARE(log.lines.filter(QStringLiteral("CloudManager GetInstanceTemplatesThread")),
                 (QStringList{QStringLiteral("Started CloudManager GetInstanceTemplatesThread. region : ") + f.region->name,
                              QStringLiteral("Finished CloudManager GetInstanceTemplatesThread. region : ") + f.region->name
                                  + QStringLiteral(". Loaded templates: 2")}));
        QCOMPARE(log.levels_of(QStringLiteral("CloudManager GetInstanceTemplatesThread")),
                 QList<vantrelcore::LogLevel>(2, vantrelcore::LogLevel::DEBUG_LEVEL));
        const auto calls = f.cloud->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().args.value(QStringLiteral("is_public")).toBool(), false);

        // Clears the record of the first fetch, so that the final check speaks for the second job
        // alone.
        f.cloud->clear_calls();
        vantrel::GetInstanceTemplatesThread without_region(nullptr, f.state.get(), nullptr, auth());
        run(without_region);
        QVERIFY(!without_region.op_result.success);
        // The templates stay unset rather than becoming an empty list, so a failed fetch can be
        // told from one that found none.
        QVERIFY(!without_region.instance_templates);
        QVERIFY(f.cloud->calls().isEmpty());
    }
};

// Generates the main function that runs the slots. The .moc include after it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestNodeJobs)
#include "tst_node_jobs.moc"
