#include "node_worksheets.h"

#include "node_code_gen.h"
#include "node_databases.h"
#include "node_files.h"
#include "node_models.h"
#include "node_s3.h"

#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/pyrun/python_runner.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/steps/step_ops.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/worksheet/source_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

std::shared_ptr<NodeWorker> worker_of(NodeContext &context, const NodeCall &call)
{
    auto worker = context.workers.find(call.worker_id);
    if (!worker)
        throw VTLError(QStringLiteral("The node has no worker %1").arg(call.worker_id));
    return worker;
}

// Marks the worker busy while a worksheet request runs.
class BusyGuard {
public:
    explicit BusyGuard(NodeWorker &worker) : _worker(worker) { _worker.busy = true; }
    ~BusyGuard() { _worker.busy = false; }

private:
    NodeWorker &_worker;
};

// The engine a request asks for; engines this node lacks are refused.
VTLEng engine_of(const QVariant &eng_conf)
{
    if (!eng_conf.isValid() || eng_conf.isNull() || eng_conf.toMap().isEmpty())
        return VTLEng::PANDAS;
    const VTLEng engine = EngConf::from_dict(eng_conf.toMap())->eng_type;
    if (engine != VTLEng::PANDAS && engine != VTLEng::DASK)
        throw VTLError(QStringLiteral("The %1 engine is not installed on this node").arg(VTLEngs::display_name(engine)));
    return engine;
}

// The sampling the configuration asks of the node; every row when it asks none.
RowSampling node_sampling(const ConnConf &conf)
{
    RowSampling sampling;
    const auto method = RowSampling::method_from_text(conf.sampling_method);
    if (!method || *method == SamplingMethod::ALL || conf.sample_size.value_or(0) <= 0)
        return sampling;
    sampling.method = *method;
    sampling.rows = *conf.sample_size;
    return sampling;
}

// A node file opened for reading beneath the home, whatever links lie or are swapped in on the
// way (NodePathError for one that leads out); invalid, errno set, when it is missing or no
// plain file.
NodeFd open_node_file(const NodeContext &context, const QString &path)
{
    // Non-blocking, so that a pipe planted at the name cannot hold the request.
    NodeFd fd = context.paths.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        return {};
    }
    return fd;
}

// The same, handed to a worksheet manager's readers; `shown` names the file in messages.
std::shared_ptr<QFile> open_for_reader(const NodeContext &context, const QString &path, const QString &shown)
{
    NodeFd fd = open_node_file(context, path);
    if (!fd.valid()) {
        if (errno == EISDIR)
            throw VTLUserError(QStringLiteral("%1 is a folder, not a data file").arg(shown));
        throw VTLUserError(QStringLiteral("File not found: %1").arg(shown));
    }
    auto file = std::make_shared<QFile>();
    if (!file->open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw VTLUserError(QStringLiteral("Could not read %1").arg(shown));
    fd.release();
    return file;
}

// Lets a worksheet manager of the node read the node's files only, each through a descriptor
// opened beneath the home; `first`, opened already for `first_path`, is handed on as it is.
void read_node_files_only(const NodeContext &context, WorksheetManager &wsm, std::shared_ptr<QFile> first = {},
                          const QString &first_path = {})
{
    wsm.open_file = [&context, first = std::move(first), first_path](const QString &path) {
        if (first && path == first_path)
            return first;
        return open_for_reader(context, path, path);
    };
}

// What a worksheet manager on the node loads for a source: node files become local files of the
// node (their paths checked), databases are read here.
ConnConfPtr node_source(NodeContext &context, const QVariantMap &form)
{
    if (form.isEmpty())
        throw VTLError(QStringLiteral("The request names no source"));
    const ConnConfPtr conf = ConnConfFactory::create_or_get(form);
    if (conf->conn_type == VTLConn::NODE_FILE || conf->conn_type == VTLConn::LOCAL_FILE) {
        auto local = std::make_shared<LocalFileConnConf>(context.paths.resolve(conf->text(QStringLiteral("file_path"))));
        local->sampling_method = RowSampling::method_text(node_sampling(*conf).method);
        local->sample_size = conf->sample_size;
        return local;
    }
    if (NodeDatabases::is_database(conf->conn_type))
        return std::make_shared<InMemoryConnConf>(NodeDatabases::query(context, *conf, node_sampling(*conf)));
    if (conf->conn_type == VTLConn::S3) {
        // The object is read into memory from a private folder that goes right after.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw VTLError(QStringLiteral("Could not create a folder for the S3 object"));
        const QStringList paths = NodeS3::download_keys(context, dynamic_cast<const S3ConnConf &>(*conf), folder.path());
        if (paths.size() > 1)
            throw VTLError(QStringLiteral("A worksheet on this node loads one S3 object at a time"));
        return std::make_shared<InMemoryConnConf>(SourceLoader::load(LocalFileConnConf(paths.first()), node_sampling(*conf)));
    }
    throw VTLError(QStringLiteral("This node cannot load %1 sources").arg(VTLConnNames::get_name(conf->conn_type)));
}

OPResult first_failure(const QList<OPResult> &results)
{
    for (const OPResult &result : results) {
        if (!result.success)
            return result;
    }
    return OPResult::ok();
}

// ---- The DASK engine: the worker keeps the source and the steps; the session runs them.

// How long one DASK request may run: the request's "time_limit_s", else the Python default.
int dask_time_limit(const QVariantMap &fields)
{
    const int asked = fields.value(QStringLiteral("time_limit_s")).toInt();
    return asked > 0 ? asked : PythonSettings::timeout_seconds();
}

// The node file a JOIN step joins: the step's connection names it.
QString join_right_path(const NodeContext &context, const Step &step)
{
    if (!step.has(StepParam::CONN_CONF))
        throw VTLError(QStringLiteral("The join names no right data: choose as the right worksheet one loaded from a node "
                                      "file"));
    const ConnConfPtr conf = ConnConfFactory::create_or_get(step.param(StepParam::CONN_CONF));
    if (conf->conn_type != VTLConn::NODE_FILE && conf->conn_type != VTLConn::LOCAL_FILE)
        throw VTLError(QStringLiteral("A join on this node reads its right data from a node file, not from %1 sources")
                           .arg(VTLConnNames::get_name(conf->conn_type)));
    const QString path = context.paths.resolve(conf->text(QStringLiteral("file_path")));
    if (!QFileInfo(path).isFile())
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(conf->text(QStringLiteral("file_path"))));
    return path;
}

