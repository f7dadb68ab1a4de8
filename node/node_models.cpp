#include "node_models.h"
#include "node_model_frames.h"
#include "node_model_store.h"
#include "node_scripts.h"
#include "node_worker_stat.h"

#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/model_conf_parser.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/worksheet/source_loader.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The most bytes one download answer carries; larger downloads go through the file transfer.
constexpr qint64 DOWNLOAD_LIMIT = 256LL * 1024 * 1024;

NodeResponse missing(const QString &what)
{
    return {.op_result = OPResult::fail(what, {}, OPResultErrorCode::NOT_FOUND)};
}

NodeResponse invalid(const QString &why)
{
    return {.op_result = OPResult::fail(why, {}, OPResultErrorCode::INVALID_INPUT)};
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray json_bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// ---- The model program: a fixed file of this program, written once into a private folder
// outside the node home (no request can reach or change it) and run with its arguments.

QString program_path()
{
    static QMutex mutex;
    static std::unique_ptr<QTemporaryDir> folder;
    QMutexLocker lock(&mutex);
    if (!folder) {
        auto made = std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            throw VTLError(QStringLiteral("Could not make a folder for the model program"));
        QFile source(QStringLiteral(":/node/model_build.py"));
        if (!source.open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("The model program is missing from vantrel-node"));
        QFile target(made->filePath(QStringLiteral("model_build.py")));
        if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0)
            throw VTLError(QStringLiteral("Could not write the model program"));
        folder = std::move(made);
    }
    return folder->filePath(QStringLiteral("model_build.py"));
}

// The program's command: its request goes through its standard input, `folder` is the node's
// private folder of the call and `working` the folder it runs in (a model's folder, opened
// beneath the home, as /proc/self/fd/N).
ScriptCommand program_command(const QString &command, const QString &folder, const QString &working, const QJsonObject &request,
                              int limit_s)
{
    ScriptCommand c;
    c.program = PythonSettings::python_exe();
    c.args = {QStringLiteral("-B"), program_path(), command, folder};
    c.folder = working;
    c.limit_s = limit_s;
    c.environment = PythonRunner::minimal_environment(folder);
    c.input = json_bytes(request);
    return c;
}

// The answer of a scoring or workbook command of the program, from its private folder; a command
// with a binary standard output leaves it in `output`.
QJsonObject program_answer(NodeScripts::Outcome &outcome, const QTemporaryDir &folder, QByteArray *output)
{
    if (!outcome.started)
        throw VTLError(QStringLiteral("Could not start Python for the model: %1").arg(outcome.start_error));
    if (outcome.cancelled)
        throw CancelledError();
    if (outcome.timed_out)
        throw VTLError(QStringLiteral("The model did not finish within %1 seconds").arg(NodeModels::SCORE_TIME_LIMIT_S));
    QFile out(folder.filePath(QStringLiteral("out.json")));
    if (!out.open(QIODevice::ReadOnly))
        throw VTLError(QStringLiteral("The model program ended without an answer (exit code %1): %2")
                           .arg(outcome.exit_code)
                           .arg(outcome.stderr_text.right(2000)));
    const QJsonObject answer = QJsonDocument::fromJson(out.readAll()).object();
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        throw VTLError(answer.value(QStringLiteral("error")).toString());
    if (outcome.stdout_cut)
        throw VTLError(QStringLiteral("The model's answer is larger than the node takes (%1 bytes)").arg(NodeScripts::MAX_BINARY_OUTPUT));
    if (output)
        *output = std::move(outcome.stdout_bytes);
    return answer;
}

// Runs a scoring or workbook command of the program with a private folder and returns its answer;
// a command with a binary standard output leaves it in `output`.
QJsonObject run_program(NodeContext &context, const NodeCall &call, const ScriptCommand &command, const QTemporaryDir &folder,
                        const std::atomic<bool> *cancelled, QByteArray *output = nullptr)
{
    NodeScripts::Outcome outcome = NodeScripts::run_waited(context, call, command, cancelled);
    return program_answer(outcome, folder, output);
}

// ---- Predictions. The program answers each prediction with two blocks on its standard
// output: the answer's JSON, then the predictions' frame (empty on an error).

// The time limit of one prediction. (Test seam: VANTREL_NODE_SCORE_TIME_LIMIT_S shortens it.)
int score_time_limit_s()
{
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("VANTREL_NODE_SCORE_TIME_LIMIT_S", &given);
    return given && asked > 0 ? std::min(asked, NodeModels::SCORE_TIME_LIMIT_S) : NodeModels::SCORE_TIME_LIMIT_S;
}

// The predictions' frame of a prediction's outcome; throws what the user is told otherwise.
QByteArray prediction_answer(NodeScripts::Outcome &outcome, int limit_s)
{
    if (!outcome.started)
        throw VTLError(QStringLiteral("Could not start Python for the model: %1").arg(outcome.start_error));
    if (outcome.cancelled)
        throw CancelledError();
    if (outcome.timed_out)
        throw VTLError(QStringLiteral("The model did not finish within %1 seconds").arg(limit_s));
    QByteArray &bytes = outcome.stdout_bytes;
    if (NodeScripts::blocks_size(bytes, 2) < 0) {
        if (outcome.stdout_cut)
            throw VTLError(QStringLiteral("The model's answer is larger than the node takes (%1 bytes)").arg(NodeScripts::MAX_BINARY_OUTPUT));
        throw VTLError(QStringLiteral("The model program ended without an answer (exit code %1): %2")
                           .arg(outcome.exit_code)
                           .arg(outcome.stderr_text.right(2000)));
    }
    const qsizetype json_size = qsizetype(qFromLittleEndian<quint64>(bytes.constData()));
    const QJsonObject answer = QJsonDocument::fromJson(bytes.mid(sizeof(quint64), json_size)).object();
    if (answer.value(QStringLiteral("status")).toString() != QLatin1String("ok"))
        throw VTLError(answer.value(QStringLiteral("error")).toString());
    // The frame, in place.
    bytes.remove(0, qsizetype(2 * sizeof(quint64)) + json_size);
    return std::move(bytes);
}

