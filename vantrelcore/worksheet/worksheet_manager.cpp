/*
 * Holds one worksheet's data, steps, column view and activity log, and carries out loading, step
 * runs, saving and statistics on them. A load reads a data source or a saved worksheet file, on a
 * cloud worker first when the manager has a node, and stores the loaded frame both as the original
 * and as the current data. Local step runs start from one of these two frames and replace the
 * current one, after which the column view is rebuilt to match. Loads and local step runs hold
 * `_run_mutex` for their whole length, while `_mutex` is taken for short reads and writes of the
 * worksheet state, so slow work does not block the getters. When both are needed, `_run_mutex`
 * comes first. Live managers are also listed in a global registry, through which a join in one
 * worksheet finds the data of another.
 */
#include "vantrelcore/worksheet/worksheet_manager.h"

#include "vantrelcore/cloud/mlflow_conn.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/dp/dp_commands.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/stats/data_stats.h"
#include "vantrelcore/steps/step_runner.h"
#include "vantrelcore/worksheet/source_loader.h"
#include "vantrelcore/worksheet/worksheet_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vantrelcore {

namespace {

// Every live manager, for the right side of joins.
QMutex g_registry_mutex;
// Holds plain pointers and owns nothing: the constructor inserts, the destructor removes, and both
// do it under g_registry_mutex. A pointer found here may be used only while that mutex is held.
QSet<WorksheetManager *> g_registry;

// The path through which a reader reads a file opened for it.
QString descriptor_path(const QFile &file)
{
    // On Linux this name leads to the file that is already open, whatever its path points to by
    // now. A handle of 7 gives "/proc/self/fd/7". The name is good only while the QFile stays
    // open, so callers must keep it alive until the read is over.
    return QStringLiteral("/proc/self/fd/%1").arg(file.handle());
}

// A worksheet file, read through `opened` when given; the messages name the file by its path.
WorksheetFileContent read_ws_file(const QString &path, const QFile *opened)
{
    if (!opened)
        return WorksheetFile::read(path);
    // The reader sees only the descriptor name, so its errors would speak of "/proc/self/fd/7".
    // `named` swaps the user's path back into the message.
    const QString read_path = descriptor_path(*opened);
    const auto named = [&](const VTLError &e) { return e.message().replace(read_path, QDir::toNativeSeparators(path)); };
    try {
        return WorksheetFile::read(read_path);
    } catch (const CancelledError &) {
        // Passed on unchanged, because _load_local answers a cancelled load with its own error
        // code.
        throw;
    } catch (const VTLUserError &e) {
        // Thrown again under its own type and ahead of the general case: _load_local reports a
        // VTLUserError as USER_ERROR and other failures as UNKNOWN.
        throw VTLUserError(named(e));
    } catch (const VTLError &e) {
        throw VTLError(named(e));
    }
}

QString current_user_name()
{
    return core_conf_glbl.current_username;
}

bool is_ws_file(const QString &path)
{
    // The suffix alone decides, in either case; _load_local uses the answer to choose between
    // opening a worksheet and reading a data source.
    return path.endsWith(CoreDef::APP_FILE_TYPE, Qt::CaseInsensitive);
}

// The sampling of a load: the connection's own fields win, then the worksheet's settings.
RowSampling sampling_for(const ConnConf &conf, const SamplingSettings &settings)
{
    QString technique = conf.sampling_method;
    std::optional<qint64> rows = conf.sample_size_app;
    if (technique.isEmpty())
        technique = settings.sampling_technique;
    // Technique and row count fall back separately, so a connection that names only a technique
    // still takes its row count from the worksheet's settings.
    if (!rows)
        rows = settings.sample_size_app;
    RowSampling s;
    if (technique.isEmpty()) {
        // A row count without a technique means the first rows: 500 and no technique gives TOP
        // with 500 rows. With neither given, the whole source is loaded.
        s.method = rows ? SamplingMethod::TOP : SamplingMethod::ALL;
    } else {
        const std::optional<SamplingMethod> m = RowSampling::method_from_text(technique);
        if (!m)
            throw VTLError(QStringLiteral("Unknown sampling technique '%1'").arg(technique));
        s.method = *m;
    }
    // ALL ignores a row count. The other methods need one, so a missing count becomes the default,
    // and a count of 0 or less is refused by an exception.
    if (s.method != SamplingMethod::ALL) {
        if (!rows)
            rows = CoreDef::SAMPLING_SIZE_DEFAULT;
        if (*rows < 1)
            throw VTLError(QStringLiteral("The sample size must be at least 1 row (it is %1)").arg(*rows));
        s.rows = *rows;
    }
    return s;
}

ColViewStatList fresh_view(const DataFrame *df)
{
    // Builds one entry for each frame column, in frame order, with nothing carried over from an
    // earlier view. A null frame gives an empty list.
    ColViewStatList out;
    if (!df)
        return out;
    for (int i = 0; i < df->column_count(); ++i) {
        ColViewStat c;
        c.col_name = df->column_name(i);
        c.view_index = i;
        out << c;
    }
    return out;
}

bool looks_secret(const QString &key)
{
    // Compares in lower case and by substring, so "API_Token" matches through "token".
    const QString k = key.toLower();
    for (const char *word : {"password", "passwd", "secret", "token", "conn_str", "private_key"})
        if (k.contains(QLatin1String(word)))
            return true;
    return false;
}

// Leaves out the secrets of every connection in its dictionary form, at any depth: a map
// with a "conn_type" loses the fields its kind declares secret (or, for an unknown kind,
// every field that looks like one).
QVariant without_secrets(const QVariant &value)
{
    // Connections can sit inside lists and nested maps, so both are walked recursively; other
    // values come back as they are.
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant &v : value.toList())
            out << without_secrets(v);
        return out;
    }
    if (value.typeId() != QMetaType::QVariantMap)
        return value;
    QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("conn_type"))) {
        ConnConfPtr conf;
        try {
            // The configuration is built only to learn which fields its kind declares secret. If
            // that throws, conf stays null and the choice below rests on the key names.
            conf = ConnConfFactory::create_or_get(map);
        } catch (const std::exception &) {
        }
        // keys() returns a separate list, so removing entries from the map does not disturb the
        // loop. A key that a known kind does not declare is also judged by its name.
        for (const QString &key : map.keys()) {
            const ConnConfField *f = conf ? conf->field(key) : nullptr;
            if (f ? f->is_secret : looks_secret(key))
                map.remove(key);
        }
    }
    for (auto it = map.begin(); it != map.end(); ++it)
        it.value() = without_secrets(it.value());
    return map;
}