// The Dask scheduler that the node's own configuration names for every DASK worksheet of the
// node ("scheduler_address=" in the [dask] section of node.conf); empty when it names none.
QString configured_scheduler(const NodeContext &context)
{
    const QSettings conf(QDir(context.paths.home()).filePath(NodePaths::CONF_FILE), QSettings::IniFormat);
    const QString address = conf.value(QStringLiteral("dask/scheduler_address")).toString().trimmed();
    if (address.isEmpty())
        return {};
    // Held to the form an engine configuration must have.
    try {
        const auto dask = std::dynamic_pointer_cast<DaskEngConf>(
            EngConf::from_dict({{QStringLiteral("eng_type"), QStringLiteral("DASK")}, {QStringLiteral("scheduler_address"), address}}));
        return dask ? dask->scheduler_address : QString();
    } catch (const VTLError &e) {
        throw VTLUserError(QStringLiteral("The node's configuration (scheduler_address= in the [dask] section of %1) cannot be used: %2")
                               .arg(NodePaths::CONF_FILE, e.message()));
    }
}

// The largest file the Dask session keeps in memory: pandas holds a text file in about three
// times its size, and a sixteenth of the memory leaves room for the steps' results.
qint64 dask_keep_limit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return qint64(pages) * page_size / 16;
}

// The name by which the Dask session reads a node file: the file is opened beneath the home
// first and held open in `held` while the session works. Without a scheduler the session
// computes on its own threads and, a child of this process, reads the very file opened here
// through this process's descriptor. A scheduler's workers are other processes, perhaps on
// other machines, that can only open a name: they get the file's real path as it was opened,
// checked to lie inside the home (a folder swapped for a link between that check and their
// open is beyond the node's reach).
QString dask_read_path(const NodeContext &context, const QString &path, bool local, std::vector<NodeFd> &held)
{
    NodeFd fd = open_node_file(context, path);
    if (!fd.valid())
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(path));
    const QString read = local ? QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd.get()) : fd.real_path();
    if (read.isEmpty())
        throw VTLError(QStringLiteral("Could not read %1").arg(path));
    held.push_back(std::move(fd));
    return read;
}

// The first rows of a node file as our own engine reads them, through a descriptor opened
// beneath the home.
DataFramePtr node_file_head(const NodeContext &context, const QString &path, qint64 rows)
{
    RowSampling first_rows;
    first_rows.method = SamplingMethod::TOP;
    first_rows.rows = rows;
    const std::shared_ptr<QFile> file = open_for_reader(context, path, path);
    return SourceLoader::load_file(path, QStringLiteral("/proc/self/fd/%1").arg(file->handle()), first_rows);
}

