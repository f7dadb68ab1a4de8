// Local test node benchmark: starts vantrel-node in a temporary node home, measures the median
// round trip of a tiny request on loopback, then loads a CSV file on a worker and runs the engine
// benchmark's filter there on PANDAS (our engine) and on DASK, beside the same filter on the local
// engine. The DASK figures include starting the worker's Dask session (its first request);
// dask_raw_s is the same read and filter written straight against Dask, in a Python child
// started the way the node starts its session (its interpreter, environment and imports
// included), timed from its start to its answer.
// Last, the move of a worksheet tab to the node by reconfiguration (offscreen, with a tab
// manager): the file is opened in a local worksheet, then moved with an upload as the Worker
// command does; upload_s runs from the start of the move until the new worksheet on the node
// shows its data, and max_stall_ms is how much later than due a 5 ms timer on the GUI thread
// fired meanwhile.
// Usage: node_bench FILE [--move-only]   (FILE from `engine_bench --generate FILE`, 1,000,000 rows;
//   --move-only: only the move, whose figures then make the last line)
// The last line: rtt_us=U node_load_s=S node_filter_s=S dask_load_s=S dask_filter_s=S dask_raw_s=S local_load_s=S
//   local_filter_s=S upload_s=S max_stall_ms=M
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/steps/step_runner.h"
#include "vantrelcore/worksheet/source_loader.h"

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "pagekeeper/tab_manager.h"
#include "sheetview/ws_tab.h"
#include "support/fake_main_win.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantrelcore;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

const QString FILTER = QStringLiteral("col[price] > 50 and col[cat] != 'cat_3'");

// FILTER in plain Dask on the threaded scheduler, as a user would write it: the matching rows
// counted. Prints the count.
const char *DASK_RAW = R"PY(
import sys
import dask
import dask.dataframe as dd
df = dd.read_csv(sys.argv[1], blocksize='64MB')
kept = df[(df['price'] > 50) & (df['cat'] != 'cat_3') & ~df['cat'].isna()]
rows, = dask.compute(kept.shape[0], scheduler='threads')
print(rows)
)PY";

// Seconds from the child's start to its answer; the count it printed in `rows`. -1 on failure.
double dask_raw_seconds(const QString &file, const QString &work_dir, qint64 &rows)
{
    QProcess child;
    child.setProcessEnvironment(PythonRunner::minimal_environment(work_dir));
    child.setWorkingDirectory(work_dir);
    QElapsedTimer t;
    t.start();
    child.start(PythonSettings::python_exe(), {QStringLiteral("-B"), QStringLiteral("-c"), QString::fromUtf8(DASK_RAW), file});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "plain Dask failed: %s\n", child.readAllStandardError().constData());
        return -1;
    }
    const double s = seconds(t);
    rows = child.readAllStandardOutput().trimmed().toLongLong();
    return s;
}

class BenchWin : public testsupport::FakeMainWinBase {
public:
    BenchWin() { toolbar->addAction(action_placeholder_for_tabs); }
};