// A step's dictionary form, with the source's secrets kept when asked.
QVariantMap step_dict(const Step &step, bool include_secrets)
{
    // Without secrets, the step's parameters are filtered through without_secrets. With them, a
    // connection held as an object is written out again by to_dict(true), replacing the form that
    // the step's own to_dict gave; a connection already held as a map is left as it is.
    QVariantMap dict = step.to_dict();
    if (!include_secrets)
        dict.insert(QStringLiteral("step_params"), without_secrets(dict.value(QStringLiteral("step_params"))));
    if (include_secrets && step.has(StepParam::CONN_CONF)) {
        const QVariant v = step.param(StepParam::CONN_CONF);
        if (v.canConvert<ConnConfPtr>() && v.value<ConnConfPtr>()) {
            QVariantMap params = dict.value(QStringLiteral("step_params")).toMap();
            params.insert(StepParams::name(StepParam::CONN_CONF), v.value<ConnConfPtr>()->to_dict(true));
            dict.insert(QStringLiteral("step_params"), params);
        }
    }
    return dict;
}

}  // namespace

// The worksheet exists before the body runs, so by the time the manager enters the registry a join
// in another thread can read its `ws`.
WorksheetManager::WorksheetManager(const WorksheetManagerArgs &args)
    : ws(std::make_shared<Worksheet>()), node(args.node), api_manager(std::make_shared<APIManager>(args.cloud_manager))
{
    if (args.sampling_settings)
        ws->sampling_settings = *args.sampling_settings;
    QMutexLocker lock(&g_registry_mutex);
    g_registry.insert(this);
}

// Waits for g_registry_mutex, so a find_ws_loaded_df that is looking at this manager finishes
// before its members are destroyed.
WorksheetManager::~WorksheetManager()
{
    QMutexLocker lock(&g_registry_mutex);
    g_registry.remove(this);
}

DataFramePtr WorksheetManager::find_ws_loaded_df(const QString &ws_uuid)
{
    // Lock order is the registry first, then one manager's `_mutex`. Code that already holds a
    // `_mutex` must not take the registry mutex, or two threads could wait for each other.
    QMutexLocker lock(&g_registry_mutex);
    for (WorksheetManager *m : std::as_const(g_registry)) {
        QMutexLocker inner(&m->_mutex);
        // A join sees the other worksheet as it was loaded, before its steps; the current frame
        // serves only when no original is kept. The returned handle shares ownership, so the frame
        // outlives both locks and even its manager.
        if (m->ws->ws_uuid == ws_uuid)
            return m->ws->original_df ? m->ws->original_df : m->ws->df;
    }
    return nullptr;
}

// Finds the right side of a join in three places, in this order: data held by an in-memory
// configuration, the caller's `source`, then the registry by worksheet uuid. A `source` that
// returns null passes the search on, and the result is null when the registry has no match either.
DataFramePtr WorksheetManager::join_right_df(const Step &step, const std::function<DataFramePtr(const Step &)> &source)
{
    // A configuration object may hold the data itself; its dictionary form (a step read from
    // a file or sent to a node) never does.
    const QVariant conf = step.param(StepParam::CONN_CONF);
    if (conf.metaType() == QMetaType::fromType<ConnConfPtr>())
        if (const auto mem = std::dynamic_pointer_cast<const InMemoryConnConf>(conf.value<ConnConfPtr>()); mem && mem->df)
            return mem->df;
    if (source)
        if (DataFramePtr read = source(step))
            return read;
    return find_ws_loaded_df(step.param(StepParam::RIGHT_WS_UUID).toString());
}

// This getter and those after it return copies made under `_mutex`, so the caller can use the
// result without a lock while another thread changes the worksheet.
DataFramePtr WorksheetManager::df() const
{
    QMutexLocker lock(&_mutex);
    return ws->df;
}

DataFramePtr WorksheetManager::original_df() const
{
    QMutexLocker lock(&_mutex);
    return ws->original_df;
}

QString WorksheetManager::ws_uuid() const
{
    QMutexLocker lock(&_mutex);
    return ws->ws_uuid;
}

QList<Step> WorksheetManager::step_list() const
{
    QMutexLocker lock(&_mutex);
    return ws->step_list;
}

std::optional<Step> WorksheetManager::export_data_step() const
{
    QMutexLocker lock(&_mutex);
    return ws->export_data_step;
}

ColViewStatList WorksheetManager::col_view_stat_list() const
{
    QMutexLocker lock(&_mutex);
    return ws->col_view_stat_list;
}

SamplingSettings WorksheetManager::sampling_settings() const
{
    QMutexLocker lock(&_mutex);
    return ws->sampling_settings;
}

// Rows already loaded are not sampled again; the new settings count from the next read of a
// source.
void WorksheetManager::set_sampling_settings(const SamplingSettings &settings)
{
    QMutexLocker lock(&_mutex);
    ws->sampling_settings = settings;
}

// ---- Loading

bool WorksheetManager::needs_confirmation(const Step &step)
{
    // Steps that carry code or SQL need the user's consent by their type alone. Another step needs
    // it only when it brings a non-empty list of user-defined functions.
    if (step.step_type == StepType::RUN_CODE || step.step_type == StepType::NODE_RUN_SQL)
        return true;
    const QVariant udfs = step.param(StepParam::UDF_DEF_CODE_LIST);
    return udfs.isValid() && !udfs.toList().isEmpty();
}

