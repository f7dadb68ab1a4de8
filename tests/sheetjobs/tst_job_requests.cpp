// What the jobs put into their node requests (the download of a model workbook, a download
// asked for by the tab, the engine of an export), the workers they start and end, and the
// flags their constructors derive from their inputs.
#include "job_test_util.h"

#include "sheetjobs/clean_up_thread.h"
#include "sheetjobs/download_files_thread.h"
#include "sheetjobs/export_code_thread.h"
#include "sheetjobs/export_data_thread.h"
#include "sheetjobs/xl_model_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/sampling/eng_conf.h"

using namespace jobtest;
using namespace vantrel;
using vantrelcore::DownloadFilesRequest;
using vantrelcore::ExportDataRequest;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;

namespace {

// Rebuilds the typed request from the recorded kind and fields, so that a test compares members
// such as node_path_list and not raw field names. R has to offer a static from_request that takes
// a NodeRequest.
template <typename R>
R sent_as(const ScriptedNodeRequestProvider::Request &r)
{
    return R::from_request(NodeRequest{r.kind, r.fields});
}

// Answers a download with one file per asked node path, below the folder the request cuts off.
void serve_downloads(ScriptedNodeRequestProvider &scripted)
{
    // The handler captures nothing, so it may outlive this function. Each file's content is "xl:"
    // plus the full path that was asked for, which lets a test tell from a saved file which node
    // path it came from.
    scripted.set_handler(DownloadFilesRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &request) {
        const auto r = DownloadFilesRequest::from_request(request);
        QVariantList files;
        // The cut takes off as many characters as the folder has and leaves the separator:
        // "/home/ubuntu/out/b.csv" with the folder "/home/ubuntu/out" gives the path "/b.csv".
        for (const QString &path : r.node_path_list)
            files << QVariantMap{{"path", path.mid(r.node_path_to_cut.size())}, {"content", QByteArray("xl:") + path.toUtf8()}};
        NodeResponse response{.op_result = OPResult::ok()};
        response.fields.insert(QStringLiteral("files"), files);
        return response;
    });
}

