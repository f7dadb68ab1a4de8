// Model benchmark on the local test node: writes a 1,000,000-row CSV of 20 numeric features and
// a yes/no label into a temporary node home, loads it whole on a worker, builds a logistic
// regression on 100,000 sampled rows (start to the poll that reports it complete) and scores
// every row with a NODE_PREDICT step. The prediction follows the build after the pause a user's
// choice of columns in the predict dialog takes (USER_PAUSE_S), in which the node's model program,
// kept since the build started, loads the new model and predicts once on as many made-up rows as
// the worksheet has: its figure is that program's first prediction. NEXT_PREDICTIONS more
// follow at once, served by the same program, which has the model loaded and has predicted once:
// their median is the next prediction's figure. Beside them, the model's own predict on the same
// features held in memory by Python (the median of three after a first call, which is given
// apart: it pays what a fresh process pays once), and the start of the model program alone
// (Python, its libraries and the model). Each overhead is the node's time less the model's own
// median.
// Usage: model_bench [ROWS]
// The last line: build_s=S node_predict_s_per_1M=S sklearn_predict_s_per_1M=S
// sklearn_first_predict_s_per_1M=S overhead_s_per_1M=S node_next_predict_s_per_1M=S
// next_overhead_s_per_1M=S program_start_s=S
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantrelcore;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

constexpr int FEATURES = 20;
constexpr int USER_PAUSE_S = 5;
constexpr int NEXT_PREDICTIONS = 3;

QStringList feature_names()
{
    QStringList names;
    for (int j = 0; j < FEATURES; ++j)
        names << QStringLiteral("x%1").arg(j + 1);
    return names;
}

bool write_data(const QString &path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = feature_names().join(QLatin1Char(',')).toLatin1() + ",label\n";
    quint64 state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    for (qint64 i = 0; i < rows; ++i) {
        double sum = 0;
        for (int j = 0; j < FEATURES; ++j) {
            const double x = next() * (j + 1) * 10;
            sum += x / (j + 1);
            chunk += QByteArray::number(x, 'f', 4) + ',';
        }
        chunk += sum + next() * 20 > 110 ? "yes\n" : "no\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.error() == QFileDevice::NoError;
}

// Runs Python with a script and its arguments; its last line of output, or empty when it failed.
QString python_last_line(const QString &script, const QStringList &args)
{
    QProcess python;
    python.start(PythonSettings::python_exe(), QStringList{QStringLiteral("-B"), QStringLiteral("-c"), script} + args);
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "python failed: %s\n", python.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed().section(QLatin1Char('\n'), -1);
}

// The model's own predict on the features held in memory, as the model program prepares them.
const char *IN_MEMORY = R"(import pickle, sys, time
import pandas as pd
with open(sys.argv[1], 'rb') as f:
    model = pickle.load(f)
features = sys.argv[3].split(',')
x = pd.read_csv(sys.argv[2], usecols=features)[features].astype('float64')
times = []
for _ in range(4):
    start = time.perf_counter()
    model.predict(x)
    times.append(time.perf_counter() - start)
print(times[0], sorted(times[1:])[1])
)";

// What every prediction pays before its first row: Python, its libraries and the model.
const char *START = R"(import pickle, sys
import numpy, pandas
with open(sys.argv[1], 'rb') as f:
    pickle.load(f)
)";