QList<Step> WorksheetManager::steps_needing_confirmation(const QList<Step> &step_list)
{
    QList<Step> out;
    for (const Step &s : step_list)
        if (needs_confirmation(s))
            out << s;
    return out;
}

QList<Step> WorksheetManager::file_steps_needing_confirmation(const QString &path)
{
    const WorksheetFileContent content = WorksheetFile::read(path);
    // A file that holds its data is opened without replaying its steps, so there is nothing to
    // confirm.
    if (content.df)
        return {};
    return steps_needing_confirmation(get_steps_from_dict(content.step_dicts));
}

// With a node, the worker loads first, and a failure there returns before the worksheet is
// touched. If this machine can read the source too, a local load follows and fills the worksheet;
// otherwise the frame that came from the worker does.
OPResult WorksheetManager::load(const ConnConfPtr &conn_conf, const EngConfPtr &node_eng_conf, const LoadOptions &options)
{
    if (!conn_conf)
        return OPResult::fail(QStringLiteral("Load failed: no data source given"), {}, OPResultErrorCode::INVALID_INPUT);
    // Held until the load ends, so that a local step run cannot start from data that is about to
    // be replaced.
    QMutexLocker run_lock(&_run_mutex);
    if (!node)
        return _load_local(conn_conf, options);
    DataFramePtr node_df;
    std::optional<qint64> node_total_rows;
    const OPResult on_node = _load_on_node(conn_conf, node_eng_conf, node_df, node_total_rows);
    if (!on_node.success)
        return on_node;
    if (SourceLoader::can_load(conn_conf->conn_type))
        return _load_local(conn_conf, options);
    // Only the node can read this source: the worker's sample is the worksheet's data.
    const QString source = conn_conf->friendly_desc();
    // The step gets its own clone of the configuration, apart from the object that the caller
    // holds.
    Step load_step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(conn_conf->clone())}});
    {
        QMutexLocker lock(&_mutex);
        // Both handles point to the same frame, since no step has run yet. The new data also drops
        // the old steps and views, while a name the worksheet already has is kept.
        ws->original_df = node_df;
        ws->df = node_df;
        ws->step_list = {load_step};
        if (ws->name.isEmpty())
            ws->name = source;
        ws->col_view_stat_list = fresh_view(node_df.get());
        ws->col_views_before_rebuild.clear();
        if (node_total_rows)
            ws->sampling_settings.total_rows = node_total_rows;
    }
    add_sys_log_success(QStringLiteral("Loaded data from %1 on the cloud node").arg(source));
    return OPResult::ok(QStringLiteral("Load complete: %1").arg(source));
}

// Has the worker load the source and, where this machine cannot read it, brings a sample back.
// `node_df` and `total_rows` are set only after the worker's load has succeeded; a failed result
// carries the node's name in its message and keeps the original details and error code.
OPResult WorksheetManager::_load_on_node(const ConnConfPtr &conn_conf, const EngConfPtr &node_eng_conf, DataFramePtr &node_df,
                                         std::optional<qint64> &total_rows)
{
    // The first load starts the worker and keeps the connection. Later loads and the other node
    // requests use the same worker, which holds the loaded data.
    if (!webs_client) {
        const APIManager::CreateWorkerResult created = api_manager->create_worker(node);
        if (!created.op_result.success || !created.webs_client)
            return OPResult::fail(QStringLiteral("Load failed: could not start a worker on the cloud node %1: %2")
                                      .arg(node->name, created.op_result.msg),
                                  created.op_result.details, created.op_result.error_code);
        webs_client = created.webs_client;
    }
    // The worker opens the source by itself, so the configuration is sent with its secrets.
    const LoadWSRequest request{conn_conf->to_dict(true), node_eng_conf ? std::optional<QVariantMap>(node_eng_conf->to_dict()) : std::nullopt,
                                sampling_settings().to_dict()};
    const NodeResponse response = api_manager->get_response(request, *webs_client);
    if (!response.op_result.success) {
        OPResult failed = response.op_result;
        failed.msg = QStringLiteral("Load failed on the cloud node %1: %2").arg(node->name, failed.msg);
        return failed;
    }
    node_df = response.df;
    if (const QVariant rows = response.value(QStringLiteral("total_rows")); rows.isValid() && !rows.isNull())
        total_rows = rows.toLongLong();
    // No sample is needed when the answer already brought a frame, or when load goes on to read
    // the source locally.
    if (node_df || SourceLoader::can_load(conn_conf->conn_type))
        return response.op_result;
    // The worker keeps the whole data and answers the load without it: the worksheet's sample
    // is fetched from the worker, as the source's sampling asks.
    const SamplingSettings settings = sampling_settings();
    // Uses the same preference as sampling_for, the connection's fields before the worksheet's
    // settings, but sends missing values on as missing instead of filling in a default.
    GetDFRequest sample_request{conn_conf->sampling_method.isEmpty() ? settings.sampling_technique : conn_conf->sampling_method,
                                conn_conf->sample_size_app ? conn_conf->sample_size_app : settings.sample_size_app};
    const auto [df, fetched] = api_manager->get_df(sample_request, *webs_client);
    if (!fetched.success) {
        OPResult failed = fetched;
        failed.msg = QStringLiteral("Load failed on the cloud node %1: %2").arg(node->name, failed.msg);
        return failed;
    }
    node_df = df;
    return response.op_result;
}