// ---- The model program kept for the next prediction: Python, its libraries and the estimators
// loaded ahead, then the last model it used and the memory of its last prediction, so that a
// prediction pays for its own work only.

ScriptCommand predict_command(const QString &folder, int limit_s)
{
    ScriptCommand command = program_command(QStringLiteral("predict"), folder, folder, {}, limit_s);
    command.input.clear();
    command.binary_stdout = true;
    command.answer_blocks = 2;
    // A prediction makes and frees large arrays one after another: freed memory stays with the
    // program for the next array and the next prediction instead of going back to the system and
    // being faulted in anew (a first touch of that much memory costs about a second per 1M rows ×
    // 20 features). Blocks above the allocator's greatest map threshold (32 MB) would still be
    // maps of their own, given back when freed: no block is. A kept program gives back what it
    // holds beyond its bound (see the model program).
    command.environment.insert(QStringLiteral("MALLOC_MMAP_THRESHOLD_"), QStringLiteral("33554432"));
    command.environment.insert(QStringLiteral("MALLOC_MMAP_MAX_"), QStringLiteral("0"));
    command.environment.insert(QStringLiteral("MALLOC_TRIM_THRESHOLD_"), QStringLiteral("17179869184"));
    return command;
}

// The model a prediction uses, as the program is told of it: its file, the hash the node
// recorded when it built it (never one from the model's folder) and its features.
struct PredictionModel {
    QStringList features;
    QJsonObject feature_types;
    QJsonObject request;
};

PredictionModel prediction_model(const NodeModelStore &store, const QString &model_dir)
{
    const StoredModel model = store.load(model_dir);
    const QJsonObject meta = model.status.value(QStringLiteral("meta")).toObject();
    const QString sha256 = store.recorded_hash(model.relative);
    if (sha256.isEmpty())
        throw VTLError(QStringLiteral("The node has no record of building the model %1; it is not loaded").arg(model.relative));
    PredictionModel out{.feature_types = meta.value(QStringLiteral("feature_types")).toObject()};
    for (const QJsonValue &v : meta.value(QStringLiteral("features")).toArray())
        out.features << v.toString();
    out.request = {{QStringLiteral("model_path"), model.folder + QStringLiteral("/model.pkl")},
                   {QStringLiteral("sha256"), sha256},
                   {QStringLiteral("features"), QJsonArray::fromStringList(out.features)},
                   {QStringLiteral("feature_types"), out.feature_types}};
    return out;
}

// The model a program has loaded or been told to load, by the file and hash a prediction names.
QString model_key(const QJsonObject &request)
{
    return request.value(QStringLiteral("model_path")).toString() + QLatin1Char('\n') + request.value(QStringLiteral("sha256")).toString();
}

// What the program kept for the next prediction loads while it waits: the model that is most
// likely used next, and a prediction with it on as many made-up rows as that prediction will
// likely have. A program's first prediction of a size pays about a second per 1M rows × 20
// features more than its next (it takes that much memory from the system, and runs the model's
// code for the first time), which this prediction pays ahead; the program keeps that memory.
// Its rows are bounded by the node's memory limit.
struct Preload {
    QJsonObject model;
    qint64 rows = 0;
};

// The copies of its input a prediction's pipeline holds at once, at most (the input, its imputed,
// scaled and ordered forms, and what numpy makes on the way), and what a cell of a feature takes
// in them: a float, or a text with its Python object.
constexpr qint64 PRELOAD_COPIES = 6;
constexpr qint64 NUMBER_CELL_BYTES = 8;
constexpr qint64 TEXT_CELL_BYTES = 64;

std::optional<Preload> preload_of(const NodeModelStore &store, const QString &model_dir, qint64 rows)
{
    PredictionModel model;
    try {
        model = prediction_model(store, model_dir);
    } catch (const VTLError &) {
        // A model no prediction could use is not loaded ahead either.
        return std::nullopt;
    }
    qint64 row_bytes = 0;
    for (const QString &feature : std::as_const(model.features))
        row_bytes += model.feature_types.value(feature).toString() == QLatin1String("number") ? NUMBER_CELL_BYTES : TEXT_CELL_BYTES;
    const qint64 most = SourceLoader::query_memory_limit_bytes() / (PRELOAD_COPIES * std::max<qint64>(row_bytes, 1));
    return Preload{model.request, std::clamp<qint64>(rows, 0, most)};
}

struct SpareProgram {
    std::shared_ptr<NodeScripts::Prestarted> program;
    std::unique_ptr<QTemporaryDir> folder;
    // Taken only before this: after it the program may be ending for want of a prediction.
    QDeadlineTimer usable;
    // The model it has loaded or is loading (model_key), if any.
    QString model;
};
QMutex g_spare_mutex;
std::optional<SpareProgram> g_spare;

