// Model benchmark on the local test node: writes a 1,000,000-row CSV into a temporary node home,
// loads it whole on a worker, builds a classification model with "lr, dt" on 100,000 sampled
// rows (start to the poll that reports it complete) and scores every row with a NODE_PREDICT
// step. Usage: model_bench [ROWS]
// The last line: build_s=S predict_s=S
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_node_provider.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace vantrelcore;

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

bool write_data(const QString &path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "x1,x2,x3,segment,label\n";
    const char *segments[] = {"alpha", "beta", "gamma", "delta"};
    quint64 state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    };
    for (qint64 i = 0; i < rows; ++i) {
        const double x1 = next() * 100, x2 = next() * 50, x3 = next();
        const bool label = x1 + x2 * 0.8 + (i % 4) * 5 + next() * 10 > 90;
        chunk += QByteArray::number(x1, 'f', 3) + ',' + QByteArray::number(x2, 'f', 3) + ',' + QByteArray::number(x3, 'f', 4) + ','
            + segments[i % 4] + ',' + (label ? "yes" : "no") + '\n';
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return file.error() == QFileDevice::NoError;
}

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
                             .limit_to_models = QStringLiteral("lr, dt")};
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
                                                {StepParam::COLUMN_LIST, QStringList{"x1", "x2", "x3", "segment"}}});
    t.restart();
    const NodeResponse ran = api.get_response(RunStepListRequest{Step::list_to_dicts({predict}), false}, client);
    const double predict_s = seconds(t);
    if (!ran.op_result.success)
        return fail("prediction failed", ran.op_result);
    std::printf("rows=%lld predicted_rows=%lld best=%s score=%.4f\n", static_cast<long long>(rows),
                ran.value(QStringLiteral("total_rows")).toLongLong(), qPrintable(state.best_algorithm), *state.score);
    std::printf("build_s=%.3f predict_s=%.3f\n", build_s, predict_s);
    provider->shut_down();
    APIManager::set_provider(nullptr);
    return 0;
}
