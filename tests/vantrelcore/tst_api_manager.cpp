// The node request seam: the no-cloud answers, the scripted provider's recording and answers,
// and the API manager's worker calls and data replies; the cloud manager's node list.
#include <QtTest>

#include <QScopeGuard>
#include <QSemaphore>

#include <cmath>
#include <limits>

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/cloud_provider.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/data_frame.h"

using namespace vantrelcore;

namespace {

// The node comes back ready but without an instance id or uuid, which is enough for the worker
// calls. Tests that look nodes up or list them use listed_node instead.
std::shared_ptr<CloudNode> make_node(const QString &name)
{
    auto node = std::make_shared<CloudNode>();
    node->name = name;
    node->ready = true;
    return node;
}

// A typed record in the form every request record takes.
struct EchoRequest {
    // One constant serves both as the kind of the outgoing request and as the key its scripted
    // handler is registered under, so the two cannot drift apart.
    static inline const QString KIND = QStringLiteral("EchoRequest");
    QString text;
    NodeRequest to_request() const { return {KIND, {{QStringLiteral("text"), text}}}; }
    // A request without the field gives an empty text, since value() then returns an invalid
    // variant.
    static EchoRequest from_request(const NodeRequest &request) { return {request.fields.value(QStringLiteral("text")).toString()}; }
};

// The scripted cloud whose next listing, once taken, is held back until released.
class HeldListing : public ScriptedCloudProvider {
public:
    // Both semaphores start empty, so the test waits on entered until the listing has been taken,
    // and the listing thread waits on release until the test lets it go on.
    QSemaphore entered;
    QSemaphore release;
    // Atomic because the test's own thread and its worker thread both come through list_nodes.
    std::atomic<bool> hold_next{true};

    QList<std::shared_ptr<CloudNode>> list_nodes(const CloudRegionDefPtr &region, const CloudAuth &auth, const QString &username) override
    {
        // The listing is copied before the wait, so nodes added while the call is held are missing
        // from its answer. That is what makes the held answer an outdated one.
        QList<std::shared_ptr<CloudNode>> out = ScriptedCloudProvider::list_nodes(region, auth, username);
        // Reading and clearing the flag in one step holds exactly one call. A second call must
        // pass straight through, because the test releases the first only after the second has
        // returned.
        if (hold_next.exchange(false)) {
            entered.release();
            release.acquire();
        }
        return out;
    }
};

// The uuid is deliberately different from the instance id, "uuid-i-1" against "i-1", so that a
// look-up by the wrong key shows up. Whether the node is ready is left at its default.
CloudNode listed_node(const QString &instance_id)
{
    CloudNode node;
    node.instance_id = instance_id;
    node.uuid = QStringLiteral("uuid-") + instance_id;
    node.name = instance_id;
    node.state = NodeState::RUNNING;
    return node;
}

// Both key fields are filled, in contrast to the empty CloudAuth that the "no credentials" case
// passes.
CloudAuthPtr cloud_auth()
{
    auto auth = std::make_shared<CloudAuth>();
    auth->access_key = QStringLiteral("AKIAEXAMPLEKEY1");
    auth->secret_key = QStringLiteral("secret-part");
    return auth;
}

QStringList instance_ids(const QList<std::shared_ptr<CloudNode>> &nodes)
{
    QStringList out;
    for (const auto &node : nodes)
        out << (node ? node->instance_id : QStringLiteral("<none>"));
    return out;
}

}  // namespace