// Takes one of two ways. A worksheet file restores its saved state and, if saved without data,
// reads its source again and replays the steps; another source is read as data and becomes a
// worksheet with a single LOAD step. Exceptions from either way end in the handlers below and
// become a failed result.
OPResult WorksheetManager::_load_local(const ConnConfPtr &conn_conf, const LoadOptions &options)
{
    const QString source = conn_conf->friendly_desc();
    try {
        if (conn_conf->conn_type == VTLConn::LOCAL_FILE && is_ws_file(conn_conf->text(QStringLiteral("file_path")))) {
            const QString path = conn_conf->text(QStringLiteral("file_path"));
            // `opened` must live until the read returns, because the reader reaches the file
            // through its descriptor.
            const std::shared_ptr<QFile> opened = open_file ? open_file(path) : nullptr;
            WorksheetFileContent content = read_ws_file(path, opened.get());
            QList<Step> steps = get_steps_from_dict(content.step_dicts);
            // The LOAD step names the worksheet's original source again as a configuration.
            for (Step &s : steps)
                if (is_load_step(s.step_type) && s.has(StepParam::CONN_CONF))
                    s.step_params.insert(StepParam::CONN_CONF,
                                         QVariant::fromValue(ConnConfFactory::create_or_get(s.param(StepParam::CONN_CONF))));
            DataFramePtr original = content.original_df;
            DataFramePtr current = content.df;
            QString stopped;
            if (!current) {
                // Saved without data: read the original source again when this machine can,
                // and replay the steps; otherwise the worksheet shows its steps only.
                ConnConfPtr origin;
                // If the list holds several LOAD steps with a connection, the last one is taken as
                // the source.
                for (const Step &s : steps)
                    if (is_load_step(s.step_type) && s.has(StepParam::CONN_CONF))
                        origin = ConnConfFactory::create_or_get(s.param(StepParam::CONN_CONF));
                // A source is read again only if this machine can load its type. In-memory data
                // cannot be recovered from a saved configuration, and a source that is itself a
                // worksheet file is not followed; both give empty frames with the steps still
                // listed.
                if (origin && SourceLoader::can_load(origin->conn_type) && origin->conn_type != VTLConn::IN_MEMORY
                    && !(origin->conn_type == VTLConn::LOCAL_FILE && is_ws_file(origin->text(QStringLiteral("file_path"))))) {
                    original = _read_source(*origin, sampling_for(*origin, content.sampling_settings), nullptr, options.control);
                    QList<Step> kept, rest;
                    for (const Step &s : steps)
                        (is_load_step(s.step_type) ? kept : rest) << s;
                    // A file is untrusted: what carries code runs only once the user agreed.
                    qsizetype allowed = rest.size();
                    // Stops before the first step that needs consent, and leaves out the ones
                    // after it as well, since they may build on its result. With five steps of
                    // which the third carries code, `allowed` is 2: the first two run and the
                    // message names step 3.
                    if (!options.run_confirmed_code_steps)
                        for (qsizetype i = 0; i < rest.size(); ++i)
                            if (needs_confirmation(rest[i])) {
                                allowed = i;
                                break;
                            }
                    StepRunOptions opts;
                    opts.control = options.control;
                    opts.on_node = runs_on_node;
                    opts.join_right_data = [](const Step &st) { return join_right_df(st); };
                    const StepListResult r = vantrelcore::run_step_list(original, rest.mid(0, allowed), opts);
                    current = r.df;
                    // Only the steps that ran stay on the list.
                    qsizetype ran = 0;
                    // Counts the successful steps from the start and stops at the first failure,
                    // so the saved list matches what produced `current`. If two of five ran, the
                    // message says "2 of 5 steps ran".
                    while (ran < r.results.size() && r.results[ran].success)
                        ++ran;
                    kept += rest.mid(0, ran);
                    if (!r.success)
                        stopped = r.results.last().msg;
                    else if (allowed < rest.size())
                        stopped = QStringLiteral("Step %1 (%2) carries code, SQL or a user-defined function and was not confirmed")
                                      .arg(allowed + 1)
                                      .arg(rest[allowed].get_friendly_name());
                    if (!stopped.isEmpty())
                        stopped = QStringLiteral("The steps of %1 were replayed only in part: %2. %3 of %4 steps ran")
                                      .arg(QFileInfo(path).fileName(), stopped)
                                      .arg(ran)
                                      .arg(rest.size());
                    steps = kept;
                } else {
                    original = DataFrame::empty();
                    current = DataFrame::empty();
                }
            }
            // The lock is taken only now, after reading and replaying, so the getters stay usable
            // during a long load.
            QMutexLocker lock(&_mutex);
            // A file without a uuid leaves the worksheet its own, by which joins find it.
            if (!content.ws_uuid.isEmpty())
                ws->ws_uuid = content.ws_uuid;
            // Only the last suffix is cut from the file name, so a file called "sales.north" plus
            // the worksheet suffix is named "sales.north".
            ws->name = content.name.isEmpty() ? QFileInfo(path).completeBaseName() : content.name;
            ws->original_df = original ? original : current;
            ws->df = current;
            ws->sampling_settings = content.sampling_settings;
            ws->step_list = steps;
            ws->activity_log_list = content.activity_log_list;
            ws->col_view_stat_list = content.col_view_stat_list;
            ws->col_views_before_rebuild = content.col_views_before_rebuild;
            // The saved view may describe columns that the replay did not produce. This must come
            // after both the frame and the saved view are in place, as it matches one against the
            // other by name.
            _rebuild_col_view_locked(true);
            // Writing the log takes `_mutex` again, so it has to be released first.
            lock.unlock();
            if (!stopped.isEmpty()) {
                add_sys_log_err(stopped);
                // By now the worksheet already holds the steps that ran and their data. The
                // failure tells the caller that the replay was incomplete, not that nothing was
                // opened.
                return OPResult::fail(QStringLiteral("Load failed: %1").arg(stopped), {}, OPResultErrorCode::INVALID_INPUT);
            }
            add_sys_log_success(QStringLiteral("Opened worksheet file %1").arg(QFileInfo(path).fileName()));
            return OPResult::ok(QStringLiteral("Load complete: %1").arg(source));
        }
        const RowSampling sampling = sampling_for(*conn_conf, sampling_settings());
        {
            const SamplingSettings settings = sampling_settings();
            // The settings are validated only when they supply the technique; a connection with
            // its own method overrides them.
            if (!settings.sampling_technique.isEmpty() && conn_conf->sampling_method.isEmpty()) {
                const QString why = settings.validate();
                if (!why.isEmpty())
                    return OPResult::fail(QStringLiteral("Load failed: %1").arg(why), {}, OPResultErrorCode::INVALID_INPUT);
            }
        }
        ReadReport report;
        qint64 size = 0;
        DataFramePtr loaded = _read_source(*conn_conf, sampling, &report, options.control, &size);
        const ConnConfPtr stored = conn_conf->clone();
        Step load_step(StepType::LOAD, {{StepParam::CONN_CONF, QVariant::fromValue(stored)}});
        QMutexLocker lock(&_mutex);
        ws->original_df = loaded;
        ws->df = loaded;
        ws->step_list = {load_step};
        if (ws->name.isEmpty())
            ws->name = source;
        if (conn_conf->conn_type == VTLConn::LOCAL_FILE)
            ws->sampling_settings.total_size_in_bytes = size;
        // The total is known when the source was read in full or gave fewer rows than asked. With
        // 1000 rows asked and 640 received, the source has 640; with exactly 1000 received there
        // may be more, so the total is left as it was.
        if (sampling.keeps_all() || loaded->row_count() < sampling.rows)
            ws->sampling_settings.total_rows = loaded->row_count();
        ws->col_view_stat_list = fresh_view(loaded.get());
        ws->col_views_before_rebuild.clear();
        lock.unlock();
        const QString notes = report.summary();
        add_sys_log_success(QStringLiteral("Loaded data from %1").arg(source) + (notes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(notes)));
        return OPResult::ok(QStringLiteral("Load complete: %1").arg(source) + (notes.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(notes)));
    } catch (const CancelledError &e) {
        return OPResult::fail(QStringLiteral("Load failed: %1").arg(e.message()), {}, OPResultErrorCode::CANCELLED);
    } catch (const VTLUserError &e) {
        // The user's file or query cannot be read: the message itself says why.
        log_manager_glbl.get_logger().warning(QStringLiteral("Could not load %1: %2").arg(source, e.message()));
        return OPResult::fail(QStringLiteral("Load failed: %1").arg(e.message()), {}, OPResultErrorCode::USER_ERROR);
    } catch (const std::exception &e) {
        log_manager_glbl.get_logger().warning(QStringLiteral("Could not load %1: %2").arg(source, QString::fromUtf8(e.what())));
        return OPResult::fail(QStringLiteral("Load failed: %1").arg(QString::fromUtf8(e.what())), Err::get_err_traceback(),
                              OPResultErrorCode::UNKNOWN);
    }
}