// The time a kept program is taken in: it ends after SPARE_IDLE_S without a prediction.
QDeadlineTimer spare_usable()
{
    return QDeadlineTimer(std::chrono::seconds(NodeModels::SPARE_IDLE_S - 60));
}

// Tells the kept program in `folder` of the model to load ahead (it looks for it while it waits
// for a prediction); false when it could not be told.
bool tell_preload(const QTemporaryDir &folder, const Preload &preload)
{
    QJsonObject told = preload.model;
    told.insert(QStringLiteral("rows"), preload.rows);
    QSaveFile file(folder.filePath(QStringLiteral("preload.json")));
    return file.open(QIODevice::WriteOnly) && file.write(json_bytes(told)) >= 0 && vantrelcore::SaveFileUtil::commit(file);
}

// Keeps one model program started, unless one is; with a `preload`, one that loads that model
// ahead: the kept program, told in place, or a new one.
void keep_spare(NodeContext &context, const std::optional<Preload> &preload = std::nullopt)
{
    QMutexLocker lock(&g_spare_mutex);
    if (g_spare && !g_spare->usable.hasExpired()) {
        if (!preload || g_spare->model == model_key(preload->model))
            return;
        if (tell_preload(*g_spare->folder, *preload)) {
            // (Loading ahead keeps the program from ending for want of a prediction.)
            g_spare->model = model_key(preload->model);
            g_spare->usable = spare_usable();
            return;
        }
    }
    g_spare.reset();
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return;
    ScriptCommand command;
    try {
        command = predict_command(folder->path(), NodeModels::SCORE_TIME_LIMIT_S);
    } catch (const VTLError &) {
        // No program to keep: a prediction starts its own, and says why it cannot.
        return;
    }
    // The memory it may keep between predictions: the node's memory limit.
    command.args << QString::number(NodeModels::SPARE_IDLE_S) << QString::number(SourceLoader::query_memory_limit_bytes());
    // Not told, the program is an ordinary one.
    const QString model = preload && tell_preload(*folder, *preload) ? model_key(preload->model) : QString();
    auto program = NodeScripts::prestart(context, command);
    if (!program)
        return;
    g_spare = SpareProgram{std::move(program), std::move(folder), spare_usable(), model};
}

std::optional<SpareProgram> take_spare()
{
    QMutexLocker lock(&g_spare_mutex);
    std::optional<SpareProgram> taken;
    if (g_spare && !g_spare->usable.hasExpired())
        taken = std::move(g_spare);
    g_spare.reset();
    return taken;
}

// A program that has just predicted with `model` is kept for the next prediction, in place of
// one started meanwhile: it has loaded the model and holds the memory a prediction of this size
// takes.
void give_back_spare(SpareProgram spare, const QString &model)
{
    spare.usable = spare_usable();
    spare.model = model;
    std::optional<SpareProgram> replaced;
    QMutexLocker lock(&g_spare_mutex);
    replaced = std::exchange(g_spare, std::move(spare));
    lock.unlock();
}

// ---- Builds.

// How each build child ended, by model folder; a folder missing here has no child on this node.
struct BuildChild {
    bool ended = false;
    int exit_code = 0;
};
QMutex g_builds_mutex;
QHash<QString, BuildChild> g_builds;

QStringList algorithms_for(const ModelConfig &config)
{
    const QStringList &list = config.problem_type == QLatin1String("CLASSIFICATION") ? CoreDef::MODEL_CLASSIFICATION_ALGO_LIST
                                                                                       : CoreDef::MODEL_REGRESSION_ALGO_LIST;
    QStringList known;
    for (const QString &entry : list)
        known << CoreDef::model_algo_short_name(entry);
    if (!config.limit_to_models || config.limit_to_models->trimmed().isEmpty())
        return known;
    QStringList chosen;
    for (const QString &part : config.limit_to_models->split(QLatin1Char(','))) {
        const QString name = part.trimmed().toLower();
        if (name.isEmpty() || chosen.contains(name))
            continue;
        if (!known.contains(name))
            throw VTLUserError(QStringLiteral("Unknown %1 algorithm \"%2\"; choose from: %3")
                                   .arg(config.problem_type.toLower(), part.trimmed().left(100), known.join(QStringLiteral(", "))));
        chosen << name;
    }
    return chosen.isEmpty() ? known : chosen;
}

QStringList sensitive_columns(const ModelConfig &config)
{
    QStringList out;
    for (const QString &part : config.sensitive_features.split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    }
    return out;
}

