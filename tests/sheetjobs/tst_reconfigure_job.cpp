// The worksheet reconfiguration job: the replacement event it raises, and the upload of local
// data before it to a real local test node (vantrel-node), to a node elsewhere and on failure.
#include "job_test_util.h"

#include "node/local_node_fixture.h"

#include "eventhub/signal_registry.h"
#include "sheetjobs/reconfigure_worksheet_thread.h"
#include "support/log_capture.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"

#include <QDirIterator>

using namespace jobtest;
using namespace vantrel;
using vantrelcore::ConnConfPtr;
using vantrelcore::CoreDef;
using vantrelcore::NodeDef;
using vantrelcore::NodeResponse;
using vantrelcore::VTLConn;
using vantrelcore::VTLEng;

namespace {

// What one on_replace_sheetview carried.
struct ReplaceEvent {
    // The tests pass tab ids 3, 4, 5 and 7, so an id that was never filled in stays -1 and cannot
    // pass for a delivered one.
    int current_tab_id = -1;
    CloudNodePtr node;
    ConnConfPtr conn_conf;
    EngConfPtr eng_conf;
    SamplingSettingsPtr sampling_settings;
    StepListPtr initial_steps;
    bool replicate = false;
};

// The files below the engine's temporary folder whose name is `file_name`.
QStringList temp_files_named(const QString &file_name)
{
    // The name filter is a wildcard pattern, matched in every subfolder too. A folder that does
    // not exist gives an empty list, the same as no match. The paths begin with TEMP_FOLDER as it
    // is spelled there, so a caller that compares locations makes both sides absolute first.
    QStringList found;
    QDirIterator it(CoreDef::TEMP_FOLDER, {file_name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Both texts go to each job as its messages. Tests compare the success text in full, but the
// failure text only as the beginning of the message, so more may follow it.
const QString SUCCESS = QStringLiteral("Completed reconfiguring worker.");
const QString FAILURE = QStringLiteral("Could not reconfigure worker. Is your cloud node ready?");

}  // namespace

// Each test builds a job on the shared state, lets run() carry it to its end, and then checks two
// things: the fields the job left behind and the replacement events collected by the listener that
// init() connects. A scripted provider or a local node fixture plays the node where an upload is
// expected to be answered.
class TestReconfigureJob : public QObject {
    Q_OBJECT

private:
    JobFixture fixture;
    // Not owned: it comes from fixture.begin() in init() and is used until fixture.end() in
    // cleanup().
    runtimecontext::AppState *state = nullptr;
    std::unique_ptr<SignalRegistry> registry;
    QList<ReplaceEvent> events;
    // One folder for the whole run, since the test object lives through all its tests. Files
    // written by one test are still there in the next, so each test uses file names that do not
    // disturb another.
    QTemporaryDir dir;

    // Runs the job to its end; the events it raised are in `events`.
    void run(ReconfigureWorksheetThread &job)
    {
        // A failing QVERIFY leaves only this helper, and the calling test goes on. Tests therefore
        // check events.size() before they read events.first().
        QVERIFY(run_job(&job));
        // The event is queued to this thread from the job's.
        QCoreApplication::processEvents();
    }


private Q_SLOTS:
    void init()
    {
        // Runs before every test and every data row. The registry must be in the state before a
        // job is started, and events must be emptied because the list outlives the single test.
        state = fixture.begin();
        registry = std::make_unique<SignalRegistry>();
        state->signals = registry.get();
        events.clear();
        // Passing this as the receiver ties the listener to the test object's thread, so events is
        // filled and read in one thread and needs no lock. The append happens only once that
        // thread processes its event queue.
        registry->connect_on_replace_sheetview(
            this, [this](int tab_id, const CloudNodePtr &node, const ConnConfPtr &conn_conf, const EngConfPtr &eng_conf,
                         const SamplingSettingsPtr &settings, const StepListPtr &steps, bool replicate) {
                // The values are matched to the fields by position, so the order here must follow
                // the declaration of ReplaceEvent.
                events << ReplaceEvent{tab_id, node, conn_conf, eng_conf, settings, steps, replicate};
            });
    }
    void cleanup()
    {
        // The state lets go of the registry before the registry is destroyed, so it never holds a
        // dangling pointer. fixture.end() comes last because state is still written through here.
        state->signals = nullptr;
        registry.reset();
        fixture.end();
    }

    void without_upload_the_event_carries_the_new_settings()
    {
        // This test does not write a.csv. With the upload off, the job gets through with the path
        // alone.
        const auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(dir.filePath(QStringLiteral("a.csv")));
        const auto node = make_node();
        const QList<Step> steps{sort_step(QStringLiteral("year"))};
        // After the sampling settings come the tab id (7), the tab name and the upload flag. DASK
        // is named explicitly so that the check below can tell that the engine configuration was
        // derived from these settings.
        ReconfigureWorksheetThread job(nullptr, state, conn_conf, vantrelcore::SamplingSettings({.engine = VTLEng::DASK}), 7,
                                       QStringLiteral("Sales Q1"), false,
                                       {.node = node, .existing_steps = steps, .replicate = true}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QCOMPARE(job.op_result.msg, SUCCESS);
        QCOMPARE(events.size(), 1);
        const ReplaceEvent &e = events.first();
        QCOMPARE(e.current_tab_id, 7);
        QCOMPARE(e.node, node);
        // Comparing the pointers tests identity: the event must hand on the same configuration
        // object, not an equal one. The conversion to ConnConfPtr gives QCOMPARE two operands of
        // the same type.
        QCOMPARE(e.conn_conf, ConnConfPtr(conn_conf));
        QVERIFY(e.eng_conf);
        QCOMPARE(e.eng_conf->eng_type, VTLEng::DASK);
        QCOMPARE(e.sampling_settings->engine, std::optional<VTLEng>(VTLEng::DASK));
        QVERIFY(e.initial_steps);
        QCOMPARE(e.initial_steps->size(), 1);
        QCOMPARE(e.initial_steps->first().to_dict(), steps.first().to_dict());
        QVERIFY(e.replicate);
        // With the upload off, neither a path on the node nor a transfer manager may be left in
        // the job.
        QVERIFY(!job.upload_node_file_path);
        QVERIFY(!job.file_transfer_mgr);
    }

    // In-memory data of a tab whose new settings need no upload stay where they are: no copy is
    // written below the temporary folder, the node is asked nothing, and the new tab gets the
    // very in-memory source it was given.
    void in_memory_data_without_upload_stay_in_memory()
    {
        // The process id keeps parallel runs apart, as they may search the same temporary folder.
        // For process 4711 the tab is "Stay Home 4711" and a copy, if one were written, would be
        // "Stay_Home_4711.csv".
        const QString tab_name = QStringLiteral("Stay Home %1").arg(QCoreApplication::applicationPid());
        const QString file_name = QStringLiteral("Stay_Home_%1.csv").arg(QCoreApplication::applicationPid());
        QStringList copies_seen;
        int node_requests = 0;
        auto scripted = install_scripted();
        // The handler would accept an upload rather than refuse it. A request sent by mistake
        // would thus leave the job successful, and it is the counter and the list of copies that
        // would show it.
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [&](const CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  ++node_requests;
                                  copies_seen << temp_files_named(file_name);
                                  return NodeResponse{.op_result = OPResult::ok(),
                                                      .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                              });
        auto wsm = loaded_wsm(dir);
        const auto conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df());
        ReconfigureWorksheetThread job(nullptr, state, conn_conf, vantrelcore::SamplingSettings(), 5, tab_name, false,
                                       {.node = make_node()}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QCOMPARE(node_requests, 0);
        QCOMPARE(copies_seen, QStringList());
        QCOMPARE(temp_files_named(file_name), QStringList());
        QCOMPARE(events.size(), 1);
        // The event and the job must both still point to the original in-memory configuration,
        // where an upload would have put one for a file on the node.
        QCOMPARE(events.first().conn_conf, ConnConfPtr(conn_conf));
        QCOMPARE(job.conn_conf, ConnConfPtr(conn_conf));
        QVERIFY(!job.upload_node_file_path);
        QVERIFY(!job.api_manager);
        QVERIFY(!job.file_transfer_mgr);
    }

    // The steps reach the new tab as given: no steps stay none (the new tab then runs no
    // initial steps), an empty list stays an empty list; replicate false unless asked for.
    void the_event_carries_the_steps_as_given_data()
    {
        QTest::addColumn<bool>("has_steps");
        QTest::addColumn<int>("step_count");
        QTest::addColumn<bool>("replicate");
        // Without steps the count is not used, so its 0 only fills the column. The next row has
        // the same count but a list that exists, which is the difference this test is about.
        QTest::newRow("no steps, tab replaced") << false << 0 << false;
        QTest::newRow("empty step list, tab replicated") << true << 0 << true;
        QTest::newRow("two steps, tab replaced") << true << 2 << false;
    }
    void the_event_carries_the_steps_as_given()
    {
        QFETCH(bool, has_steps);
        QFETCH(int, step_count);
        QFETCH(bool, replicate);
        const auto conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(dir.filePath(QStringLiteral("b.csv")));
        std::optional<QList<Step>> steps;
        // emplace() makes the optional hold an empty list, which is not the same as holding
        // nothing. With a count of 2 the loop then adds a sort by "year" for i = 0 and one by
        // "amount" for i = 1, so swapped steps would be noticed.
        if (has_steps) {
            steps.emplace();
            for (int i = 0; i < step_count; ++i)
                steps->append(sort_step(i == 0 ? QStringLiteral("year") : QStringLiteral("amount")));
        }
        ReconfigureWorksheetThread::Options options{.node = make_node(), .existing_steps = steps};
        // Left at its default unless the row replicates.
        if (replicate)
            options.replicate = true;
        ReconfigureWorksheetThread job(nullptr, state, conn_conf, vantrelcore::SamplingSettings(), 4,
                                       QStringLiteral("Plain"), false, options, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QCOMPARE(events.size(), 1);
        const ReplaceEvent &e = events.first();
        QCOMPARE(e.current_tab_id, 4);
        // Absent steps arrive as a null pointer and an empty list as a pointer to a list of size
        // 0. Testing the pointer first also keeps the size check from dereferencing null.
        QCOMPARE(bool(e.initial_steps), has_steps);
        if (has_steps) {
            QCOMPARE(e.initial_steps->size(), step_count);
            for (int i = 0; i < step_count; ++i)
                QCOMPARE(e.initial_steps->at(i).to_dict(), steps->at(i).to_dict());
        }
        QCOMPARE(e.replicate, replicate);
    }

    // In-memory data and a local file, uploaded to a real local test node.
    void upload_to_the_local_node_data()
    {
        QTest::addColumn<bool>("in_memory");
        QTest::newRow("in-memory data") << true;
        QTest::newRow("local file") << false;
    }

    // Follows one upload from the source to the file on the node, then checks the three places
    // that must agree on it: the job's path, the configuration in the event and the bytes on disk.
    // The log line and the clean-up of the temporary copy are checked last.
    void upload_to_the_local_node()
    {
        QFETCH(bool, in_memory);
        // Must live as long as the job runs and the uploaded file is read, since the node and its
        // folders come from it.
        testsupport::LocalNodeFixture node_fixture;
        const QString local_path = dir.filePath(QStringLiteral("sales.csv"));
        ConnConfPtr conn_conf;
        // A local file goes up byte for byte: its Windows line endings and quoted texts, which
        // a rewrite through the CSV writer would change, arrive as they were.
        const QByteArray local_bytes = "region,year,amount\r\n\"North\",2019,10\r\nSouth,2019,20\r\n"
                                       "\"North\",2020,30\r\nSouth,2020,\r\n";
        if (in_memory) {
            auto wsm = loaded_wsm(dir);
            conn_conf = std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df());
        } else {
            QFile f(local_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(local_bytes);
            // Closing flushes the bytes to disk; the job opens the file by its path and would
            // otherwise find it incomplete.
            f.close();
            conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(local_path);
        }
        ReconfigureWorksheetThread job(nullptr, state, conn_conf, vantrelcore::SamplingSettings(), 3,
                                       QStringLiteral("Sales Q1"), true, {.node = node_fixture.node}, {{}, SUCCESS, FAILURE});
        // The capture spans the run alone, so lines logged while the node, the data and the job
        // are set up do not reach the count below.
        testsupport::LogCapture debug_lines(vantrelcore::LogLevel::DEBUG_LEVEL);
        run(job);
        debug_lines.stop();
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QCOMPARE(events.size(), 1);

        // In-memory data have no file name, so the tab name gives one: "Sales Q1" becomes
        // "Sales_Q1.csv". A local file keeps its own name, and the tab name plays no part.
        const QString file_name = in_memory ? QStringLiteral("Sales_Q1.csv") : QStringLiteral("sales.csv");
        const QString on_node = QFileInfo(node_fixture.path(NodeDef::UPLOAD_FOLDER_IN_LOCAL_NODE + file_name)).absoluteFilePath();
        QVERIFY(job.upload_node_file_path);
        // Both sides are made absolute because the same file may be spelled differently by the job
        // and by the fixture.
        QCOMPARE(QFileInfo(*job.upload_node_file_path).absoluteFilePath(), on_node);
        // The upload swaps the source: the new tab must read the file on the node, so the event
        // carries a NodeFileConnConf in place of the one given to the job. The raw pointer stays
        // valid because events holds the owner.
        const auto *node_conf = dynamic_cast<const vantrelcore::NodeFileConnConf *>(events.first().conn_conf.get());
        QVERIFY(node_conf);
        QCOMPARE(node_conf->file_path(), *job.upload_node_file_path);
        QCOMPARE(job.conn_conf, events.first().conn_conf);

        QFile uploaded(on_node);
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        const QByteArray uploaded_bytes = uploaded.readAll();
        if (in_memory) {
            // Trimming first drops the final line break, which would otherwise add an empty last
            // piece. The five lines are the header and four data rows; trimming the header as well
            // accepts either style of line ending.
            const QList<QByteArray> lines = uploaded_bytes.trimmed().split('\n');
            QCOMPARE(lines.first().trimmed(), QByteArray("region,year,amount"));
            QCOMPARE(lines.size(), 5);
        } else {
            QCOMPARE(uploaded_bytes, local_bytes);
        }
        // The temporary copy of in-memory data is gone; a local file stays.
        QCOMPARE(temp_files_named(file_name), QStringList());
        if (!in_memory)
            QVERIFY(QFileInfo::exists(local_path));
        // Exactly one such line may appear for the upload, and it must be at debug level.
        const QStringList finished = debug_lines.lines.filter(QStringLiteral("Upload local file : "));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(debug_lines.levels_of(QStringLiteral("Upload local file : ")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        // The two blanks before the bracket are part of the expected text, and the path in it must
        // be the very one the job reports.
        QVERIFY2(finished.first().endsWith(QStringLiteral(" to node  (") + *job.upload_node_file_path
                                           + QStringLiteral(") finished.")),
                 qPrintable(finished.first()));
        QVERIFY2(finished.first().startsWith(QStringLiteral("Upload local file : ")) && finished.first().contains(file_name),
                 qPrintable(finished.first()));
    }

    // A node elsewhere gets the file in its own upload folder.
    void upload_to_a_node_elsewhere()
    {
        auto scripted = install_scripted();
        // The answer repeats the path that was asked for, so the path checked below is the one the
        // job chose.
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [](const CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  return NodeResponse{.op_result = OPResult::ok(),
                                                      .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                              });
        const QString local_path = dir.filePath(QStringLiteral("remote.csv"));
        QFile f(local_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SALES_CSV);
        f.close();
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::LocalFileConnConf>(local_path),
                                       vantrelcore::SamplingSettings(), 3, QStringLiteral("remote"), true, {.node = make_node()},
                                       {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        // The folder is written out here and not taken from CoreDef, so a change of that constant
        // makes this test fail.
        QCOMPARE(job.upload_node_file_path, std::optional<QString>(QStringLiteral("/home/ubuntu/vantrel/uploads/remote.csv")));
        QCOMPARE(events.size(), 1);
    }

    // In-memory data are written as CSV below the engine's temporary folder, under the tab's name
    // with blanks made "_", and that copy is what goes up; it is gone once the job ends, whether
    // the node took it or refused it.
    void in_memory_copy_lives_in_the_temporary_folder_data()
    {
        QTest::addColumn<bool>("node_takes_it");
        QTest::newRow("node takes the file") << true;
        QTest::newRow("node refuses the file") << false;
    }
    void in_memory_copy_lives_in_the_temporary_folder()
    {
        QFETCH(bool, node_takes_it);
        // A name of this process alone: other runs may upload into the same folder meanwhile.
        const QString tab_name = QStringLiteral("Copy Probe %1").arg(QCoreApplication::applicationPid());
        const QString file_name = QStringLiteral("Copy_Probe_%1.csv").arg(QCoreApplication::applicationPid());
        QStringList copies_during_upload;
        QByteArray copy_bytes;
        auto scripted = install_scripted();
        // The copy exists only while the job runs, so it has to be looked at from inside the
        // upload request. Each request overwrites the list, which leaves what the last one saw.
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [&, node_takes_it](const CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  copies_during_upload = temp_files_named(file_name);
                                  // With no copy, or with several, copy_bytes stays empty and the
                                  // size check after the run reports the problem.
                                  if (copies_during_upload.size() == 1) {
                                      QFile copy(copies_during_upload.first());
                                      if (copy.open(QIODevice::ReadOnly))
                                          copy_bytes = copy.readAll();
                                  }
                                  if (!node_takes_it)
                                      return NodeResponse{.op_result = OPResult::fail(QStringLiteral("disk full"))};
                                  return NodeResponse{.op_result = OPResult::ok(),
                                                      .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                              });
        auto wsm = loaded_wsm(dir);
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df()),
                                       vantrelcore::SamplingSettings(), 3, tab_name, true, {.node = make_node()},
                                       {{}, SUCCESS, FAILURE});
        run(job);
        QCOMPARE(copies_during_upload.size(), 1);
        // The added slash makes this a test for the folder itself: without it, a sibling such as
        // "/tmp/ab/x.csv" would count as lying below "/tmp/a".
        QVERIFY2(QFileInfo(copies_during_upload.first()).absoluteFilePath().startsWith(
                     QFileInfo(CoreDef::TEMP_FOLDER).absoluteFilePath() + QLatin1Char('/')),
                 qPrintable(copies_during_upload.first()));
        const QList<QByteArray> lines = copy_bytes.trimmed().split('\n');
        QCOMPARE(lines.first().trimmed(), QByteArray("region,year,amount"));
        QCOMPARE(lines.size(), 5);
        // Holds for both rows: the copy has to go after a refusal just as after a success.
        QCOMPARE(temp_files_named(file_name), QStringList());
        QCOMPARE(job.op_result.success, node_takes_it);
        // A refused upload ends the job before the event, so the old tab is not replaced by one
        // whose data never arrived.
        QCOMPARE(events.size(), node_takes_it ? 1 : 0);
        if (node_takes_it) {
            QCOMPARE(job.upload_node_file_path, std::optional<QString>(CoreDef::UPLOAD_FOLDER_IN_NODE + file_name));
        } else {
            QVERIFY(job.op_result.msg.startsWith(FAILURE));
            QVERIFY(!job.upload_node_file_path);
        }
    }

    // The first upload of in-memory data on a computer where the engine's temporary folder does
    // not exist yet makes the folder and goes through. The suite runs with a temporary folder of
    // its own, so removing the engine's folder there touches no other run.
    void upload_makes_the_missing_temporary_folder()
    {
        // This check must stay ahead of the removal. The temporary path of the process is compared
        // with the folder built into the suite, and if they differ the test is skipped before
        // anything is deleted.
        if (QDir(QDir::tempPath()).absolutePath() != QDir(QStringLiteral(VANTREL_SUITE_TMPDIR)).absolutePath())
            QSKIP("Run through ctest: this test needs the temporary folder of its own that ctest gives the suite");
        // removeRecursively() also returns true when the folder is not there, so the test does not
        // depend on an earlier one having made it. The next line confirms the starting condition.
        QVERIFY(QDir(CoreDef::TEMP_FOLDER).removeRecursively());
        QVERIFY(!QFileInfo::exists(CoreDef::TEMP_FOLDER));
        testsupport::LocalNodeFixture node_fixture;
        auto wsm = loaded_wsm(dir);
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df()),
                                       vantrelcore::SamplingSettings(), 3, QStringLiteral("First Upload"), true,
                                       {.node = node_fixture.node}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QVERIFY(QFileInfo(CoreDef::TEMP_FOLDER).isDir());
        QCOMPARE(events.size(), 1);
        QVERIFY(job.upload_node_file_path);
        // The full path depends on the node fixture, so only the name is compared: "First Upload"
        // gives "First_Upload.csv".
        QCOMPARE(QFileInfo(*job.upload_node_file_path).fileName(), QStringLiteral("First_Upload.csv"));
        QCOMPARE(temp_files_named(QStringLiteral("First_Upload.csv")), QStringList());
    }

    // Unlike the refusal by a scripted node, here no scripted provider is installed at all. The
    // outcome has to be the same: a failure message, no event, no path on the node and no copy
    // left behind.
    void a_failed_upload_raises_no_event()
    {
        // The no-cloud provider answers: no node elsewhere is reachable.
        auto wsm = loaded_wsm(dir);
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df()),
                                       vantrelcore::SamplingSettings(), 3, QStringLiteral("Lost Upload"), true,
                                       {.node = make_node()}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY(!job.op_result.success);
        QVERIFY(job.op_result.msg.startsWith(FAILURE));
        QVERIFY(events.isEmpty());
        QVERIFY(!job.upload_node_file_path);
        QCOMPARE(temp_files_named(QStringLiteral("Lost_Upload.csv")), QStringList());
    }

    // Sampling settings whose engine the core does not know give no engine configuration: the
    // job fails before the event, also after an upload, and the temporary copy is gone.
    void an_unknown_engine_raises_no_event_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("without upload") << false;
        QTest::newRow("after an upload of in-memory data") << true;
    }
    void an_unknown_engine_raises_no_event()
    {
        QFETCH(bool, upload);
        auto scripted = install_scripted();
        // Installed for both rows, though only the one with an upload sends this request.
        // Accepting the file makes sure that the engine is what fails the job there.
        scripted->set_handler(vantrelcore::UploadFileChunkRequest::KIND,
                              [](const CloudNode &, const QString &, const vantrelcore::NodeRequest &request) {
                                  return NodeResponse{.op_result = OPResult::ok(),
                                                      .fields = {{QStringLiteral("node_path"), request.fields.value(QStringLiteral("node_path"))}}};
                              });
        auto wsm = loaded_wsm(dir);
        // 99 is cast to the enum so that the settings do hold an engine, but one the core rejects;
        // leaving the engine out would not fail the job.
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::InMemoryConnConf>(wsm->df()),
                                       vantrelcore::SamplingSettings({.engine = static_cast<VTLEng>(99)}), 3,
                                       QStringLiteral("Odd Engine"), upload, {.node = make_node()}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY(!job.op_result.success);
        QVERIFY(job.op_result.msg.startsWith(FAILURE));
        // The general failure text stands in msg, while the cause is found in details.
        QVERIFY2(job.op_result.details.contains(QStringLiteral("Unknown engine type.")), qPrintable(job.op_result.details));
        QVERIFY(events.isEmpty());
        // This shows the order of the steps: the upload is finished and its path recorded before
        // the engine configuration is made. A failed job can therefore still have a path on the
        // node.
        QCOMPARE(job.upload_node_file_path.has_value(), upload);
        QCOMPARE(temp_files_named(QStringLiteral("Odd_Engine.csv")), QStringList());
    }

    // An upload of a local file needs a path. With an empty one the job fails as a whole; it does
    // not fall back to raising the event without an upload.
    void a_local_file_without_a_path_is_not_uploaded()
    {
        ReconfigureWorksheetThread job(nullptr, state, std::make_shared<vantrelcore::LocalFileConnConf>(QString()),
                                       vantrelcore::SamplingSettings(), 3, QStringLiteral("nameless"), true,
                                       {.node = make_node()}, {{}, SUCCESS, FAILURE});
        run(job);
        QVERIFY(!job.op_result.success);
        QVERIFY(job.op_result.msg.startsWith(FAILURE));
        QVERIFY2(job.op_result.details.contains(QStringLiteral("file_path must not be None. file_path: ")),
                 qPrintable(job.op_result.details));
        QVERIFY(events.isEmpty());
        QVERIFY(!job.upload_node_file_path);
    }

    // A source that cannot be uploaded is no error. Although the upload is asked for, the job
    // warns, leaves it out and raises the event with the original configuration.
    void a_database_source_is_not_uploaded()
    {
        const auto conn_conf = std::make_shared<vantrelcore::SqLiteConnConf>();
        ReconfigureWorksheetThread job(nullptr, state, conn_conf, vantrelcore::SamplingSettings(), 3, QStringLiteral("db"), true,
                                       {.node = make_node()}, {{}, SUCCESS, FAILURE});
        testsupport::LogCapture warnings(vantrelcore::LogLevel::WARNING);
        run(job);
        warnings.stop();
        QCOMPARE(warnings.lines.size(), 1);
        QCOMPARE(warnings.levels, QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::WARNING});
        // The line names the type that was skipped.
        QCOMPARE(warnings.lines.first(), QStringLiteral("conn_type : SQLITE is not available to upload to cloud. Skipping upload"));
        QVERIFY2(job.op_result.success, qPrintable(job.op_result.full_text()));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().conn_conf, ConnConfPtr(conn_conf));
        QVERIFY(!job.upload_node_file_path);
    }

    void upload_file_names_data()
    {
        QTest::addColumn<QString>("tab_name");
        QTest::addColumn<QString>("file_name");
        QTest::newRow("blanks") << "Sales Q1" << "Sales_Q1";
        // The C++ literal holds a single backslash. Both kinds of separator become "_" and the
        // leading dots are dropped, so "../a/b\c" ends as "_a_b_c" and cannot lead out of the
        // upload folder.
        QTest::newRow("separators") << "../a/b\\c" << "_a_b_c";
        // Once the dots are gone nothing is left, so the fallback name is used, as it is for an
        // empty tab name.
        QTest::newRow("dots only") << ".." << "worksheet";
        QTest::newRow("empty") << "" << "worksheet";
    }

    // The function is static, so no job is needed. It returns the bare name; the ".csv" seen in
    // the upload tests is not part of its result.
    void upload_file_names()
    {
        QFETCH(QString, tab_name);
        QFETCH(QString, file_name);
        QCOMPARE(ReconfigureWorksheetThread::upload_file_name(tab_name), file_name);
    }
};

// Supplies main() with an application object, which the queued events need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestReconfigureJob)
#include "tst_reconfigure_job.moc"