// A file for the Dask session: its path, its format and the columns that our own engine reads
// as date-times, judged on the first rows (Dask would read them as text).
QJsonObject dask_source(const NodeContext &context, const QString &path)
{
    constexpr qint64 TYPE_ROWS = 1000;
    QJsonArray dates;
    try {
        const DataFramePtr head = node_file_head(context, path, TYPE_ROWS);
        for (int c = 0; c < head->column_count(); ++c)
            if (head->column(c)->dtype() == DType::DATETIME)
                dates.append(head->column_name(c));
    } catch (const NodePathError &) {
        throw;
    } catch (const VTLError &) {
        // A file our engine cannot read is left to Dask, which says what is wrong with it.
    }
    return {{"path", path}, {"format", NodeDask::format_of(path)}, {"dates", dates}};
}

// A request of the steps on `source`, whose columns are `columns`. The worksheet's own source,
// a node file (`node_file`), is opened beneath the home and stays open in `held` until the session
// answers; a table the node wrote itself for the session (after a SQL step) is handed on as it is.
QJsonObject dask_request(const NodeContext &context, const QJsonObject &source, bool node_file, const QString &scheduler_address,
                         const QList<Step> &steps, const QStringList &columns, const QJsonObject &action, std::vector<NodeFd> &held)
{
    const bool local = scheduler_address.isEmpty();
    const auto join_source = [&context, local, &held](const Step &step) {
        const QString path = join_right_path(context, step);
        QJsonObject source = dask_source(context, path);
        const QStringList columns = node_file_head(context, path, 1)->column_names();
        source.insert(QStringLiteral("path"), dask_read_path(context, path, local, held));
        return NodeDask::JoinSource{source, columns};
    };
    QJsonObject read = source;
    if (node_file)
        read.insert(QStringLiteral("path"), dask_read_path(context, source.value(QStringLiteral("path")).toString(), local, held));
    return {{"source", read},
            {"scheduler_address", scheduler_address},
            {"steps", NodeDask::operations(steps, columns, join_source)},
            {"action", action}};
}

QJsonObject dask_request(const NodeContext &context, const DaskWorksheet &ws, const QList<Step> &steps, const QJsonObject &action,
                         std::vector<NodeFd> &held)
{
    return dask_request(context, ws.source, true, ws.scheduler_address, steps, ws.source_columns, action, held);
}

qsizetype next_sql_step(const QList<Step> &steps, qsizetype from)
{
    for (qsizetype i = from; i < steps.size(); ++i) {
        if (steps.at(i).step_type == StepType::NODE_RUN_SQL)
            return i;
    }
    return -1;
}

// A frame in the table form the Dask session reads, as a file of `folder`.
QString write_table(const QTemporaryDir &folder, const QString &name, const DataFrame &df)
{
    QByteArray bytes;
    PythonRunner::append_table_json(bytes, PythonRunner::to_py_table(df));
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw VTLError(QStringLiteral("Could not write the data for the SQL step"));
    return path;
}