// What makes a build impossible, before anything is written.
void refuse_bad_build(const ModelConfig &config, const DataFrame &df)
{
    if (config.problem_type != QLatin1String("CLASSIFICATION") && config.problem_type != QLatin1String("REGRESSION"))
        throw VTLUserError(QStringLiteral("Unknown modeling type \"%1\"; it is CLASSIFICATION or REGRESSION").arg(config.problem_type.left(100)));
    if (config.model_name.trimmed().isEmpty())
        throw VTLUserError(QStringLiteral("The model has no name"));
    if (!df.has_column(config.target))
        throw VTLUserError(QStringLiteral("The worksheet has no target column \"%1\"").arg(config.target.left(200)));
    if (df.column_count() < 2)
        throw VTLUserError(QStringLiteral("The worksheet has no column besides the target"));
    if (config.re_sample_size <= 0)
        throw VTLUserError(QStringLiteral("The number of training rows must be positive"));
    if (config.build_for_excel) {
        const qint64 rows = config.excel_rows_to_export.value_or(0);
        if (rows <= 0 || rows > CoreDef::MAX_EXCEL_ROWS)
            throw VTLUserError(QStringLiteral("The Excel model's rows must be from 1 to %1").arg(CoreDef::MAX_EXCEL_ROWS));
    }
    for (const QString &column : sensitive_columns(config)) {
        if (!df.has_column(column))
            throw VTLUserError(QStringLiteral("The worksheet has no column \"%1\" for the fairness check").arg(column.left(200)));
    }
    const OPResult tracking = NodeModelStore::check_tracking_uri(config.log_experiments ? config.log_db_conn_str : std::nullopt);
    if (!tracking.success)
        throw VTLUserError(tracking.msg);
}

// The columns earlier NODE_PREDICT steps of the worksheet added: predictions, never features.
QStringList prediction_columns(const QList<Step> &steps, const DataFrame &df, const QString &target)
{
    QStringList columns;
    for (const Step &step : steps) {
        if (step.step_type != StepType::NODE_PREDICT)
            continue;
        QString name = step.param(StepParam::NEW_COLUMN_NAME).toString();
        if (name.isEmpty())
            name = QStringLiteral("prediction");
        if (name != target && df.has_column(name) && !columns.contains(name))
            columns << name;
    }
    return columns;
}

// The configuration file of a model: the model's features, with the folder it lies in.
void write_conf(const NodeModelStore &store, const QString &folder, const QString &relative, const ModelConfig &config,
                const DataFrame &df, const QStringList &left_out)
{
    ModelConfParser conf{QString(), QString()};
    conf.name = config.model_name;
    conf.desc = config.model_desc.value_or(QString());
    conf.contact = config.user_name;
    conf.predicted_label_name = config.target + QStringLiteral("_predicted");
    for (const QString &name : df.column_names()) {
        if (name == config.target || left_out.contains(name))
            continue;
        conf.features_list << name;
        conf.features_help_list << QStringLiteral("Column type: %1").arg(df.type_name(name));
    }
    conf.model_dir = relative;
    store.write_own(folder, CoreDef::MODEL_CONF_FILE_NAME, conf.to_json().toUtf8());
}