// Turns the event loop until `done` holds or `ms` passed; whether it holds.
bool wait_for(const std::function<bool()> &done, qint64 ms = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

bool idle(vantrel::WSTab *tab)
{
    return tab->ready() && !tab->load_thread && !(tab->step_thread && tab->step_thread->isRunning())
           && !(tab->get_df_thread && tab->get_df_thread->isRunning())
           && !(tab->get_ws_state_thread && tab->get_ws_state_thread->isRunning());
}

struct Move {
    double seconds = -1;
    // Until the upload job ended (the file on the node, the new worksheet asked for).
    double transfer_s = -1;
    qint64 max_stall_ms = 0;
    // Stalls over 20 ms and when they came, from the start of the move.
    QStringList long_stalls;
    qint64 rows = 0;
};

// Opens FILE in a local worksheet and moves it to the node with an upload, as the Worker
// command's reconfiguration does; the boxes it shows are answered at once.
Move move_to_node(const QString &file, const std::shared_ptr<CloudNode> &node)
{
    Move move;
    vantrel::MsgBox::set_test_handler([](QMessageBox &) { return QMessageBox::Ok; });
    vantrel::icons_glbl.reset_icons();
    testsupport::AppStateFixture<BenchWin> fixture;
    fixture.window->show();
    auto manager = std::make_unique<vantrel::TabManager>(fixture.state.get());
    fixture.signals->on_open_sheetview(file, QStringLiteral("bench"), false);
    vantrel::WSTab *local = nullptr;
    wait_for([&] { return (local = qobject_cast<vantrel::WSTab *>(manager->get_current_tab())) && idle(local); });
    if (!local || !local->wsm->df()) {
        std::fprintf(stderr, "the local worksheet did not load\n");
        return move;
    }
    // The local worksheet's first paint belongs to its load, not to the move.
    QElapsedTimer settle;
    settle.start();
    wait_for([&] { return settle.elapsed() >= 500; });
    const int local_id = local->tab_id;
    std::optional<int> new_id;
    fixture.signals->connect_to_on_replace_sheetview_finished(fixture.window.get(), [&](int old_id, int id, bool ok, bool) {
        if (old_id == local_id)
            new_id = ok ? id : -1;
    });

    QElapsedTimer since_tick;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(5);
    qint64 ticks = 0;
    QElapsedTimer t;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 late = since_tick.restart() - 5;
        move.max_stall_ms = std::max(move.max_stall_ms, late);
        if (late > 20)
            move.long_stalls << QStringLiteral("%1ms@%2s").arg(late).arg(seconds(t), 0, 'f', 2);
        ++ticks;
    });
    since_tick.start();
    meter.start();
    t.start();
    QPointer<QThread> transfer;
    local->_reconfigure_worksheet(node, local->sampling_settings().value_or(SamplingSettings()), nullptr,
                                  {.requires_cloud_upload = true});
    transfer = local->reconfigure_worksheet_thread.data();
    QObject::connect(transfer, &QThread::finished, &meter, [&] { move.transfer_s = seconds(t); });
    vantrel::WSTab *moved = nullptr;
    wait_for([&] {
        if (new_id && *new_id > 0)
            moved = qobject_cast<vantrel::WSTab *>(manager->get_current_tab());
        return (new_id && *new_id < 0) || (moved && moved->tab_id == *new_id && idle(moved));
    });
    if (moved && moved->wsm->df()) {
        move.seconds = seconds(t);
        move.rows = moved->wsm->df()->row_count();
    } else {
        std::fprintf(stderr, "the worksheet did not move to the node\n");
    }
    // The tick after the last handler still counts: a stall in that handler shows only then.
    const qint64 ticks_before = ticks;
    wait_for([&] { return ticks != ticks_before; });
    meter.stop();
    manager.reset();
    vantrel::MsgBox::set_test_handler({});
    return move;
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool move_only = argc >= 3 && QLatin1String(argv[2]) == QLatin1String("--move-only");
    if (argc < 2) {
        std::fprintf(stderr, "usage: node_bench FILE [--move-only]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/node");
    if (!QDir().mkpath(home) || !QFile::copy(source, home + QStringLiteral("/data.csv"))) {
        std::fprintf(stderr, "cannot copy %s into the node home\n", argv[1]);
        return 1;
    }
    auto provider = std::make_shared<LocalNodeRequestProvider>(
        LocalNodeProviderOptions{.node_home = home, .program = QStringLiteral(VANTREL_NODE_PROGRAM_PATH)});
    APIManager::set_provider(provider);
    APIManager api(nullptr);
    auto node = std::make_shared<LocalTestCloudNode>();
    node->ready = true;
    const auto created = api.create_worker(node);
    if (!created.op_result.success) {
        std::fprintf(stderr, "no worker: %s\n", qPrintable(created.op_result.full_text()));
        return 1;
    }
    const WebSocketClient &client = *created.webs_client;
    if (move_only) {
        const Move move = move_to_node(source, node);
        std::printf("moved_sample_rows=%lld transfer_s=%.3f long_stalls=%s\n", static_cast<long long>(move.rows), move.transfer_s,
                    qPrintable(move.long_stalls.join(QLatin1Char(','))));
        std::printf("upload_s=%.3f max_stall_ms=%lld\n", move.seconds, static_cast<long long>(move.max_stall_ms));
        provider->shut_down();
        APIManager::set_provider(nullptr);
        return 0;
    }

    std::vector<double> rtts;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        api.get_response(NodeRequest{QStringLiteral("GetWSStateRequest"), {}}, client);
        rtts.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    std::nth_element(rtts.begin(), rtts.begin() + long(rtts.size() / 2), rtts.end());
    const double rtt_us = rtts[rtts.size() / 2];

    QElapsedTimer t;
    t.start();
    NodeFileConnConf conf(QStringLiteral("data.csv"));
    conf.sampling_method = QStringLiteral("All");
    const NodeResponse loaded = api.get_response(NodeRequest{QStringLiteral("LoadWSRequest"),
                                                             {{QStringLiteral("conn_conf"), conf.to_dict(true)},
                                                              {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()}}},
                                                 client);
    const double node_load = seconds(t);
    if (!loaded.op_result.success) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(loaded.op_result.full_text()));
        return 1;
    }
    const Step filter(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, FILTER}});
    t.restart();
    const NodeResponse ran = api.get_response(
        NodeRequest{QStringLiteral("RunStepListRequest"), {{QStringLiteral("step_dict_list"), Step::list_to_dicts({filter})}}}, client);
    const double node_filter = seconds(t);
    if (!ran.op_result.success) {
        std::fprintf(stderr, "filter failed: %s\n", qPrintable(ran.op_result.full_text()));
        return 1;
    }

    // The same on a worker of the DASK engine (its first request also starts the Dask session).
    const auto dask_worker = api.create_worker(node);
    t.restart();
    const NodeResponse dask_loaded = api.get_response(NodeRequest{QStringLiteral("LoadWSRequest"),
                                                                  {{QStringLiteral("conn_conf"), conf.to_dict(true)},
                                                                   {QStringLiteral("eng_conf"), EngConf::create(VTLEng::DASK)->to_dict()}}},
                                                      *dask_worker.webs_client);
    const double dask_load = seconds(t);
    if (!dask_loaded.op_result.success) {
        std::fprintf(stderr, "DASK load failed: %s\n", qPrintable(dask_loaded.op_result.full_text()));
        return 1;
    }
    t.restart();
    const NodeResponse dask_ran = api.get_response(
        NodeRequest{QStringLiteral("RunStepListRequest"), {{QStringLiteral("step_dict_list"), Step::list_to_dicts({filter})}}},
        *dask_worker.webs_client);
    const double dask_filter = seconds(t);
    if (!dask_ran.op_result.success) {
        std::fprintf(stderr, "DASK filter failed: %s\n", qPrintable(dask_ran.op_result.full_text()));
        return 1;
    }

    qint64 dask_raw_rows = 0;
    const double dask_raw = dask_raw_seconds(home + QStringLiteral("/data.csv"), dir.path(), dask_raw_rows);

    t.restart();
    const DataFramePtr df = SourceLoader::load(LocalFileConnConf(source), RowSampling{});
    const double local_load = seconds(t);
    t.restart();
    const DataFramePtr result = StepRunner().run_step(*df, filter);
    const double local_filter = seconds(t);

    const Move move = move_to_node(source, node);

    std::printf("moved_sample_rows=%lld transfer_s=%.3f long_stalls=%s\n", static_cast<long long>(move.rows), move.transfer_s,
                qPrintable(move.long_stalls.join(QLatin1Char(','))));
    std::printf("rows=%lld node_filtered_rows=%lld dask_filtered_rows=%lld dask_raw_filtered_rows=%lld local_filtered_rows=%lld\n",
                static_cast<long long>(df->row_count()), ran.value(QStringLiteral("total_rows")).toLongLong(),
                dask_ran.value(QStringLiteral("total_rows")).toLongLong(), static_cast<long long>(dask_raw_rows),
                static_cast<long long>(result->row_count()));
    std::printf("rtt_us=%.0f node_load_s=%.3f node_filter_s=%.3f dask_load_s=%.3f dask_filter_s=%.3f dask_raw_s=%.3f local_load_s=%.3f "
                "local_filter_s=%.3f upload_s=%.3f max_stall_ms=%lld\n",
                rtt_us, node_load, node_filter, dask_load, dask_filter, dask_raw, local_load, local_filter, move.seconds,
                static_cast<long long>(move.max_stall_ms));
    provider->shut_down();
    APIManager::set_provider(nullptr);
    return 0;
}
