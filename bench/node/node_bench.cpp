// Local test node benchmark: starts vantrel-node in a temporary node home, measures the median
// round trip of a tiny request on loopback, then loads a CSV file on a worker and runs the engine
// benchmark's filter there on PANDAS (our engine) and on DASK, beside the same filter on the local
// engine. The DASK figures include starting the worker's Dask session (its first request);
// dask_raw_s is the same read and filter written straight against Dask, in a Python child
// started the way the node starts its session (its interpreter, environment and imports
// included), timed from its start to its answer.
// Usage: node_bench FILE   (FILE from `engine_bench --generate FILE`, 1,000,000 rows)
// The last line: rtt_us=U node_load_s=S node_filter_s=S dask_load_s=S dask_filter_s=S dask_raw_s=S local_load_s=S
//   local_filter_s=S
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/steps/step_runner.h"
#include "vantrelcore/worksheet/source_loader.h"

#include <QCoreApplication>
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

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: node_bench FILE\n");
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

    std::printf("rows=%lld node_filtered_rows=%lld dask_filtered_rows=%lld dask_raw_filtered_rows=%lld local_filtered_rows=%lld\n",
                static_cast<long long>(df->row_count()), ran.value(QStringLiteral("total_rows")).toLongLong(),
                dask_ran.value(QStringLiteral("total_rows")).toLongLong(), static_cast<long long>(dask_raw_rows),
                static_cast<long long>(result->row_count()));
    std::printf("rtt_us=%.0f node_load_s=%.3f node_filter_s=%.3f dask_load_s=%.3f dask_filter_s=%.3f dask_raw_s=%.3f local_load_s=%.3f "
                "local_filter_s=%.3f\n",
                rtt_us, node_load, node_filter, dask_load, dask_filter, dask_raw, local_load, local_filter);
    provider->shut_down();
    APIManager::set_provider(nullptr);
    return 0;
}