NodeResponse start_build(NodeContext &context, const NodeCall &call, ModelConfig config)
{
    const auto worker = context.workers.find(call.worker_id);
    if (!worker)
        return missing(QStringLiteral("The node has no worker %1").arg(call.worker_id));
    const DataFramePtr df = worker->wsm->df();
    if (!df)
        return invalid(QStringLiteral("The worksheet on the node holds no data to build a model from"));
    config.problem_type = config.problem_type.toUpper();
    QStringList algorithms;
    try {
        refuse_bad_build(config, *df);
        algorithms = algorithms_for(config);
    } catch (const VTLUserError &error) {
        return {.op_result = OPResult::fail(error.message(), {}, OPResultErrorCode::USER_ERROR)};
    }
    const NodeModelStore store(context.paths);
    const QString folder = store.create_model_folder(config);
    const QString relative = store.relative_of(folder);
    auto discard = qScopeGuard([&] { context.paths.remove(folder, true); });
    config.model_dir = folder;
    config.state = CoreDef::MODEL_STATE_STARTED;
    config.percent_complete = 1;
    config.summary = stamp() + QStringLiteral(" - Build started with ") + algorithms.join(QStringLiteral(", "));
    if (config.log_experiments) {
        config.log_exp_full_final_run_id = QUuid::createUuid().toString(QUuid::Id128);
        config.log_exp_id = store.add_run(config.log_exp_name.value_or(config.model_name), config.log_exp_full_final_run_id, relative);
        if (config.build_for_excel) {
            config.log_exp_excel_final_run_id = QUuid::createUuid().toString(QUuid::Id128);
            store.add_run(config.log_exp_name.value_or(config.model_name), config.log_exp_excel_final_run_id, relative);
        }
    }
    // The build's data and its answer stay in a private folder of the node, which goes with the
    // build; only what a client may read and change goes to the model's folder.
    auto work = std::make_shared<QTemporaryDir>();
    if (!work->isValid())
        throw VTLError(QStringLiteral("Could not make a folder for the model build"));
    const NodeFd model_fd = context.paths.open(folder, O_RDONLY | O_DIRECTORY);
    if (!model_fd.valid())
        throw VTLError(QStringLiteral("Could not open the model folder %1").arg(relative));
    RowSampling sampling;
    sampling.method = SamplingMethod::RANDOM;
    sampling.rows = config.re_sample_size;
    const DataFramePtr sample = df->row_count() > config.re_sample_size ? SourceLoader::sample(df, sampling) : df;
    CsvWriter::write_file(*sample, work->filePath(QStringLiteral("data.csv")));
    const QStringList left_out = prediction_columns(worker->wsm->step_list(), *df, config.target);
    write_conf(store, folder, relative, config, *df, left_out);
    store.write_own(folder, QStringLiteral("model_config.json"), config.to_json().toUtf8());
    // The data-preparation worksheet: its source, its steps and a few rows.
    const QString prepare = QStringLiteral("prepare") + CoreDef::APP_FILE_TYPE;
    auto ws_conf = std::make_shared<LocalFileConnConf>(work->filePath(prepare));
    ws_conf->sampling_method = QStringLiteral("Top");
    ws_conf->sample_size = 100;
    worker->wsm->save_ws(ws_conf, true);
    QFile saved_ws(work->filePath(prepare));
    if (!saved_ws.open(QIODevice::ReadOnly))
        throw VTLError(QStringLiteral("Could not save the data-preparation worksheet of the model"));
    store.write_own(folder, prepare, saved_ws.readAll());
    const QJsonObject request{{QStringLiteral("config"), QJsonObject::fromVariantMap(config.to_dict())},
                              {QStringLiteral("rows"), qint64(sample->row_count())},
                              {QStringLiteral("algorithms"), QJsonArray::fromStringList(algorithms)},
                              {QStringLiteral("leave_out"), QJsonArray::fromStringList(left_out)},
                              {QStringLiteral("log_file"), CoreDef::MODEL_LOG_FILE},
                              {QStringLiteral("xl_file_name"), CoreDef::XL_MODEL_FILE_NAME},
                              {QStringLiteral("notebook_file_name"), ModelConfig::NOTEBOOK_FILE_NAME}};
    {
        QMutexLocker lock(&g_builds_mutex);
        g_builds.insert(folder, {});
    }
    QString error;
    const NodePaths *paths = &context.paths;
    // The worksheet's rows: what a prediction with the new model most likely scores.
    const qint64 rows = df->row_count();
    const qint64 pid = NodeScripts::start_in_background(
        context, call, program_command(QStringLiteral("build"), work->path(), model_fd.proc_path(), request, NodeModels::BUILD_TIME_LIMIT_S),
        error, [folder, relative, work, paths, rows, owner = &context](int exit_code, bool normal_exit) {
            // The hash of the model the build wrote, from the build's private folder.
            QFile result(work->filePath(QStringLiteral("result.json")));
            if (result.open(QIODevice::ReadOnly)) {
                const QString sha256 = QJsonDocument::fromJson(result.read(4096)).object().value(QStringLiteral("sha256")).toString();
                try {
                    if (!sha256.isEmpty())
                        NodeModelStore(*paths).record_hash(relative, sha256);
                } catch (const VTLError &) {
                    // A model without a recorded hash is never loaded.
                }
            }
            {
                QMutexLocker lock(&g_builds_mutex);
                g_builds[folder] = {true, normal_exit ? exit_code : -1};
            }
            // The next thing asked of a model is most often a prediction with it.
            if (normal_exit && exit_code == 0)
                keep_spare(*owner, preload_of(NodeModelStore(*paths), folder, rows));
        });
    if (pid <= 0) {
        QMutexLocker lock(&g_builds_mutex);
        g_builds.remove(folder);
        return {.op_result = OPResult::fail(QStringLiteral("Could not start the model build"), error)};
    }
    discard.dismiss();
    // Ready, its libraries loaded, to load the model ahead when the build ends.
    keep_spare(context);
    CreateModelResponse answer{config, QString(), 0};
    NodeResponse response{.op_result = OPResult::ok(QStringLiteral("Started building model"))};
    answer.write_to(response);
    return response;
}

// The build log from `from` on, at most MAX_LOG_CHUNK bytes, cut after a whole character.
std::pair<QString, qint64> read_log(const NodeModelStore &store, const QString &folder, qint64 from)
{
    const auto read = from < 0 ? std::nullopt : store.read_own(folder, CoreDef::MODEL_LOG_FILE, from, NodeModels::MAX_LOG_CHUNK);
    if (!read || read->isEmpty())
        return {QString(), std::max<qint64>(from, 0)};
    QByteArray bytes = *read;
    // A UTF-8 sequence cut at the end waits for the next poll.
    qsizetype end = bytes.size();
    qsizetype back = 0;
    while (back < 4 && end - back - 1 >= 0 && (uchar(bytes[end - back - 1]) & 0xC0) == 0x80)
        ++back;
    if (end - back - 1 >= 0 && (uchar(bytes[end - back - 1]) & 0x80)) {
        const uchar lead = uchar(bytes[end - back - 1]);
        const int need = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        if (back < need)
            end -= back + 1;
    }
    bytes.truncate(end);
    return {QString::fromUtf8(bytes), from + end};
}