// The node request provider is shared by the whole process: each test installs the one it needs
// before making calls, and cleanup() takes it away again. The cloud provider is a second shared
// setting, which the tests that use it reset themselves.
class TestAPIManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed check,
    // so a scripted provider does not leak into the next one.
    void cleanup() { APIManager::set_provider(nullptr); }

    void no_cloud_answers_every_call_with_its_message()
    {
        APIManager::set_provider(nullptr);
        APIManager api(nullptr);
        const auto created = api.create_worker(make_node(QStringLiteral("n")));
        QVERIFY(!created.op_result.success);
        QVERIFY(!created.webs_client);
        QCOMPARE(created.op_result.msg, NoCloudNodeRequestProvider::ERROR_MSG);

        // The client is built by hand, since the failed create_worker above gave none.
        const WebSocketClient client(make_node(QStringLiteral("n")), QStringLiteral("w"));
        const NodeResponse response = api.get_response(EchoRequest{QStringLiteral("hi")}, client);
        QVERIFY(response.op_result.error);
        QCOMPARE(response.op_result.msg, NoCloudNodeRequestProvider::ERROR_MSG);
        // Having no cloud must stay distinguishable from a lost connection, which is the case
        // is_webs_error reports.
        QVERIFY(!is_webs_error(response.op_result));
    }

    void scripted_records_and_answers_by_kind()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        scripted->set_handler(EchoRequest::KIND, [](const CloudNode &, const QString &worker_id, const NodeRequest &request) {
            NodeResponse response{.op_result = OPResult::ok()};
            response.fields.insert(QStringLiteral("echo"), EchoRequest::from_request(request).text + QLatin1Char('@') + worker_id);
            return response;
        });
        // The CONNECTION code is given so that this failure counts as a websocket error below. It
        // is a fixed answer, while EchoRequest is answered by a handler that sees the request.
        scripted->set_response(QStringLiteral("Broken"), NodeResponse{.op_result = OPResult::fail(QStringLiteral("lost"), {}, OPResultErrorCode::CONNECTION)});
        APIManager::set_provider(scripted);
        APIManager api(nullptr);

        const auto created = api.create_worker(make_node(QStringLiteral("n1")));
        QVERIFY(created.op_result.success);
        QCOMPARE(created.worker_id, QStringLiteral("worker-1"));
        QCOMPARE(created.webs_client->worker_id, created.worker_id);

        const NodeResponse echo = api.get_response(EchoRequest{QStringLiteral("hi")}, *created.webs_client);
        QVERIFY(echo.op_result.success);
        // "hi" comes from the request's field and "worker-1" from the client, so the one text
        // shows that both reached the handler.
        QCOMPARE(echo.value(QStringLiteral("echo")).toString(), QStringLiteral("hi@worker-1"));

        const OPResult broken = api.get_op_result(NodeRequest{QStringLiteral("Broken"), {}}, *created.webs_client);
        QVERIFY(is_webs_error(broken));

        QVERIFY(api.kill_worker(*created.webs_client->node, created.worker_id).success);
        const auto requests = scripted->requests();
        // Creating and killing the worker are recorded too: create, echo, Broken, kill makes four,
        // which puts the echo at index 1.
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests.at(1).kind, EchoRequest::KIND);
        QCOMPARE(requests.at(1).fields.value(QStringLiteral("text")).toString(), QStringLiteral("hi"));
        QCOMPARE(scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS).at(0).worker_id_list,
                 QStringList{QStringLiteral("worker-1")});
    }

    void failures_of_the_worker_calls()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        scripted->set_create_worker_result(OPResult::fail(QStringLiteral("no memory")));
        scripted->set_throws(QStringLiteral("down"));
        APIManager::set_provider(scripted);
        APIManager api(nullptr);

        const auto created = api.create_worker(make_node(QStringLiteral("n")));
        QVERIFY(!created.op_result.success);
        QCOMPARE(created.op_result.msg, QStringLiteral("no memory"));
        QVERIFY(!created.webs_client);
        // A null node gives a failed result, not an exception.
        QVERIFY(!api.create_worker(nullptr).op_result.success);

        const WebSocketClient down(make_node(QStringLiteral("down")), QStringLiteral("w"));
        // An exception from the provider reaches the caller; it is not turned into a failed
        // response.
        QVERIFY_THROWS_EXCEPTION(VTLError, api.get_response(EchoRequest{}, down));

        const WebSocketClient no_node(nullptr, QStringLiteral("w"));
        // A client without a node is answered with a connection-type error as a result, so callers
        // can treat it like a lost worker.
        QVERIFY(is_webs_error(api.get_op_result(EchoRequest{}, no_node)));
    }

    // The scripted answer succeeds but carries no fields. get_df must turn that into a failure, so
    // that a successful result can be relied on to come with a frame.
    void get_df_needs_data_on_success()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        scripted->set_response(QStringLiteral("Empty"), NodeResponse{.op_result = OPResult::ok()});
        APIManager::set_provider(scripted);
        APIManager api(nullptr);
        const WebSocketClient client(make_node(QStringLiteral("n")), QStringLiteral("w"));
        const auto [df, result] = api.get_df(NodeRequest{QStringLiteral("Empty"), {}}, client);
        QVERIFY(!df);
        QVERIFY(!result.success);
    }

    // The node's statistics answer is outside input: a figure that is no finite number, or a
    // byte count beyond the 64-bit range, is no figure; sound figures are kept as sent.
    void statistics_answer_figures_data()
    {
        QTest::addColumn<QVariant>("disk_total");
        QTest::addColumn<QVariant>("free_mem_gb");
        QTest::addColumn<QVariant>("free_mem_bytes");  // invalid: not sent
        QTest::addColumn<qint64>("kept_disk_total");   // -1: none
        QTest::addColumn<qint64>("kept_free_mem_bytes");
        const qint64 gib = 1073741824;
        // No byte count is sent here, so it is derived from the gigabytes: 2.0 times 1073741824
        // gives 2147483648.
        QTest::newRow("sound figures") << QVariant(8.0 * gib) << QVariant(2.0) << QVariant() << 8 * gib << 2 * gib;
        // A byte count that was sent wins over the derived one: 1.0 GB would give 1073741824, but
        // 100 is kept.
        QTest::newRow("bytes as sent") << QVariant(qint64(512)) << QVariant(1.0) << QVariant(qint64(100)) << qint64(512) << qint64(100);
        QTest::newRow("beyond the range") << QVariant(1e300) << QVariant(1e300) << QVariant() << qint64(-1) << qint64(-1);
        // The disk figure is 2^63, one more than the largest 64-bit signed value, and -1e19 lies
        // below the smallest. The unusable byte count is not replaced by one derived from the
        // sound 1.0 GB.
        QTest::newRow("just beyond the range")
            << QVariant(9223372036854775808.0) << QVariant(1.0) << QVariant(-1e19) << qint64(-1) << qint64(-1);
        QTest::newRow("not finite") << QVariant(std::numeric_limits<double>::infinity())
                                    << QVariant(std::numeric_limits<double>::quiet_NaN()) << QVariant() << qint64(-1) << qint64(-1);
        QTest::newRow("texts") << QVariant(QStringLiteral("lots")) << QVariant(QStringLiteral("some")) << QVariant()
                               << qint64(-1) << qint64(-1);
    }
    void statistics_answer_figures()
    {
        QFETCH(QVariant, disk_total);
        QFETCH(QVariant, free_mem_gb);
        QFETCH(QVariant, free_mem_bytes);
        QFETCH(qint64, kept_disk_total);
        QFETCH(qint64, kept_free_mem_bytes);
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        NodeResponse answer{.op_result = OPResult::ok()};
        answer.fields = {{QStringLiteral("disk_total"), disk_total}, {QStringLiteral("free_mem_gb"), free_mem_gb}};
        // The field is left out altogether when the row has no value, because an absent byte count
        // is what leads to the derived one.
        if (free_mem_bytes.isValid())
            answer.fields.insert(QStringLiteral("free_mem_bytes"), free_mem_bytes);
        scripted->set_response(RefreshSystemStatRequest::KIND, answer);
        APIManager::set_provider(scripted);
        auto node = make_node(QStringLiteral("n"));
        WebSocketClient client(node, QStringLiteral("w"));
        QVERIFY(client.refresh_system_stat().success);
        // Turns the table's -1 into an empty optional, the form in which the node holds a missing
        // figure.
        const auto as_sent = [](qint64 v) { return v < 0 ? std::optional<int64_t>() : std::optional<int64_t>(v); };
        QCOMPARE(node->disk_total, as_sent(kept_disk_total));
        QCOMPARE(node->free_mem_bytes, as_sent(kept_free_mem_bytes));
        // The gigabyte figure is judged on its own: 1e300 is finite and is kept, although the byte
        // count derived from it is dropped.
        QCOMPARE(node->free_mem_gb.has_value(), free_mem_gb.typeId() == QMetaType::Double && std::isfinite(free_mem_gb.toDouble()));
    }

    // A worker started through a manager writes the node's figures under the manager's lock:
    // while the GUI thread holds it to read them, the answer waits and changes nothing.
    void statistics_are_written_under_the_node_list_lock()
    {
        auto scripted = std::make_shared<ScriptedNodeRequestProvider>();
        QSemaphore asked;
        NodeResponse answer{.op_result = OPResult::ok()};
        answer.fields = {{QStringLiteral("free_mem_percentage"), 12.5}, {QStringLiteral("disk_free_percentage"), 40.0}};
        // The handler runs on the job's thread and signals that the request has been made, then
        // returns the answer that the refresh still has to store.
        scripted->set_handler(RefreshSystemStatRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            asked.release();
            return answer;
        });
        APIManager::set_provider(scripted);
        // The handler refers to local variables, so the provider is removed before they go out of
        // scope; cleanup() would run only after the function has returned.
        const auto unset = qScopeGuard([] { APIManager::set_provider(nullptr); });
        auto manager = std::make_shared<CloudManager>();
        APIManager api(manager);
        auto node = make_node(QStringLiteral("n"));
        // The client has to come from this manager-bound API manager; that is how its refresh
        // comes to use the manager's lock.
        const auto created = api.create_worker(node);
        QVERIFY(created.webs_client);
        // Starts as a failure, so the success check below can pass only if the job really stored
        // its result.
        OPResult result = OPResult::fail(QStringLiteral("not run"));
        std::unique_ptr<QThread> job;
        {
            QMutexLocker lock(&manager->lock());
            job.reset(QThread::create([&] { result = created.webs_client->refresh_system_stat(); }));
            job->start();
            // Getting the signal while the lock is held shows that the question to the node is
            // asked without needing the lock.
            QVERIFY(asked.tryAcquire(1, 10000));
            // wait() returns false when the time runs out, so the job is still blocked 200 ms
            // later with its answer in hand.
            QVERIFY(!job->wait(200));
            QVERIFY(!node->free_mem_percentage);
            QVERIFY(!node->disk_free_percentage);
        }
        // Leaving the block released the lock, so the job can finish. The result and the figures
        // are read only after it has ended.
        QVERIFY(job->wait(10000));
        QVERIFY(result.success);
        QCOMPARE(node->free_mem_percentage, std::optional<double>(12.5));
        QCOMPARE(node->disk_free_percentage, std::optional<double>(40.0));
    }

    // Of two refreshes that overlap, the one asked last wins: the older answer, arriving after
    // it, is dropped.
    void cloud_manager_keeps_the_latest_listing()
    {
        CoreDef::DEBUG = false;
        auto cloud = std::make_shared<HeldListing>();
        CloudProvider::set_provider(cloud);
        cloud->add_node(listed_node(QStringLiteral("i-1")));
        const CloudRegionDefPtr region = CloudRegions::regions(CloudRegions::AWS).first();
        CloudManager manager;
        std::unique_ptr<QThread> first(QThread::create([&] { manager.refresh_node_list(region, cloud_auth(), QStringLiteral("analyst")); }));
        first->start();
        // Waits until the first refresh has taken its listing with only i-1. Adding i-2 any
        // earlier could put it into the older answer and leave nothing to tell the two apart.
        cloud->entered.acquire();
        cloud->add_node(listed_node(QStringLiteral("i-2")));
        // Runs on this thread while the first refresh is still held, so a refresh must not keep
        // the manager locked while it waits for the cloud.
        manager.refresh_node_list(region, cloud_auth(), QStringLiteral("analyst"));
        QCOMPARE(instance_ids(manager.snapshot()), (QStringList{QStringLiteral("i-1"), QStringLiteral("i-2")}));
        cloud->release.release();
        QVERIFY(first->wait(20000));
        // The list must be the same as before the release; had the late answer been applied, i-2
        // would be gone.
        QCOMPARE(instance_ids(manager.snapshot()), (QStringList{QStringLiteral("i-1"), QStringLiteral("i-2")}));
        CloudProvider::set_provider(nullptr);
    }

    // Look-ups by instance id and by uuid find the listed node, never one for an empty key; the
    // node next in line is the first ready one.
    void cloud_manager_finds_listed_nodes()
    {
        CloudManager manager;
        QVERIFY(!manager.get_ready_node_next_in_line());
        auto a = std::make_shared<CloudNode>(listed_node(QStringLiteral("i-1")));
        auto b = std::make_shared<CloudNode>(listed_node(QStringLiteral("i-2")));
        auto c = std::make_shared<CloudNode>(listed_node(QStringLiteral("i-3")));
        // This node's ids are empty, so a look-up that compared an empty key without a check would
        // find it.
        auto blank = std::make_shared<CloudNode>();
        b->ready = true;
        c->ready = true;
        // The list is filled directly, with a null entry first, so each search has to step over
        // null, blank and unready nodes before it reaches b.
        manager.node_list = {nullptr, blank, a, b, c};
        QCOMPARE(manager.find_node_by_instance_id(QStringLiteral("i-2")), b);
        QCOMPARE(manager.find_node_by_uuid(QStringLiteral("uuid-i-3")), c);
        // Each id is tried in the other look-up, to show that neither falls back to the wrong
        // field.
        QVERIFY(!manager.find_node_by_uuid(QStringLiteral("i-3")));
        QVERIFY(!manager.find_node_by_instance_id(QStringLiteral("uuid-i-3")));
        QVERIFY(!manager.find_node_by_instance_id(QString()));
        QVERIFY(!manager.find_node_by_uuid(QString()));
        QCOMPARE(manager.get_ready_node_next_in_line(), b);
        b->ready = false;
        QCOMPARE(manager.get_ready_node_next_in_line(), c);
        c->ready = false;
        QVERIFY(!manager.get_ready_node_next_in_line());
    }

    // A refresh that cannot ask the vendor raises and leaves the list as it was shown: the same
    // node objects, their fields untouched. A refresh that succeeds keeps the object of a node
    // listed before, with the worker ids the application gave it, and brings its fields up to date.
    void cloud_manager_refresh_keeps_the_shown_list_data()
    {
        QTest::addColumn<QString>("failure");  // empty: the relisting succeeds
        QTest::addColumn<QString>("raised");
        QTest::newRow("relisted") << "" << "";
        QTest::newRow("vendor fails") << "vendor" << "request throttled";
        QTest::newRow("no credentials") << "credentials" << "holds no usable credentials";
    }
    void cloud_manager_refresh_keeps_the_shown_list()
    {
        QFETCH(QString, failure);
        QFETCH(QString, raised);
        CoreDef::DEBUG = false;
        auto cloud = std::make_shared<ScriptedCloudProvider>();
        CloudProvider::set_provider(cloud);
        const auto restore = qScopeGuard([] { CloudProvider::set_provider(nullptr); });
        cloud->add_node(listed_node(QStringLiteral("i-1")));
        cloud->add_node(listed_node(QStringLiteral("i-2")));
        const CloudRegionDefPtr region = CloudRegions::regions(CloudRegions::AWS).first();
        CloudManager manager;
        manager.refresh_node_list(region, cloud_auth(), QStringLiteral("analyst"));
        // The snapshot holds the manager's own node objects, so the worker id set through it below
        // is also what the manager sees.
        const QList<std::shared_ptr<CloudNode>> shown = manager.snapshot();
        QCOMPARE(instance_ids(shown), (QStringList{QStringLiteral("i-1"), QStringLiteral("i-2")}));
        shown[0]->worker_id_list = {QStringLiteral("w1")};

        // Changes the state on the cloud's side after the first listing, so that a successful
        // relisting has something new to bring and a failed one has something to miss.
        cloud->stop_node(region, *cloud_auth(), QStringLiteral("i-1"));
        if (failure == QStringLiteral("vendor"))
            cloud->fail(QStringLiteral("list_nodes"), QStringLiteral("request throttled"));
        // An empty CloudAuth stands for missing credentials; the scripted cloud itself is not told
        // to fail in that row.
        const CloudAuthPtr auth = failure == QStringLiteral("credentials") ? std::make_shared<CloudAuth>() : cloud_auth();
        QString error;
        try {
            manager.refresh_node_list(region, auth, QStringLiteral("analyst"));
        } catch (const VTLError &e) {
            error = e.message();
        }
        // With no expected text the refresh must not have raised at all; otherwise the message
        // need only contain the text. The actual message is printed on failure.
        QVERIFY2(raised.isEmpty() ? error.isEmpty() : error.contains(raised), qPrintable(error));

        const QList<std::shared_ptr<CloudNode>> after = manager.snapshot();
        QCOMPARE(after.size(), 2);
        // Addresses are compared, not contents: code that kept a node from the earlier snapshot
        // must still hold the listed object after the refresh.
        QCOMPARE(after[0].get(), shown[0].get());
        QCOMPARE(after[1].get(), shown[1].get());
        QCOMPARE(manager.find_node_by_instance_id(QStringLiteral("i-1")).get(), shown[0].get());
        QCOMPARE(after[0]->worker_id_list, QStringList{QStringLiteral("w1")});
        // Only the row that relists sees the stop. In both failing rows i-1 keeps RUNNING,
        // although the cloud has already stopped it.
        QCOMPARE(after[0]->state, failure.isEmpty() ? NodeState::STOPPED : NodeState::RUNNING);
        QCOMPARE(after[1]->state, NodeState::RUNNING);
    }
};

// Runs the slots under a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestAPIManager)
#include "tst_api_manager.moc"
