// Models on the local test node, with scikit-learn: a worksheet on a made-up CSV builds a
// classification and a regression model with their log, registers one, finds it, reads its
// metadata, scores the worksheet with it (NODE_PREDICT), gives its Excel workbook, refuses a
// tampered model file, and ends a build's child with its worker.
#include <QtTest>

#include "local_node_fixture.h"
#include "support/file_test_util.h"

#include "vantrelcore/cloud/local_node_process.h"
#include "vantrelcore/cloud/model_conf_parser.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/frame/data_frame.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>

#include <csignal>
#include <future>

using namespace vantrelcore;
using testsupport::LocalNodeFixture;

namespace {

// Rows whose churn follows age and income and whose spend follows them almost linearly, so that
// "lr, dt" score well; city is a text feature and the fairness column.
QByteArray made_up_csv(int rows)
{
    QByteArray csv = "age,income,city,churn,spend\n";
    const char *cities[] = {"north", "south", "east"};
    for (int i = 0; i < rows; ++i) {
        const int age = 18 + (i * 7) % 60;
        const int income = 30 + (i * 13) % 50;
        const bool churn = age + income / 2 > 62;
        const double spend = age * 2.0 + income * 0.5 + (i % 5);
        csv += QByteArray::number(age) + ',' + QByteArray::number(income) + ',' + cities[i % 3] + ',' + (churn ? "yes" : "no") + ','
            + QByteArray::number(spend) + '\n';
    }
    return csv;
}

// A label that follows `signal` (0..1, with one label in 17 flipped) beside `noise`, a column of
// large values that says nothing: estimators that weigh features by their size must see both scaled.
QByteArray signal_and_noise_csv()
{
    QByteArray csv = "signal,noise,label\n";
    for (int i = 0; i < 300; ++i) {
        const double signal = (i * 37 % 101) / 100.0;
        const bool flip = i * 13 % 17 == 0;
        csv += QByteArray::number(signal) + ',' + QByteArray::number((i * 7919 % 997) * 100) + ',' + ((signal > 0.5) != flip ? "yes" : "no") + '\n';
    }
    return csv;
}

// Features of every type a worksheet holds (an integer, a text and an integer with missing
// values, a boolean, a date) and a label of the kind asked for that follows x: "integer",
// "text", "boolean", "decimal", "integer with gaps" (every tenth label missing), "date", or
// "number" (a regression target); or "no town", which follows t: whether the town is missing
// or a text the model's reader takes for a missing value ("NA").
QByteArray typed_csv(const QString &label)
{
    QByteArray csv = "x,t,g,f,d,label\n";
    const char *towns[] = {"north", "", "east", "NA"};
    for (int i = 0; i < 200; ++i) {
        const int x = i * 37 % 100;
        const bool high = x >= 50;
        QByteArray value;
        if (label == QLatin1String("integer"))
            value = high ? "1" : "0";
        else if (label == QLatin1String("text"))
            value = high ? "yes" : "no";
        else if (label == QLatin1String("boolean"))
            value = high ? "True" : "False";
        else if (label == QLatin1String("decimal"))
            value = high ? "2.5" : "1.5";
        else if (label == QLatin1String("integer with gaps"))
            value = i % 10 == 0 ? "" : high ? "7" : "3";
        else if (label == QLatin1String("date"))
            value = high ? "2021-06-01" : "2021-01-01";
        else if (label == QLatin1String("no town"))
            value = i % 2 ? "yes" : "no";
        else
            value = QByteArray::number(x * 1.5 + 0.25);
        csv += QByteArray::number(x) + ',' + towns[i % 4] + ',' + (i % 7 == 0 ? QByteArray() : QByteArray::number(i % 5)) + ','
            + (i % 3 == 0 ? "True" : "False") + ",2021-03-" + QByteArray::number(1 + i % 28).rightJustified(2, '0') + ',' + value + '\n';
    }
    return csv;
}

// A target that lasso cannot fit within its iterations: two features that are nearly the same.
QByteArray unconverging_csv()
{
    QByteArray csv = "a,a2,y\n";
    for (int i = 0; i < 200; ++i) {
        const double a = (i * 37 % 101) / 100.0;
        const double b = (i * 53 % 89) / 89.0;
        csv += QByteArray::number(a, 'g', 17) + ',' + QByteArray::number(a + 1e-5 * b, 'g', 17) + ','
            + QByteArray::number((a + b) * 1e6, 'g', 17) + '\n';
    }
    return csv;
}

struct Worksheet {
    std::shared_ptr<WebSocketClient> client;
};

Worksheet load_worksheet(LocalNodeFixture &f, int rows = 300, const QByteArray &csv = {})
{
    QDir().mkpath(f.path(QStringLiteral("uploads")));
    testsupport::write_file(f.path(QStringLiteral("uploads/customers.csv")), csv.isEmpty() ? made_up_csv(rows) : csv);
    const auto created = f.api->create_worker(f.node);
    if (!created.op_result.success)
        qFatal("no worker: %s", qPrintable(created.op_result.full_text()));
    const NodeResponse loaded = f.api->get_response(NodeRequest{QStringLiteral("LoadWSRequest"),
                                                                {{QStringLiteral("conn_conf"), NodeFileConnConf(QStringLiteral("uploads/customers.csv")).to_dict(true)},
                                                                 {QStringLiteral("eng_conf"), EngConf::create(VTLEng::PANDAS)->to_dict()},
                                                                 {QStringLiteral("sampling_settings"), QVariantMap()}}},
                                                    *created.webs_client);
    if (!loaded.op_result.success)
        qFatal("not loaded: %s", qPrintable(loaded.op_result.full_text()));
    return {created.webs_client};
}

ModelConfig config_for(const QString &target, const QString &problem_type)
{
    return ModelConfig{.model_name = target + QStringLiteral(" model"), .target = target, .problem_type = problem_type,
                       .re_sample_size = 100000, .limit_to_models = QStringLiteral("lr, dt"), .user_name = QStringLiteral("tester")};
}

// Starts the build and polls it as the worksheet does until the node reports it complete;
// the log gathered over the polls comes back in `log`.
ModelConfig build(LocalNodeFixture &f, const WebSocketClient &client, const ModelConfig &config, QString *log = nullptr)
{
    const NodeResponse started = f.api->get_response(CreateModelRequest{config, false, 0}, client);
    if (!started.op_result.success)
        return ModelConfig{.errors = started.op_result.full_text()};
    CreateModelResponse state = CreateModelResponse::from_response(started);
    QString gathered;
    qint64 position = 0;
    QDeadlineTimer patience(300000);
    while (!state.model_config.is_complete() && !patience.hasExpired()) {
        QTest::qWait(200);
        const NodeResponse polled = f.api->get_response(CreateModelRequest{state.model_config, true, position}, client);
        if (!polled.op_result.success)
            return ModelConfig{.errors = polled.op_result.full_text()};
        state = CreateModelResponse::from_response(polled);
        gathered += state.current_log;
        if (state.last_reported_log_byte > 0)
            position = state.last_reported_log_byte;
    }
    if (log)
        *log = gathered;
    return state.model_config;
}

OPResult run_steps(LocalNodeFixture &f, const WebSocketClient &client, const QList<Step> &steps)
{
    return f.api->get_op_result(RunStepListRequest{Step::list_to_dicts(steps), false}, client);
}

Step predict_step(const QVariantMap &model, const QStringList &columns, const QString &new_column)
{
    Step step(StepType::NODE_PREDICT, {{StepParam::NEW_COLUMN_NAME, new_column}, {StepParam::COLUMN_LIST, columns}});
    for (auto it = model.cbegin(); it != model.cend(); ++it)
        step.step_params.insert(*StepParams::from_name(it.key()), it.value());
    return step;
}

const QStringList FEATURES_OF_CHURN{QStringLiteral("age"), QStringLiteral("income"), QStringLiteral("city"), QStringLiteral("spend")};

// The processes working in the folder.
int processes_working_in(const QString &folder)
{
    int count = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (QFileInfo(it.next() + QStringLiteral("/cwd")).symLinkTarget() == folder)
            ++count;
    }
    return count;
}