DataFramePtr read_table(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VTLError(QStringLiteral("Could not read the data for the SQL step"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject())
        throw VTLError(QStringLiteral("Could not read the data for the SQL step: %1").arg(error.errorString()));
    return PythonRunner::from_py_table(PythonRunner::table_from_json(doc.object()));
}

// Runs the steps with the action on the worksheet's session. A SQL step runs as on the PANDAS
// engine, with our own engine's SQL on the whole frame before it: the session computes that
// frame when it fits within the node's memory limit (SourceLoader::query_memory_limit_bytes),
// and the steps after it go on from the step's result. A step the DASK engine refuses is the
// user's error, in the form our own engine's failures take: "Step N (name) failed: why", N
// counted from `first`, the first step of the request.
QJsonObject dask_call(const NodeContext &context, NodeWorker &worker, const DaskWorksheet &ws, const QList<Step> &steps,
                      const QJsonObject &action, const QVariantMap &fields, qsizetype first = 0)
{
    QJsonObject source = ws.source;
    QStringList columns = ws.source_columns;
    // The steps before `source`.
    qsizetype done = 0;
    std::unique_ptr<QTemporaryDir> folder;
    const auto run = [&](qsizetype end, const QJsonObject &what) {
        try {
            std::vector<NodeFd> held;
            return worker.dask_session().call(
                dask_request(context, source, done == 0, ws.scheduler_address, steps.mid(done, end - done), columns, what, held),
                dask_time_limit(fields), &worker.cancelled);
        } catch (const DaskStepError &e) {
            throw DaskStepError(done + e.index, e.why);
        }
    };
    try {
        for (qsizetype sql = next_sql_step(steps, 0); sql >= 0; sql = next_sql_step(steps, done)) {
            const Step &step = steps.at(sql);
            QString code, table;
            try {
                code = step.decoded_code();
                table = StepOps::text_param(step, StepParam::TABLE_NAME);
            } catch (const VTLError &e) {
                throw DaskStepError(sql, e.message());
            }
            if (!folder) {
                folder = std::make_unique<QTemporaryDir>();
                if (!folder->isValid())
                    throw VTLError(QStringLiteral("Could not make a folder for the SQL step's data"));
            }
            const QString frame_path = folder->filePath(QStringLiteral("before_%1.json").arg(sql));
            const qint64 limit = SourceLoader::query_memory_limit_bytes();
            const QJsonObject answer = run(sql, {{"kind", "frame"}, {"path", frame_path}, {"limit_bytes", limit}});
            if (answer.value(QStringLiteral("too_large")).toBool())
                throw DaskStepError(sql, QStringLiteral("SQL runs on the whole data in the node's memory, and the data (about %1 MB) is "
                                                        "larger than the node's memory limit of %2 MB; reduce it first, for example "
                                                        "with a filter or a group by")
                                             .arg(qint64(answer.value(QStringLiteral("bytes")).toDouble()) >> 20)
                                             .arg(limit >> 20));
            DataFramePtr result;
            try {
                const ProgressControl control{.is_cancelled = [&worker] { return worker.cancelled.load(); }, .progress = {}};
                result = StepOps::run_sql(*read_table(frame_path), code, table, control);
            } catch (const CancelledError &) {
                throw;
            } catch (const VTLError &e) {
                throw DaskStepError(sql, e.message());
            }
            QFile::remove(frame_path);
            source = {{"path", write_table(*folder, QStringLiteral("after_%1.json").arg(sql), *result)}, {"format", "table"}};
            columns = result->column_names();
            done = sql + 1;
        }
        return run(steps.size(), action);
    } catch (const DaskStepError &e) {
        const qsizetype number = e.index >= first ? e.index - first + 1 : e.index + 1;
        const QString name = e.index >= 0 && e.index < steps.size() ? steps.at(e.index).get_friendly_name() : QString();
        throw VTLUserError(QStringLiteral("Step %1 (%2) failed: %3").arg(number).arg(name, e.why));
    }
}

QStringList string_list(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

NodeResponse dask_load(NodeContext &context, const NodeCall &call, NodeWorker &worker)
{
    const QVariantMap &f = call.request.fields;
    const QVariantMap form = f.value(QStringLiteral("conn_conf")).toMap();
    if (form.isEmpty())
        throw VTLError(QStringLiteral("The request names no source"));
    const ConnConfPtr conf = ConnConfFactory::create_or_get(form);
    if (conf->conn_type != VTLConn::NODE_FILE && conf->conn_type != VTLConn::LOCAL_FILE)
        throw VTLError(QStringLiteral("The DASK engine of this node loads files only, not %1 sources").arg(VTLConnNames::get_name(conf->conn_type)));
    const QString path = context.paths.resolve(conf->text(QStringLiteral("file_path")));
    // Opened beneath the home: the file judged here is the one inside, whatever is swapped in.
    const NodeFd file = open_node_file(context, path);
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0)
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(conf->text(QStringLiteral("file_path"))));
    DaskWorksheet ws;
    // The columns keep the types our own engine reads.
    ws.source = dask_source(context, path);
    const RowSampling sampling = node_sampling(*conf);
    if (sampling.method == SamplingMethod::TOP && sampling.rows > 0)
        ws.source.insert(QStringLiteral("top_rows"), qint64(sampling.rows));
    // A file that fits comfortably in memory is read once and kept by the session: every step
    // after the load computes from memory instead of reading the file again. The key changes
    // with the file, so an edited or replaced file is read anew.
    if (qint64(st.st_size) <= dask_keep_limit())
        ws.source.insert(QStringLiteral("keep"), QStringLiteral("%1|%2:%3|%4|%5.%6|%7")
                                                     .arg(path)
                                                     .arg(quint64(st.st_dev))
                                                     .arg(quint64(st.st_ino))
                                                     .arg(qint64(st.st_size))
                                                     .arg(qint64(st.st_mtim.tv_sec))
                                                     .arg(qint64(st.st_mtim.tv_nsec))
                                                     .arg(ws.source.value(QStringLiteral("top_rows")).toInteger()));
    // A cluster the node's configuration names runs every DASK worksheet of the node, whatever
    // the program sent; else the request's address (checked when the configuration was read,
    // engine_of), else the session's own threads.
    ws.scheduler_address = configured_scheduler(context);
    if (ws.scheduler_address.isEmpty()) {
        if (const auto dask = std::dynamic_pointer_cast<DaskEngConf>(EngConf::from_dict(f.value(QStringLiteral("eng_conf")).toMap())))
            ws.scheduler_address = dask->scheduler_address;
    }
    std::vector<NodeFd> held;
    const QJsonObject answer = worker.dask_session().call(dask_request(context, ws, {}, {{"kind", "count"}}, held), dask_time_limit(f), &worker.cancelled);
    ws.source_columns = string_list(answer.value(QStringLiteral("columns")));
    ws.columns = ws.source_columns;
    ws.total_rows = answer.value(QStringLiteral("total_rows")).toInteger();
    worker.set_dask_worksheet(ws);
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("total_rows"), ws.total_rows}}};
}

