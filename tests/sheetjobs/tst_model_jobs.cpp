// The model build and registration jobs against the scripted provider, and the Airflow
// readiness poll against a small local HTTP server.
#include "job_test_util.h"

#include "sheetjobs/create_and_check_model_thread.h"
#include "sheetjobs/is_airflow_dag_active_thread.h"
#include "sheetjobs/register_model_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/cloud_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <functional>

using namespace jobtest;
using namespace vantrel;
using vantrelcore::CreateModelRequest;
using vantrelcore::CreateModelResponse;
using vantrelcore::ModelConfig;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;
using vantrelcore::OPResultErrorCode;

namespace {

// Answers each HTTP request with the next scripted status code and records, per request, its
// request line, the names of its header fields (lower-cased, in the order sent) and its body;
// a scripted 0 closes the connection without an answer, a scripted -1 answers with a line that
// is not HTTP.
class StatusServer : public QTcpServer {
public:
    explicit StatusServer(QList<int> scripted_codes) : codes(std::move(scripted_codes))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer += socket->readAll();
                    const qsizetype end = buffer.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QList<QByteArray> lines = buffer.left(end).split('\n');
                    QStringList names;
                    qsizetype length = 0;
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const QByteArray name = lines.at(i).left(lines.at(i).indexOf(':')).trimmed().toLower();
                        names << QString::fromLatin1(name);
                        if (name == "content-length")
                            length = lines.at(i).mid(lines.at(i).indexOf(':') + 1).trimmed().toLongLong();
                    }
                    if (buffer.size() < end + 4 + length)
                        return;
                    request_lines << QString::fromUtf8(lines.first().trimmed());
                    header_names << names;
                    bodies << buffer.mid(end + 4, length);
                    buffer.clear();
                    if (on_request)
                        on_request();
                    const int code = codes.isEmpty() ? 404 : codes.takeFirst();
                    if (code == 0) {
                        socket->disconnectFromHost();
                        return;
                    }
                    if (code < 0) {
                        socket->write("SSH-2.0-not-a-web-server\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write("HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QList<int> codes;
    // Called as each request has been read, before it is answered.
    std::function<void()> on_request;
    QStringList request_lines;
    QList<QStringList> header_names;
    QList<QByteArray> bodies;
    QByteArray buffer;
};

NodeResponse model_answer(const QString &summary, const QString &log, qint64 position)
{
    NodeResponse response{.op_result = OPResult::ok()};
    ModelConfig config;
    config.model_name = QStringLiteral("churn");
    config.summary = summary;
    CreateModelResponse{config, log, position}.write_to(response);
    return response;
}

}  // namespace

class TestModelJobs : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    runtimecontext::AppState *state = nullptr;

    // A worksheet on a node that the cloud manager lists as ready.
    std::shared_ptr<WorksheetManager> listed_node_wsm(bool ready = true)
    {
        auto node = make_node();
        node->ready = ready;
        auto cloud_manager = std::make_shared<vantrelcore::CloudManager>();
        cloud_manager->node_list << node;
        auto wsm = std::make_shared<WorksheetManager>(vantrelcore::WorksheetManagerArgs{.node = node, .cloud_manager = cloud_manager});
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(node, QStringLiteral("worker-7"));
        return wsm;
    }

private Q_SLOTS:
    void init() { state = fixture.begin(); }
    void cleanup() { fixture.end(); }