// Reads a source into a frame, by its path or, when the `open_file` hook is set, through a file
// the hook has opened. Failures are thrown, and `size` is filled only for a local file.
DataFramePtr WorksheetManager::_read_source(const ConnConf &conf, const RowSampling &sampling, ReadReport *report,
                                            const ProgressControl &control, qint64 *size) const
{
    // Without the hook, or for a source that is neither a local file nor SQLite, the loader opens
    // the source itself.
    if (!open_file || (conf.conn_type != VTLConn::LOCAL_FILE && conf.conn_type != VTLConn::SQLITE)) {
        if (size && conf.conn_type == VTLConn::LOCAL_FILE)
            *size = QFileInfo(conf.text(QStringLiteral("file_path"))).size();
        return SourceLoader::load(conf, sampling, report, control);
    }
    // A SQLite database file would be opened by name: where files are opened for the manager,
    // a database is loaded on its own (the node reads it through its database requests).
    if (conf.conn_type == VTLConn::SQLITE)
        throw VTLUserError(QStringLiteral("Load a SQLite database on its own here, not as the source of a worksheet file or step"));
    const QString path = conf.text(QStringLiteral("file_path"));
    if (path.isEmpty())
        throw VTLUserError(QStringLiteral("No file path given"));
    const std::shared_ptr<QFile> file = open_file(path);
    if (size)
        *size = file->size();
    // `file` keeps the descriptor open until the loader returns; the descriptor name would lead
    // nowhere after that.
    return SourceLoader::load_file(path, descriptor_path(*file), sampling, report, control);
}

// ---- Steps

DataFramePtr WorksheetManager::_run_base(bool reset_steps) const
{
    QMutexLocker lock(&_mutex);
    // A replay starts from the loaded data, other runs from the current data. If no original is
    // kept, a replay also falls back to the current frame.
    return reset_steps ? (ws->original_df ? ws->original_df : ws->df) : ws->df;
}