NodeResponse dask_run_steps(const NodeContext &context, const NodeCall &call, NodeWorker &worker, DaskWorksheet ws)
{
    const QVariantMap &f = call.request.fields;
    const QList<Step> steps = WorksheetManager::get_steps_from_dict(f.value(QStringLiteral("step_dict_list")).toList());
    QList<Step> all = f.value(QStringLiteral("reset_steps")).toBool() ? steps : ws.steps + steps;
    // Steps that load are the source itself.
    all.removeIf([](const Step &step) { return StepTypes::is_load_step(step.step_type); });
    // The worksheet keeps its steps unless the whole list runs.
    const qsizetype first = f.value(QStringLiteral("reset_steps")).toBool() ? 0 : ws.steps.size();
    QJsonObject answer;
    try {
        answer = dask_call(context, worker, ws, all, {{"kind", "count"}}, f, first);
    } catch (const VTLUserError &) {
        throw;
    } catch (const CancelledError &) {
        throw;
    } catch (const VTLError &e) {
        // The steps did not run on the data (a computation failed, the time limit ended it):
        // the worksheet keeps the steps it had, and says so.
        return {.op_result = OPResult::fail(e.message(), {}, OPResultErrorCode::INVALID_INPUT)};
    }
    ws.steps = all;
    ws.columns = string_list(answer.value(QStringLiteral("columns")));
    ws.total_rows = answer.value(QStringLiteral("total_rows")).toInteger();
    worker.set_dask_worksheet(ws);
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("total_rows"), ws.total_rows}}};
}

NodeResponse dask_get_df(const NodeContext &context, const NodeCall &call, NodeWorker &worker, const DaskWorksheet &ws)
{
    const qint64 size = call.request.fields.value(QStringLiteral("sample_size_app")).toLongLong();
    const QJsonObject action{{"kind", "sample"}, {"rows", size > 0 ? size : CoreDef::SAMPLING_SIZE_DEFAULT}};
    const QJsonObject answer = dask_call(context, worker, ws, ws.steps, action, call.request.fields);
    const DataFramePtr df = PythonRunner::from_py_table(PythonRunner::table_from_json(answer.value(QStringLiteral("table")).toObject()));
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("total_rows"), answer.value(QStringLiteral("total_rows")).toInteger()}}, .df = df};
}

