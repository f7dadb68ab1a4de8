// The spreadsheet, download, data export and code export jobs: local files written by the
// worksheet manager, node requests through the scripted provider, and their failures.
#include "job_test_util.h"

#include <QScopeGuard>

#include "sheetjobs/download_files_thread.h"
#include "sheetjobs/export_code_thread.h"
#include "sheetjobs/export_data_thread.h"
#include "sheetjobs/xl_export_thread.h"
#include "sheetjobs/xl_import_thread.h"
#include "sheetjobs/xl_model_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/worksheet/xl_prep_workbook.h"
#include "vantrelcore/io/xlsx_reader.h"

using namespace jobtest;
using namespace vantrel;
using vantrelcore::DownloadFilesRequest;
using vantrelcore::ExportDataRequest;
using vantrelcore::GenerateCodeRequest;
using vantrelcore::LocalFileConnConf;
using vantrelcore::NodeRequest;
using vantrelcore::NodeResponse;

namespace {

// Answers downloads with one file per asked node path (content "xl:<path>"), unless the path
// contains "missing".
void serve_downloads(ScriptedNodeRequestProvider &scripted)
{
    // The handler rebuilds the typed request from the generic one, so it answers from the fields
    // that were really sent and not from what the job holds in memory.
    scripted.set_handler(DownloadFilesRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &request) {
        const auto r = DownloadFilesRequest::from_request(request);
        QVariantList files;
        // The answered path is what remains after the first `node_path_to_cut.size()` characters.
        // With the cut "/home/ubuntu/out", the node path "/home/ubuntu/out/a.xlsx" comes back as
        // "/a.xlsx", with its leading slash. The content keeps the whole node path, so a test can
        // tell which node file it received.
        for (const QString &path : r.node_path_list)
            if (!path.contains(QLatin1String("missing")))
                files << QVariantMap{{"path", path.mid(r.node_path_to_cut.size())}, {"content", QByteArray("xl:") + path.toUtf8()}};
        // The result is a success even when paths were left out of the list. A job that asked for
        // a "missing" path therefore has to notice by itself that the file did not arrive.
        NodeResponse response{.op_result = OPResult::ok()};
        response.fields.insert(QStringLiteral("files"), files);
        return response;
    });
}

// An import whose core read raises instead of answering.
class RaisingImport : public XLImportThread {
public:
    using XLImportThread::XLImportThread;

protected:
    // Replaces only the read step, so everything the job does around it, the catching of
    // exceptions included, stays the real code.
    std::tuple<QString, QString, OPResult> read_spreadsheet() override
    {
        // The text differs from any `error_msg` used in the tests, so an exact comparison of the
        // job's message shows whether the fault's own text slipped through.
        throw vantrelcore::VTLError(QStringLiteral("reader fault"));
    }
};

// An export that records what it asks the core for, and can be made to raise instead.
class RecordingExport : public XLExportThread {
public:
    using XLExportThread::XLExportThread;
    // Empty until the job reaches its write step, which lets a test tell a failing write from a
    // job that ended earlier. Look at it only after `run_job` has returned true, when the job's
    // thread has ended.
    std::optional<vantrelcore::XLExportArgs> asked;
    // Has to be set before the job is started, because the write step reads it while the job runs.
    bool raise = false;

protected:
    OPResult write_spreadsheet(const vantrelcore::XLExportArgs &args) override
    {
        // The arguments are copied before the possible throw, so they can be checked for a raising
        // write too.
        asked = args;
        if (raise)
            throw vantrelcore::VTLError(QStringLiteral("writer fault"));
        return XLExportThread::write_spreadsheet(args);
    }
};

// A node that names the worker it was asked for and then reports that the worker did not
// come up: the worker may still run there, so whoever asked must end it.
class HalfStartedWorkerProvider : public ScriptedNodeRequestProvider {
public:
    // The worker's name and the failure come back together. A caller that looks at the result
    // alone would forget the worker and leave it running.
    std::pair<QString, OPResult> create_worker(const CloudNode &node) override
    {
        // The base call is needed for its side effect as well as for the name: it records the
        // CreateWorker request that `apply_steps` expects first in its list. Its own result is
        // dropped and replaced by the failure below.
        const QString worker_id = ScriptedNodeRequestProvider::create_worker(node).first;
        return {worker_id, OPResult::fail(QStringLiteral("the worker did not answer"))};
    }
};

// A node that answers the worker creation with a success but names no worker.
class NamelessWorkerProvider : public ScriptedNodeRequestProvider {
public:
    std::pair<QString, OPResult> create_worker(const CloudNode &node) override
    {
        // Called only so that the creation is recorded like any other. The worker name it returns
        // is dropped on purpose, which leaves a success with an empty name.
        ScriptedNodeRequestProvider::create_worker(node);
        return {QString(), OPResult::ok()};
    }
};

// Turns a recorded request back into its typed form, so the tests compare what went to the node
// and not the members of the job. `R` needs a static `from_request`; the caller picks the type
// that matches the recorded kind, because nothing here compares the two.
template <typename R>
R sent_as(const ScriptedNodeRequestProvider::Request &r)
{
    return R::from_request(NodeRequest{r.kind, r.fields});
}

}  // namespace

// Each test function builds a job, runs it through `run_job` and then compares three things: the
// job's `op_result`, the requests the scripted provider recorded, and the files on disk. Qt Test
// calls a `_data` function first to fill the table and then runs the test of the same name once
// for each row, with `init` and `cleanup` around every row.
class TestExportJobs : public QObject {
    Q_OBJECT

private:
    // Holds the application state that `state` points into, and resets the provider when it ends.
    JobFixture fixture;
    // Borrowed from `fixture`: valid from `init` to `cleanup`. The jobs are locals of the test
    // functions, so they are destroyed before the state they were given.
    runtimecontext::AppState *state = nullptr;
    // One folder for the whole run of the class, not one per test or row. Files written by an
    // earlier row are still there, which is why some tests remove their target first and others
    // make a QTemporaryDir of their own.
    QTemporaryDir dir;

private Q_SLOTS:
    // Runs before every row of every test, so no row sees application state, such as a cloud
    // manager, set by the row before it.
    void init() { state = fixture.begin(); }
    // Qt Test also calls this after a failed check has returned from the test early, so a scripted
    // provider does not leak into the next test.
    void cleanup() { fixture.end(); }

    // Writes a workbook with the export job and reads the same file back with the import job, so
    // the second half depends on the file made by the first. The import can only fill its texts
    // from a workbook that was made for the preparation round trip.
    void xl_round_trip()
    {
        auto wsm = loaded_wsm(dir);
        const QString path = dir.filePath(QStringLiteral("prep.xlsx"));
        // This job is not started; it exists only to show the values the constructor sets when no
        // options are given.
        XLExportThread defaults(nullptr, state, wsm, path);
        QCOMPARE(defaults.sampling_technique, QStringLiteral("all"));
        QCOMPARE(defaults.sample_size, std::optional<qint64>(50000));
        // "TOP" with size 2 differs from both defaults, so the run also goes through options that
        // were passed in.
        XLExportThread out(nullptr, state, wsm, path, {.sampling_technique = "TOP", .sample_size = 2}, {.success_msg = "Excel export completed"});
        QVERIFY(run_job(&out));
        QVERIFY2(out.op_result.success, qPrintable(out.op_result.msg));
        QVERIFY(QFileInfo::exists(path));

        XLImportThread in(nullptr, state, wsm, path, {.success_msg = "Excel Prep completed"});
        // Checked before the run so that the same checks afterwards prove the run filled the
        // value.
        QVERIFY(!in.dp_content);
        QVERIFY(run_job(&in));
        QVERIFY2(in.op_result.success, qPrintable(in.op_result.msg));
        // Tests that the optional holds a value, not that its text is non-empty.
        QVERIFY(in.dp_content);
        QVERIFY(in.dp_err_warning);
    }

    // The expected counts follow from the four data rows of SALES_CSV. The default size of 50000
    // is above four and cuts nothing, and "ALL" ignores its size of 2, so both give 4. Only "TOP"
    // applies the size and gives 2.
    void xl_export_samples_as_asked_data()
    {
        QTest::addColumn<QString>("technique");  // empty: the job's defaults
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("rows");
        // The size 0 is a filler: with an empty technique the test passes no options at all, so
        // the column is not used to build the job.
        QTest::newRow("defaults") << "" << qint64(0) << 4;
        QTest::newRow("capital ALL from the dialog") << "ALL" << qint64(2) << 4;
        QTest::newRow("top two") << "TOP" << qint64(2) << 2;
    }