NodeResponse check_build(NodeContext &context, const CreateModelRequest &request)
{
    const NodeModelStore store(context.paths);
    const QString folder = store.model_folder(request.model_config.model_dir);
    const auto saved = store.read_own(folder, QStringLiteral("model_config.json"));
    ModelConfig config = saved ? ModelConfig::from_json(QString::fromUtf8(*saved)) : request.model_config;
    const QJsonObject status = store.read_status(folder);
    const bool was_complete = config.is_complete();
    if (!status.isEmpty()) {
        config.state = status.value(QStringLiteral("state")).toString();
        config.percent_complete = status.value(QStringLiteral("percent_complete")).toInt();
        config.summary = status.value(QStringLiteral("summary")).toString();
        config.errors = status.value(QStringLiteral("errors")).toString();
        config.excel_errors = status.value(QStringLiteral("excel_errors")).toString();
        const auto number = [&status](const char *key) {
            const QJsonValue v = status.value(QLatin1String(key));
            return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
        };
        config.score = number("score");
        config.excel_score = number("excel_score");
        config.best_algorithm = status.value(QStringLiteral("best_algorithm")).toString();
        config.model_signature_json = status.value(QStringLiteral("model_signature_json")).toString();
        config.feature_importances = status.value(QStringLiteral("feature_importances")).toObject().toVariantMap();
        config.fairness_scores = status.value(QStringLiteral("fairness_scores")).toObject().toVariantMap();
    }
    {
        QMutexLocker lock(&g_builds_mutex);
        const auto child = g_builds.constFind(folder);
        if (config.is_complete() && !was_complete && child != g_builds.cend() && !child->ended) {
            // Complete once the child has ended too, so that the model's hash is recorded first.
            config.state = QStringLiteral("RUNNING");
            config.percent_complete = std::min(config.percent_complete, 99);
        } else if (!config.is_complete() && (child == g_builds.cend() || child->ended)) {
            // The child ended (or belongs to an earlier run of the node) without finishing its record.
            config.state = CoreDef::MODEL_STATE_COMPLETED;
            config.percent_complete = 100;
            config.errors = child == g_builds.cend() ? QStringLiteral("The build is no longer running on this node")
                                                     : QStringLiteral("The model build ended unexpectedly (exit code %1)").arg(child->exit_code);
            config.summary += QLatin1Char('\n') + stamp() + QStringLiteral(" - Model build failed");
        }
    }
    if (config.is_complete() && !was_complete)
        store.write_own(folder, QStringLiteral("model_config.json"), config.to_json().toUtf8());
    const auto [log, position] = read_log(store, folder, request.last_reported_log_byte);
    CreateModelResponse answer{config, log, position};
    NodeResponse response{.op_result = OPResult::ok()};
    answer.write_to(response);
    return response;
}

NodeResponse create_model(NodeContext &context, const NodeCall &call)
{
    const auto request = CreateModelRequest::from_request(call.request);
    return request.status_check ? check_build(context, request) : start_build(context, call, request.model_config);
}

// ---- Registry requests.

NodeResponse register_model(NodeContext &context, const NodeCall &call)
{
    const auto request = RegisterModelRequest::from_request(call.request);
    const NodeModelStore store(context.paths);
    const StoredModel model = store.load(request.model_dir);
    const QString name = model.config.model_name.isEmpty() ? model.relative : model.config.model_name;
    const qint64 version = store.register_model(name, model.relative);
    return {.op_result = OPResult::ok(QStringLiteral("Registered model %1 version %2").arg(name).arg(version)),
            .fields = {{QStringLiteral("version"), version}}};
}

NodeResponse get_model_meta(NodeContext &context, const NodeCall &call)
{
    const auto request = GetModelMetaRequest::from_request(call.request);
    GetModelMetaResponse answer{NodeModelStore::check_tracking_uri(request.mlflow_tracking_uri)};
    if (!answer.op_result.success)
        return answer.to_response();
    try {
        const NodeModelStore store(context.paths);
        const StoredModel model = store.load(store.resolve_uri(request.model_uri.value_or(QString()).trimmed()));
        answer.model_config_json = model.config.to_json();
        if (const auto ws = store.read_own(model.folder, QStringLiteral("prepare") + CoreDef::APP_FILE_TYPE))
            answer.prepare_ws_b64 = QString::fromLatin1(ws->toBase64());
        answer.op_result = OPResult::ok();
        // A model looked up is most often used next, on the asking worker's worksheet.
        const auto worker = context.workers.find(call.worker_id);
        const DataFramePtr df = worker ? worker->wsm->df() : nullptr;
        keep_spare(context, preload_of(store, model.folder, df ? df->row_count() : 0));
    } catch (const VTLError &error) {
        answer.op_result = OPResult::fail(error.message(), {}, OPResultErrorCode::NOT_FOUND);
    }
    return answer.to_response();
}

NodeResponse search_models(NodeContext &context, const NodeCall &call)
{
    const auto request = SearchModelsRequest::from_request(call.request);
    SearchModelsResponse answer{NodeModelStore::check_tracking_uri(request.mlflow_tracking_uri)};
    if (!answer.op_result.success)
        return answer.to_response();
    const QByteArray encoded = request.filter_string_b64.value_or(QString()).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        answer.op_result = OPResult::fail(QStringLiteral("The search filter is not Base64 text"), {}, OPResultErrorCode::INVALID_INPUT);
        return answer.to_response();
    }
    const QString filter = QString::fromUtf8(*decoded).trimmed();
    ModelSearchResults results;
    for (const auto &[name, latest] : NodeModelStore(context.paths).search(filter, request.max_results))
        results.results << ModelSearchResult{.model_name = name, .latest_v = latest.version, .latest_v_timestamp = latest.timestamp_ms};
    answer.op_result = OPResult::ok();
    answer.model_search_results = results;
    return answer.to_response();
}

// The model a configuration names: the text that came with the request, or a file in the node home.
QString conf_model_dir(NodeContext &context, const QString &path, const QString &text)
{
    QString content = text;
    if (content.isEmpty()) {
        QFile file(context.paths.resolve(path));
        if (!file.open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("No model configuration %1 on the node").arg(path));
        content = QString::fromUtf8(file.read(1024 * 1024));
    }
    const ModelConfParser conf(path, content);
    const QString error = conf.verify_model_conf();
    if (!error.isEmpty())
        throw VTLError(QStringLiteral("The model configuration %1 cannot be used: %2").arg(path, error));
    return conf.model_dir;
}