int fail(const char *what, const OPResult &result)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(result.full_text()));
    return 1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/node");
    if (!QDir().mkpath(home) || !write_data(home + QStringLiteral("/data.csv"), rows)) {
        std::fprintf(stderr, "cannot write the data into the node home\n");
        return 1;
    }
    auto provider = std::make_shared<LocalNodeRequestProvider>(
        LocalNodeProviderOptions{.node_home = home, .program = QStringLiteral(VANTREL_NODE_PROGRAM_PATH)});
    APIManager::set_provider(provider);
    APIManager api(nullptr);
    auto node = std::make_shared<LocalTestCloudNode>();
    node->ready = true;
    const auto created = api.create_worker(node);
    if (!created.op_result.success)
        return fail("no worker", created.op_result);
    const WebSocketClient &client = *created.webs_client;
    NodeFileConnConf conf(QStringLiteral("data.csv"));
    conf.sampling_method = QStringLiteral("All");
    const NodeResponse loaded = api.get_response(NodeRequest{QStringLiteral("LoadWSRequest"),
                                                             {{QStringLiteral("conn_conf"), conf.to_dict(true)},
                                                              {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()}}},
                                                 client);
    if (!loaded.op_result.success)
        return fail("load failed", loaded.op_result);

    const ModelConfig config{.model_name = QStringLiteral("bench"), .target = QStringLiteral("label"),
                             .problem_type = QStringLiteral("CLASSIFICATION"), .re_sample_size = 100000,
                             .limit_to_models = QStringLiteral("lr")};
    QElapsedTimer t;
    t.start();
    NodeResponse answer = api.get_response(CreateModelRequest{config, false, 0}, client);
    if (!answer.op_result.success)
        return fail("build not started", answer.op_result);
    ModelConfig state = CreateModelResponse::from_response(answer).model_config;
    while (!state.is_complete()) {
        QThread::msleep(100);
        answer = api.get_response(CreateModelRequest{state, true, 0}, client);
        if (!answer.op_result.success)
            return fail("poll failed", answer.op_result);
        state = CreateModelResponse::from_response(answer).model_config;
    }
    const double build_s = seconds(t);
    if (!state.errors.isEmpty() || !state.score)
        return fail("build failed", OPResult::fail(state.errors));

    QFile conf_file(state.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME);
    if (!conf_file.open(QIODevice::ReadOnly))
        return fail("no .conf", OPResult::fail(conf_file.fileName()));
    const Step predict(StepType::NODE_PREDICT, {{StepParam::NODE_MODEL_CONF_PATH, conf_file.fileName()},
                                                {StepParam::NODE_MODEL_CONF_TEXT, QString::fromUtf8(conf_file.readAll())},
                                                {StepParam::NEW_COLUMN_NAME, QStringLiteral("label_predicted")},
                                                {StepParam::COLUMN_LIST, feature_names()}});
    QThread::sleep(USER_PAUSE_S);
    t.restart();
    const NodeResponse ran = api.get_response(RunStepListRequest{Step::list_to_dicts({predict}), false}, client);
    const double predict_s = seconds(t);
    if (!ran.op_result.success)
        return fail("prediction failed", ran.op_result);
    std::vector<double> next_s;
    for (int i = 0; i < NEXT_PREDICTIONS; ++i) {
        t.restart();
        const NodeResponse again = api.get_response(RunStepListRequest{Step::list_to_dicts({predict}), false}, client);
        next_s.push_back(seconds(t));
        if (!again.op_result.success)
            return fail("next prediction failed", again.op_result);
    }
    std::sort(next_s.begin(), next_s.end());
    const double next_median_s = next_s[next_s.size() / 2];
    const QString model_file = state.model_dir + QStringLiteral("/model.pkl");
    const QString own = python_last_line(QString::fromLatin1(IN_MEMORY),
                                         {model_file, home + QStringLiteral("/data.csv"), feature_names().join(QLatin1Char(','))});
    const double sklearn_first_s = own.section(QLatin1Char(' '), 0, 0).toDouble();
    const double sklearn_s = own.section(QLatin1Char(' '), 1, 1).toDouble();
    t.restart();
    python_last_line(QString::fromLatin1(START), {model_file});
    const double start_s = seconds(t);
    const double per_1m = 1e6 / double(rows);
    std::printf("rows=%lld predicted_rows=%lld features=%d best=%s score=%.4f\n", static_cast<long long>(rows),
                ran.value(QStringLiteral("total_rows")).toLongLong(), FEATURES, qPrintable(state.best_algorithm), *state.score);
    std::printf("build_s=%.3f node_predict_s_per_1M=%.3f sklearn_predict_s_per_1M=%.3f sklearn_first_predict_s_per_1M=%.3f "
                "overhead_s_per_1M=%.3f node_next_predict_s_per_1M=%.3f next_overhead_s_per_1M=%.3f program_start_s=%.3f\n",
                build_s, predict_s * per_1m, sklearn_s * per_1m, sklearn_first_s * per_1m, (predict_s - sklearn_s) * per_1m,
                next_median_s * per_1m, (next_median_s - sklearn_s) * per_1m, start_s);
    provider->shut_down();
    APIManager::set_provider(nullptr);
    return 0;
}