NodeResponse load(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    const BusyGuard busy(*worker);
    if (engine_of(call.request.fields.value(QStringLiteral("eng_conf"))) == VTLEng::DASK)
        return dask_load(context, call, *worker);
    worker->set_dask_worksheet(std::nullopt);
    const ConnConfPtr source = node_source(context, call.request.fields.value(QStringLiteral("conn_conf")).toMap());
    // A node file is opened here, beneath the home, and read through that descriptor: a path
    // that leads out is refused as such, and a link swapped in after the check is never followed.
    std::shared_ptr<QFile> opened;
    const QString path = source->conn_type == VTLConn::LOCAL_FILE ? source->text(QStringLiteral("file_path")) : QString();
    if (!path.isEmpty()) {
        NodeFd fd = open_node_file(context, path);
        opened = std::make_shared<QFile>();
        if (!fd.valid() || !opened->open(fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            opened.reset();
    }
    read_node_files_only(context, *worker->wsm, opened, path);
    const OPResult result = worker->wsm->load(source);
    // The file opened for the load is not kept open past it.
    read_node_files_only(context, *worker->wsm);
    if (!result.success)
        return {.op_result = result};
    const DataFramePtr df = worker->wsm->df();
    return {.op_result = result, .fields = {{QStringLiteral("total_rows"), df ? qint64(df->row_count()) : qint64(0)}}};
}

NodeResponse run_steps(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    const BusyGuard busy(*worker);
    if (const auto ws = worker->dask_worksheet())
        return dask_run_steps(context, call, *worker, *ws);
    const QList<Step> steps = WorksheetManager::get_steps_from_dict(call.request.fields.value(QStringLiteral("step_dict_list")).toList());
    worker->wsm->join_right_source = [&context](const Step &step) {
        const QString path = join_right_path(context, step);
        const std::shared_ptr<QFile> file = open_for_reader(context, path, path);
        return SourceLoader::load_file(path, QStringLiteral("/proc/self/fd/%1").arg(file->handle()), RowSampling());
    };
    read_node_files_only(context, *worker->wsm);
    // The worker owns its manager, so the hook never outlives the worker it points to.
    worker->wsm->node_predict = [&context, call, raw = worker.get()](const DataFrame &df, const Step &step) {
        return NodeModels::predict(context, call, *raw, df, step);
    };
    const QList<OPResult> results = worker->wsm->run_step_list(steps, call.request.fields.value(QStringLiteral("reset_steps")).toBool());
    const DataFramePtr df = worker->wsm->df();
    return {.op_result = first_failure(results), .fields = {{QStringLiteral("total_rows"), df ? qint64(df->row_count()) : qint64(0)}}};
}

NodeResponse get_state(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    const QStringList issues = worker->take_issues();
    const auto ws = worker->dask_worksheet();
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("busy"), worker->busy.load()},
                       {QStringLiteral("step_dict_list"), Step::list_to_dicts(ws ? ws->steps : worker->wsm->step_list())},
                       {QStringLiteral("async_op_issues_json_list"), issues.isEmpty() ? QVariant() : QVariant(issues)}}};
}

NodeResponse get_df(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    if (const auto ws = worker->dask_worksheet())
        return dask_get_df(context, call, *worker, *ws);
    const DataFramePtr df = worker->wsm->df();
    if (!df)
        return {.op_result = OPResult::fail(QStringLiteral("The worksheet on the node holds no data"))};
    RowSampling sampling;
    sampling.method = RowSampling::method_from_text(call.request.fields.value(QStringLiteral("sampling_method")).toString()).value_or(SamplingMethod::TOP);
    const qint64 size = call.request.fields.value(QStringLiteral("sample_size_app")).toLongLong();
    sampling.rows = size > 0 ? size : CoreDef::SAMPLING_SIZE_DEFAULT;
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("total_rows"), qint64(df->row_count())}},
            .df = SourceLoader::sample(df, sampling)};
}

// Written in a private folder of the node under the file's own name, then copied in beneath the
// home: a folder swapped for a link meanwhile never leads the export out.
void export_to(const NodeContext &context, const WorksheetManager &wsm, const QString &target,
               const QStringList &column_order = {})
{
    QTemporaryDir work;
    if (!work.isValid())
        throw VTLError(QStringLiteral("Could not make a folder for the export"));
    const QString path = work.filePath(QFileInfo(target).fileName());
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json"))
        wsm.export_to_json(path);
    else if (suffix == QLatin1String("xlsx"))
        wsm.export_to_xl(path);
    else
        wsm.export_to_csv(path, column_order);
    const NodePaths::Entry entry = context.paths.open_entry(target, true);
    const NodeFd written(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!entry.folder.valid() || !written.valid() || !NodePaths::write_at(entry.folder.get(), entry.name, written.get()))
        throw VTLError(QStringLiteral("Could not write %1").arg(target));
}