// A file name for the exported workbook, from the name the user chose, ending in ".xlsx".
QString workbook_name(const QString &xl_path)
{
    QString base = xl_path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (base.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        base.chop(5);
    QString out;
    for (const QChar c : base)
        out += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.') ? c : QLatin1Char('_');
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return (out.isEmpty() ? QStringLiteral("excel_model") : out.left(100)) + QStringLiteral(".xlsx");
}

NodeResponse export_xl_model(NodeContext &context, const NodeCall &call)
{
    const auto request = ExportXLModelRequest::from_request(call.request);
    if (request.num_rows <= 0 || request.num_rows > CoreDef::MAX_EXCEL_ROWS)
        return invalid(QStringLiteral("The Excel model's rows must be from 1 to %1").arg(CoreDef::MAX_EXCEL_ROWS));
    const NodeModelStore store(context.paths);
    const QString named = context.paths.resolve(request.model_conf_path);
    const StoredModel model = store.load(QFileInfo(named).isDir() ? named : conf_model_dir(context, request.model_conf_path, QString()));
    if (!store.read_own(model.folder, QStringLiteral("excel_model.json"), 0, 0))
        return invalid(QStringLiteral("The model %1 was built without its Excel form").arg(model.relative));
    const QString excel_folder = model.folder + QStringLiteral("/excel");
    if (!context.paths.make_folders(excel_folder))
        return {.op_result = OPResult::fail(QStringLiteral("Could not make the Excel folder of the model"))};
    const QString name = workbook_name(request.xl_path);
    const QString target = excel_folder + QLatin1Char('/') + name;
    QTemporaryDir work;
    // The program works in the model's folder, opened beneath the home.
    const NodeFd model_fd = context.paths.open(model.folder, O_RDONLY | O_DIRECTORY);
    if (!model_fd.valid() || !work.isValid())
        return {.op_result = OPResult::fail(QStringLiteral("Could not open the model folder %1").arg(model.relative))};
    const auto worker = context.workers.find(call.worker_id);
    const QJsonObject answer = run_program(context, call,
                                           program_command(QStringLiteral("excel"), work.path(), model_fd.proc_path(),
                                                           {{QStringLiteral("rows"), request.num_rows}, {QStringLiteral("xl_name"), name}},
                                                           NodeModels::SCORE_TIME_LIMIT_S),
                                           work, worker ? &worker->cancelled : nullptr);
    return {.op_result = OPResult::ok(QStringLiteral("Exported model to Excel")),
            .fields = {{QStringLiteral("node_path"), target}, {QStringLiteral("rows"), answer.value(QStringLiteral("rows")).toInteger()}}};
}

NodeResponse refresh_system_stat(NodeContext &context, const NodeCall &)
{
    LocalTestCloudNode node;
    const OPResult read = node.refresh_system_stat(context.paths.home());
    if (!read.success)
        return {.op_result = read};
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("free_mem_gb"), node.free_mem_gb.value_or(0.0)},
                       {QStringLiteral("free_mem_percentage"), node.free_mem_percentage.value_or(0.0)},
                       {QStringLiteral("disk_total"), qint64(node.disk_total.value_or(0))},
                       {QStringLiteral("disk_free"), qint64(node.disk_free.value_or(0))},
                       {QStringLiteral("disk_free_percentage"), node.disk_free_percentage.value_or(0.0)},
                       {QStringLiteral("free_mem_bytes"), qint64(node.free_mem_bytes.value_or(0))},
                       {QStringLiteral("version"), NodeWorkerStat::version()}}};
}

NodeResponse download_files(NodeContext &context, const NodeCall &call)
{
    const auto request = DownloadFilesRequest::from_request(call.request);
    const QString cut = request.node_path_to_cut.isEmpty() ? QString() : context.paths.resolve(request.node_path_to_cut);
    QStringList paths;
    for (const QString &node_path : request.node_path_list) {
        const QString path = context.paths.resolve(node_path);
        const QFileInfo info(path);
        if (info.isFile()) {
            paths << path;
        } else if (info.isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden,
                            request.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                // Each file is checked again: a link inside the folder must not lead out.
                paths << context.paths.resolve(it.next());
            }
        } else {
            return {.op_result = OPResult::fail(QStringLiteral("No such file on the node: %1").arg(node_path), {}, OPResultErrorCode::NOT_FOUND)};
        }
    }
    QVariantList files;
    qint64 total = 0;
    for (const QString &path : std::as_const(paths)) {
        if (NodePaths::is_control_name(QFileInfo(path).fileName()) && QFileInfo(path).absolutePath() == context.paths.home())
            continue;
        // Read as opened beneath the home: a link swapped in after the listing never leads out.
        NodeFd fd = context.paths.open(path, O_RDONLY);
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(path))};
        total += st.st_size;
        if (total > DOWNLOAD_LIMIT)
            return {.op_result = OPResult::fail(QStringLiteral("The files are too large for one download; use the file transfer"), {},
                                                OPResultErrorCode::INVALID_INPUT)};
        QFile file;
        if (!file.open(fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(path))};
        QString relative = path;
        if (!cut.isEmpty() && (path.startsWith(cut + QLatin1Char('/')) || path == cut))
            relative = path.mid(cut.size());
        else
            relative = QFileInfo(path).fileName();
        files << QVariantMap{{QStringLiteral("path"), relative}, {QStringLiteral("content"), file.readAll()}};
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("files"), files}}};
}

}  // namespace