    // The workbook's data sheet holds the sample the technique and size ask for.
    void xl_export_samples_as_asked()
    {
        QFETCH(QString, technique);
        QFETCH(qint64, size);
        QFETCH(int, rows);
        const QString path = dir.filePath(QStringLiteral("sample.xlsx"));
        // All rows write to the same path in the shared folder. Without the removal, a workbook
        // left by the previous row could satisfy the row count even if this run wrote nothing.
        QFile::remove(path);
        // Left untouched for the "defaults" row, so that the job's own default values are what
        // gets tested.
        XLExportThread::Options options;
        if (!technique.isEmpty())
            options = {.sampling_technique = technique, .sample_size = size};
        RecordingExport job(nullptr, state, loaded_wsm(dir), path, options);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg));
        // The header line is not counted: four CSV records give 4, not 5. The cast is needed
        // because QCOMPARE wants both sides to be of the same type.
        QCOMPARE(vantrelcore::XlsxReader::read_file(path)->row_count(), int64_t(rows));
        // The core is asked with the technique as given, in its case, for the preparation sheet.
        QVERIFY(job.asked);
        QCOMPARE(job.asked->export_file_path, path);
        QCOMPARE(job.asked->sampling_method, technique.isEmpty() ? QStringLiteral("all") : technique);
        // The size is handed on as given even where the technique ignores it: the "ALL" row still
        // asks the core with 2.
        QCOMPARE(job.asked->sample_size, std::optional<qint64>(technique.isEmpty() ? 50000 : size));
        QVERIFY(job.asked->for_xl_prep);
    }

    // The two rows separate the two ways a job can fail. A failure the core returns keeps the
    // core's message, while an exception is replaced by the `error_msg` the job was started with.
    void xl_export_failures_data()
    {
        QTest::addColumn<bool>("raise");
        QTest::addColumn<QString>("technique");
        QTest::addColumn<QString>("msg");
        // The core answers with a failure of its own: kept as it came, not the job's text.
        QTest::newRow("core answers a failure")
            << false << "SIDEWAYS" << "Could not export to Excel: Unknown sampling technique 'SIDEWAYS'";
        // A raising write becomes the job's own error text.
        QTest::newRow("write raises") << true << "all" << "the job's text";
    }

    // Runs the export with the real write step for the first row and with the throwing one for the
    // second. Both must end the job normally, with a failed result and no workbook at the target
    // path.
    void xl_export_failures()
    {
        QFETCH(bool, raise);
        QFETCH(QString, technique);
        QFETCH(QString, msg);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        const QString path = dir.filePath(QStringLiteral("raised.xlsx"));
        // A workbook left at this path by an earlier run would make the last check fail for the
        // wrong reason.
        QFile::remove(path);
        RecordingExport job(nullptr, state, loaded_wsm(dir), path, {.sampling_technique = technique},
                            {.error_msg = "the job's text"});
        // Must come before `run_job`, which starts the thread that reads the flag.
        job.raise = raise;
        QVERIFY(run_job(&job));
        // Shows that the failure came out of the write step and not from something before it.
        QVERIFY(job.asked);
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, msg);
        // A failed export leaves nothing behind, whether the core refused the technique or the
        // write threw.
        QVERIFY(!QFileInfo::exists(path));
    }

    // The file exists but is no workbook, so the real reader runs and reports a failure. Compare
    // `xl_import_whose_read_raises`, where the reader throws: there the texts stay unset, here
    // they are set and empty.
    void xl_import_of_a_damaged_file_fails()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
        testsupport::write_file(path, "not a spreadsheet");
        XLImportThread in(nullptr, state, loaded_wsm(dir), path, {.error_msg = "Could not import from Excel"});
        QVERIFY(run_job(&in));
        QVERIFY(!in.op_result.success);
        // Only the beginning is compared, which leaves room for further text after it.
        QVERIFY2(in.op_result.msg.startsWith(QStringLiteral("Could not import from Excel")), qPrintable(in.op_result.msg));
        // The core reports the damaged file rather than raising: its failure and the (empty) texts
        // it answered are kept as returned; only an escaping exception leaves them unset.
        QCOMPARE(in.dp_content, std::optional<QString>(QString()));
        // An optional that holds an empty string is not equal to an unset optional, so this
        // comparison would fail if the job had dropped the answer of the core.
        QCOMPARE(in.dp_err_warning, std::optional<QString>(QString()));
    }

    // A raising read leaves both texts none and the job's own error text, not the fault's.
    void xl_import_whose_read_raises()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        // No file is written here. `RaisingImport` throws in place of the read, so the content of
        // the path plays no part.
        const QString path = dir.filePath(QStringLiteral("any.xlsx"));
        RaisingImport in(nullptr, state, loaded_wsm(dir), path, {.error_msg = "Could not import from Excel"});
        QVERIFY(run_job(&in));
        QVERIFY(!in.op_result.success);
        // An exact comparison, unlike in the damaged file test: the words "reader fault" must not
        // appear in the message at all.
        QCOMPARE(in.op_result.msg, QStringLiteral("Could not import from Excel"));
        QVERIFY(!in.dp_content);
        QVERIFY(!in.dp_err_warning);
    }

    // The table fixes how a path is cut at its last separator, where a slash, a backslash and a
    // drive colon all count. The rows cover both platforms' forms because a node path and a local
    // path may follow different rules than the machine that runs the code.
    void split_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("forward") << "/home/ubuntu/models/m.xlsx" << "/home/ubuntu/models" << "m.xlsx";
        // The doubled backslashes are C++ escapes; the path holds single ones. It must be split in
        // the same way on systems where the backslash is no separator.
        QTest::newRow("backward") << "C:\\Users\\me\\m.xlsx" << "C:\\Users\\me" << "m.xlsx";
        // The colon separates too, but it stays with the folder: "C:m.xlsx" becomes "C:" and
        // "m.xlsx".
        QTest::newRow("drive only") << "C:m.xlsx" << "C:" << "m.xlsx";
        // The root keeps its slash. An empty folder would be the same as the answer for a bare
        // file name, as in the next row.
        QTest::newRow("root") << "/m.xlsx" << "/" << "m.xlsx";
        QTest::newRow("bare") << "m.xlsx" << "" << "m.xlsx";
    }

    void split_path()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        // `split_path` is called without a job object. It returns the folder first and the name
        // second, an order `xl_model` relies on when it takes `.first` as the part to cut.
        const auto [got_folder, got_name] = XLModelThread::split_path(path);
        QCOMPARE(got_folder, folder);
        QCOMPARE(got_name, name);
    }

    // The `node_path` column also chooses the scenario: empty makes the node's export fail, a path
    // with "missing" makes `serve_downloads` leave the file out, and any other path succeeds.
    // `content` is what the local file must hold afterwards, "old" meaning that it was not
    // touched.
    void xl_model_data()
    {
        QTest::addColumn<QString>("node_path");  // empty: the export fails on the node
        QTest::addColumn<bool>("success");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("msg");  // empty: not checked
        QTest::newRow("replaces the old file") << "/home/ubuntu/models/model_sheet.xlsx" << true
                                               << QByteArray("xl:/home/ubuntu/models/model_sheet.xlsx") << "";
        // The core's failed result stays as returned; a raise in the job becomes the starter's text.
        QTest::newRow("failed export keeps it") << "" << false << QByteArray("old") << "no model";
        // The export itself succeeds here. The "missing" in the path makes the node answer the
        // download with an empty list, so the job has to fail on the absent file and keep the old
        // one.
        QTest::newRow("download without the file") << "/home/ubuntu/missing/m.xlsx" << false << QByteArray("old")
                                                   << "Could not export model to Excel";
    }

    // The job works in three stages: it asks the node to export the model, downloads the workbook
    // the node names, and puts it in place of the local file. The checks follow these stages, and
    // a failure in either of the first two must leave the local file as it was.
    void xl_model()
    {
        QFETCH(QString, node_path);
        QFETCH(bool, success);
        QFETCH(QByteArray, content);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        serve_downloads(*scripted);
        // An empty path stands for a failed export. The field is still inserted below, so the job
        // has to decide by the result and not by whether the field is there.
        NodeResponse answer{.op_result = node_path.isEmpty() ? OPResult::fail(QStringLiteral("no model")) : OPResult::ok()};
        answer.fields.insert(QStringLiteral("node_path"), node_path);
        scripted->set_response(vantrelcore::ExportXLModelRequest::KIND, answer);
        // A folder used by this row alone, so that the listing further down shows exactly what the
        // job left behind.
        QTemporaryDir out;
        const QString xl_path = out.filePath(QStringLiteral("mine.xlsx"));
        // The old content serves both outcomes: a success must replace it and a failure must keep
        // it.
        testsupport::write_file(xl_path, "old");
        XLModelThread job(nullptr, state, node_wsm(make_node()), "/home/ubuntu/models/conf.json", xl_path, 100,
                          {.error_msg = "Could not export model to Excel"});
        QVERIFY(run_job(&job));
        QFETCH(QString, msg);
        QCOMPARE(job.op_result.success, success);
        if (!msg.isEmpty())
            QVERIFY2(job.op_result.msg.startsWith(msg), qPrintable(job.op_result.msg));
        QCOMPARE(testsupport::read_file(xl_path), content);
        // The listing must hold the one destination file only, so no temporary or partly
        // downloaded file may stay beside it, after a failure either.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"mine.xlsx"});
        const auto exports = scripted->requests_of_kind(vantrelcore::ExportXLModelRequest::KIND);
        QCOMPARE(exports.size(), 1);
        QCOMPARE(sent_as<vantrelcore::ExportXLModelRequest>(exports.at(0)).num_rows, 100);
        const auto downloads = scripted->requests_of_kind(DownloadFilesRequest::KIND);
        // No download may follow a failed export, since there is no node file to fetch.
        QCOMPARE(downloads.size(), node_path.isEmpty() ? 0 : 1);
        // The checks below read the first download, which does not exist when the export failed.
        if (downloads.isEmpty())
            return;
        // Only the node file, cut at its own folder so that it lands under its bare name, and
        // fetched afresh: no folder walk, no skipping of a file that looks unchanged.
        const auto download = sent_as<DownloadFilesRequest>(downloads.at(0));
        QCOMPARE(download.node_path_list, QStringList{node_path});
        // For "/home/ubuntu/models/model_sheet.xlsx" the part to cut is "/home/ubuntu/models", and
        // the file arrives as "/model_sheet.xlsx".
        QCOMPARE(download.node_path_to_cut, XLModelThread::split_path(node_path).first);
        QVERIFY(!download.recursive);
        QVERIFY(!download.skip_unmodified_files);
    }

    // The rows break the run at different stages: before the node is asked at all, and after the
    // export has succeeded. The expected message shows which kind of failure it was, one returned
    // by the core or one thrown.
    void xl_model_failures_keep_the_file_data()
    {
        QTest::addColumn<bool>("worker");
        QTest::addColumn<QString>("msg");
        // The core refuses the export itself: its failure stays as returned.
        QTest::newRow("no worker") << false << "This worksheet has no worker on the cloud node";
        // The download raises after a successful export: the starter's text.
        QTest::newRow("download raises") << true << "Could not export model to Excel";
    }

    // A failure before the file is put in place leaves the file at xl_path as it was.
    void xl_model_failures_keep_the_file()
    {
        QFETCH(bool, worker);
        QFETCH(QString, msg);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        // The return type has to be written out. The body only throws, so the lambda would
        // otherwise be deduced to return void, which does not fit a handler that returns a
        // NodeResponse.
        scripted->set_handler(DownloadFilesRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &) -> NodeResponse {
            throw vantrelcore::VTLError(QStringLiteral("link down"));
        });
        // The export has to succeed, or the job would end before it reaches the download that
        // throws.
        NodeResponse answer{.op_result = OPResult::ok()};
        answer.fields.insert(QStringLiteral("node_path"), QStringLiteral("/home/ubuntu/models/model_sheet.xlsx"));
        scripted->set_response(vantrelcore::ExportXLModelRequest::KIND, answer);
        QTemporaryDir out;
        const QString xl_path = out.filePath(QStringLiteral("mine.xlsx"));
        testsupport::write_file(xl_path, "old");
        auto wsm = node_wsm(make_node());
        // The worksheet keeps its node and loses only the connection to its worker, which is the
        // state the "no worker" row is about.
        if (!worker)
            wsm->webs_client.reset();
        XLModelThread job(nullptr, state, wsm, "/home/ubuntu/models/conf.json", xl_path, 100,
                          {.error_msg = "Could not export model to Excel"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QVERIFY2(job.op_result.msg.startsWith(msg), qPrintable(job.op_result.msg));
        // Content and folder listing are checked together: the old file is still whole, and
        // nothing from the broken attempt lies next to it.
        QCOMPARE(testsupport::read_file(xl_path), QByteArray("old"));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"mine.xlsx"});
    }

    // The download goes to a folder of its own: a file of the node's workbook name beside the
    // destination is not touched.
    void xl_model_leaves_other_files_alone()
    {
        auto scripted = install_scripted();
        serve_downloads(*scripted);
        NodeResponse answer{.op_result = OPResult::ok()};
        answer.fields.insert(QStringLiteral("node_path"), QStringLiteral("/home/ubuntu/models/model_sheet.xlsx"));
        scripted->set_response(vantrelcore::ExportXLModelRequest::KIND, answer);
        QTemporaryDir out;
        // This file has the same bare name as the workbook on the node. A download straight into
        // the destination's folder would overwrite it before the result is renamed.
        const QString beside = out.filePath(QStringLiteral("model_sheet.xlsx"));
        testsupport::write_file(beside, "mine");
        // The destination has another name than the node's workbook, so the job has to rename what
        // it fetched.
        XLModelThread job(nullptr, state, node_wsm(make_node()), "/home/ubuntu/models/conf.json", out.filePath(QStringLiteral("result.xlsx")),
                          100);
        QVERIFY(run_job(&job));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.msg));
        QCOMPARE(testsupport::read_file(beside), QByteArray("mine"));
        // Without this check the test would also pass for a job that touched neither file.
        QCOMPARE(testsupport::read_file(out.filePath(QStringLiteral("result.xlsx"))), QByteArray("xl:/home/ubuntu/models/model_sheet.xlsx"));
    }

    // The last row expects `recursive` false and `skip_unmodified` true although it passes no
    // options, so it checks the defaults as they appear in the request. The explicit rows use
    // other combinations of the two flags.
    void download_files_data()
    {
        QTest::addColumn<QString>("node_path");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("skip_unmodified");
        QTest::addColumn<bool>("job_defaults");  // built without options: the flags above are the defaults
        QTest::newRow("file arrives") << "/home/ubuntu/out/a.xlsx" << true << false << false << false;
        QTest::newRow("file does not arrive") << "/home/ubuntu/out/missing.xlsx" << false << false << false << false;
        QTest::newRow("folder walk, unchanged files skipped") << "/home/ubuntu/out/a.xlsx" << true << true << true << false;
        QTest::newRow("the job's defaults") << "/home/ubuntu/out/a.xlsx" << true << false << true << true;
    }

    // Runs one download into an empty folder and checks the result, the file on disk and the
    // request. The node answers with a success even when it leaves the file out, so the failing
    // row depends on the job looking for its file.
    void download_files()
    {
        QFETCH(QString, node_path);
        QFETCH(bool, success);
        QFETCH(bool, recursive);
        QFETCH(bool, skip_unmodified);
        QFETCH(bool, job_defaults);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        serve_downloads(*scripted);
        QTemporaryDir out;
        const QVariantMap args{{"local_xl_path", "/tmp/x.xlsx"}};
        // Built only to read the defaults from its members; it is not started.
        DownloadFilesThread defaults(nullptr, state, node_wsm(make_node()), {node_path}, out.path(), "/home/ubuntu/out");
        QVERIFY(!defaults.recursive);
        QVERIFY(defaults.skip_unmodified_files);
        QVERIFY(!defaults.dynamic_args);
        const JobFinish finish{.error_msg = "Could not download Excel model"};
        // For the defaults row a plain `Options{}` is passed, and the flag columns are then used
        // as expectations only.
        const DownloadFilesThread::Options options =
            job_defaults ? DownloadFilesThread::Options{}
                         : DownloadFilesThread::Options{.recursive = recursive, .skip_unmodified_files = skip_unmodified, .dynamic_args = args};
        DownloadFilesThread job(nullptr, state, node_wsm(make_node()), {node_path}, out.path(), "/home/ubuntu/out", options, finish);
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, success);
        // The node reported no error in this row, so the message can only be the text the job was
        // started with.
        if (!success)
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not download Excel model"));
        // The arguments are carried through for whoever started the job: they come out as they
        // went in, after a failed download too, and stay unset when none were given.
        QCOMPARE(job.dynamic_args, job_defaults ? std::optional<QVariantMap>() : std::optional<QVariantMap>(args));
        // The file lands in the client folder, below it as the node path without the cut part.
        QCOMPARE(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("a.xlsx"))), success);
        const auto downloads = scripted->requests_of_kind(DownloadFilesRequest::KIND);
        // One request is expected in every row, so a file that did not arrive is not asked for
        // again.
        QCOMPARE(downloads.size(), 1);
        const auto request = sent_as<DownloadFilesRequest>(downloads.at(0));
        QCOMPARE(request.node_path_list, QStringList{node_path});
        QCOMPARE(request.node_path_to_cut, QStringLiteral("/home/ubuntu/out"));
        QCOMPARE(request.recursive, recursive);
        // In the defaults row this proves that the member's default reaches the node and is not
        // merely set on the job.
        QCOMPARE(request.skip_unmodified_files, skip_unmodified);
    }

    // A download asked to stop while the node sends its files (a newer one replaced it) ends
    // there: neither a success nor a failure of its files, and nothing logged as an error.
    void download_stopped_during_the_transfer_ends_stopped()
    {
        auto scripted = install_scripted();
        // `entered` tells the test that the transfer has begun, and `release` holds the transfer
        // until the test has asked the job to stop. The handler captures both by reference, so
        // they are declared before the job, which is then destroyed first.
        QSemaphore entered, release;
        // The node sends nothing: a run that went on to check its files would fail.
        scripted->set_handler(DownloadFilesRequest::KIND, [&](const CloudNode &, const QString &, const NodeRequest &) {
            // Runs inside the job's request. From here on the job is blocked in the transfer until
            // the test lets it go.
            entered.release();
            release.acquire();
            return NodeResponse{.op_result = OPResult::ok()};
        });
        QTemporaryDir out;
        // Both texts are given, so a run that wrongly ended as a success or as an ordinary failure
        // would have a message to show for it.
        DownloadFilesThread job(nullptr, state, node_wsm(make_node()), {"/home/ubuntu/out/a.xlsx"}, out.path(), "/home/ubuntu/out",
                                {}, {.success_msg = "Downloaded", .error_msg = "Could not download Excel model"});
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL);
        // The spy is made before the start so that the signal cannot be missed. `run_job` does not
        // fit here, because the test has to act while the job is still running.
        QSignalSpy finished(&job, &QThread::finished);
        job.start();
        QVERIFY(entered.tryAcquire(1, 10000));
        // The order matters: the request to stop is made while the handler still waits, so it is
        // certain to be set by the time the transfer returns. Releasing first would let the job
        // finish before it was asked to stop.
        job.requestInterruption();
        release.release();
        QVERIFY(wait_for_signal(finished, 10000));
        // The capture ends before its lines are read, so that later messages do not mix into the
        // check.
        log.stop();
        QVERIFY(!job.op_result.success);
        // The unknown status tells a stopped run from a failed one; `success` is false for both.
        QCOMPARE(job.op_result.status, OPResult::STATUS_UNKNOWN);
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
        QCOMPARE(scripted->requests_of_kind(DownloadFilesRequest::KIND).size(), 1);
    }

    // The node answers with a path that climbs out of the target folder. The job must fail and
    // write nothing outside.
    void download_refuses_paths_outside_the_folder()
    {
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        NodeResponse evil{.op_result = OPResult::ok()};
        evil.fields.insert(QStringLiteral("files"), QVariantList{QVariantMap{{"path", "../escaped.txt"}, {"content", QByteArray("x")}}});
        scripted->set_response(DownloadFilesRequest::KIND, evil);
        QTemporaryDir out;
        // The target is a subfolder on purpose: "../escaped.txt" seen from "in" would be
        // "escaped.txt" directly in the temporary folder, where the test can look for it and where
        // it would be cleaned up.
        const QString inner = QDir(out.path()).filePath(QStringLiteral("in"));
        DownloadFilesThread job(nullptr, state, node_wsm(make_node()), {"/n/escaped.txt"}, inner, "/n/");
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QVERIFY(!QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("escaped.txt"))));
    }

    // The ending of the file name picks the writer, and the first bytes show which one ran: the
    // CSV header line, the signature every ZIP-based workbook starts with, or the opening bracket
    // of a JSON list. Rows that fail have an empty `written_as`, which the test does not look at.
    void local_export_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("details_part");
        QTest::addColumn<QByteArray>("written_as");  // how the file begins: the writer the ending chose
        QTest::newRow("csv") << "out.csv" << true << "" << QByteArray("region,year,amount\n");
        QTest::newRow("xlsx") << "out.xlsx" << true << "" << QByteArray("PK\x03\x04");
        QTest::newRow("json") << "out.json" << true << "" << QByteArray("[");
        // The ending is matched with its case, so "out.CSV" counts as an unknown type although
        // "out.csv" works.
        QTest::newRow("capital CSV") << "out.CSV" << false << "Exporting to file type not implemented: " << QByteArray();
        QTest::newRow("part") << "out.part" << false << "Exporting to file type not implemented: " << QByteArray();
        // The writer itself raises: the folder is not there.
        QTest::newRow("writer raises") << "no such folder/out.csv" << false << "the file cannot be written" << QByteArray();
    }

    // With a local destination and no step list the job writes the file itself. The message comes
    // from the texts the job was started with, and the cause of a failure is found in the details.
    void local_export()
    {
        QFETCH(QString, file_name);
        QFETCH(bool, success);
        QFETCH(QString, details_part);
        QFETCH(QByteArray, written_as);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        QTemporaryDir out;
        const QString path = out.filePath(file_name);
        ExportDataThread job(nullptr, state, loaded_wsm(dir), std::make_shared<LocalFileConnConf>(path), {},
                             {.success_msg = "Completed exporting data.", .error_msg = "Could not export data"});
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, success);
        // Existence must match the outcome exactly, so a refused type or a failed write leaves no
        // empty file.
        QCOMPARE(QFileInfo::exists(path), success);
        // Rows with an empty `details_part` pass here, because any string contains the empty
        // string.
        QVERIFY2(job.op_result.details.contains(details_part), qPrintable(job.op_result.details));
        if (success) {
            QCOMPARE(job.op_result.msg, QStringLiteral("Completed exporting data."));
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // Reads only as many bytes as the row expects, so the comparison covers the beginning
            // and does not depend on the rest of the file.
            const QByteArray start = written.read(written_as.size());
            QCOMPARE(start, written_as);
        } else {
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not export data"));
            // The details name the file that was asked for.
            QVERIFY2(job.op_result.details.contains(path), qPrintable(job.op_result.details));
        }
        // A plain workbook, not one made for the Excel round trip.
        if (success && file_name.endsWith(QLatin1String(".xlsx")))
            QVERIFY_THROWS_EXCEPTION(vantrelcore::VTLError, vantrelcore::XLPrepWorkbook::read(path));
        // The scripted provider is installed just for this: a local export must not send anything
        // to a node.
        QVERIFY(scripted->requests().isEmpty());
    }

    // Each row names a text that must be in the details and one that must not, and the two rows
    // swap them. That keeps the two refusals apart, which a check for presence alone would not do.
    void apply_steps_to_a_local_file_is_refused_data()
    {
        QTest::addColumn<bool>("local_input");
        QTest::addColumn<QString>("details_part");
        QTest::addColumn<QString>("absent_part");
        const QString local_input_only = QStringLiteral("If output is local file for apply steps, input must be local file too");
        QTest::newRow("input on a node") << false << local_input_only << "NotImplementedError";
        // Both ends local: not supported either, told as such rather than as a wrong input.
        QTest::newRow("local input") << true << "NotImplementedError" << local_input_only;
    }

    void apply_steps_to_a_local_file_is_refused()
    {
        QFETCH(bool, local_input);
        QFETCH(QString, details_part);
        QFETCH(QString, absent_part);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("out.csv"));
        // A step list is what turns an export into the apply-steps operation. Without it the job
        // would write the worksheet to the CSV file and succeed.
        ExportDataThread::Options options{.step_list = QList<Step>{delete_step("a")}};
        // The input is the file that `loaded_wsm` writes when the job is built below, so it exists
        // by the time the job runs and cannot be the reason for the refusal.
        if (local_input)
            options.input_conn_conf = std::make_shared<LocalFileConnConf>(dir.filePath(QStringLiteral("sales.csv")));
        else
            options.input_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/in.csv"));
        ExportDataThread job(nullptr, state, loaded_wsm(dir), std::make_shared<LocalFileConnConf>(path), options,
                             {.success_msg = "Applied", .error_msg = "Could not apply steps"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not apply steps"));
        QVERIFY2(job.op_result.details.contains(details_part), qPrintable(job.op_result.details));
        QVERIFY2(!job.op_result.details.contains(absent_part), qPrintable(job.op_result.details));
        QVERIFY(!QFileInfo::exists(path));
        // The refusal comes before any worker is created, the row with the input on a node
        // included.
        QVERIFY(scripted->requests().isEmpty());
    }

    // Without a step list the export goes to the worker the worksheet already has, "worker-7" from
    // `node_wsm`. `apply_steps` shows the other way, where a worker is created for the export and
    // ended after it.
    void export_to_a_node_destination_uses_the_worksheets_worker()
    {
        auto scripted = install_scripted();
        auto node_dest = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/home/ubuntu/out.parquet"));
        // The table shows the second column first: the node writes the file in that order.
        auto wsm = node_wsm(make_node());
        // Two one-row columns are enough, since the test looks only at the order of their names.
        wsm->update_df(vantrelcore::DataFrame::make({QStringLiteral("a"), QStringLiteral("b")},
                                                    {vantrelcore::Column::from_int64({1}), vantrelcore::Column::from_int64({2})}));
        vantrelcore::ColViewStatList view = wsm->col_view_stat_list();
        QCOMPARE(view.size(), 2);
        // Only the view positions are exchanged, while the data frame keeps "a" before "b". The
        // changed list is a local copy and has to be set again below to take effect. The request
        // must then name the columns as "b", "a".
        std::swap(view[0].view_index, view[1].view_index);
        wsm->set_col_view_stat_list(view);
        // The node works with the worksheet's node engine.
        ExportDataThread job(nullptr, state, wsm, node_dest, {.node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>()});
        QVERIFY(run_job(&job));
        QVERIFY(job.op_result.success);
        // A single request means that no worker was created and none was ended: the worksheet
        // still needs its own.
        QCOMPARE(scripted->requests().size(), 1);
        const auto r = scripted->requests().at(0);
        QCOMPARE(r.worker_id_list, QStringList{"worker-7"});
        const auto request = sent_as<ExportDataRequest>(r);
        // Source and steps stay unset because the data is already with the worker. They are filled
        // only when steps are applied to another input.
        QVERIFY(!request.source_conn_conf);
        QVERIFY(!request.step_dict_list);
        QVERIFY(request.eng_conf);
        QCOMPARE(request.eng_conf->value(QStringLiteral("eng_type")).toString(), QStringLiteral("DASK"));
        QCOMPARE(request.conn_conf.value("file_path").toString(), QStringLiteral("/home/ubuntu/out.parquet"));
        QCOMPARE(request.column_list, std::optional<QStringList>(QStringList{"b", "a"}));
    }

    // Export Data to a bucket or node file from a worksheet without a worker of its own (a
    // local worksheet, or a node worksheet whose worker is gone): a failed export that says
    // why, with nothing sent to any node.
    void export_to_a_node_destination_without_a_worker_fails_data()
    {
        QTest::addColumn<bool>("on_node");
        QTest::newRow("local worksheet") << false;
        QTest::newRow("node worksheet, no worker") << true;
    }
    // Both worksheets lack a worker for different reasons but must fail alike, with the job's own
    // message and the cause in the details.
    void export_to_a_node_destination_without_a_worker_fails()
    {
        QFETCH(bool, on_node);
        testsupport::LogCapture quiet(vantrelcore::LogLevel::ERROR_LEVEL);
        auto scripted = install_scripted();
        std::shared_ptr<vantrelcore::WorksheetManager> wsm = loaded_wsm(dir);
        if (on_node) {
            wsm = node_wsm(make_node());
            // Removes the worker connection but leaves the node, so the job may not take a node as
            // proof that there is a worker.
            wsm->webs_client.reset();
        }
        ExportDataThread job(nullptr, state, wsm, std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/out.csv")), {},
                             {.success_msg = "Data export started", .error_msg = "Error occurred during Data Export"});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Error occurred during Data Export"));
        QVERIFY2(job.op_result.details.contains(QStringLiteral("This worksheet has no worker on a cloud node to export the data")),
                 qPrintable(job.op_result.details));
        // No CreateWorker either: a plain export does not start a worker to make up for one that
        // is not there.
        QVERIFY(scripted->requests().isEmpty());
    }

    // `kinds` is the exact sequence of requests, so each row states both what is sent and what
    // must not be sent. The rule behind the rows is that a worker which was named gets one attempt
    // to end it, whatever happened to the export, and that without a named worker there is no such
    // request.
    void apply_steps_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("details_part");
        QTest::newRow("three steps") << "ok" << true << "" << QStringList{"CreateWorker", "ExportDataRequest", "KillWorkers"} << "";
        QTest::newRow("worker not created") << "no worker" << false << "Could not create a new worker to apply steps.\nno memory"
                                            << QStringList{"CreateWorker"} << "";
        // A failed creation whose outcome was left open is still a failure, not the job's
        // success: it comes back as a failed creation, and nothing is sent.
        QTest::newRow("worker not created, outcome open") << "open failure" << false
                                                          << "Could not create a new worker to apply steps.\nno answer"
                                                          << QStringList{"CreateWorker"} << "";
        // The node named the worker before reporting the failure: that worker is ended, and no
        // request goes to it.
        QTest::newRow("worker named, not started") << "half started" << false
                                                   << "Could not create a new worker to apply steps.\nthe worker did not answer"
                                                   << QStringList{"CreateWorker", "KillWorkers"} << "";
        // A success without a worker is no worker: nothing is sent and there is nothing to end.
        QTest::newRow("success without a worker") << "nameless" << false
                                                  << "Could not create a new worker to apply steps.\nThe node did not start a worker."
                                                  << QStringList{"CreateWorker"} << "";
        // The node's own failure comes back as it came, and the new worker is still ended.
        QTest::newRow("node answers a failure") << "node fails" << false << "disk full"
                                                << QStringList{"CreateWorker", "ExportDataRequest", "KillWorkers"} << "no space left on /out";
        // The new worker is ended before the failure comes back.
        QTest::newRow("request raises") << "raises" << false << "Could not apply steps"
                                        << QStringList{"CreateWorker", "ExportDataRequest", "KillWorkers"} << "connection lost";
        // No worker was started, so none is ended and no request goes out.
        QTest::newRow("creation raises") << "creation raises" << false << "Could not apply steps" << QStringList{"CreateWorker"}
                                         << "refused";
        // The request raises and so does the ending of the new worker: the failure tells why
        // the export failed, not why the clean-up did.
        QTest::newRow("request and ending raise") << "request and ending raise" << false << "Could not apply steps"
                                                  << QStringList{"CreateWorker", "ExportDataRequest", "KillWorkers"}
                                                  << "connection lost";
        // Ending the worker raises: it is not tried a second time.
        QTest::newRow("ending raises") << "ending raises" << false << "Could not apply steps"
                                       << QStringList{"CreateWorker", "ExportDataRequest", "KillWorkers"} << "refused";
        // The list is empty, not just without an export: the missing steps are noticed before a
        // worker is created.
        QTest::newRow("no step list") << "no steps" << false << "Could not apply steps" << QStringList{}
                                      << "Step list is required for Apply Steps operation";
    }

    // The scenario name selects how the node misbehaves. All the set-up has to be done before the
    // job starts, and the job then runs against a worker of its own, not the one of the worksheet.
    void apply_steps()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, success);
        QFETCH(QString, msg);
        QFETCH(QStringList, kinds);
        QFETCH(QString, details_part);
        // Here the capture does more than keep the output quiet: its lines are searched at the end
        // for the worker that could not be ended.
        testsupport::LogCapture log(vantrelcore::LogLevel::WARNING);
        std::shared_ptr<ScriptedNodeRequestProvider> scripted;
        // These two scenarios need providers that override the worker creation, so they are
        // installed directly. `install_scripted` would create the plain class.
        if (scenario == QLatin1String("half started")) {
            scripted = std::make_shared<HalfStartedWorkerProvider>();
            vantrelcore::APIManager::set_provider(scripted);
        } else if (scenario == QLatin1String("nameless")) {
            scripted = std::make_shared<NamelessWorkerProvider>();
            vantrelcore::APIManager::set_provider(scripted);
        } else {
            scripted = install_scripted();
        }
        if (scenario == QLatin1String("no worker"))
            scripted->set_create_worker_result(OPResult::fail(QStringLiteral("no memory")));
        // A default-built result with only a message set, made by neither `ok()` nor `fail()`. The
        // job has to treat everything that is not a success as a failure and must settle the open
        // status itself, since the check below expects STATUS_ERROR.
        if (scenario == QLatin1String("open failure")) {
            OPResult open;
            open.msg = QStringLiteral("no answer");
            scripted->set_create_worker_result(open);
        }
        if (scenario == QLatin1String("node fails"))
            scripted->set_response(ExportDataRequest::KIND,
                                   NodeResponse{.op_result = OPResult::fail(QStringLiteral("disk full"), QStringLiteral("no space left on /out"))});
        if (scenario == QLatin1String("raises"))
            scripted->set_handler(ExportDataRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &) -> NodeResponse {
                throw vantrelcore::VTLError(QStringLiteral("connection lost"));
            });
        auto node = make_node();
        // Calls to this node raise from the start, so already the creation of the worker fails.
        if (scenario == QLatin1String("creation raises"))
            scripted->set_throws(node->name);
        if (scenario == QLatin1String("request and ending raise")) {
            // The handler is stored in the provider itself. Capturing the shared pointer would
            // make the provider own itself and keep it from being freed, so a raw pointer is
            // captured.
            ScriptedNodeRequestProvider *provider = scripted.get();
            scripted->set_handler(ExportDataRequest::KIND, [provider](const CloudNode &on, const QString &, const NodeRequest &) -> NodeResponse {
                // Switched on only inside the export request: the creation has gone through by
                // then, and the next call, the ending of the worker, raises too. That request
                // still appears in `kinds`, so it is recorded although it raises.
                provider->set_throws(on.name);
                throw vantrelcore::VTLError(QStringLiteral("connection lost"));
            });
        }
        if (scenario == QLatin1String("ending raises")) {
            // The request is answered, then every later call to the node raises.
            ScriptedNodeRequestProvider *provider = scripted.get();
            scripted->set_handler(ExportDataRequest::KIND, [provider](const CloudNode &on, const QString &, const NodeRequest &) {
                provider->set_throws(on.name);
                return NodeResponse{.op_result = OPResult::ok()};
            });
        }
        // This worksheet comes with "worker-7". The checks further down expect "worker-1", which
        // shows that the steps ran on the newly created worker.
        auto wsm = node_wsm(node);
        ExportDataThread::Options options{.input_conn_conf = std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/in.csv")),
                                          .node_eng_conf = std::make_shared<vantrelcore::DaskEngConf>()};
        // Three steps on three different columns, so that a lost or reordered step shows in the
        // names. The "no steps" scenario leaves the option unset.
        if (scenario != QLatin1String("no steps"))
            options.step_list = QList<Step>{delete_step("a"), delete_step("b"), sort_step("c")};
        ExportDataThread job(nullptr, state, wsm, std::make_shared<vantrelcore::NodeFileConnConf>(QStringLiteral("/out.csv")), options,
                             {.success_msg = "Applied", .error_msg = "Could not apply steps"});
        QVERIFY(run_job(&job));
        QCOMPARE(job.op_result.success, success);
        // The outcome says the same thing every way the handler may read it.
        QCOMPARE(job.op_result.error, !success);
        // The rows for an unsettled creation and a nameless worker depend on this line: the status
        // must be an error and not unknown.
        QCOMPARE(job.op_result.status, success ? OPResult::STATUS_SUCCESS : OPResult::STATUS_ERROR);
        if (!msg.isEmpty())
            QCOMPARE(job.op_result.msg, msg);
        QStringList got;
        for (const auto &r : scripted->requests())
            got << r.kind;
        // Compares the whole list in order, so a second attempt to end the worker or an export
        // sent after a failed creation is caught here.
        QCOMPARE(got, kinds);
        QVERIFY2(job.op_result.details.contains(details_part), qPrintable(job.op_result.details));
        // A worker that could not be ended after a failed request is named in the log.
        QCOMPARE(log.lines.filter(QStringLiteral("Could not end the worker started to apply steps: worker-1")).size(),
                 scenario == QLatin1String("request and ending raise") ? 1 : 0);
        // The ending must be the last request and must go to the created worker. Ending "worker-7"
        // would take away the worker of an open worksheet.
        if (kinds.contains(QStringLiteral("KillWorkers")))
            QCOMPARE(scripted->requests().last().worker_id_list, QStringList{"worker-1"});
        if (scenario == QLatin1String("ok")) {
            const auto request = sent_as<ExportDataRequest>(scripted->requests().at(1));
            QCOMPARE(scripted->requests().at(1).worker_id_list, QStringList{"worker-1"});
            // The steps travel as one list in one request, not as three requests.
            QCOMPARE(request.step_dict_list->size(), 3);
            QStringList order;
            for (const Step &step : Step::list_from_dicts(*request.step_dict_list))
                order << step.param(vantrelcore::StepParam::COLUMN_LIST).toStringList().join(QLatin1Char(','));
            QCOMPARE(order, (QStringList{"a", "b", "c"}));
            QCOMPARE(request.source_conn_conf->value("file_path").toString(), QStringLiteral("/in.csv"));
            QVERIFY(request.eng_conf);
            QCOMPARE(request.eng_conf->value(QStringLiteral("eng_type")).toString(), QStringLiteral("DASK"));
            // Request 0 created the worker, request 1 used it and request 2 ends it, all under the
            // same name.
            QCOMPARE(scripted->requests().at(2).worker_id_list, QStringList{"worker-1"});
        }
    }

    // The rows follow how the message is put together. One answered request is enough for a
    // success; failed engines then add a notice to the message and their own texts to the details.
    // When nothing was answered, the message is the plain failure text.
    void export_code_data()
    {
        QTest::addColumn<QStringList>("templates");
        QTest::addColumn<QStringList>("engines");
        QTest::addColumn<QStringList>("failing_engines");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("listed");  // failures carry their messages as a list
        // The home folder is shortened to "~", so "/home/ubuntu/code/a.py" is shown as
        // "~/code/a.py". The handler answers that path twice and it is listed once.
        QTest::newRow("one engine") << QStringList{"JUPYTER"} << QStringList{"PANDAS"} << QStringList{} << true
                                    << "Code location in cloud node:\n~/code/a.ipynb\n~/code/a.py\n" << "" << false;
        QTest::newRow("airflow note") << QStringList{"AIRFLOW"} << QStringList{"PANDAS"} << QStringList{} << true
                                      << "Please note that loading the new Airflow DAG can take up to a minute.\n\n"
                                         "Code location in cloud node:\n~/code/a.ipynb\n~/code/a.py\n"
                                      << "" << false;
        // Still a success, because PANDAS was answered. The message changes its heading and adds
        // the notice, and the details carry the text of the failed engine with a line break.
        QTest::newRow("second engine fails") << QStringList{"JUPYTER"} << QStringList{"PANDAS", "DASK"} << QStringList{"DASK"} << true
                                             << "Code location cloud node:\nSome parts of code export failed, please view in logs\n"
                                                "~/code/a.ipynb\n~/code/a.py\n\n"
                                             << "no dask\n" << false;
        // When a failure carries a list of messages, the details show the list in its text form in
        // place of the single message.
        QTest::newRow("second engine fails, messages listed")
            << QStringList{"JUPYTER"} << QStringList{"PANDAS", "DASK"} << QStringList{"DASK"} << true
            << "Code location cloud node:\nSome parts of code export failed, please view in logs\n"
               "~/code/a.ipynb\n~/code/a.py\n\n"
            << "['no dask', 'disk full']\n" << true;
        QTest::newRow("all fail") << QStringList{"JUPYTER"} << QStringList{"PANDAS"} << QStringList{"PANDAS"} << false
                                  << "Could not export code." << "no pandas\n" << false;
        QTest::newRow("every engine fails") << QStringList{"JUPYTER"} << QStringList{"PANDAS", "DASK"} << QStringList{"PANDAS", "DASK"}
                                            << false << "Could not export code." << "no pandas\nno dask\n" << false;
        // With no engine there is no request and so no success, which makes this a failure with
        // empty details.
        QTest::newRow("no engine") << QStringList{"JUPYTER"} << QStringList{} << QStringList{} << false << "Could not export code." << ""
                                   << false;
    }

    // One worksheet is exported once for each engine. The run goes on after an engine fails, and
    // the job gathers paths and errors over all requests before it builds its final message.
    void export_code()
    {
        QFETCH(QStringList, templates);
        QFETCH(QStringList, engines);
        QFETCH(QStringList, failing_engines);
        QFETCH(bool, success);
        QFETCH(QString, msg);
        QFETCH(QString, details);
        QFETCH(bool, listed);
        auto scripted = install_scripted();
        // The row's values are captured by copy, so the handler does not depend on the locals of
        // the test function.
        scripted->set_handler(GenerateCodeRequest::KIND, [failing_engines, listed](const CloudNode &, const QString &, const NodeRequest &request) {
            const auto r = GenerateCodeRequest::from_request(request);
            if (failing_engines.contains(r.engine)) {
                // The text is derived from the engine, "DASK" giving "no dask", so the details
                // show which request failed and in what order.
                OPResult failed = OPResult::fail(QStringLiteral("no ") + r.engine.toLower());
                if (listed)
                    failed.msgs = {failed.msg, QStringLiteral("disk full")};
                return NodeResponse{.op_result = failed};
            }
            NodeResponse response{.op_result = OPResult::ok()};
            // The same file twice: listed once in the message.
            response.fields.insert("generated_file_paths", QStringList{"/home/ubuntu/code/a.ipynb", "/home/ubuntu/code/a.py", "/home/ubuntu/code/a.py"});
            return response;
        });
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf core_conf(conf_dir.path());
        core_conf.cloud_config_list = {QVariantMap{{"user_name", "ann"}, {"access_key", "AKIA1"}, {"secret_key", "s3cr3t"}}};
        // Index 0 selects the only entry as the default configuration. `export_code_that_raises`
        // uses an index past the end to get none.
        core_conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        auto wsm = node_wsm(make_node());
        // The pipeline flow is passed as an empty string, which is different from leaving it out;
        // the check on the requests below depends on that.
        ExportCodeThread job(nullptr, state, {wsm}, engines, templates, "sales_export", {.dag_flow = ""});
        // Read before the run: the flag follows from the templates when the job is built.
        QCOMPARE(job.has_airflow_export, templates.contains("AIRFLOW"));
        // Left out, the code is opened once it is generated.
        QVERIFY(job.view_exported_code_after_complete);
        testsupport::LogCapture debug_lines(vantrelcore::LogLevel::DEBUG_LEVEL);
        QVERIFY(run_job(&job));
        // Stopped before the lines are looked at, so that only the messages of this run are
        // counted.
        debug_lines.stop();
        QCOMPARE(job.op_result.success, success);
        QCOMPARE(job.op_result.msg, msg);
        QCOMPARE(job.op_result.details, details);
        QCOMPARE(job.has_success, success);
        // The gathered errors and the details of the result are the same text, and both are empty
        // when no engine failed.
        QCOMPARE(job.errors, details);
        // Every answered path is kept, one named twice as well; the message lists it once.
        const qsizetype answered = engines.size() - failing_engines.size();
        // Each answer names three paths. With PANDAS answered and DASK failing the list holds 3
        // entries, two of them a.py.
        QCOMPARE(job.result_file_list.size(), 3 * answered);
        QCOMPARE(job.result_file_list.count(QStringLiteral("/home/ubuntu/code/a.py")), 2 * answered);
        const auto sent = scripted->requests_of_kind(GenerateCodeRequest::KIND);
        // One request for each engine, the failing ones included: an early failure does not keep
        // the later engines from being asked.
        QCOMPARE(sent.size(), engines.size());
        // An empty pipeline flow (only a notebook exported) and the default flags reach every
        // request as they were given.
        for (const auto &r : sent) {
            const auto request = sent_as<GenerateCodeRequest>(r);
            // A QString can be empty without being null, and the two mean different things here:
            // an empty flow was given, a null one was left out.
            // `code_export_nodes_and_listed_paths` checks the null case.
            QVERIFY(!request.dag_flow.isNull());
            QVERIFY(request.dag_flow.isEmpty());
            QVERIFY(request.save_conn_in_files);
            QVERIFY(!request.save_cloud_credentials);
        }
        // The job has a single worksheet, so there is only one node, however many engines were
        // asked.
        QVERIFY(!job.generated_code_on_multiple_nodes);
        // Each answered request is logged for debugging with the paths it gave.
        const QStringList responses = debug_lines.lines.filter(QStringLiteral("Response : "));
        // Failed requests leave no such line, so the count equals the number of answered ones and
        // not the number sent.
        QCOMPARE(responses.size(), answered);
        QCOMPARE(debug_lines.levels_of(QStringLiteral("Response : ")),
                 QList<vantrelcore::LogLevel>(answered, vantrelcore::LogLevel::DEBUG_LEVEL));
        // The answer's list in its text form, repeats kept.
        for (const QString &line : responses)
            QCOMPARE(line, QStringLiteral("Response : ['/home/ubuntu/code/a.ipynb', '/home/ubuntu/code/a.py', "
                                          "'/home/ubuntu/code/a.py']"));
    }

    // `gathered` says whether the first worksheet's answer came in before the fault. It is false
    // only for the missing configuration, which stops the run before any request is answered.
    void export_code_that_raises_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("gathered");
        QTest::addColumn<QString>("cause");
        QTest::newRow("connection breaks at the second node") << "connection" << true << "Connection to b refused";
        QTest::newRow("a worksheet without a node") << "no node" << true << "has no worker";
        QTest::newRow("no default cloud user configuration") << "no configuration" << false << "no default cloud user configuration";
        QTest::newRow("an empty worksheet slot") << "no worksheet" << true << "is missing";
    }

    // A fault inside the run ends the job with the error it was given; what was gathered
    // before the fault stays readable.
    void export_code_that_raises()
    {
        QFETCH(QString, fault);
        QFETCH(bool, gathered);
        QFETCH(QString, cause);
        auto scripted = install_scripted();
        // Every request that gets through is answered with one path, so the length of the result
        // list tells how far the run came.
        scripted->set_handler(GenerateCodeRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &) {
            NodeResponse response{.op_result = OPResult::ok()};
            response.fields.insert("generated_file_paths", QStringList{"/home/ubuntu/code/a.py"});
            return response;
        });
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf core_conf(conf_dir.path());
        core_conf.cloud_config_list = {QVariantMap{{"user_name", "ann"}}};
        // An index past the list leaves no default configuration.
        core_conf.cloud.default_config_index = fault == QLatin1String("no configuration") ? 5 : 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        auto node_a = make_node("a", "i-a");
        // The fault sits at the second place. The first worksheet is answered before it, and the
        // third, on the same working node as the first, would be answered too if the run went on.
        QList<std::shared_ptr<WorksheetManager>> wsm_list{node_wsm(node_a), node_wsm(make_node("b", "i-b")), node_wsm(node_a)};
        if (fault == QLatin1String("connection"))
            scripted->set_throws(QStringLiteral("b"));
        else if (fault == QLatin1String("no node"))
            wsm_list[1] = std::make_shared<WorksheetManager>();
        else if (fault == QLatin1String("no worksheet"))
            wsm_list[1] = nullptr;
        ExportCodeThread job(nullptr, state, wsm_list, {"PANDAS"}, {"JUPYTER"}, "sales", {},
                             {.error_msg = QStringLiteral("Could not export code.")});
        QVERIFY(run_job(&job));
        QVERIFY(!job.op_result.success);
        QCOMPARE(job.op_result.msg, QStringLiteral("Could not export code."));
        // The message is the general text the job was started with, so the cause can be found only
        // in the details.
        QVERIFY2(job.op_result.details.contains(cause), qPrintable(job.op_result.details));
        QCOMPARE(job.has_success, gathered);
        // Exactly one path: the answer from before the fault is kept, and the third worksheet was
        // not asked any more.
        QCOMPARE(job.result_file_list, gathered ? QStringList{"/home/ubuntu/code/a.py"} : QStringList{});
        // `errors` gathers the failures that nodes answer. An exception is not added to it and
        // shows up in the details of the result instead.
        QVERIFY(job.errors.isEmpty());
        // Stays false in the connection row as well, although the list there holds nodes "a" and
        // "b": a run broken off by a fault does not report several nodes.
        QVERIFY(!job.generated_code_on_multiple_nodes);
    }

    // An empty value means that the variable is unset for the row. USER is taken before USERNAME,
    // and "?" is used when neither gives a name.
    void export_code_user_name_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user") << QByteArray("ann") << QByteArray("bob") << "ann";
        QTest::newRow("username only") << QByteArray() << QByteArray("bob") << "bob";
        QTest::newRow("unreadable") << QByteArray() << QByteArray() << "?";
    }

    // The requests name the account the program runs under, "?" when it cannot be read.
    void export_code_user_name()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, username);
        QFETCH(QString, expected);
        // The environment belongs to the whole test process, so the old values are saved first and
        // put back after the run.
        const QByteArray saved_user = qgetenv("USER");
        const QByteArray saved_username = qgetenv("USERNAME");
        // `qgetenv` returns an empty array both for an unset variable and for an empty one. The
        // flag keeps the two apart, so that an unset variable is removed again and not left behind
        // as empty.
        const bool had_user = qEnvironmentVariableIsSet("USER");
        const bool had_username = qEnvironmentVariableIsSet("USERNAME");
        const auto set_or_unset = [](const char *name, const QByteArray &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        // Set before the job is built, so it makes no difference whether the name is read in the
        // constructor or during the run.
        set_or_unset("USER", user);
        set_or_unset("USERNAME", username);
        auto scripted = install_scripted();
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf core_conf(conf_dir.path());
        core_conf.cloud_config_list = {QVariantMap{{"user_name", "ann"}}};
        core_conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        ExportCodeThread job(nullptr, state, {node_wsm(make_node())}, {"PANDAS", "DASK"}, {"JUPYTER"}, "sales", {});
        // The outcome is kept in a variable because QVERIFY returns from the function when it
        // fails, which would skip the two lines that restore the environment.
        const bool ran = run_job(&job);
        had_user ? void(qputenv("USER", saved_user)) : void(qunsetenv("USER"));
        had_username ? void(qputenv("USERNAME", saved_username)) : void(qunsetenv("USERNAME"));
        QVERIFY(ran);
        const auto sent = scripted->requests_of_kind(GenerateCodeRequest::KIND);
        // Two engines give two requests, and both have to carry the name.
        QCOMPARE(sent.size(), 2);
        for (const auto &r : sent)
            QCOMPARE(sent_as<GenerateCodeRequest>(r).app_user_name, expected);
    }

    // "A, B, A" has the same node first and last, so comparing only the ends would miss B. That
    // row also has no engines, which shows that the flag does not depend on requests being sent.
    // An empty list counts as not several nodes.
    void code_export_nodes_and_listed_paths_data()
    {
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("engines");
        QTest::addColumn<bool>("multiple");
        QTest::newRow("A, A, B") << QStringList{"a", "a", "b"} << QStringList{"PANDAS"} << true;
        QTest::newRow("A, B, A without engines") << QStringList{"a", "b", "a"} << QStringList{} << true;
        QTest::newRow("A, A") << QStringList{"a", "a"} << QStringList{"PANDAS"} << false;
        QTest::newRow("no worksheet") << QStringList{} << QStringList{"PANDAS"} << false;
    }

    // Whether the code went to more than one node is judged from the worksheets' nodes, also
    // when no request is sent; paths outside the node's home folder are listed as they are,
    // and only the first home folder in a path is shortened; a missing pipeline flow and the
    // flags reach every request unchanged.
    void code_export_nodes_and_listed_paths()
    {
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, engines);
        QFETCH(bool, multiple);
        auto scripted = install_scripted();
        scripted->set_handler(GenerateCodeRequest::KIND, [](const CloudNode &, const QString &, const NodeRequest &) {
            NodeResponse response{.op_result = OPResult::ok()};
            // Only the first home folder is replaced: "/home/ubuntu/x/home/ubuntu/y.py" is listed
            // as "~/x/home/ubuntu/y.py". The path under /data has none and stays as it is.
            response.fields.insert("generated_file_paths", QStringList{"/data/x.py", "/home/ubuntu/x/home/ubuntu/y.py"});
            return response;
        });
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf core_conf(conf_dir.path());
        core_conf.cloud_config_list = {QVariantMap{{"user_name", "ann"}}};
        core_conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        QList<std::shared_ptr<WorksheetManager>> wsm_list;
        // Every worksheet gets a node object of its own, also when the name repeats. In the "A, A"
        // row the two objects differ but their name and instance id agree, so the job must not
        // tell nodes apart by their pointers.
        for (const QString &name : nodes)
            wsm_list << node_wsm(make_node(name, QStringLiteral("i-") + name));
        // `dag_flow` is left out here, and `save_cloud_credentials` is turned on although the
        // configuration holds no keys to hand on.
        ExportCodeThread job(nullptr, state, wsm_list, engines, {"JUPYTER"}, "sales", {.save_conn_in_files = true, .save_cloud_credentials = true});
        QVERIFY(run_job(&job));
        QCOMPARE(job.generated_code_on_multiple_nodes, multiple);
        const auto sent = scripted->requests_of_kind(GenerateCodeRequest::KIND);
        // Every worksheet is combined with every engine: three worksheets and one engine give 3
        // requests, and no engines or no worksheets give 0.
        QCOMPARE(sent.size(), engines.size() * nodes.size());
        // Nothing sent, for want of engines or of worksheets: a failure without details.
        if (sent.isEmpty()) {
            QVERIFY(!job.op_result.success);
            QCOMPARE(job.op_result.msg, QStringLiteral("Could not export code."));
            QVERIFY(job.op_result.details.isEmpty());
            return;
        }
        // In the first row three requests answer the same two paths, and each is still listed
        // once. The heading is the same whether one node or several were involved.
        QCOMPARE(job.op_result.msg, QStringLiteral("Code location in cloud node:\n/data/x.py\n~/x/home/ubuntu/y.py\n"));
        for (const auto &r : sent) {
            const auto request = sent_as<GenerateCodeRequest>(r);
            // The flow that was left out arrives as null and is not turned into an empty string on
            // the way.
            QVERIFY(request.dag_flow.isNull());
            QVERIFY(request.save_conn_in_files);
            QVERIFY(request.save_cloud_credentials);
            // A user without a key pair hands on no credentials, whatever the flag says.
            QVERIFY(!request.params->contains("access_key_id"));
            QVERIFY(!request.params->contains("secret_access_key"));
        }
    }

    // Keys are handed on only when the flag is set and a pair can be found, either in the
    // configuration itself or in the local credentials file under the configured profile. The
    // first row has a pair in its configuration but no flag, and the last has the flag but no such
    // profile; both give none.
    void export_code_requests_data()
    {
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<int>("gpu_cores");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QStringList>("keys");  // the key pair handed on; empty: none
        QTest::newRow("cpu node, no credentials") << false << 0 << "" << QStringList{};
        QTest::newRow("gpu node with credentials") << true << 1 << "" << QStringList{"AKIA1", "s3cr3t"};
        // A named local profile hands on the key pair the local credentials file holds for it.
        QTest::newRow("named profile with the flag") << true << 0 << "dev" << QStringList{"AKIADEV", "dev-secret"};
        QTest::newRow("named profile without the flag") << false << 0 << "dev" << QStringList{};
        QTest::newRow("named profile the file lacks") << true << 0 << "gone" << QStringList{};
    }

    // Sends one engine for three worksheets and checks each request in two parts: what belongs to
    // its own worksheet, namely its name and recorded steps, and the shared settings that come
    // from the last worksheet's node and the user configuration.
    void export_code_requests()
    {
        QFETCH(bool, credentials);
        QFETCH(int, gpu_cores);
        QFETCH(QString, profile);
        QFETCH(QStringList, keys);
        auto scripted = install_scripted();
        QTemporaryDir conf_dir;
        // The local credentials file: only the profile "dev" has keys in it.
        const QString credentials_file = conf_dir.filePath(QStringLiteral("credentials"));
        // Written before the environment variable points to it. With a file of its own the test
        // does not read the credentials of the account it runs under.
        testsupport::write_file(credentials_file, "[dev]\naws_access_key_id = AKIADEV\naws_secret_access_key = dev-secret\n");
        const QByteArray old_credentials_file = qgetenv("AWS_SHARED_CREDENTIALS_FILE");
        const bool had_credentials_file = qEnvironmentVariableIsSet("AWS_SHARED_CREDENTIALS_FILE");
        qputenv("AWS_SHARED_CREDENTIALS_FILE", QFile::encodeName(credentials_file));
        // A guard is used because many checks follow, and each of them returns from the function
        // when it fails. The variable is then restored on every way out.
        auto restore_credentials_file = qScopeGuard([&] {
            had_credentials_file ? void(qputenv("AWS_SHARED_CREDENTIALS_FILE", old_credentials_file))
                                 : void(qunsetenv("AWS_SHARED_CREDENTIALS_FILE"));
        });
        vantrelcore::CoreConf core_conf(conf_dir.path());
        // The configuration holds either a key pair or the name of a profile, not both, so the
        // keys found in the request show which source was used.
        core_conf.cloud_config_list = {profile.isEmpty() ? QVariantMap{{"user_name", "ann"}, {"access_key", "AKIA1"}, {"secret_key", "s3cr3t"}}
                                                         : QVariantMap{{"user_name", "ann"}, {"profile", profile}}};
        core_conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        // Worksheets on nodes A, B, A: the flag is set at B and stays set.
        auto node_a = make_node("a", "i-a");
        // `node_a` serves the first and the third worksheet. As the node of the last one it
        // decides the instance type, region and disk size expected below.
        node_a->instance_type_def.gpu_cores = gpu_cores;
        node_a->instance_type_def.instance_type = QStringLiteral("m5.large");
        node_a->region = vantrelcore::CloudRegions::find(vantrelcore::CloudRegions::AWS, QStringLiteral("us-east-1"));
        QList<std::shared_ptr<WorksheetManager>> wsm_list{node_wsm(node_a), node_wsm(make_node("b", "i-b")), node_wsm(node_a)};
        // Each step is recorded on a different worksheet and the third has none, so a step that
        // spills over to another request is noticed.
        wsm_list.first()->ws->export_data_step = delete_step("exported");
        wsm_list.at(1)->ws->build_model_step = sort_step("modelled");
        // Each request names its own worksheet by its code-friendly name.
        const QStringList tab_names{"North Sales.csv", "south-sales", "Sales 2024"};
        for (qsizetype i = 0; i < wsm_list.size(); ++i)
            wsm_list.at(i)->tab_name = tab_names.at(i);
        // `save_conn_in_files` is set to false because true is its default; a job that ignored the
        // option would otherwise go unnoticed.
        ExportCodeThread job(nullptr, state, wsm_list, {"PANDAS"}, {"PYTHON_LIB", "AIRFLOW"}, "sales",
                             {.dag_flow = "a >> b", .save_conn_in_files = false, .save_cloud_credentials = credentials});
        QVERIFY(run_job(&job));
        QVERIFY(job.generated_code_on_multiple_nodes);
        const auto sent = scripted->requests_of_kind(GenerateCodeRequest::KIND);
        // One engine for three worksheets gives three requests, in the order of the list. The
        // indexes used below depend on that order.
        QCOMPARE(sent.size(), 3);
        const auto first = sent_as<GenerateCodeRequest>(sent.at(0));
        QCOMPARE(first.dag_flow, QStringLiteral("a >> b"));
        QVERIFY(!first.save_conn_in_files);
        QCOMPARE(first.save_cloud_credentials, credentials);
        QCOMPARE(first.template_list, (QStringList{"PYTHON_LIB", "AIRFLOW"}));
        // Each worksheet hands on its own recorded export and model steps, none when it has none.
        QCOMPARE(first.export_data_step_dict, std::optional<QVariantMap>(delete_step("exported").to_dict()));
        QVERIFY(!first.build_model_step_dict);
        const auto second = sent_as<GenerateCodeRequest>(sent.at(1));
        QVERIFY(!second.export_data_step_dict);
        QCOMPARE(second.build_model_step_dict, std::optional<QVariantMap>(sort_step("modelled").to_dict()));
        const auto third = sent_as<GenerateCodeRequest>(sent.at(2));
        // The third worksheet shares its node with the first but not its export step: steps belong
        // to the worksheet, not to the node.
        QVERIFY(!third.export_data_step_dict && !third.build_model_step_dict);
        QStringList names;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const QString name = sent_as<GenerateCodeRequest>(sent.at(i)).worksheet_name;
            QCOMPARE(name, wsm_list.at(i)->get_code_friendly_ws_name());
            // The code-friendly form, not the tab's own name.
            QVERIFY2(name != tab_names.at(i), qPrintable(name));
            names << name;
        }
        // After removing duplicates the count must still be 3, so no two of the worksheets may end
        // up with the same code-friendly name.
        names.removeDuplicates();
        QCOMPARE(names.size(), sent.size());
        // The main (last) worksheet's node gives the settings.
        QVariantMap expected{{"region_name", "us-east-1"}, {"user_name", "ann"}, {"instance_type", "m5.large"},
                             {"disk_size", gpu_cores ? vantrelcore::core_conf_glbl.cloud.default_gpu_node_disk_size : vantrelcore::core_conf_glbl.cloud.default_cpu_node_disk_size}};
        // The two keys are added only when a pair is expected. Since the whole map is compared, a
        // request that carried them empty, or carried them without the flag, would fail.
        if (!keys.isEmpty()) {
            expected.insert("access_key_id", keys.at(0));
            expected.insert("secret_access_key", keys.at(1));
        }
        QCOMPARE(*first.params, expected);
    }

    // The last worksheet of the list is the main one: its node gives the instance settings of
    // every request, whichever worksheet the request is for.
    void instance_settings_come_from_the_last_worksheet_data()
    {
        QTest::addColumn<bool>("gpu_node_last");
        QTest::newRow("GPU node last") << true;
        QTest::newRow("GPU node first") << false;
    }
    // The two rows run the same pair of nodes in opposite order. Since only the order changes, a
    // change in the settings can come from nothing but the position in the list.
    void instance_settings_come_from_the_last_worksheet()
    {
        QFETCH(bool, gpu_node_last);
        auto scripted = install_scripted();
        QTemporaryDir conf_dir;
        vantrelcore::CoreConf core_conf(conf_dir.path());
        core_conf.cloud_config_list = {QVariantMap{{"user_name", "ann"}}};
        core_conf.cloud.default_config_index = 0;
        state->cloud_manager = std::make_shared<vantrelcore::CloudManager>(&core_conf);
        auto gpu_node = make_node("gpu", "i-gpu");
        // A core count above zero makes the job take the GPU disk size; the other node keeps its
        // default count and gets the CPU size.
        gpu_node->instance_type_def.gpu_cores = 1;
        gpu_node->instance_type_def.instance_type = QStringLiteral("g4dn.xlarge");
        gpu_node->region = vantrelcore::CloudRegions::find(vantrelcore::CloudRegions::AWS, QStringLiteral("us-east-1"));
        auto cpu_node = make_node("cpu", "i-cpu");
        cpu_node->instance_type_def.instance_type = QStringLiteral("t3.small");
        // The nodes differ in region, instance type and disk size, so settings mixed from both
        // would match neither expected map.
        cpu_node->region = vantrelcore::CloudRegions::find(vantrelcore::CloudRegions::AWS, QStringLiteral("eu-west-1"));
        QList<std::shared_ptr<WorksheetManager>> wsm_list{node_wsm(cpu_node), node_wsm(gpu_node)};
        if (!gpu_node_last)
            std::swap(wsm_list[0], wsm_list[1]);
        ExportCodeThread job(nullptr, state, wsm_list, {"PANDAS"}, {"JUPYTER"}, "sales", {});
        QVERIFY(run_job(&job));
        // The disk sizes are read from the global configuration and not written as numbers, so the
        // test follows a changed default.
        const QVariantMap expected =
            gpu_node_last
                ? QVariantMap{{"region_name", "us-east-1"}, {"user_name", "ann"}, {"instance_type", "g4dn.xlarge"},
                              {"disk_size", vantrelcore::core_conf_glbl.cloud.default_gpu_node_disk_size}}
                : QVariantMap{{"region_name", "eu-west-1"}, {"user_name", "ann"}, {"instance_type", "t3.small"},
                              {"disk_size", vantrelcore::core_conf_glbl.cloud.default_cpu_node_disk_size}};
        const auto sent = scripted->requests_of_kind(GenerateCodeRequest::KIND);
        QCOMPARE(sent.size(), 2);
        // Both requests must carry the same map, the one for the worksheet on the other node
        // included.
        for (const auto &r : sent) {
            const auto request = sent_as<GenerateCodeRequest>(r);
            QVERIFY(request.params);
            QCOMPARE(*request.params, expected);
        }
    }
};

// Supplies the main function with the application object whose event processing `QSignalSpy::wait`
// and `processEvents` in `run_job` depend on. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestExportJobs)
#include "tst_export_jobs.moc"