// Runs the steps on the local data and records only those that succeeded. With `reset_steps` they
// replace the earlier steps and start from the loaded frame; otherwise they are added to the list
// and continue from the current one. The results line up with the steps that were run, so LOAD
// steps skipped in a replay have no entry.
QList<OPResult> WorksheetManager::run_step_list(const QList<Step> &step_list, bool reset_steps)
{
    QMutexLocker run_lock(&_run_mutex);
    const DataFramePtr base = _run_base(reset_steps);
    if (!base)
        return {OPResult::fail(QStringLiteral("There is no data to run the steps on; load data first"))};
    StepRunOptions opts;
    opts.on_node = runs_on_node;
    opts.node_predict = node_predict;
    opts.join_right_data = [source = join_right_source](const Step &st) { return join_right_df(st, source); };
    // Serves a LOAD step that is part of the run, reading its source with the sampling rules of a
    // normal load. The call to sampling_settings() takes `_mutex`, which is therefore not held
    // while the steps run.
    opts.load_data = [this](const Step &st) -> DataFramePtr {
        const ConnConfPtr conf = ConnConfFactory::create_or_get(st.param(StepParam::CONN_CONF));
        return _read_source(*conf, sampling_for(*conf, sampling_settings()), nullptr, {});
    };
    // The LOAD step of a replayed list stands for the loaded data itself.
    QList<Step> to_run;
    // In a replay, LOAD, GROUP_BY, RENAME_COLUMN becomes GROUP_BY, RENAME_COLUMN, because the base
    // frame already is the result of the LOAD.
    for (const Step &s : step_list)
        if (!(reset_steps && is_load_step(s.step_type)))
            to_run << s;
    const StepListResult r = vantrelcore::run_step_list(base, to_run, opts);
    QList<Step> done;
    // There can be fewer results than steps, so the loop is bounded by both lists.
    for (int i = 0; i < to_run.size() && i < r.results.size(); ++i)
        if (r.results[i].success)
            done << to_run[i];
    bool structure_changed = false;
    // These steps can give a frame whose columns have nothing to do with the old ones, even under
    // equal names. After one of them the view starts afresh instead of being matched by name.
    for (const Step &s : done)
        structure_changed = structure_changed || s.step_type == StepType::GROUP_BY || s.step_type == StepType::RUN_CODE
            || s.step_type == StepType::NODE_RUN_SQL;
    {
        QMutexLocker lock(&_mutex);
        // The LOAD step is copied out before the list is replaced, so the worksheet does not lose
        // its record of the source.
        if (reset_steps) {
            QList<Step> kept;
            if (const Step *load = ws->load_step())
                kept << *load;
            ws->step_list = kept + done;
        } else {
            ws->step_list += done;
        }
        ws->df = r.df;
        // A renamed column keeps its place, width and selection under its new name, once the
        // rename has run; a replay starts from the loaded data, whose renames the view already has.
        if (!reset_steps)
            for (const Step &s : done)
                if (s.step_type == StepType::RENAME_COLUMN)
                    for (ColViewStat &c : ws->col_view_stat_list)
                        if (c.col_name == s.param(StepParam::FROM_COLUMN_NAME).toString())
                            c.col_name = s.param(StepParam::TO_COLUMN_NAME).toString();
        // Has to follow the renames above. The rebuild matches by name, so a column renamed from
        // "a" to "b" whose entry still said "a" would count as new and move to the end.
        _rebuild_col_view_locked(!structure_changed);
    }
    // Logging waits until `_mutex` is released, since each entry takes it again.
    for (const OPResult &res : r.results)
        if (!res.success)
            add_sys_log_err(res.msg);
    if (!done.isEmpty() || reset_steps)
        add_sys_log_success(reset_steps ? QStringLiteral("Applied %1 steps from the loaded data").arg(done.size())
                                        : QStringLiteral("Applied %1 steps").arg(done.size()));
    return r.results;
}

// Builds the failure for requests that need a worker. `what` completes the sentence, and the
// message tells a worksheet without a node from one whose node has no worker yet; only the latter
// has the CONNECTION code.
OPResult WorksheetManager::_no_worker_result(const QString &what) const
{
    if (!node)
        return OPResult::fail(QStringLiteral("This worksheet has no cloud node to %1").arg(what));
    return OPResult::fail(QStringLiteral("This worksheet has no worker on the cloud node %1 to %2; load it on the node first")
                              .arg(node->name, what),
                          {}, OPResultErrorCode::CONNECTION);
}

// Runs the steps on the worker's copy of the data and returns its answer. The local frame, step
// list and view are not changed here.
OPResult WorksheetManager::run_step_list_on_node(const QList<Step> &step_list, bool reset_steps)
{
    // A copy of the handle keeps the connection object alive for the whole request, even if the
    // member is replaced meanwhile.
    const std::shared_ptr<WebSocketClient> client = webs_client;
    if (!node || !client)
        return _no_worker_result(QStringLiteral("run the steps on"));
    // Recorded steps carry the MLflow address without its password; the request gets it back.
    return api_manager->get_op_result(
        RunStepListRequest{Step::list_to_dicts(MlflowConn::steps_for_sending(step_list)), reset_steps}, *client);
}

// Uses the connection passed by the caller, not the manager's own `webs_client`.
OPResult WorksheetManager::create_profile(const std::shared_ptr<WebSocketClient> &client, const QString &profile_uuid,
                                          const QString &profile_title, bool compare_to_original)
{
    if (!client)
        return _no_worker_result(QStringLiteral("create the profile on"));
    return api_manager->get_op_result(CreateProfileRequest{profile_uuid, profile_title, compare_to_original}, *client);
}

std::pair<QString, OPResult> WorksheetManager::export_to_xl_model(const QString &model_conf_path, const QString &xl_path,
                                                                  qint64 num_rows)
{
    const std::shared_ptr<WebSocketClient> client = webs_client;
    if (!client)
        return {QString(), _no_worker_result(QStringLiteral("export the model from"))};
    const NodeResponse response = api_manager->get_response(ExportXLModelRequest{model_conf_path, xl_path, num_rows}, *client);
    // The first value is the path that the worker reports for the exported file; it is empty when
    // the answer has none.
    return {response.value(QStringLiteral("node_path")).toString(), response.op_result};
}

bool WorksheetManager::has_node_only_step(const QList<Step> &step_list)
{
    return vantrelcore::has_node_only_step(step_list);
}

// ---- Column view state

void WorksheetManager::_rebuild_col_view_locked(bool keep_existing)
{
    // The caller must hold `_mutex` and must already have set the new frame. Entries are matched
    // to the frame's columns by name: a match keeps its settings, entries for vanished columns are
    // dropped, and new columns get a fresh entry. Without `keep_existing`, or without a frame, the
    // old view is discarded.
    const DataFrame *df = ws->df.get();
    if (!keep_existing || !df) {
        ws->col_view_stat_list = fresh_view(df);
        return;
    }
    QHash<QString, ColViewStat> old;
    for (const ColViewStat &c : std::as_const(ws->col_view_stat_list))
        old.insert(c.col_name, c);
    // Entry i describes frame column i; kept columns keep their relative view order and new
    // ones follow at the end.
    ColViewStatList out = fresh_view(df);
    QList<int> kept;
    QList<int> added;
    for (int i = 0; i < out.size(); ++i) {
        const auto it = old.constFind(out[i].col_name);
        if (it != old.constEnd()) {
            // The old entry is copied whole, with its width and selection. Its position is put
            // aside for now, because positions are numbered again below.
            const int view_index = out[i].view_index;
            out[i] = *it;
            out[i].view_index = view_index;
            kept << i;
        } else {
            added << i;
        }
    }
    // Sorted by the old positions, which are still in `old`. Example: the old view is b 0, a 1, c
    // 2 and the frame now has a, d, b. The kept columns sort to b, a and get 0 and 1, the new d
    // gets 2, and c is gone. The list itself stays in frame order.
    std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
        return old.value(out[a].col_name).view_index < old.value(out[b].col_name).view_index;
    });
    int pos = 0;
    for (int i : kept)
        out[i].view_index = pos++;
    for (int i : added)
        out[i].view_index = pos++;
    // Selection orders stay a gapless sequence.
    QList<int> selected;
    for (int i = 0; i < out.size(); ++i)
        if (out[i].is_selected)
            selected << i;
    // If the columns selected as 0, 1 and 2 lose the middle one, the orders 0 and 2 become 0 and
    // 1.
    std::stable_sort(selected.begin(), selected.end(), [&](int a, int b) { return out[a].select_order < out[b].select_order; });
    for (int k = 0; k < selected.size(); ++k)
        out[selected[k]].select_order = k;
    ws->col_view_stat_list = out;
}

