// DASK engine benchmark on a real local Dask cluster: starts Debian's dask-scheduler on a free
// loopback port and two dask-worker processes (ended at exit), writes a CSV file of ROWS rows
// (2,000,000 by default) and a small table to join it with into a node home, and times the same
// operations through a real vantrel-node whose DASK worksheet names that scheduler ("ours") and
// written straight against Dask on the same cluster ("dask"): load (read and count), filter,
// two-column sort, group by and join (each counted), and export (the group-by result written
// to one CSV file). Each figure is the median of REPS runs (3 by default), in seconds; ratio is
// ours / dask. Plain Dask runs in a Python child connected to the cluster before its clock
// starts, as the node's session is connected by an untimed first load; each run of ours is
// followed by the same run in plain Dask.
// Usage: dask_bench [ROWS] [REPS]   (VANTREL_NODE_PROGRAM names another vantrel-node)
// The last line: ours_load=S dask_load=S ratio_load=R ... for load, filter, sort2, group_by,
//   join, export.
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/steps/step.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

using namespace vantrelcore;

namespace {

const QStringList OPS{"load", "filter", "sort2", "group_by", "join", "export"};

// The same operations in plain Dask, one for each name read from the standard input, each
// answered with a JSON line {"op": name, "s": seconds, "rows": n}.
const char *PLAIN = R"PY(
import sys, json, time
import dask.dataframe as dd
from dask.distributed import Client
address, data, dim, out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
client = Client(address, timeout=60)
read = lambda: dd.read_csv(data, blocksize='64MB')
def sort2(df):
    return df.sort_values('cat', sort_function=lambda part, **kw: part.sort_values(['cat', 'price'], ascending=[True, False]))
def keep(df):
    return df[(df['price'] > 50) & (df['cat'] != 'cat_3')]
def group(df):
    return df.groupby('cat').agg({'price': ['sum', 'mean'], 'qty': ['sum']}, split_out=1)
ops = {
    'load': lambda: len(read()),
    'filter': lambda: len(keep(read())),
    'sort2': lambda: len(sort2(read())),
    'group_by': lambda: len(group(read())),
    'join': lambda: len(read().merge(dd.read_csv(dim), on='key', how='left')),
    'export': lambda: group(read()).to_csv(out, single_file=True) and 0,
}
print('ready', flush=True)
for line in sys.stdin:
    name = line.strip()
    start = time.perf_counter()
    rows = ops[name]()
    print(json.dumps({'op': name, 's': time.perf_counter() - start, 'rows': rows}), flush=True)
client.close()
)PY";

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A child that ends with this program, also when it ends without clean-up.
void start_child(QProcess &process, const QString &program, const QStringList &arguments, const QString &folder)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(program, arguments);
}