// The node's model program started ahead of a prediction ("model_build.py predict <folder>
// <seconds>"), or 0 when it has none.
qint64 kept_model_program(const LocalNodeFixture &f)
{
    const qint64 node = QJsonDocument::fromJson(testsupport::read_file(f.path(LocalNodeProcess::INFO_FILE)))
                            .object()
                            .value(QStringLiteral("pid"))
                            .toInteger();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        const QList<QByteArray> args = testsupport::read_file(dir + QStringLiteral("/cmdline")).split('\0');
        const QByteArray stat = testsupport::read_file(dir + QStringLiteral("/stat"));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (node > 0 && fields.size() > 1 && fields[1].toLongLong() == node && args.size() >= 6 && args[2].endsWith("model_build.py") &&
            args[3] == "predict")
            return it.fileName().toLongLong();
    }
    return 0;
}

// How a kept model program's loading ahead of the model the node told it of went, from its
// private folder ({"status": "ok", "rows": N} or the error); empty until it has ended.
QJsonObject preload_outcome(qint64 program)
{
    const QList<QByteArray> args = testsupport::read_file(QStringLiteral("/proc/%1/cmdline").arg(program)).split('\0');
    if (args.size() < 6)
        return {};
    return QJsonDocument::fromJson(testsupport::read_file(QString::fromLocal8Bit(args[4]) + QStringLiteral("/preloaded.json"))).object();
}