void WorksheetManager::refresh_col_view_stat()
{
    QMutexLocker lock(&_mutex);
    _rebuild_col_view_locked(true);
}

void WorksheetManager::reset_col_view_stat_list()
{
    QMutexLocker lock(&_mutex);
    _rebuild_col_view_locked(false);
}

void WorksheetManager::set_col_view_stat_list(const ColViewStatList &list)
{
    QMutexLocker lock(&_mutex);
    // Stored as given, without matching it to the frame; refresh_col_view_stat does that on
    // request.
    ws->col_view_stat_list = list;
}

QMap<int, ColViewStatList> WorksheetManager::col_views_before_rebuild() const
{
    QMutexLocker lock(&_mutex);
    return ws->col_views_before_rebuild;
}

void WorksheetManager::set_col_views_before_rebuild(const QMap<int, ColViewStatList> &views)
{
    QMutexLocker lock(&_mutex);
    ws->col_views_before_rebuild = views;
}

// Replaces only the current frame and adapts the view. The original frame and the step list stay,
// so a later replay does not start from this data.
void WorksheetManager::update_df(DataFramePtr df)
{
    QMutexLocker lock(&_mutex);
    ws->df = std::move(df);
    _rebuild_col_view_locked(true);
}

// Replaces the recorded steps without running them, so the data stays as it is. The worksheet
// keeps its own LOAD step at the front, and LOAD steps in the new list are ignored.
void WorksheetManager::update_steps(const QList<Step> &new_step_list)
{
    QMutexLocker lock(&_mutex);
    QList<Step> out;
    if (const Step *load = ws->load_step())
        out << *load;
    for (const Step &s : new_step_list)
        if (!is_load_step(s.step_type))
            out << s;
    ws->step_list = out;
}

QList<Step> WorksheetManager::get_steps_from_dict(const QVariantList &step_dict_list)
{
    // Steps enter the worksheet in their recorded form, without the MLflow password;
    // run_step_list_on_node puts it back when it sends them.
    return MlflowConn::steps_as_recorded(Step::list_from_dicts(step_dict_list));
}

// ---- Files

OPResult WorksheetManager::save_ws(const ConnConfPtr &conn_conf, bool include_data, bool include_secrets)
{
    // The destination arrives as a connection configuration, whose sampling fields can also limit
    // the rows that are written.
    if (!conn_conf || conn_conf->conn_type != VTLConn::LOCAL_FILE)
        return OPResult::fail(QStringLiteral("A worksheet is saved to a local file"), {}, OPResultErrorCode::INVALID_INPUT);
    const QString path = conn_conf->text(QStringLiteral("file_path"));
    if (path.isEmpty())
        return OPResult::fail(QStringLiteral("Please select destination to save"), {}, OPResultErrorCode::INVALID_INPUT);
    // A worksheet written over a file of another kind (the very data file it loads, say) would
    // destroy that file: only a worksheet file or a free name takes a save.
    if (QFileInfo::exists(path) && !path.endsWith(CoreDef::APP_FILE_TYPE, Qt::CaseInsensitive))
        return OPResult::fail(QStringLiteral("Could not save the worksheet: %1 already exists and is not a worksheet file (%2); "
                                             "it is left as it was")
                                  .arg(QDir::toNativeSeparators(path), CoreDef::APP_FILE_TYPE),
                              {}, OPResultErrorCode::INVALID_INPUT);
    // A snapshot under the lock; the file is written without it.
    WorksheetFileContent content;
    {
        QMutexLocker lock(&_mutex);
        content.ws_uuid = ws->ws_uuid;
        content.name = ws->name;
        content.sampling_settings = ws->sampling_settings;
        content.col_view_stat_list = ws->col_view_stat_list;
        content.col_views_before_rebuild = ws->col_views_before_rebuild;
        content.activity_log_list = ws->activity_log_list;
        content.holds_secrets = include_secrets;
        // Turning steps into dictionaries may throw. The early return then also releases `_mutex`,
        // and no file has been written yet.
        try {
            for (const Step &s : std::as_const(ws->step_list))
                content.step_dicts << step_dict(s, include_secrets);
            if (const ConnConfPtr src = ws->load_step_conn_conf())
                content.source_conn_conf = src->to_dict(include_secrets);
        } catch (const std::exception &e) {
            return OPResult::fail(QStringLiteral("Could not save the worksheet: %1").arg(QString::fromUtf8(e.what())));
        }
        // Without data the file holds only the steps and the source, and opening it reads the
        // source again and replays them. With data, an original frame is stored too, the current
        // one standing in if none is kept.
        if (include_data && ws->df) {
            content.df = ws->df;
            content.original_df = ws->original_df ? ws->original_df : ws->df;
        }
    }
    try {
        if (content.df) {
            RowSampling sampling;
            const std::optional<SamplingMethod> m = RowSampling::method_from_text(conn_conf->sampling_method);
            // Rows are cut only if the destination names a method other than ALL and gives a size;
            // otherwise the frames are written whole. A negative size counts as 0 rows.
            if (m && *m != SamplingMethod::ALL && conn_conf->sample_size) {
                sampling.method = *m;
                sampling.rows = std::max<qint64>(0, *conn_conf->sample_size);
                content.df = SourceLoader::sample(content.df, sampling);
                content.original_df = SourceLoader::sample(content.original_df, sampling);
            }
        }
        WorksheetFile::write(path, content);
    } catch (const std::exception &e) {
        log_manager_glbl.get_logger().warning(QStringLiteral("Could not save worksheet: %1").arg(QString::fromUtf8(e.what())));
        return OPResult::fail(QStringLiteral("Could not save the worksheet: %1").arg(QString::fromUtf8(e.what())),
                              Err::get_err_traceback());
    }
    return OPResult::ok(QStringLiteral("Saved worksheet to %1").arg(QFileInfo(path).fileName()));
}