quint16 free_port()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Waits until `log` (read from `process`) contains `text` `count` times; false when the process
// ended or the time ran out.
bool wait_for_text(QProcess &process, QByteArray &log, const QByteArray &text, int count, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        process.waitForReadyRead(100);
        log += process.readAll();
        if (log.count(text) >= count)
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

bool write_data(const QString &path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "id,key,cat,price,qty\n";
    quint64 state = 12345;
    for (qint64 i = 0; i < rows; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const quint64 r = state >> 33;
        chunk += QByteArray::number(i) + ',' + QByteArray::number(r % 1000) + ",cat_" + QByteArray::number((r >> 10) % 10) + ','
                 + QByteArray::number(double((r >> 4) % 10000) / 100.0, 'f', 2) + ',' + QByteArray::number((r >> 14) % 20) + '\n';
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size() && file.flush();
}

bool write_dim(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "key,name,weight\n";
    for (int k = 0; k < 1000; ++k)
        text += QByteArray::number(k) + ",name_" + QByteArray::number(k) + ',' + QByteArray::number(k % 7 + 0.5) + '\n';
    return file.write(text) == text.size();
}

QVariantMap eng_conf(const QString &address)
{
    return {{QStringLiteral("eng_type"), QStringLiteral("DASK")}, {QStringLiteral("scheduler_address"), address}};
}

Step group_step()
{
    return Step(StepType::GROUP_BY, {{StepParam::COLUMN_LIST, QStringList{"cat"}},
                                     {StepParam::GROUP_BY_AGG_DICT, QVariantMap{{"price", QStringList{"sum", "mean"}}, {"qty", QStringList{"sum"}}}}});
}

QList<Step> steps_of(const QString &op)
{
    if (op == QLatin1String("filter"))
        return {Step(StepType::RUN_FILTER, {{StepParam::FILTER_EXPRESSION, QStringLiteral("col[price] > 50 and col[cat] != 'cat_3'")}})};
    if (op == QLatin1String("sort2"))
        return {Step(StepType::SORT, {{StepParam::COLUMN_LIST, QStringList{"cat", "price"}}, {StepParam::ASCENDING_LIST, QVariantList{true, false}}})};
    if (op == QLatin1String("group_by") || op == QLatin1String("export"))
        return {group_step()};
    if (op == QLatin1String("join"))
        return {Step(StepType::JOIN, {{StepParam::CONN_CONF, NodeFileConnConf(QStringLiteral("dim.csv")).to_dict(true)},
                                      {StepParam::RIGHT_WS_NAME, QStringLiteral("dim")},
                                      {StepParam::LEFT_KEY_COLUMN_NAME, QStringLiteral("key")},
                                      {StepParam::RIGHT_KEY_COLUMN_NAME, QStringLiteral("key")},
                                      {StepParam::JOIN_TECHNIQUE, QStringLiteral("left")}})};
    return {};
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc >= 2 ? QByteArray(argv[1]).toLongLong() : 2000000;
    const int reps = argc >= 3 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    const QString scheduler_program = QStringLiteral("/usr/bin/dask-scheduler");
    const QString worker_program = QStringLiteral("/usr/bin/dask-worker");
    if (!QFileInfo(scheduler_program).isExecutable() || !QFileInfo(worker_program).isExecutable()) {
        std::fprintf(stderr, "needs %s and %s (Debian's python3-distributed)\n", qPrintable(scheduler_program), qPrintable(worker_program));
        return 2;
    }
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/node");
    const QString scratch = dir.path() + QStringLiteral("/scratch");
    if (!QDir().mkpath(home) || !QDir().mkpath(scratch) || !write_data(home + QStringLiteral("/data.csv"), rows)
        || !write_dim(home + QStringLiteral("/dim.csv"))) {
        std::fprintf(stderr, "cannot write the data\n");
        return 1;
    }

    // The cluster: a scheduler on a free loopback port, two workers of two threads.
    QProcess scheduler;
    QProcess workers[2];
    const auto stop_cluster = [&] {
        for (QProcess *p : {&workers[0], &workers[1], &scheduler}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    };
    const quint16 port = free_port();
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    start_child(scheduler, scheduler_program,
                {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port), QStringLiteral("--no-dashboard")},
                scratch);
    QByteArray scheduler_log;
    if (port == 0 || !wait_for_text(scheduler, scheduler_log, "Scheduler at:", 1)) {
        std::fprintf(stderr, "the scheduler did not start:\n%s\n", scheduler_log.constData());
        stop_cluster();
        return 1;
    }
    for (QProcess &worker : workers)
        start_child(worker, worker_program,
                    {address, QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--nthreads"), QStringLiteral("2"),
                     QStringLiteral("--no-dashboard"), QStringLiteral("--local-directory"), scratch},
                    scratch);
    if (!wait_for_text(scheduler, scheduler_log, "Register worker", 2)) {
        std::fprintf(stderr, "the workers did not register:\n%s\n", scheduler_log.constData());
        stop_cluster();
        return 1;
    }

    // Plain Dask: a Python child connected to the cluster, which runs each operation asked.
    QProcess plain;
    plain.setWorkingDirectory(scratch);
    plain.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    plain.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(PLAIN), address, home + QStringLiteral("/data.csv"),
                                                     home + QStringLiteral("/dim.csv"), scratch + QStringLiteral("/plain_out.csv")});
    const auto plain_line = [&plain]() -> QByteArray {
        while (!plain.canReadLine()) {
            if (plain.state() == QProcess::NotRunning || !plain.waitForReadyRead(3600 * 1000))
                return {};
        }
        return plain.readLine().trimmed();
    };
    if (plain_line() != "ready") {
        std::fprintf(stderr, "plain Dask did not start:\n%s\n", plain.readAllStandardError().right(4000).constData());
        stop_cluster();
        return 1;
    }

    // Ours: a DASK worksheet of a real vantrel-node on that scheduler. Each run of ours is
    // followed by the same in plain Dask, so that both meet the same load of the machine.
    const QString program = qEnvironmentVariableIsSet(LocalNodeProcess::PROGRAM_ENV_VAR) ? qEnvironmentVariable(LocalNodeProcess::PROGRAM_ENV_VAR)
                                                                                        : QStringLiteral(VANTREL_NODE_PROGRAM_PATH);
    auto provider = std::make_shared<LocalNodeRequestProvider>(LocalNodeProviderOptions{.node_home = home, .program = program});
    APIManager::set_provider(provider);
    std::map<QString, std::vector<double>> ours;
    std::map<QString, std::vector<double>> theirs;
    std::map<QString, qint64> our_rows;
    std::map<QString, qint64> their_rows;
    bool failed = false;
    {
        APIManager api(nullptr);
        auto node = std::make_shared<LocalTestCloudNode>();
        node->ready = true;
        const auto created = api.create_worker(node);
        if (!created.op_result.success) {
            std::fprintf(stderr, "no worker: %s\n", qPrintable(created.op_result.full_text()));
            failed = true;
        }
        const NodeRequest load{QStringLiteral("LoadWSRequest"),
                               {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("data.csv")).to_dict(true)},
                                {QStringLiteral("eng_conf"), eng_conf(address)},
                                {QStringLiteral("sampling_settings"), QVariantMap()},
                                {QStringLiteral("time_limit_s"), 3600}}};
        // The session starts and connects with a first load, outside the clock.
        if (!failed && !api.get_op_result(load, *created.webs_client).success) {
            std::fprintf(stderr, "the first load failed\n");
            failed = true;
        }
        for (const QString &op : OPS) {
            for (int r = 0; r < reps && !failed; ++r) {
                NodeRequest request = load;
                if (op != QLatin1String("load"))
                    request = {QStringLiteral("RunStepListRequest"),
                               {{QStringLiteral("step_dict_list"), Step::list_to_dicts(steps_of(op))},
                                {QStringLiteral("reset_steps"), true},
                                {QStringLiteral("time_limit_s"), 3600}}};
                QElapsedTimer t;
                t.start();
                NodeResponse answer = api.get_response(request, *created.webs_client);
                if (op == QLatin1String("export") && answer.op_result.success) {
                    // The steps are in place; the export itself is timed.
                    t.restart();
                    answer = api.get_response(NodeRequest{QStringLiteral("ExportDataRequest"),
                                                          {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("out.csv")).to_dict(true)},
                                                           {QStringLiteral("time_limit_s"), 3600}}},
                                              *created.webs_client);
                }
                ours[op].push_back(double(t.nsecsElapsed()) / 1e9);
                if (!answer.op_result.success) {
                    std::fprintf(stderr, "ours %s failed: %s\n", qPrintable(op), qPrintable(answer.op_result.full_text()));
                    failed = true;
                }
                our_rows[op] = answer.value(QStringLiteral("total_rows")).toLongLong();

                plain.write(op.toUtf8() + '\n');
                const QJsonObject done = QJsonDocument::fromJson(plain_line()).object();
                if (done.value(QStringLiteral("op")).toString() != op) {
                    std::fprintf(stderr, "plain Dask %s failed:\n%s\n", qPrintable(op), plain.readAllStandardError().right(4000).constData());
                    failed = true;
                }
                theirs[op].push_back(done.value(QStringLiteral("s")).toDouble());
                their_rows[op] = done.value(QStringLiteral("rows")).toInteger();
            }
        }
    }
    provider->shut_down();
    APIManager::set_provider(nullptr);
    plain.closeWriteChannel();
    if (!plain.waitForFinished(30000))
        plain.kill();
    stop_cluster();
    if (failed)
        return 1;

    QStringList rows_line;
    QStringList figures;
    for (const QString &op : OPS) {
        const double a = median(ours[op]);
        const double b = median(theirs[op]);
        rows_line << QStringLiteral("ours_rows_%1=%2 dask_rows_%1=%3").arg(op).arg(our_rows[op]).arg(their_rows[op]);
        figures << QStringLiteral("ours_%1=%2 dask_%1=%3 ratio_%1=%4").arg(op).arg(a, 0, 'f', 3).arg(b, 0, 'f', 3).arg(b > 0 ? a / b : -1, 0, 'f', 2);
    }
    std::printf("rows=%lld reps=%d workers=2 threads_per_worker=2 %s\n", static_cast<long long>(rows), reps, qPrintable(rows_line.join(u' ')));
    std::printf("%s\n", qPrintable(figures.join(u' ')));
    return 0;
}