NodeResponse export_data(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    const BusyGuard busy(*worker);
    const QVariantMap &f = call.request.fields;
    const ConnConfPtr target = ConnConfFactory::create_or_get(f.value(QStringLiteral("conn_conf")).toMap());
    if (target->conn_type != VTLConn::NODE_FILE && target->conn_type != VTLConn::LOCAL_FILE)
        return {.op_result = OPResult::fail(QStringLiteral("This node exports to its own files only"), {}, OPResultErrorCode::INVALID_INPUT)};
    const QString path = context.paths.resolve(target->text(QStringLiteral("file_path")));
    engine_of(f.value(QStringLiteral("eng_conf")));
    const QVariant source = f.value(QStringLiteral("source_conn_conf"));
    // The order of the columns the worksheet's table shows.
    const QStringList column_order = f.value(QStringLiteral("column_list")).toStringList();
    if (const auto ws = worker->dask_worksheet(); ws && (!source.isValid() || source.isNull())) {
        if (QFileInfo(path).suffix().toLower() != QLatin1String("csv"))
            return {.op_result = OPResult::fail(QStringLiteral("The DASK engine of this node exports CSV files only"), {}, OPResultErrorCode::INVALID_INPUT)};
        // Written under a temporary name and renamed when complete: no reader ever sees a
        // partial file under the final name.
        const NodePaths::Entry entry = context.paths.open_entry(path, true);
        if (!entry.folder.valid())
            return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(target->text(QStringLiteral("file_path"))))};
        const QByteArray partial = entry.name + NodeFiles::EXPORTING_SUFFIX.toUtf8();
        const auto discard = qScopeGuard([&] { ::unlinkat(entry.folder.get(), partial.constData(), 0); });
        // The partial file is made here, in the folder opened beneath the home, and the session
        // writes into it by the name dask_read_path gives (a link planted at its name is gone
        // first, and the new file never follows one).
        ::unlinkat(entry.folder.get(), partial.constData(), 0);
        NodeFd out(::openat(entry.folder.get(), partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (!out.valid())
            return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(target->text(QStringLiteral("file_path"))))};
        const QString written = ws->scheduler_address.isEmpty() ? QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(out.get()) : out.real_path();
        dask_call(context, *worker, *ws, ws->steps,
                  {{"kind", "export"}, {"path", written}, {"columns", QJsonArray::fromStringList(column_order)}}, f);
        if (::renameat(entry.folder.get(), partial.constData(), entry.folder.get(), entry.name.constData()) != 0)
            return {.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(target->text(QStringLiteral("file_path"))))};
        return {.op_result = OPResult::ok(QStringLiteral("Data exported")), .fields = {{QStringLiteral("node_path"), path}}};
    }
    if (!source.isValid() || source.isNull()) {
        export_to(context, *worker->wsm, path, column_order);
    } else {
        // Apply Steps: the steps on another source, in a worksheet of its own.
        WorksheetManager other;
        other.runs_on_node = true;
        read_node_files_only(context, other);
        const OPResult loaded = other.load(node_source(context, source.toMap()));
        if (!loaded.success)
            return {.op_result = loaded};
        // The given source takes the place of the worksheet's own loading step: running that
        // step would load the original data again and apply the steps to it.
        QList<Step> steps = WorksheetManager::get_steps_from_dict(f.value(QStringLiteral("step_dict_list")).toList());
        while (!steps.isEmpty() && steps.first().step_type == StepType::LOAD)
            steps.removeFirst();
        const OPResult ran = first_failure(other.run_step_list(steps));
        if (!ran.success)
            return {.op_result = ran};
        export_to(context, other, path);
    }
    return {.op_result = OPResult::ok(QStringLiteral("Data exported")), .fields = {{QStringLiteral("node_path"), path}}};
}