OPResult WorksheetManager::save_ws_simple(const ConnConfPtr &conn_conf, bool include_data)
{
    // Connection secrets are left out, so a source that needs them cannot be opened from this file
    // alone.
    return save_ws(conn_conf, include_data, false);
}

// ---- Statistics

std::optional<ColStats> WorksheetManager::get_col_stats(const QString &col_name) const
{
    // One handle serves the whole method, so the column check and the computation see the same
    // frame even if a step run replaces the current one in between.
    const DataFramePtr d = df();
    if (!d)
        return std::nullopt;
    // A column that is gone is a failure for the caller to handle; a column without
    // numeric statistics simply has none.
    if (!d->has_column(col_name))
        throw ColumnNotFoundError(col_name);
    const DType type = d->column(col_name)->dtype();
    // Boolean columns are let through together with the numeric ones; other types give an empty
    // result, not an error.
    if (!dtype_is_numeric(type) && type != DType::BOOL)
        return std::nullopt;
    return ColStats::compute(*d, col_name);
}

QVariantList WorksheetManager::get_unique_values(const QString &col_name, qsizetype rows_to_return) const
{
    const DataFramePtr d = df();
    // A worksheet without data has no values: the list here is empty, and the count below is 0.
    return d ? DataStats::unique_values(*d, col_name, rows_to_return) : QVariantList();
}

qint64 WorksheetManager::get_unique_values_count(const QString &col_name) const
{
    const DataFramePtr d = df();
    return d ? DataStats::unique_values_count(*d, col_name) : 0;
}

// ---- Activity log

void WorksheetManager::_add_log(const QString &type, const QString &text)
{
    ActivityLog a;
    a.log_type = type;
    a.text = text;
    a.user_name = current_user_name();
    a.created_at = QDateTime::currentDateTimeUtc();
    // The entry is built first and the lock covers only the append. Since the lock is taken here,
    // callers release their own hold on `_mutex` before logging.
    QMutexLocker lock(&_mutex);
    ws->activity_log_list << a;
}

void WorksheetManager::add_sys_log_success(const QString &text)
{
    _add_log(ActivityLog::TYPE_SYS_SUCCESS, text);
}

void WorksheetManager::add_sys_log_err(const QString &text)
{
    _add_log(ActivityLog::TYPE_SYS_ERROR, text);
}

void WorksheetManager::add_comment(const QString &text)
{
    _add_log(ActivityLog::TYPE_COMMENT, text);
}

QList<ActivityLog> WorksheetManager::activity_log_list() const
{
    QMutexLocker lock(&_mutex);
    return ws->activity_log_list;
}

bool WorksheetManager::has_others_comment_in_activities() const
{
    const QString me = current_user_name();
    QMutexLocker lock(&_mutex);
    // System entries do not count, only comments whose user name differs from the current one.
    for (const ActivityLog &a : std::as_const(ws->activity_log_list))
        if (a.is_comment() && a.user_name != me)
            return true;
    return false;
}

QString WorksheetManager::get_code_friendly_ws_name() const
{
    // Turns the tab name, or the worksheet's name if there is no tab name, into a lower-case
    // identifier. "3 Sales-Report.csv" loses its suffix, becomes "3_sales_report" and ends as
    // "ws_3_sales_report", because an identifier may not begin with a digit.
    QString name;
    {
        QMutexLocker lock(&_mutex);
        name = tab_name.isEmpty() ? ws->name : tab_name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the part after the last dot is cut. A dot at the very start is not taken for a suffix,
    // as cutting there would leave nothing: ".sales" ends up as "sales".
    if (dot > 0)
        name = name.left(dot);
    static const QRegularExpression bad(QStringLiteral("[^A-Za-z0-9_]+"));
    name = name.replace(bad, QStringLiteral("_")).toLower();
    static const QRegularExpression edge(QStringLiteral("^_+|_+$"));
    name.remove(edge);
    // A name with no ASCII letters or digits is empty after the clean-up. The fallback also makes
    // sure that at(0) below has a character to read.
    if (name.isEmpty())
        name = QStringLiteral("worksheet");
    if (name.at(0).isDigit())
        name.prepend(QStringLiteral("ws_"));
    return name;
}

// Only parses the commands and hands back the steps with the parser's messages; nothing is run or
// added to the worksheet.
std::pair<QList<Step>, QString> WorksheetManager::process_dp_commands(const QString &dp_content)
{
    DPParseResult r = DPCommands::parse(dp_content);
    return {r.steps, r.errors_and_warnings};
}

void WorksheetManager::delete_()
{
    // Gives up this worksheet's hold on its frames and clears its steps and view. A frame that a
    // running operation still uses lives until that handle is gone. The name, uuid, settings and
    // activity log remain.
    QMutexLocker lock(&_mutex);
    ws->df.reset();
    ws->original_df.reset();
    ws->step_list.clear();
    ws->col_view_stat_list.clear();
    ws->export_data_step.reset();
    ws->build_model_step.reset();
}

}  // namespace vantrelcore