// A node that starts a worker, names it, and still reports that the start failed.
class NamedButFailedWorker : public ScriptedNodeRequestProvider {
public:
    std::pair<QString, OPResult> create_worker(const CloudNode &node) override
    {
        // The base call runs for its effects and its result is dropped. The pair returned instead
        // carries a worker name next to a failure, so a caller that looks at the result alone
        // would leave worker-9 running.
        ScriptedNodeRequestProvider::create_worker(node);
        return {QStringLiteral("worker-9"), OPResult::fail(QStringLiteral("no memory"))};
    }
};

}  // namespace

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row of that
// table. A renamed slot needs its twin renamed too.
class TestJobRequests : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    // Set by init() from the fixture and never deleted here. The jobs take this pointer, so they
    // must be gone before cleanup() ends the fixture; as locals of the test functions they are.
    runtimecontext::AppState *state = nullptr;
    // This folder lives as long as the test object, so files written into it in one test are still
    // there in the next. Tests that need an empty folder make their own local QTemporaryDir.
    QTemporaryDir dir;

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a
    // data-driven one, so rows do not share a state.
    void init() { state = fixture.begin(); }
    void cleanup() { fixture.end(); }

    void xl_model_downloads_only_the_workbook_data()
    {
        QTest::addColumn<QString>("node_path");
        QTest::addColumn<QString>("node_folder");
        QTest::newRow("forward slashes") << "/home/ubuntu/models/model_sheet.xlsx" << "/home/ubuntu/models";
        // The folder must be found with backslashes as well: a split at "/" alone would find no
        // folder in this path. The expected folder has no separator at its end.
        QTest::newRow("backslashes") << "C:\\models\\model_sheet.xlsx" << "C:\\models";
    }

    // The model workbook comes as one file, cut down to its name, fetched again even when an
    // unchanged copy seems to be there, and nothing below it.
    void xl_model_downloads_only_the_workbook()
    {
        QFETCH(QString, node_path);
        QFETCH(QString, node_folder);
        auto scripted = install_scripted();
        serve_downloads(*scripted);
        NodeResponse answer{.op_result = OPResult::ok()};
        // The job is given the path of conf.json, not of the workbook. Where the workbook lies is
        // known from this field of the export's answer, so the later download has to use it.
        answer.fields.insert(QStringLiteral("node_path"), node_path);
        scripted->set_response(vantrelcore::ExportXLModelRequest::KIND, answer);
        QTemporaryDir out;
        // The local name differs from model_sheet.xlsx on the node, so the read at the end also
        // proves that the download was stored under the name the caller chose.
        const QString xl_path = out.filePath(QStringLiteral("mine.xlsx"));
        XLModelThread job(nullptr, state, node_wsm(make_node()), "/home/ubuntu/models/conf.json", xl_path, 100);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg + job.op_result.details));
        const auto downloads = scripted->requests_of_kind(DownloadFilesRequest::KIND);
        QCOMPARE(downloads.size(), 1);
        // No worker is named in this test. The id comes with the worksheet manager from node_wsm,
        // so the download goes to the worker that the worksheet is tied to.
        QCOMPARE(downloads.at(0).worker_id_list, QStringList{"worker-7"});
        const auto request = sent_as<DownloadFilesRequest>(downloads.at(0));
        QCOMPARE(request.node_path_list, QStringList{node_path});
        QCOMPARE(request.node_path_to_cut, node_folder);
        QVERIFY(!request.recursive);
        QVERIFY(!request.skip_unmodified_files);
        QCOMPARE(testsupport::read_file(xl_path), QByteArray("xl:") + node_path.toUtf8());
    }

    void download_asks_for_what_it_was_given_data()
    {
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("skip_unmodified_files");
        // This row stands for the values a caller gets without setting any option: no recursion,
        // and unchanged files skipped.
        QTest::newRow("defaults") << false << true;
        QTest::newRow("folders, every file") << true << false;
    }

    void download_asks_for_what_it_was_given()
    {
        QFETCH(bool, recursive);
        QFETCH(bool, skip_unmodified_files);
        auto scripted = install_scripted();
        serve_downloads(*scripted);
        QTemporaryDir out;
        const QStringList paths{"/home/ubuntu/out/a.xlsx", "/home/ubuntu/out/b.csv"};
        DownloadFilesThread::Options options;
        // The condition is false for the first row, so there the untouched Options object is
        // passed and its own default values are tested. Setting the two members in both rows would
        // hide a changed default.
        if (recursive || !skip_unmodified_files)
            options = {.recursive = recursive, .skip_unmodified_files = skip_unmodified_files};
        DownloadFilesThread job(nullptr, state, node_wsm(make_node()), paths, out.path(), "/home/ubuntu/out", options);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.details));
        const auto downloads = scripted->requests_of_kind(DownloadFilesRequest::KIND);
        // Two paths were given, but they travel in a single request.
        QCOMPARE(downloads.size(), 1);
        const auto request = sent_as<DownloadFilesRequest>(downloads.at(0));
        QCOMPARE(request.node_path_list, paths);
        QCOMPARE(request.recursive, recursive);
        QCOMPARE(request.skip_unmodified_files, skip_unmodified_files);
        // The folder to cut is taken off the node path and the rest is placed below the output
        // folder, so b.csv lands directly in it and not under home/ubuntu/out.
        QCOMPARE(testsupport::read_file(QDir(out.path()).filePath(QStringLiteral("b.csv"))), QByteArray("xl:/home/ubuntu/out/b.csv"));
    }

    void export_names_the_engine_data()
    {
        // The two flags are crossed, because the engine has to reach the request in both modes of
        // the job: the plain export and the run of a step list on a given source.
        QTest::addColumn<bool>("apply_steps");
        QTest::addColumn<bool>("with_engine");
        QTest::newRow("export data, dask") << false << true;
        QTest::newRow("export data, no engine") << false << false;
        QTest::newRow("apply steps, dask") << true << true;
        QTest::newRow("apply steps, no engine") << true << false;
    }

    // The node's engine configuration goes with the request as given, or not at all.
    void export_names_the_engine()
    {
        QFETCH(bool, apply_steps);
        QFETCH(bool, with_engine);
        auto scripted = install_scripted();
        ExportDataThread::Options options;
        if (with_engine)
            options.node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>();
        // An input connection together with a step list makes the job apply steps to that source.
        // Without them it exports what the worksheet manager holds.
        if (apply_steps) {
            options.input_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/in.csv"));
            options.step_list = QList<Step>{delete_step("a")};
        }
        ExportDataThread job(nullptr, state, node_wsm(make_node()),
                             std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/out.csv")), options);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg + job.op_result.details));
        const auto exports = scripted->requests_of_kind(ExportDataRequest::KIND);
        QCOMPARE(exports.size(), 1);
        const auto request = sent_as<ExportDataRequest>(exports.at(0));
        // Without an engine the optional must be unset. An empty map would count as a value here
        // and fail the check.
        QCOMPARE(request.eng_conf.has_value(), with_engine);
        if (with_engine)
            QCOMPARE(request.eng_conf->value(QStringLiteral("eng_type")).toString(), QStringLiteral("DASK"));
    }

    // A node that named the worker it started, yet reported the start as failed: nothing is
    // sent, the message says why, and that worker is ended all the same.
    void apply_steps_ends_a_worker_whose_start_failed()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = std::make_shared<NamedButFailedWorker>();
        // The test keeps its own shared pointer to the provider, because it reads the recorded
        // requests after the job has ended.
        vantrelcore::APIManager::set_provider(scripted);
        ExportDataThread::Options options{.input_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/in.csv")),
                                          .step_list = QList<Step>{delete_step("a")}};
        ExportDataThread job(nullptr, state, node_wsm(make_node()),
                             std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/out.csv")), options,
                             {.success_msg = "Applied", .error_msg = "Could not apply steps"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        // The text is the job's fixed sentence, a line break and the node's own reason. The
        // error_msg passed above does not appear in it.
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not create a new worker to apply steps.\nno memory"));
        QVERIFY(scripted->requests_of_kind(ExportDataRequest::KIND).isEmpty());
        const auto kills = scripted->requests_of_kind(ScriptedNodeRequestProvider::KILL_WORKERS);
        // One call is expected: a second one would mean that two paths of the job both end the
        // worker.
        QCOMPARE(kills.size(), 1);
        QCOMPARE(kills.at(0).worker_id_list, QStringList{"worker-9"});
    }

    // Steps applied from one local file to another are not done here at all: the job says so
    // without the text meant for a source on a node.
    void apply_steps_between_local_files_is_not_implemented()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        QTemporaryDir out;
        ExportDataThread::Options options{
            .input_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(dir.filePath(QStringLiteral("in.csv"))),
            .step_list = QList<Step>{delete_step("a")}};
        // Input and output are both local files, and the provider was installed just to record: if
        // the job turned to a node anyway, the request list checked at the end would not be empty.
        ExportDataThread job(nullptr, state, loaded_wsm(dir),
                             std::make_shared<vantrelcore::LocalFileConnConf>(out.filePath(QStringLiteral("out.csv"))), options,
                             {.error_msg = "Could not apply steps"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        // Here the caller's error_msg is the whole message, unlike the failed worker start above,
        // where the job writes its own.
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not apply steps"));
        QVERIFY2(!job.op_result.details.contains(QStringLiteral("input must be local file too")), qPrintable(job.op_result.details));
        QVERIFY(scripted->requests().isEmpty());
    }

    void airflow_export_follows_the_templates_data()
    {
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<bool>("airflow");
        QTest::newRow("no template") << QStringList{} << false;
        QTest::newRow("notebook only") << QStringList{"JUPYTER"} << false;
        QTest::newRow("with airflow") << QStringList{"JUPYTER", "AIRFLOW"} << true;
        // The template name is matched with its case: "airflow" does not set the flag, while
        // "AIRFLOW" does, wherever it stands in the list.
        QTest::newRow("lower case") << QStringList{"airflow"} << false;
    }

    void airflow_export_follows_the_templates()
    {
        QFETCH(QStringList, templates);
        QFETCH(bool, airflow);
        // The job is never started. The flag has to be right as soon as the constructor returns,
        // and the list must be kept as given, including a name that sets no flag.
        ExportCodeThread job(nullptr, state, {}, {QStringLiteral("PANDAS")}, templates, QStringLiteral("sales"));
        QCOMPARE(job.has_airflow_export, airflow);
        QCOMPARE(job.template_list, templates);
    }

    // A worker connection that has an id but no node names nothing to end.
    void clean_up_without_a_node_makes_no_call()
    {
        auto scripted = install_scripted();
        auto wsm = loaded_wsm(dir);
        // The first argument is the node, null here, while the worker id is set. A check of the id
        // alone would therefore go on to end worker-3.
        wsm->webs_client = std::make_shared<vantrelcore::WebSocketClient>(nullptr, QStringLiteral("worker-3"));
        CleanUpThread job(nullptr, state, wsm, {.success_msg = QStringLiteral("Cleaned up")});
        QVERIFY(run_job(&job));
        // Having nothing to end counts as success, and the caller's success text is still
        // reported.
        QVERIFY(job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Cleaned up"));
        QVERIFY(scripted->requests().isEmpty());
    }
};

// Supplies main() with an application object. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestJobRequests)
#include "tst_job_requests.moc"