DataFramePtr NodeModels::predict(NodeContext &context, const NodeCall &call, NodeWorker &worker, const DataFrame &df, const Step &step)
{
    const NodeModelStore store(context.paths);
    QString model_dir;
    if (step.has(StepParam::NODE_MODEL_MLFLOW_MODEL_URI) && !step.param(StepParam::NODE_MODEL_MLFLOW_MODEL_URI).toString().isEmpty()) {
        const QVariant tracking = step.param(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI);
        const OPResult checked = NodeModelStore::check_tracking_uri(tracking.isNull() ? std::nullopt : std::optional<QString>(tracking.toString()));
        if (!checked.success)
            throw VTLError(checked.msg);
        model_dir = store.resolve_uri(step.param(StepParam::NODE_MODEL_MLFLOW_MODEL_URI).toString().trimmed());
    } else {
        model_dir = conf_model_dir(context, step.param(StepParam::NODE_MODEL_CONF_PATH).toString(),
                                   step.param(StepParam::NODE_MODEL_CONF_TEXT).toString());
    }
    const PredictionModel model = prediction_model(store, model_dir);
    const QStringList &features = model.features;
    const QStringList columns = step.param(StepParam::COLUMN_LIST).toStringList();
    if (columns.size() != features.size())
        throw VTLError(QStringLiteral("The model has %1 features but %2 columns were given for them").arg(features.size()).arg(columns.size()));
    const QJsonObject &feature_types = model.feature_types;
    std::vector<ColumnPtr> inputs;
    std::vector<NodeModelFrames::Wire> wires;
    for (qsizetype i = 0; i < features.size(); ++i) {
        if (columns[i].isEmpty())
            throw VTLError(QStringLiteral("The model's feature %1 has no column; choose a column for it").arg(features[i]));
        if (!df.has_column(columns[i]))
            throw VTLError(QStringLiteral("The worksheet has no column %1 for the model's feature %2").arg(columns[i], features[i]));
        inputs.push_back(df.column(columns[i]));
        // A text feature travels as text whatever its column holds, so that the program reads
        // it as it read the data the model learnt from.
        wires.push_back(feature_types.value(features[i]).toString() == QLatin1String("number") ? NodeModelFrames::Wire::NUMBERS
                                                                                              : NodeModelFrames::Wire::TEXTS);
    }
    const QList<QByteArray> input = NodeModelFrames::request(model.request, features, inputs, wires);
    // The columns go to the program and the predictions come back through its standard input and
    // output, in their binary form: to the program kept for predictions when there is one (it
    // stays for the next), else to a new one, which ends with its answer. (`inputs` outlives the
    // command: its numbers go without a copy.) Whatever the end, a program is kept ready after it.
    const auto keep_one = qScopeGuard([&context] { keep_spare(context); });
    const int limit_s = score_time_limit_s();
    QByteArray answer;
    std::optional<SpareProgram> spare = take_spare();
    bool ran = false;
    if (spare) {
        ScriptCommand command = predict_command(spare->folder->path(), limit_s);
        command.input_parts = input;
        NodeScripts::Outcome outcome = NodeScripts::run_prestarted(context, call, *spare->program, command, &worker.cancelled);
        ran = outcome.started;
        if (outcome.kept)
            give_back_spare(*std::exchange(spare, std::nullopt), model_key(model.request));
        spare.reset();
        if (ran)
            answer = prediction_answer(outcome, limit_s);
    }
    if (!ran) {
        QTemporaryDir work;
        if (!work.isValid())
            throw VTLError(QStringLiteral("Could not make a folder for the prediction"));
        ScriptCommand command = predict_command(work.path(), limit_s);
        command.input_parts = input;
        NodeScripts::Outcome outcome = NodeScripts::run_waited(context, call, command, &worker.cancelled);
        answer = prediction_answer(outcome, limit_s);
    }
    // Predictions that came as texts are typed as a CSV file of them would be read.
    const auto frame = NodeModelFrames::read_frame(answer, true);
    answer.clear();
    const int64_t got = frame.size() == 1 ? frame.front().second->size() : 0;
    if (frame.size() != 1 || got != df.row_count())
        throw VTLError(QStringLiteral("The model gave %1 predictions for %2 rows").arg(got).arg(df.row_count()));
    const ColumnPtr &predicted = frame.front().second;
    QString name = step.param(StepParam::NEW_COLUMN_NAME).toString();
    if (name.isEmpty())
        name = QStringLiteral("prediction");
    return df.with_column(name, predicted);
}

void NodeModels::stop_spare()
{
    QMutexLocker lock(&g_spare_mutex);
    g_spare.reset();
}

void NodeModels::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(CreateModelRequest::KIND, create_model);
    dispatcher.add(RegisterModelRequest::KIND, register_model);
    dispatcher.add(GetModelMetaRequest::KIND, get_model_meta);
    dispatcher.add(SearchModelsRequest::KIND, search_models);
    dispatcher.add(ExportXLModelRequest::KIND, export_xl_model);
    dispatcher.add(RefreshSystemStatRequest::KIND, refresh_system_stat);
    dispatcher.add(DownloadFilesRequest::KIND, download_files);
}

}  // namespace vantrelnode