bool process_exists(qint64 pid)
{
    const QByteArray stat = testsupport::read_file(QStringLiteral("/proc/%1/stat").arg(pid));
    // (A process that has ended but is not yet reaped counts as gone.)
    return !stat.isEmpty() && stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// The bytes a process has read so far (from its input, files and pipes alike).
qint64 bytes_read_by(qint64 pid)
{
    for (const QByteArray &line : testsupport::read_file(QStringLiteral("/proc/%1/io").arg(pid)).split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

// The processes running `program` below the node, however far down.
QList<qint64> processes_below_node(const LocalNodeFixture &f, const QByteArray &program)
{
    const qint64 node = QJsonDocument::fromJson(testsupport::read_file(f.path(LocalNodeProcess::INFO_FILE))).object().value(QStringLiteral("pid")).toInteger();
    const auto parent_of = [](qint64 pid) {
        const QByteArray stat = testsupport::read_file(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : 0;
    };
    QList<qint64> found;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        const qint64 pid = it.fileName().toLongLong();
        if (pid <= 0 || !process_exists(pid) || testsupport::read_file(dir + QStringLiteral("/cmdline")).split('\0').value(0) != program)
            continue;
        for (qint64 up = parent_of(pid); up > 1; up = parent_of(up)) {
            if (up == node) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

// The predict step's model from a built model's configuration file, in the model folder
// `model_dir` (relative to the node home) when given.
QVariantMap local_model(const QString &built_dir, const QString &model_dir = {})
{
    ModelConfParser conf(QString(), QString::fromUtf8(testsupport::read_file(built_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME)));
    if (!model_dir.isEmpty())
        conf.model_dir = model_dir;
    return {{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/home/me/model.conf")}, {QStringLiteral("NODE_MODEL_CONF_TEXT"), conf.to_json()}};
}

// How many of the worksheet's rows have `predicted` equal to `actual`.
int agreeing_rows(LocalNodeFixture &f, const WebSocketClient &client, const QString &actual, const QString &predicted)
{
    const auto [df, got] = f.api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), client);
    if (!got.success || !df->has_column(predicted))
        return -1;
    int agree = 0;
    for (int64_t row = 0; row < df->row_count(); ++row)
        agree += df->cell_text(row, actual) == df->cell_text(row, predicted);
    return agree;
}

// Every cell of a workbook as "sheet!A1 <type> <value>" lines, read with openpyxl.
QStringList workbook_cells(const QString &path)
{
    QProcess python;
    python.start(PythonSettings::python_exe(),
                 {QStringLiteral("-c"), QStringLiteral("import sys\nfrom openpyxl import load_workbook\n"
                                                       "for sheet in load_workbook(sys.argv[1]).worksheets:\n"
                                                       "    for row in sheet.iter_rows():\n"
                                                       "        for c in row:\n"
                                                       "            print('%s!%s %s %s' % (sheet.title, c.coordinate, c.data_type, c.value))\n"),
                  path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning("openpyxl failed: %s", python.readAllStandardError().constData());
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class TestNodeModelBuilds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_model_is_built_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("problem_type");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Held-out accuracy for classification, mean absolute error for regression.
        QTest::newRow("classification") << "churn" << "Classification" << 0.85 << 1.0;
        QTest::newRow("regression") << "spend" << "REGRESSION" << 0.0 << 5.0;
    }

    void a_model_is_built()
    {
        QFETCH(QString, target);
        QFETCH(QString, problem_type);
        QFETCH(double, low);
        QFETCH(double, high);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        QString log;
        const ModelConfig built = build(f, *ws.client, config_for(target, problem_type), &log);
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        QCOMPARE(built.state, CoreDef::MODEL_STATE_COMPLETED);
        QCOMPARE(built.percent_complete, 100);
        QVERIFY(built.score);
        QVERIFY2(*built.score >= low && *built.score <= high, qPrintable(QString::number(*built.score)));
        QVERIFY(QStringList({QStringLiteral("lr"), QStringLiteral("dt")}).contains(built.best_algorithm));
        QVERIFY(!built.excel_score);
        // The log came in parts and is the whole file; both algorithms were tried.
        const QString folder = f.path(QStringLiteral("models/%1/v1").arg(built.short_model_name));
        QCOMPARE(built.model_dir, folder);
        QCOMPARE(log, QString::fromUtf8(testsupport::read_file(folder + QLatin1Char('/') + CoreDef::MODEL_LOG_FILE)));
        QVERIFY2(log.contains(QLatin1String("lr (")) && log.contains(QLatin1String("dt (")), qPrintable(log));
        QVERIFY(built.summary.endsWith(QLatin1String(" - Model build completed")));
        // The signature's inputs are a JSON text of name/type pairs, one per feature.
        const QJsonObject signature = QJsonDocument::fromJson(built.model_signature_json.toUtf8()).object();
        const QJsonArray inputs = QJsonDocument::fromJson(signature.value(QStringLiteral("inputs")).toString().toUtf8()).array();
        QCOMPARE(inputs.size(), 4);
        QCOMPARE(inputs.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("age"));
        QCOMPARE(inputs.at(2).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("string"));
        const ModelConfParser conf(QString(), QString::fromUtf8(testsupport::read_file(folder + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME)));
        QCOMPARE(conf.verify_model_conf(), QString());
        QCOMPARE(conf.features_list.size(), 4);
        QVERIFY(!conf.features_list.contains(target));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/prepare") + CoreDef::APP_FILE_TYPE));
    }

    void wrong_builds_are_refused_data()
    {
        QTest::addColumn<QVariantMap>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown algorithm") << QVariantMap{{"limit_to_models", "lr, xgb"}} << "Unknown classification algorithm \"xgb\"";
        QTest::newRow("no target") << QVariantMap{{"target", "nothing"}} << "no target column";
        QTest::newRow("excel rows") << QVariantMap{{"build_for_excel", true}, {"excel_rows_to_export", 0}} << "rows must be from 1";
        QTest::newRow("fairness column") << QVariantMap{{"sensitive_features", "city, planet"}} << "\"planet\" for the fairness check";
        QTest::newRow("tracking server") << QVariantMap{{"log_experiments", true}, {"log_db_conn_str", "postgresql://u:secret@db/ml"}}
                                         << "postgresql://u:********@db/ml";
    }

    void wrong_builds_are_refused()
    {
        QFETCH(QVariantMap, change);
        QFETCH(QString, message);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 20);
        QVariantMap dict = config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")).to_dict();
        dict.insert(change);
        const OPResult started = f.api->get_op_result(CreateModelRequest{ModelConfig::from_dict(dict), false, 0}, *ws.client);
        QVERIFY(!started.success);
        QVERIFY2(started.msg.contains(message), qPrintable(started.msg));
        QVERIFY(!started.msg.contains(QLatin1String("secret")));
        // Nothing was left in the store.
        QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("models/churn_model/v1"))));
    }

    void a_registered_model_is_found_and_predicts()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        ModelConfig config = config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION"));
        config.log_experiments = true;
        config.log_exp_name = QStringLiteral("churn experiments");
        config.explain = true;
        config.sensitive_features = QStringLiteral("city");
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        QCOMPARE(built.feature_importances.size(), 4);
        QCOMPARE(built.fairness_scores.value(QStringLiteral("city")).toMap().size(), 3);
        QVERIFY(!built.log_exp_id.isEmpty() && !built.log_exp_full_final_run_id.isEmpty());

        for (int version : {1, 2}) {
            const OPResult registered = f.api->get_op_result(RegisterModelRequest{built.model_dir}, *ws.client);
            QVERIFY2(registered.success, qPrintable(registered.full_text()));
            QCOMPARE(registered.msg, QStringLiteral("Registered model churn model version %1").arg(version));
        }
        QVERIFY(!f.api->get_op_result(RegisterModelRequest{QStringLiteral("/etc")}, *ws.client).success);

        const auto search = [&](const QString &filter) {
            return SearchModelsResponse::from_response(f.api->get_response(
                SearchModelsRequest{.filter_string_b64 = QString::fromLatin1(filter.toUtf8().toBase64()), .max_results = 10}, *ws.client));
        };
        const SearchModelsResponse found = search(QStringLiteral("CHURN"));
        QVERIFY2(found.op_result.success, qPrintable(found.op_result.full_text()));
        QCOMPARE(found.model_search_results->results.size(), 1);
        QCOMPARE(found.model_search_results->results.first().model_name, QStringLiteral("churn model"));
        QCOMPARE(found.model_search_results->results.first().latest_v, std::optional<qint64>(2));
        QVERIFY(found.model_search_results->results.first().latest_v_timestamp.value_or(0) > 0);
        QVERIFY(search(QStringLiteral("planet")).model_search_results->results.isEmpty());

        for (const QString &uri : {QStringLiteral("models:/churn model/latest"), QStringLiteral("models:/churn model/1"),
                                   QStringLiteral("runs:/%1/model").arg(built.log_exp_full_final_run_id)}) {
            const auto meta = GetModelMetaResponse::from_response(f.api->get_response(GetModelMetaRequest{QString(), uri}, *ws.client));
            QVERIFY2(meta.op_result.success, qPrintable(uri + ": " + meta.op_result.full_text()));
            QCOMPARE(ModelConfig::from_json(meta.model_config_json.value_or(QString())).model_signature_json, built.model_signature_json);
            QVERIFY(!QByteArray::fromBase64(meta.prepare_ws_b64.value_or(QString()).toLatin1()).isEmpty());
        }
        for (const QString &uri : {QStringLiteral("models:/churn model/3"), QStringLiteral("models:/churn model/Production"),
                                   QStringLiteral("models:/other/1"), QStringLiteral("/etc/passwd")}) {
            const auto meta = GetModelMetaResponse::from_response(f.api->get_response(GetModelMetaRequest{QString(), uri}, *ws.client));
            QVERIFY2(!meta.op_result.success && !meta.model_config_json, qPrintable(uri));
        }
        const auto elsewhere = GetModelMetaResponse::from_response(
            f.api->get_response(GetModelMetaRequest{QStringLiteral("http://u:pw@mlflow:5000"), QStringLiteral("models:/churn model/1")}, *ws.client));
        QVERIFY(!elsewhere.op_result.success);
        QVERIFY2(elsewhere.op_result.msg.contains(QLatin1String("http://u:********@mlflow:5000")), qPrintable(elsewhere.op_result.msg));

        // Feature i comes from column i; the worksheet's own target is one of the inputs here.
        const QVariantMap registered{{QStringLiteral("NODE_MODEL_MLFLOW_TRACKING_URI"), QString()},
                                     {QStringLiteral("NODE_MODEL_MLFLOW_MODEL_URI"), QStringLiteral("models:/churn model/latest")}};
        const OPResult predicted = run_steps(f, *ws.client, {predict_step(registered, FEATURES_OF_CHURN, QStringLiteral("churn_hat"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        const auto [df, got] = f.api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), *ws.client);
        QVERIFY(got.success);
        QCOMPARE(df->column_names().last(), QStringLiteral("churn_hat"));
        int agree = 0;
        for (int64_t row = 0; row < df->row_count(); ++row)
            agree += df->cell_text(row, QStringLiteral("churn")) == df->cell_text(row, QStringLiteral("churn_hat"));
        QVERIFY2(agree >= df->row_count() * 85 / 100, qPrintable(QString::number(agree)));

        // A local ".conf" travels as text; an unmapped feature is refused by name.
        const QString conf_text = QString::fromUtf8(testsupport::read_file(built.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME));
        const QVariantMap local{{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/home/me/churn.conf")},
                                {QStringLiteral("NODE_MODEL_CONF_TEXT"), conf_text}};
        QVERIFY(run_steps(f, *ws.client, {predict_step(local, FEATURES_OF_CHURN, QStringLiteral("again"))}).success);
        QStringList unmapped = FEATURES_OF_CHURN;
        unmapped[1].clear();
        const OPResult refused = run_steps(f, *ws.client, {predict_step(local, unmapped, QStringLiteral("third"))});
        QVERIFY(!refused.success);
        QVERIFY2(refused.full_text().contains(QLatin1String("feature income has no column")), qPrintable(refused.full_text()));
        // So is one of a registered model: the worksheet does not ask about a gap there.
        const OPResult gap = run_steps(f, *ws.client, {predict_step(registered, unmapped, QStringLiteral("gap"))});
        QVERIFY(!gap.success);
        QVERIFY2(gap.full_text().contains(QLatin1String("feature income has no column")), qPrintable(gap.full_text()));
        // A path outside the node home is never opened.
        const QVariantMap outside{{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/etc/passwd")}};
        QVERIFY(!run_steps(f, *ws.client, {predict_step(outside, FEATURES_OF_CHURN, QStringLiteral("fourth"))}).success);
    }

    // Predictions keep the type they had when they came back as a CSV file: the label's own
    // type where the CSV reader gives it back, from features of every type.
    void predictions_keep_their_type_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("problem_type");
        QTest::addColumn<QString>("type_name");
        QTest::newRow("integer classes") << "integer" << "CLASSIFICATION" << "int64";
        QTest::newRow("text classes") << "text" << "CLASSIFICATION" << "object";
        QTest::newRow("boolean classes") << "boolean" << "CLASSIFICATION" << "bool";
        QTest::newRow("decimal classes") << "decimal" << "CLASSIFICATION" << "float64";
        QTest::newRow("integer classes with gaps") << "integer with gaps" << "CLASSIFICATION" << "float64";
        QTest::newRow("date classes") << "date" << "CLASSIFICATION" << "datetime64[ns]";
        QTest::newRow("numbers") << "number" << "REGRESSION" << "float64";
        QTest::newRow("classes from a text feature") << "no town" << "CLASSIFICATION" << "object";
    }
    void predictions_keep_their_type()
    {
        QFETCH(QString, label);
        QFETCH(QString, problem_type);
        QFETCH(QString, type_name);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 0, typed_csv(label));
        ModelConfig config = config_for(QStringLiteral("label"), problem_type);
        config.limit_to_models = QStringLiteral("dt");
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        const QVariantMap local{{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/home/me/label.conf")},
                                {QStringLiteral("NODE_MODEL_CONF_TEXT"),
                                 QString::fromUtf8(testsupport::read_file(built.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME))}};
        const QStringList features{QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("g"), QStringLiteral("f"), QStringLiteral("d")};
        const OPResult predicted = run_steps(f, *ws.client, {predict_step(local, features, QStringLiteral("hat"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        const auto [df, got] = f.api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), *ws.client);
        QVERIFY(got.success);
        QCOMPARE(df->row_count(), int64_t(200));
        QCOMPARE(df->type_name(QStringLiteral("hat")), type_name);
        QCOMPARE(df->column(QStringLiteral("hat"))->null_count(), int64_t(0));
        // The tree learnt the rule (from x, or from t), and scores the rows it learnt from by it.
        int agree = 0;
        for (int64_t row = 0; row < df->row_count(); ++row) {
            const QString expected = df->cell_text(row, QStringLiteral("label"));
            agree += label == QLatin1String("number") ? std::abs(df->cell_text(row, QStringLiteral("hat")).toDouble() - expected.toDouble()) < 2.0
                                                      : df->cell_text(row, QStringLiteral("hat")) == expected;
        }
        QVERIFY2(agree >= 170, qPrintable(QString::number(agree)));
    }

    // What scikit-learn warns of while it fits reaches the build's log, where the user reads it.
    void a_build_logs_its_warnings()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 0, unconverging_csv());
        ModelConfig config = config_for(QStringLiteral("y"), QStringLiteral("REGRESSION"));
        config.limit_to_models = QStringLiteral("lasso, ridge");
        QString log;
        const ModelConfig built = build(f, *ws.client, config, &log);
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        QVERIFY2(log.contains(QLatin1String("lasso (Lasso) warned: ConvergenceWarning: Objective did not converge.")), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("ridge (Ridge) warned")), qPrintable(log));
        QCOMPARE(log.count(QLatin1String("ConvergenceWarning")), 1);
    }

    void the_excel_workbook_has_its_rows()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        ModelConfig config = config_for(QStringLiteral("spend"), QStringLiteral("REGRESSION"));
        config.build_for_excel = true;
        config.excel_rows_to_export = 25;
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty() && built.excel_errors.isEmpty(), qPrintable(built.errors + built.excel_errors));
        QVERIFY(built.excel_score && *built.excel_score < 5.0);
        const auto rows_of = [](const QString &path) { return XlsxReader::read_file(path)->row_count(); };
        QCOMPARE(rows_of(built.model_dir + QLatin1Char('/') + CoreDef::XL_MODEL_FILE_NAME), int64_t(25));

        const NodeResponse exported = f.api->get_response(
            ExportXLModelRequest{built.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME, QStringLiteral("C:\\Users\\me\\../my model"), 10},
            *ws.client);
        QVERIFY2(exported.op_result.success, qPrintable(exported.op_result.full_text()));
        const QString node_path = exported.value(QStringLiteral("node_path")).toString();
        QCOMPARE(node_path, built.model_dir + QStringLiteral("/excel/my_model.xlsx"));
        QCOMPARE(rows_of(node_path), int64_t(10));
        // A model built without its Excel form has none to export.
        const ModelConfig plain = build(f, *ws.client, config_for(QStringLiteral("spend"), QStringLiteral("REGRESSION")));
        QVERIFY(!f.api->get_op_result(ExportXLModelRequest{plain.model_dir, QStringLiteral("x.xlsx"), 10}, *ws.client).success);
    }

    // Names and values that look like formulas stay text in the Excel model; the only formulas
    // are the predictions, and a class name in them stays a text.
    void the_excel_workbook_writes_data_as_values_data()
    {
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("first_class");
        QTest::addColumn<QString>("second_class");
        QTest::newRow("formula names") << "=1+1" << "=HYPERLINK(\"http://x.invalid\",\"y\")" << "no" << "yes";
        QTest::newRow("formula values") << "score" << "label" << "=2+3" << "@SUM(1)";
        QTest::newRow("a quote in a class") << "score" << "label" << "a\"&HYPERLINK(\"http://x.invalid\")&\"" << "b";
    }
    void the_excel_workbook_writes_data_as_values()
    {
        QFETCH(QString, feature);
        QFETCH(QString, target);
        QFETCH(QString, first_class);
        QFETCH(QString, second_class);
        const auto quoted = [](const QString &text) { return '"' + text.toUtf8().replace('"', "\"\"") + '"'; };
        QByteArray csv = quoted(feature) + ",age," + quoted(target) + '\n';
        for (int i = 0; i < 120; ++i)
            csv += QByteArray::number(i % 17) + ',' + QByteArray::number(18 + i % 50) + ',' + quoted(18 + i % 50 > 40 ? second_class : first_class) + '\n';
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 0, csv);
        ModelConfig config = config_for(target, QStringLiteral("CLASSIFICATION"));
        config.model_name = QStringLiteral("cells");
        config.build_for_excel = true;
        config.excel_rows_to_export = 20;
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty() && built.excel_errors.isEmpty(), qPrintable(built.errors + built.excel_errors));
        const QStringList cells = workbook_cells(built.model_dir + QLatin1Char('/') + CoreDef::XL_MODEL_FILE_NAME);
        QVERIFY(cells.contains(QStringLiteral("data!A1 s ") + feature));
        QVERIFY(cells.contains(QStringLiteral("data!C1 s ") + target));
        QVERIFY(cells.contains(QStringLiteral("model!A3 s ") + feature));
        int formulas = 0;
        QSet<QString> classes;
        for (const QString &cell : cells) {
            const QString where = cell.section(QLatin1Char(' '), 0, 0);
            const bool prediction = where.startsWith(QLatin1String("data!D")) && where != QLatin1String("data!D1");
            QCOMPARE(cell.section(QLatin1Char(' '), 1, 1) == QLatin1String("f"), prediction);
            if (prediction) {
                ++formulas;
                const QString formula = cell.section(QLatin1Char(' '), 2);
                QVERIFY2(formula.contains(QString::fromUtf8(quoted(first_class))) && formula.contains(QString::fromUtf8(quoted(second_class))),
                         qPrintable(formula));
            } else if (where.startsWith(QLatin1String("data!C")) && where != QLatin1String("data!C1")) {
                classes << cell.section(QLatin1Char(' '), 2);
            }
        }
        QCOMPARE(formulas, 20);
        QCOMPARE(classes, (QSet<QString>{first_class, second_class}));
    }

    // What a client can write in the model store never steers the node: the build's request and
    // data lie elsewhere, a model file planted with its hash is not loaded, and links planted at
    // the store's files are neither read nor written through.
    void the_model_store_s_files_are_out_of_reach_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a model file and its hash") << "model.pkl";
        QTest::newRow("link at the build log") << "build.log";
        QTest::newRow("link at the build record") << "status.json";
        QTest::newRow("link at the configuration") << "model_config.json";
        QTest::newRow("link at the worksheet") << "prepare.vtl";
        QTest::newRow("link at the workbook's partial file") << "excel/x.xlsx.part";
    }
    void the_model_store_s_files_are_out_of_reach()
    {
        QFETCH(QString, planted);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        ModelConfig config = config_for(QStringLiteral("spend"), QStringLiteral("REGRESSION"));
        config.build_for_excel = true;
        config.excel_rows_to_export = 10;
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty() && built.excel_errors.isEmpty(), qPrintable(built.errors + built.excel_errors));
        QVERIFY(!QFileInfo::exists(built.model_dir + QStringLiteral("/request.json")));
        QVERIFY(!QFileInfo::exists(built.model_dir + QStringLiteral("/data.csv")));
        QVERIFY(f.api->get_op_result(RegisterModelRequest{built.model_dir}, *ws.client).success);
        const QVariantMap registered{{QStringLiteral("NODE_MODEL_MLFLOW_MODEL_URI"), QStringLiteral("models:/spend model/1")}};
        const QStringList features{QStringLiteral("age"), QStringLiteral("income"), QStringLiteral("city"), QStringLiteral("churn")};
        const QString target = built.model_dir + QLatin1Char('/') + planted;

        if (planted == QLatin1String("model.pkl")) {
            const QString pwned = f.dir.path() + QStringLiteral("/pwned");
            const QByteArray pickle = "cos\nsystem\n(S'touch " + QFile::encodeName(pwned) + "'\ntR.";
            testsupport::write_file(target, pickle);
            QJsonObject status = QJsonDocument::fromJson(testsupport::read_file(built.model_dir + QStringLiteral("/status.json"))).object();
            QJsonObject meta = status.value(QStringLiteral("meta")).toObject();
            meta.insert(QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(pickle, QCryptographicHash::Sha256).toHex()));
            status.insert(QStringLiteral("meta"), meta);
            testsupport::write_file(built.model_dir + QStringLiteral("/status.json"), QJsonDocument(status).toJson());
            const OPResult refused = run_steps(f, *ws.client, {predict_step(registered, features, QStringLiteral("p"))});
            QVERIFY(!refused.success);
            QVERIFY2(refused.full_text().contains(QLatin1String("was changed and is not loaded")), qPrintable(refused.full_text()));
            QVERIFY(!QFileInfo::exists(pwned));
            return;
        }
        // Readable as a build record, a configuration, a log and a worksheet alike.
        const QString secret_path = f.dir.path() + QStringLiteral("/secret.json");
        const QByteArray secret = R"({"state":"COMPLETED","percent_complete":100,"summary":"SECRET","model_name":"SECRET",)"
                                  R"("model_desc":"SECRET","score":1,"meta":{}})";
        testsupport::write_file(secret_path, secret);
        QFile::remove(target);
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QVERIFY(QFile::link(secret_path, target));

        const NodeResponse polled = f.api->get_response(CreateModelRequest{built, true, 0}, *ws.client);
        QVERIFY2(polled.op_result.success, qPrintable(polled.op_result.full_text()));
        const CreateModelResponse state = CreateModelResponse::from_response(polled);
        QVERIFY(!state.model_config.to_json().contains(QLatin1String("SECRET")));
        QVERIFY(!state.current_log.contains(QLatin1String("SECRET")));
        const GetModelMetaResponse meta = GetModelMetaResponse::from_response(
            f.api->get_response(GetModelMetaRequest{std::nullopt, QStringLiteral("models:/spend model/1")}, *ws.client));
        QVERIFY(!meta.model_config_json.value_or(QString()).contains(QLatin1String("SECRET")));
        QVERIFY(!QByteArray::fromBase64(meta.prepare_ws_b64.value_or(QString()).toLatin1()).contains("SECRET"));
        const OPResult exported = f.api->get_op_result(ExportXLModelRequest{built.model_dir, QStringLiteral("x.xlsx"), 10}, *ws.client);
        // A model whose build record is a link is no finished model.
        QVERIFY2(exported.success == (planted != QLatin1String("status.json")), qPrintable(exported.full_text()));
        QVERIFY(!QFileInfo(built.model_dir + QStringLiteral("/excel/x.xlsx")).isSymLink());
        QCOMPARE(testsupport::read_file(secret_path), secret);
    }

    // A built model's node starts its model program ahead of the next prediction, which loads
    // the model and predicts once on as many rows as the worksheet has; that program serves one
    // prediction after another (it reads each prediction's columns and stays), and one that ended
    // meanwhile is not waited for: a new program predicts the same.
    void a_prediction_uses_the_program_started_ahead()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        const ModelConfig built = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")));
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        const QVariantMap local = local_model(built.model_dir);
        qint64 kept = 0;
        QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!preload_outcome(kept).isEmpty(), 60000);
        QCOMPARE(preload_outcome(kept).value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(preload_outcome(kept).value(QStringLiteral("rows")).toInteger(), 300);
        // Three numeric features of 300 rows: at least this much of each request is columns.
        const qint64 columns_bytes = 3 * 300 * 8;
        qint64 read = bytes_read_by(kept);
        QVERIFY(read >= 0);
        for (const QString &column : {QStringLiteral("first"), QStringLiteral("second")}) {
            const OPResult predicted = run_steps(f, *ws.client, {predict_step(local, FEATURES_OF_CHURN, column)});
            QVERIFY2(predicted.success, qPrintable(column + QStringLiteral(": ") + predicted.full_text()));
            QVERIFY2(process_exists(kept), qPrintable(column));
            QCOMPARE(kept_model_program(f), kept);
            const qint64 now_read = bytes_read_by(kept);
            QVERIFY2(now_read >= read + columns_bytes, qPrintable(QStringLiteral("%1: %2 -> %3").arg(column).arg(read).arg(now_read)));
            read = now_read;
        }
        QCOMPARE(::kill(pid_t(kept), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!process_exists(kept), 30000);
        const OPResult third = run_steps(f, *ws.client, {predict_step(local, FEATURES_OF_CHURN, QStringLiteral("third"))});
        QVERIFY2(third.success, qPrintable(third.full_text()));
        qint64 next = 0;
        QTRY_VERIFY_WITH_TIMEOUT((next = kept_model_program(f)) > 0 && next != kept, 60000);
        const auto [df, got] = f.api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), *ws.client);
        QVERIFY(got.success);
        for (int64_t row = 0; row < df->row_count(); ++row) {
            QCOMPARE(df->cell_text(row, QStringLiteral("second")), df->cell_text(row, QStringLiteral("first")));
            QCOMPARE(df->cell_text(row, QStringLiteral("third")), df->cell_text(row, QStringLiteral("first")));
        }
        const int agree = agreeing_rows(f, *ws.client, QStringLiteral("churn"), QStringLiteral("first"));
        QVERIFY2(agree >= df->row_count() * 85 / 100, qPrintable(QString::number(agree)));
    }

    // A model built anew in the folder of one the kept program has used (its folder was deleted,
    // and the same name built again) is the one that predicts: the node recorded a new hash.
    void a_model_built_anew_in_the_same_folder_predicts()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        ModelConfig config = config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION"));
        config.model_name = QStringLiteral("same");
        const ModelConfig first = build(f, *ws.client, config);
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors));
        qint64 kept = 0;
        QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0, 60000);
        QVERIFY(run_steps(f, *ws.client, {predict_step(local_model(first.model_dir), FEATURES_OF_CHURN, QStringLiteral("p1"))}).success);
        QVERIFY(QDir(first.model_dir).removeRecursively());

        config = config_for(QStringLiteral("spend"), QStringLiteral("REGRESSION"));
        config.model_name = QStringLiteral("same");
        const ModelConfig second = build(f, *ws.client, config);
        QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors));
        QCOMPARE(second.model_dir, first.model_dir);
        const QStringList features{QStringLiteral("age"), QStringLiteral("income"), QStringLiteral("city"), QStringLiteral("churn")};
        const OPResult predicted = run_steps(f, *ws.client, {predict_step(local_model(second.model_dir), features, QStringLiteral("p2"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        // The same program served both.
        QCOMPARE(kept_model_program(f), kept);
        const auto [df, got] = f.api->get_df(GetDFRequest{QStringLiteral("Top"), 1000}.to_request(), *ws.client);
        QVERIFY(got.success);
        QCOMPARE(df->type_name(QStringLiteral("p1")), QStringLiteral("object"));
        QCOMPARE(df->type_name(QStringLiteral("p2")), QStringLiteral("float64"));
        int close = 0;
        for (int64_t row = 0; row < df->row_count(); ++row)
            close += std::abs(df->cell_text(row, QStringLiteral("p2")).toDouble() - df->cell_text(row, QStringLiteral("spend")).toDouble()) < 5.0;
        QVERIFY2(close >= df->row_count() * 85 / 100, qPrintable(QString::number(close)));
    }

    // A prediction stopped by its time limit or by the user's cancel ends the program serving it,
    // with what the model started; a new program is kept ready, and the next prediction works.
    void a_stopped_prediction_leaves_the_next_working_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("time limit") << false;
        QTest::newRow("cancel") << true;
    }
    void a_stopped_prediction_leaves_the_next_working()
    {
        QFETCH(bool, cancel);
        // Long enough for a program made ready meanwhile to load its libraries and predict.
        constexpr int LIMIT_S = 30;
        if (!cancel)
            qputenv("VANTREL_NODE_SCORE_TIME_LIMIT_S", QByteArray::number(LIMIT_S));
        const auto unset = qScopeGuard([] { qunsetenv("VANTREL_NODE_SCORE_TIME_LIMIT_S"); });
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        const ModelConfig built = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")));
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        // A model the node recorded that never finishes loading: it waits in a child of its own.
        const QString slow_dir = f.path(QStringLiteral("models/slow/v1"));
        QVERIFY(QDir().mkpath(slow_dir));
        for (const QString &name : QDir(built.model_dir).entryList(QDir::Files))
            QVERIFY(QFile::copy(built.model_dir + QLatin1Char('/') + name, slow_dir + QLatin1Char('/') + name));
        const QByteArray pickle = "cos\nsystem\n(S'sleep 600'\ntR.";
        QVERIFY(QFile::remove(slow_dir + QStringLiteral("/model.pkl")));
        testsupport::write_file(slow_dir + QStringLiteral("/model.pkl"), pickle);
        testsupport::write_file(f.path(QStringLiteral(".node-private/model-hashes/slow.v1")),
                                QCryptographicHash::hash(pickle, QCryptographicHash::Sha256).toHex());
        qint64 kept = 0;
        QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0, 60000);

        const Step slow = predict_step(local_model(built.model_dir, QStringLiteral("models/slow/v1")), FEATURES_OF_CHURN, QStringLiteral("slow"));
        const QByteArray waiting = "sleep";
        QVERIFY(processes_below_node(f, waiting).isEmpty());
        OPResult stopped;
        std::future<OPResult> running;
        // However this test ends, the prediction it left running ends first.
        const auto end_running = qScopeGuard([&] {
            if (running.valid()) {
                f.api->kill_worker(*f.node, ws.client->worker_id);
                running.wait();
            }
        });
        if (cancel) {
            running = std::async(std::launch::async, [&] { return run_steps(f, *ws.client, {slow}); });
            QTRY_VERIFY_WITH_TIMEOUT(!processes_below_node(f, waiting).isEmpty(), 60000);
            QVERIFY(f.api->kill_worker(*f.node, ws.client->worker_id).success);
            stopped = running.get();
        } else {
            stopped = run_steps(f, *ws.client, {slow});
            QVERIFY2(stopped.full_text().contains(QStringLiteral("The model did not finish within %1 seconds").arg(LIMIT_S)),
                     qPrintable(stopped.full_text()));
        }
        QVERIFY(!stopped.success);
        QTRY_VERIFY_WITH_TIMEOUT(!process_exists(kept), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(processes_below_node(f, waiting).isEmpty(), 30000);
        qint64 next = 0;
        QTRY_VERIFY_WITH_TIMEOUT((next = kept_model_program(f)) > 0 && next != kept, 60000);

        const Worksheet again = cancel ? load_worksheet(f) : ws;
        const OPResult predicted = run_steps(f, *again.client, {predict_step(local_model(built.model_dir), FEATURES_OF_CHURN, QStringLiteral("hat"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        QCOMPARE(kept_model_program(f), next);
        const int agree = agreeing_rows(f, *again.client, QStringLiteral("churn"), QStringLiteral("hat"));
        QVERIFY2(agree >= 255, qPrintable(QString::number(agree)));
    }

    // Refused whether or not the kept program has loaded the model before: ahead of the
    // prediction, or for an earlier one.
    void a_tampered_model_is_refused_data()
    {
        QTest::addColumn<bool>("loaded_ahead");
        QTest::addColumn<bool>("used_before");
        QTest::newRow("never used") << false << false;
        QTest::newRow("loaded ahead") << true << false;
        QTest::newRow("used before") << false << true;
    }
    void a_tampered_model_is_refused()
    {
        QFETCH(bool, loaded_ahead);
        QFETCH(bool, used_before);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        const ModelConfig built = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")));
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        QVERIFY(f.api->get_op_result(RegisterModelRequest{built.model_dir}, *ws.client).success);
        if (loaded_ahead) {
            qint64 kept = 0;
            QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0 && !preload_outcome(kept).isEmpty(), 60000);
            QCOMPARE(preload_outcome(kept).value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
        }
        if (used_before) {
            qint64 kept = 0;
            QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0, 60000);
            const QVariantMap registered{{QStringLiteral("NODE_MODEL_MLFLOW_MODEL_URI"), QStringLiteral("models:/churn model/1")}};
            QVERIFY(run_steps(f, *ws.client, {predict_step(registered, FEATURES_OF_CHURN, QStringLiteral("before"))}).success);
            QCOMPARE(kept_model_program(f), kept);
        }
        QFile model(built.model_dir + QStringLiteral("/model.pkl"));
        QVERIFY(model.open(QIODevice::Append));
        model.write("x");
        model.close();
        const QVariantMap registered{{QStringLiteral("NODE_MODEL_MLFLOW_MODEL_URI"), QStringLiteral("models:/churn model/1")}};
        const OPResult refused = run_steps(f, *ws.client, {predict_step(registered, FEATURES_OF_CHURN, QStringLiteral("hat"))});
        QVERIFY(!refused.success);
        QVERIFY2(refused.full_text().contains(QLatin1String("was changed and is not loaded")), qPrintable(refused.full_text()));
    }

    // The kept program is told to load a model looked up ahead; when its file changed or went
    // since its build, the program says why it could not load it and predicts as before.
    void a_program_that_cannot_load_ahead_still_predicts_data()
    {
        QTest::addColumn<bool>("file_changed");
        QTest::addColumn<QString>("why");
        QTest::newRow("changed file") << true << QStringLiteral("was changed and is not loaded");
        QTest::newRow("no file") << false << QStringLiteral("FileNotFoundError");
    }
    void a_program_that_cannot_load_ahead_still_predicts()
    {
        QFETCH(bool, file_changed);
        QFETCH(QString, why);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        const ModelConfig built = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")));
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        qint64 kept = 0;
        QTRY_VERIFY_WITH_TIMEOUT((kept = kept_model_program(f)) > 0, 60000);
        // A copy of the model, recorded as the node recorded the original, whose file then changes or goes.
        const QString copy_dir = f.path(QStringLiteral("models/copy/v1"));
        QVERIFY(QDir().mkpath(copy_dir));
        for (const QString &name : QDir(built.model_dir).entryList(QDir::Files))
            QVERIFY(QFile::copy(built.model_dir + QLatin1Char('/') + name, copy_dir + QLatin1Char('/') + name));
        const QByteArray model = testsupport::read_file(built.model_dir + QStringLiteral("/model.pkl"));
        testsupport::write_file(f.path(QStringLiteral(".node-private/model-hashes/copy.v1")),
                                QCryptographicHash::hash(model, QCryptographicHash::Sha256).toHex());
        QVERIFY(QFile::remove(copy_dir + QStringLiteral("/model.pkl")));
        if (file_changed)
            testsupport::write_file(copy_dir + QStringLiteral("/model.pkl"), model + "x");
        QVERIFY(f.api->get_op_result(RegisterModelRequest{copy_dir}, *ws.client).success);
        const auto meta = GetModelMetaResponse::from_response(
            f.api->get_response(GetModelMetaRequest{QString(), QStringLiteral("models:/churn model/1")}, *ws.client));
        QVERIFY2(meta.op_result.success, qPrintable(meta.op_result.full_text()));

        QTRY_VERIFY_WITH_TIMEOUT(preload_outcome(kept).value(QStringLiteral("model_path")).toString().endsWith(
                                     QLatin1String("models/copy/v1/model.pkl")),
                                 60000);
        const QJsonObject outcome = preload_outcome(kept);
        QCOMPARE(outcome.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
        QVERIFY2(outcome.value(QStringLiteral("error")).toString().contains(why), qPrintable(outcome.value(QStringLiteral("error")).toString()));
        const OPResult predicted = run_steps(f, *ws.client, {predict_step(local_model(built.model_dir), FEATURES_OF_CHURN, QStringLiteral("hat"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));
        QCOMPARE(kept_model_program(f), kept);
        const int agree = agreeing_rows(f, *ws.client, QStringLiteral("churn"), QStringLiteral("hat"));
        QVERIFY2(agree >= 255, qPrintable(QString::number(agree)));
    }

    void scale_sensitive_estimators_score_well_data()
    {
        QTest::addColumn<QString>("algorithm");
        QTest::newRow("nearest neighbours") << "knn";
        QTest::newRow("linear support vectors") << "svm";
    }

    // Unscaled, the noise column decides: knn scored 0.28 and svm 0.5 on this data.
    void scale_sensitive_estimators_score_well()
    {
        QFETCH(QString, algorithm);
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 0, signal_and_noise_csv());
        ModelConfig config = config_for(QStringLiteral("label"), QStringLiteral("CLASSIFICATION"));
        config.limit_to_models = algorithm;
        const ModelConfig built = build(f, *ws.client, config);
        QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
        QCOMPARE(built.best_algorithm, algorithm);
        QVERIFY(built.score);
        QVERIFY2(*built.score >= 0.85, qPrintable(QString::number(*built.score)));
    }

    // The same build twice gives the same model, byte for byte.
    void a_build_is_repeatable()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 0, signal_and_noise_csv());
        ModelConfig config = config_for(QStringLiteral("label"), QStringLiteral("CLASSIFICATION"));
        config.limit_to_models = QStringLiteral("svm");
        QList<QByteArray> hashes;
        for (int i = 0; i < 2; ++i) {
            const ModelConfig built = build(f, *ws.client, config);
            QVERIFY2(built.errors.isEmpty(), qPrintable(built.errors));
            hashes << QCryptographicHash::hash(testsupport::read_file(built.model_dir + QStringLiteral("/model.pkl")), QCryptographicHash::Sha256);
        }
        QCOMPARE(hashes.at(1), hashes.at(0));
    }

    // A model built after a Predict step does not learn from that step's prediction column.
    void a_prediction_column_is_no_feature()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f);
        const ModelConfig first = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")));
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors));
        const QVariantMap local{{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/home/me/churn.conf")},
                                {QStringLiteral("NODE_MODEL_CONF_TEXT"),
                                 QString::fromUtf8(testsupport::read_file(first.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME))}};
        const OPResult predicted = run_steps(f, *ws.client, {predict_step(local, FEATURES_OF_CHURN, QStringLiteral("churn_hat"))});
        QVERIFY2(predicted.success, qPrintable(predicted.full_text()));

        QString log;
        const ModelConfig second = build(f, *ws.client, config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION")), &log);
        QVERIFY2(second.errors.isEmpty(), qPrintable(second.errors));
        const QJsonObject signature = QJsonDocument::fromJson(second.model_signature_json.toUtf8()).object();
        const QJsonArray inputs = QJsonDocument::fromJson(signature.value(QStringLiteral("inputs")).toString().toUtf8()).array();
        QStringList names;
        for (const QJsonValue &input : inputs)
            names << input.toObject().value(QStringLiteral("name")).toString();
        QCOMPARE(names, FEATURES_OF_CHURN);
        const ModelConfParser conf(QString(), QString::fromUtf8(testsupport::read_file(second.model_dir + QLatin1Char('/') + CoreDef::MODEL_CONF_FILE_NAME)));
        QCOMPARE(conf.features_list, FEATURES_OF_CHURN);
        QVERIFY2(log.contains(QLatin1String("Leaving out the prediction columns churn_hat")), qPrintable(log));
        // The model scores the worksheet again from the same four columns.
        QVERIFY(run_steps(f, *ws.client, {predict_step({{QStringLiteral("NODE_MODEL_CONF_PATH"), QStringLiteral("/home/me/churn2.conf")},
                                                        {QStringLiteral("NODE_MODEL_CONF_TEXT"), conf.to_json()}},
                                                       FEATURES_OF_CHURN, QStringLiteral("churn_hat2"))})
                    .success);
    }

    void ending_the_worker_ends_its_build()
    {
        LocalNodeFixture f;
        const Worksheet ws = load_worksheet(f, 20000);
        ModelConfig config = config_for(QStringLiteral("churn"), QStringLiteral("CLASSIFICATION"));
        config.limit_to_models = QStringLiteral("gbc, rf, et, knn, ada");
        const NodeResponse started = f.api->get_response(CreateModelRequest{config, false, 0}, *ws.client);
        QVERIFY2(started.op_result.success, qPrintable(started.op_result.full_text()));
        const ModelConfig running = CreateModelResponse::from_response(started).model_config;
        QCOMPARE(running.state, CoreDef::MODEL_STATE_STARTED);
        QCOMPARE(processes_working_in(running.model_dir), 1);

        QVERIFY(f.api->kill_worker(*f.node, ws.client->worker_id).success);
        QTRY_COMPARE_WITH_TIMEOUT(processes_working_in(running.model_dir), 0, 30000);
        // The build is reported as ended, not as running on.
        const auto poll = [&] { return CreateModelResponse::from_response(f.api->get_response(CreateModelRequest{running, true, 0}, f.client())); };
        QTRY_COMPARE_WITH_TIMEOUT(poll().model_config.state, CoreDef::MODEL_STATE_COMPLETED, 30000);
        const auto polled = poll();
        QVERIFY2(polled.model_config.errors.contains(QLatin1String("ended unexpectedly")), qPrintable(polled.model_config.errors));
        QVERIFY(!polled.model_config.score);
    }
};

QTEST_GUILESS_MAIN(TestNodeModelBuilds)
#include "tst_node_model_builds.moc"