    void model_build_polls_and_gathers_the_log()
    {
        auto scripted = install_scripted();
        QList<NodeResponse> answers{model_answer("t1 - queued", "first ", 6), model_answer("t1 - queued\nt2 - training - fold 1", "", 0),
                                    model_answer("t3 - done", "second", 3),
                                    NodeResponse{.op_result = OPResult::fail("lost", {}, OPResultErrorCode::CONNECTION)},
                                    model_answer("t4 - more", " third", 9)};
        scripted->set_handler(CreateModelRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) { return answers.takeFirst(); });
        CreateAndCheckModelThread job(nullptr, state, listed_node_wsm(), ModelConfig{.model_name = "churn"}, false,
                                      {.success_msg = "Started building model", .error_msg = "Could not build model"});
        QCOMPARE(job.get_last_summary_log_msg(), QStringLiteral("Starting to build AI model"));
        // The handler has not told the user about the build yet.
        QVERIFY(!job.notified_user_on_start);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.msg, QStringLiteral("Started building model"));
        QCOMPARE(job.last_reported_log_byte, 6);
        job.status_check = true;
        clock.restart();
        QVERIFY(run_job(&job));
        QVERIFY(clock.elapsed() >= 1900);  // a status check waits first
        QCOMPARE(job.last_reported_log_byte, 6);  // 0 keeps the position
        QCOMPARE(job.get_last_summary_log_msg(), QStringLiteral("training - fold 1"));
        // The wait is shown once; the later checks need not sleep through it again.
        job.poll_wait_msec = 0;
        QVERIFY(run_job(&job));
        QCOMPARE(job.build_log, QStringLiteral("first second"));
        QCOMPARE(job.last_reported_log_byte, 3);  // a smaller positive one replaces it
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.subsequent_webs_error_count, 1);
        QVERIFY(run_job(&job));
        // A success leaves the failure and the count, but takes the node's configuration.
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.subsequent_webs_error_count, 1);
        QCOMPARE(job.model_config.summary, QStringLiteral("t4 - more"));
        QCOMPARE(job.build_log, QStringLiteral("first second third"));
        QCOMPARE(job.last_reported_log_byte, 9);

        const auto sent = scripted->requests_of_kind(CreateModelRequest::KIND);
        QCOMPARE(sent.size(), 5);
        const auto first = CreateModelRequest::from_request(NodeRequest{sent.at(0).kind, sent.at(0).fields});
        QVERIFY(!first.status_check);
        QCOMPARE(first.last_reported_log_byte, 0);
        const auto third = CreateModelRequest::from_request(NodeRequest{sent.at(2).kind, sent.at(2).fields});
        QVERIFY(third.status_check);
        QCOMPARE(third.last_reported_log_byte, 6);
        // Each request carries the configuration as the node last gave it back: the first the
        // one the build started with, a check after a failure still the last one received.
        const QStringList summaries_sent{QString(), "t1 - queued", "t1 - queued\nt2 - training - fold 1", "t3 - done",
                                         "t3 - done"};
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const auto request = CreateModelRequest::from_request(NodeRequest{sent.at(i).kind, sent.at(i).fields});
            QCOMPARE(request.model_config.summary, summaries_sent.at(i));
            QCOMPARE(request.model_config.model_name, QStringLiteral("churn"));
        }
    }

    // A run that raises (no node on the worksheet, or the request itself raising) ends as the
    // job's failure; what earlier runs gathered stays.
    void model_build_run_that_raises_data()
    {
        QTest::addColumn<bool>("without_node");
        QTest::newRow("worksheet without node") << true;
        QTest::newRow("request raises") << false;
    }

    void model_build_run_that_raises()
    {
        QFETCH(bool, without_node);
        auto scripted = install_scripted();
        scripted->set_response(CreateModelRequest::KIND, model_answer("t1 - queued", "first", 5));
        auto wsm = listed_node_wsm();
        CreateAndCheckModelThread job(nullptr, state, wsm, ModelConfig{.model_name = "churn"}, false,
                                      {.success_msg = "Started building model", .error_msg = "Could not build model"});
        job.poll_wait_msec = 0;
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result.success);
        if (without_node)
            wsm->node = nullptr;
        else
            scripted->set_throws(wsm->node->name);
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        job.status_check = true;
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not build model"));
        QVERIFY2(!log.lines.isEmpty() && log.lines.first().startsWith(QStringLiteral("Could not build model")), qPrintable(log.lines.join('|')));
        QCOMPARE(job.build_log, QStringLiteral("first"));
        QCOMPARE(job.last_reported_log_byte, 5);
        QCOMPARE(job.model_config.summary, QStringLiteral("t1 - queued"));
        QVERIFY(job.node_is_active);
    }

    // Only a status check waits before asking: a first run with an hour's wait set still asks
    // at once.
    void first_run_asks_without_waiting()
    {
        auto scripted = install_scripted();
        scripted->set_response(CreateModelRequest::KIND, model_answer("t1 - queued", "", 0));
        CreateAndCheckModelThread job(nullptr, state, listed_node_wsm(), ModelConfig{.model_name = "churn"});
        job.poll_wait_msec = 3600 * 1000;
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg));
        QCOMPARE(scripted->requests_of_kind(CreateModelRequest::KIND).size(), 1);
    }

    // A status check waits before it looks for the node: stopped during that wait, it has not
    // looked (a node that is no longer ready is not noticed yet) and asks nothing.
    void status_check_waits_before_looking_for_the_node()
    {
        auto scripted = install_scripted();
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        CreateAndCheckModelThread job(nullptr, state, listed_node_wsm(false), ModelConfig{.model_name = "churn"}, true);
        job.poll_wait_msec = 3600 * 1000;
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        job.requestInterruption();
        QVERIFY(wait_for_signal(finished, 20000));
        QVERIFY(job.wait(20000));
        QVERIFY(job.node_is_active);
        QVERIFY(!log.lines.contains(QStringLiteral("Node is no longer active. Will not check...")));
        QVERIFY(scripted->requests().isEmpty());
    }

    void webs_error_count_data()
    {
        QTest::addColumn<QList<int>>("codes");  // 1: connection failure, 0: other failure
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("two, then other") << QList<int>{1, 1, 0} << QList<int>{1, 2, 0};
    }

    void webs_error_count()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<int>, counts);
        auto scripted = install_scripted();
        QList<int> pending = codes;
        scripted->set_handler(CreateModelRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            const bool webs = pending.takeFirst() == 1;
            return NodeResponse{.op_result = OPResult::fail("x", {}, webs ? OPResultErrorCode::CONNECTION : OPResultErrorCode::UNKNOWN)};
        });
        CreateAndCheckModelThread job(nullptr, state, listed_node_wsm(), ModelConfig{});
        for (int expected : counts) {
            QVERIFY(run_job(&job));
            QCOMPARE(job.subsequent_webs_error_count, expected);
        }
    }

    // The node is looked up afresh in the cloud manager's list: its current copy decides, not
    // the worksheet's own (possibly stale) copy of it.
    void inactive_node_stops_the_checks_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("current_ready");  // the copy the cloud manager lists now
        QTest::addColumn<bool>("own_ready");      // the worksheet's own copy
        QTest::addColumn<bool>("active");
        QTest::newRow("not ready") << true << false << false << false;
        QTest::newRow("gone") << false << false << false << false;
        QTest::newRow("no longer ready, the worksheet's copy still says ready") << true << false << true << false;
        QTest::newRow("ready again, the worksheet's copy still says not ready") << true << true << false << true;
    }

    void inactive_node_stops_the_checks()
    {
        QFETCH(bool, listed);
        QFETCH(bool, current_ready);
        QFETCH(bool, own_ready);
        QFETCH(bool, active);
        auto scripted = install_scripted();
        scripted->set_response(CreateModelRequest::KIND, model_answer("t1 - queued", "first", 5));
        auto wsm = listed_node_wsm(own_ready);
        auto &node_list = wsm->api_manager->cloud_manager->node_list;
        node_list.clear();
        if (listed) {
            // A separate object, as a refresh of the node list makes it.
            auto current = std::make_shared<CloudNode>(*wsm->node);
            current->ready = current_ready;
            node_list << current;
        }
        testsupport::LogCapture log(vantrelcore::LogLevel::INFO);
        CreateAndCheckModelThread job(nullptr, state, wsm, ModelConfig{}, false, {.success_msg = "Started building model"});
        QVERIFY(run_job(&job));
        const QString inactive = QStringLiteral("Node is no longer active. Will not check...");
        QCOMPARE(job.node_is_active, active);
        QCOMPARE(log.lines.contains(inactive), !active);
        if (!active)
            QCOMPARE(log.levels_of(inactive), QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::INFO});
        QCOMPARE(scripted->requests().size(), active ? 1 : 0);
        QCOMPARE(job.build_log, active ? QStringLiteral("first") : QString());
        QCOMPARE(job.op_result.msg, QStringLiteral("Started building model"));
    }

    void last_summary_line_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "" << "Starting to build AI model";
        QTest::newRow("two separators") << "a - b\nt - x - y" << "x - y";
        QTest::newRow("no separator") << "one\nplain line" << "plain line";
        QTest::newRow("ends with a break") << "t - x\n" << "";
    }

    void last_summary_line()
    {
        QFETCH(QString, summary);
        QFETCH(QString, expected);
        CreateAndCheckModelThread job(nullptr, state, std::make_shared<WorksheetManager>(), ModelConfig{.summary = summary});
        QCOMPARE(job.get_last_summary_log_msg(), expected);
    }

    void register_model_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("raises");
        QTest::newRow("registered") << false << false;
        QTest::newRow("registry refuses") << true << false;
        QTest::newRow("request raises") << true << true;
    }

    void register_model()
    {
        QFETCH(bool, fails);
        QFETCH(bool, raises);
        auto scripted = install_scripted();
        if (fails)
            scripted->set_response(vantrelcore::RegisterModelRequest::KIND, NodeResponse{.op_result = OPResult::fail("duplicate")});
        const auto node = make_node();
        if (raises)
            scripted->set_throws(node->name);
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        RegisterModelThread job(nullptr, state, node_wsm(node), ModelConfig{.model_name = "churn", .model_dir = "/home/ubuntu/models/churn"},
                                {.success_msg = "Successfully registered model churn", .error_msg = "Could not register model churn"});
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, !fails);
        // The registry's own result, as it came; a raise becomes the job's own failure, logged.
        QCOMPARE(job.op_result.msg, raises ? QStringLiteral("Could not register model churn") : fails ? QStringLiteral("duplicate") : QString());
        QCOMPARE(!log.lines.isEmpty() && log.lines.first().startsWith(QStringLiteral("Could not register model churn")), raises);
        const auto sent = scripted->requests_of_kind(vantrelcore::RegisterModelRequest::KIND);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).fields, (QVariantMap{{"model_dir", "/home/ubuntu/models/churn"}}));
    }

    void airflow_address_gets_one_final_slash_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("without") << "http://127.0.0.1:8080";
        QTest::newRow("with") << "http://127.0.0.1:8080/";
    }

    void airflow_address_gets_one_final_slash()
    {
        QFETCH(QString, given);
        IsAirflowDagActiveThread job(nullptr, state, given, "sales");
        QCOMPARE(job.airflow_web_address, QStringLiteral("http://127.0.0.1:8080/"));
        QVERIFY(!job.status_code);
    }

    // The request goes to the address, "api/v1/dags/" and the id: one "/" between address and
    // path whether or not the address ended with one, and a base path of the address kept.
    void airflow_request_path_data()
    {
        QTest::addColumn<QString>("base_path");  // after host and port
        QTest::addColumn<QString>("request_line");
        QTest::newRow("no base path, no slash") << "" << "GET /api/v1/dags/sales HTTP/1.1";
        QTest::newRow("no base path, slash") << "/" << "GET /api/v1/dags/sales HTTP/1.1";
        QTest::newRow("base path, no slash") << "/airflow" << "GET /airflow/api/v1/dags/sales HTTP/1.1";
        QTest::newRow("base path, slash") << "/airflow/" << "GET /airflow/api/v1/dags/sales HTTP/1.1";
    }
    void airflow_request_path()
    {
        QFETCH(QString, base_path);
        QFETCH(QString, request_line);
        StatusServer server({200});
        QVERIFY(server.listen(QHostAddress::LocalHost));
        IsAirflowDagActiveThread job(nullptr, state, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()) + base_path,
                                     "sales");
        QVERIFY(run_job(&job));
        QCOMPARE(server.request_lines, QStringList{request_line});
        QCOMPARE(job.status_code, std::optional<int>(200));
    }

    void airflow_poll_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("last_code");  // 0: no answer read
        QTest::addColumn<int>("waits");
        QTest::newRow("404, 404, 200") << QList<int>{404, 404, 200} << 3 << 200 << 2;
        QTest::newRow("200 at once") << QList<int>{200} << 1 << 200 << 0;
        QTest::newRow("500 ends it") << QList<int>{500, 200} << 1 << 500 << 0;
        // A broken connection after an answer ends the wait silently with that answer's code.
        QTest::newRow("404, then closed") << QList<int>{404, 0, 200} << 2 << 404 << 1;
        // An answer that cannot be read ends it the same way, keeping the last code read.
        QTest::newRow("404, then not HTTP") << QList<int>{404, -1, 200} << 2 << 404 << 1;
        QTest::newRow("not HTTP at once") << QList<int>{-1, 200} << 1 << 0 << 0;
    }

    void airflow_poll()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, requests);
        QFETCH(int, last_code);
        QFETCH(int, waits);
        StatusServer server(codes);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        IsAirflowDagActiveThread job(nullptr, state, QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), "sales/2024");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run_job(&job));
        QCOMPARE(server.request_lines.size(), requests);
        QCOMPARE(server.request_lines.first(), QStringLiteral("GET /api/v1/dags/sales%2F2024 HTTP/1.1"));
        // Every request the same: the JSON object with the one member is_paused set to true, and
        // only the fields that frame such a request (no authentication, nothing of the job's own).
        for (qsizetype i = 0; i < server.bodies.size(); ++i) {
            QJsonParseError error;
            const QJsonDocument body = QJsonDocument::fromJson(server.bodies.at(i), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, server.bodies.at(i).constData());
            QCOMPARE(body.object(), (QJsonObject{{QStringLiteral("is_paused"), true}}));
            QCOMPARE(server.header_names.at(i), (QStringList{"host", "content-type", "content-length", "connection"}));
        }
        QCOMPARE(job.status_code, last_code ? std::optional<int>(last_code) : std::nullopt);
        QVERIFY(job.op_result.success);
        QVERIFY(log.lines.isEmpty());
        // Each wait after a 404 is a whole second.
        QCOMPARE(job.waits_made, waits);
        QVERIFY(clock.elapsed() >= 1000 * waits);
    }

    // An address that cannot be used fails before the first request: the job's failure, logged.
    void airflow_poll_with_an_unusable_address()
    {
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        IsAirflowDagActiveThread job(nullptr, state, QStringLiteral("http://"), "sales", {.error_msg = "Could not wait for the pipeline"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not wait for the pipeline"));
        QVERIFY2(!log.lines.isEmpty() && log.lines.first().startsWith(QStringLiteral("Could not wait for the pipeline")), qPrintable(log.lines.join('|')));
        QVERIFY(!job.status_code);
        QCOMPARE(job.waits_made, 0);
    }

    // The bound of 30 seconds, on a clock the test drives in tenths of a second: each wait after
    // a 404 takes one second, each request the time its row gives. The bound is looked at only
    // before a request, so a request under way when it passes still has its answer handled.
    void airflow_poll_gives_up_at_its_bound_data()
    {
        QTest::addColumn<int>("start");         // tenths of a second passed before the first look
        QTest::addColumn<int>("request_cost");  // tenths of a second each request takes
        QTest::addColumn<QList<int>>("codes");  // then 404 for ever
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("waits");
        QTest::addColumn<int>("last_code");     // 0: no answer
        QTest::newRow("404 for ever") << 0 << 0 << QList<int>{} << 30 << 30 << 404;
        QTest::newRow("slow 404s") << 0 << 5 << QList<int>{} << 20 << 20 << 404;
        QTest::newRow("200 arriving after the bound") << 295 << 10 << QList<int>{200} << 1 << 0 << 200;
        QTest::newRow("404 arriving after the bound") << 295 << 10 << QList<int>{404} << 1 << 1 << 404;
        QTest::newRow("bound already passed") << 300 << 0 << QList<int>{200} << 0 << 0 << 0;
    }
    void airflow_poll_gives_up_at_its_bound()
    {
        QFETCH(int, start);
        QFETCH(int, request_cost);
        QFETCH(QList<int>, codes);
        QFETCH(int, requests);
        QFETCH(int, waits);
        QFETCH(int, last_code);
        QCOMPARE(IsAirflowDagActiveThread::MAX_SECONDS_TO_WAIT, 30);
        std::atomic<int> tenths{start};
        StatusServer server(codes);
        server.on_request = [&tenths, request_cost] { tenths += request_cost; };
        QVERIFY(server.listen(QHostAddress::LocalHost));
        IsAirflowDagActiveThread job(nullptr, state, QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()), "sales");
        QCOMPARE(job.max_seconds_to_wait, 30);
        job.seconds_passed = [&tenths] { return tenths / 10.0; };
        job.wait_after_404 = [&tenths] { tenths += 10; };
        QVERIFY(run_job(&job));
        QCOMPARE(server.request_lines.size(), requests);
        QCOMPARE(job.waits_made, waits);
        QCOMPARE(job.status_code, last_code ? std::optional<int>(last_code) : std::nullopt);
        QVERIFY(job.op_result.success);
    }

    // Nothing listening: the one refused request ends the wait at once, silently and with no code.
    void airflow_poll_ends_when_nothing_answers()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        IsAirflowDagActiveThread job(nullptr, state, QStringLiteral("http://127.0.0.1:%1/").arg(port), "sales");
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QVERIFY(wait_for_signal(finished, 20000));
        QVERIFY(job.wait(20000));
        QVERIFY(!job.status_code);
        QVERIFY(job.op_result.success);
        QVERIFY(log.lines.isEmpty());
    }

    void airflow_poll_resolves_its_address_on_its_thread()
    {
        StatusServer server({200});
        QVERIFY(server.listen(QHostAddress::LocalHost));
        IsAirflowDagActiveThread job(nullptr, state, QString(), "sales");
        job.address_resolver = [&server]() -> std::optional<QString> {
            return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        };
        QVERIFY(run_job(&job));
        QCOMPARE(job.status_code, std::optional<int>(200));
        IsAirflowDagActiveThread no_tunnel(nullptr, state, QString(), "sales");
        no_tunnel.address_resolver = []() -> std::optional<QString> { return std::nullopt; };
        QVERIFY(run_job(&no_tunnel));
        QVERIFY(!no_tunnel.status_code);
        QVERIFY(no_tunnel.op_result.success);
    }
};

QTEST_MAIN(TestModelJobs)
#include "tst_model_jobs.moc"