// A readable script: the steps in order, each with its parameters, and the load of the source.
QString python_script(const QString &worksheet_name, const QString &engine, const QList<Step> &steps)
{
    QString text;
    text += QStringLiteral("# Data preparation of the worksheet \"%1\" for the %2 engine.\n").arg(worksheet_name, engine);
    text += QStringLiteral("# Generated on the local test node; each step is listed with its parameters.\n");
    text += QStringLiteral("import json\n\n");
    text += QStringLiteral("STEPS = [\n");
    for (const Step &step : steps) {
        QVariantMap dict = step.to_dict();
        const QByteArray json = QJsonDocument::fromVariant(dict).toJson(QJsonDocument::Compact);
        text += QStringLiteral("    json.loads(%1),\n").arg(QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{QString::fromUtf8(json)}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    }
    text += QStringLiteral("]\n\n");
    text += QStringLiteral("if __name__ == \"__main__\":\n");
    text += QStringLiteral("    for number, step in enumerate(STEPS, 1):\n");
    text += QStringLiteral("        print(number, step[\"step_type\"])\n");
    return text;
}

QString code_name(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.isLetterOrNumber() || c == QLatin1Char('_') ? c : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("worksheet") : out;
}

// The files of the templates asked for, each written whole or not at all; owner-only when it
// keeps a connection or keys.
NodeResponse generate_templates(NodeContext &context, const NodeCall &call, const NodeWorker &worker, const QString &engine)
{
    const QVariantMap &f = call.request.fields;
    CodeGenInput input;
    input.engine = engine;
    input.template_list = f.value(QStringLiteral("template_list")).toStringList();
    input.worksheet_name = f.value(QStringLiteral("worksheet_name")).toString();
    input.export_name = f.value(QStringLiteral("export_name")).toString();
    if (input.export_name.isEmpty())
        input.export_name = NodeCodeGen::code_name(input.worksheet_name);
    input.dag_flow = f.value(QStringLiteral("dag_flow")).toString();
    input.save_conn_in_files = f.value(QStringLiteral("save_conn_in_files"), true).toBool();
    if (f.value(QStringLiteral("save_cloud_credentials")).toBool()) {
        const QVariantMap params = f.value(QStringLiteral("params")).toMap();
        input.access_key_id = params.value(QStringLiteral("access_key_id")).toString();
        input.secret_access_key = params.value(QStringLiteral("secret_access_key")).toString();
    }
    const auto ws = worker.dask_worksheet();
    input.steps = ws ? ws->steps : worker.wsm->step_list();
    if (ws) {
        // A DASK worksheet keeps its source beside its steps: the code reads it first.
        const QString source = ws->source.value(QStringLiteral("path")).toString();
        input.steps.prepend(Step(StepType::LOAD, {{StepParam::CONN_CONF, LocalFileConnConf(source).to_dict(true)}}));
    }
    input.node_home = context.paths.home();
    QList<GeneratedFile> files;
    try {
        files = NodeCodeGen::generate(input);
    } catch (const VTLError &e) {
        return {.op_result = OPResult::fail(e.message(), {}, OPResultErrorCode::INVALID_INPUT)};
    }
    QStringList paths;
    for (const GeneratedFile &generated : std::as_const(files)) {
        const QString path = context.paths.resolve(generated.path);
        if (!context.paths.make_folders(QFileInfo(path).absolutePath()))
            return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
        if (generated.private_file)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(generated.content.toUtf8());
        if (!vantrelcore::SaveFileUtil::commit(file))
            return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
        paths << path;
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("generated_file_paths"), paths}}};
}

NodeResponse generate_code(NodeContext &context, const NodeCall &call)
{
    const auto worker = worker_of(context, call);
    const QVariantMap &f = call.request.fields;
    // The engine's text goes into the script: only a known engine's own name does.
    const QString asked = f.value(QStringLiteral("engine")).toString();
    const std::optional<VTLEng> known = asked.isEmpty() ? std::optional<VTLEng>(VTLEng::PANDAS) : VTLEngs::from_name(asked);
    if (!known)
        return {.op_result = OPResult::fail(QStringLiteral("Unknown engine: %1").arg(Logger::escaped(asked.left(100))), {}, OPResultErrorCode::INVALID_INPUT)};
    const QString engine = VTLEngs::name(*known);
    if (!f.value(QStringLiteral("template_list")).toStringList().isEmpty())
        return generate_templates(context, call, *worker, engine);
    const QString name = code_name(f.value(QStringLiteral("worksheet_name")).toString());
    const QString path = context.paths.resolve(QStringLiteral("code/%1_%2.py").arg(name, engine.toLower()));
    if (!context.paths.make_folders(QFileInfo(path).absolutePath()))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
    const auto ws = worker->dask_worksheet();
    file.write(python_script(name, engine, ws ? ws->steps : worker->wsm->step_list()).toUtf8());
    if (!vantrelcore::SaveFileUtil::commit(file))
        return {.op_result = OPResult::fail(QStringLiteral("Could not write the code file"))};
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("generated_file_paths"), QStringList{path}}}};
}

}  // namespace

void NodeWorksheets::register_handlers(NodeDispatcher &dispatcher)
{
    dispatcher.add(LOAD, load, true);
    dispatcher.add(RUN_STEPS, run_steps, true);
    dispatcher.add(EXPORT_DATA, export_data, true);
    dispatcher.add(GENERATE_CODE, generate_code, true);
    dispatcher.add(GET_STATE, get_state);
    dispatcher.mark_quick(GET_STATE);
    dispatcher.add(GET_DF, get_df);
}

}  // namespace vantrelnode
