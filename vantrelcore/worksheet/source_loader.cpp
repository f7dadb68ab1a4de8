#include "vantrelcore/worksheet/source_loader.h"

#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/json_reader.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/steps/sqlite_guard.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace vantrelcore {

namespace {

QAtomicInteger<quint64> g_connection_counter;
std::atomic<int> g_query_time_limit{SourceLoader::QUERY_TIME_LIMIT_SECONDS_DEFAULT};
std::atomic<int64_t> g_query_memory_limit{0};

// An eighth of the computer's memory, and never less than 256 MB.
int64_t default_query_memory_limit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page = ::sysconf(_SC_PAGESIZE);
    const int64_t physical = pages > 0 && page > 0 ? int64_t(pages) * int64_t(page) : (int64_t(4) << 30);
    return std::max<int64_t>(int64_t(256) << 20, physical / 8);
}

// What a value held for the frame takes, about: a text or byte array also has an
// allocation of its own.
int64_t held_bytes(const QVariant &v)
{
    int64_t n = int64_t(sizeof(QVariant));
    switch (v.typeId()) {
    case QMetaType::QString: n += 32 + int64_t(v.toString().size()) * 2; break;
    case QMetaType::QByteArray: n += 32 + v.toByteArray().size(); break;
    default: break;
    }
    return n;
}

DataFramePtr load_sqlite(const ConnConf &conf, const RowSampling &sampling, const ProgressControl &control)
{
    const QString path = conf.text(QStringLiteral("file_path"));
    const QString query_text = conf.text(QStringLiteral("sql_query")).trimmed();
    if (path.isEmpty())
        throw VTLUserError(QStringLiteral("No SQLite database file given"));
    if (!QFileInfo::exists(path))
        throw VTLUserError(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    if (query_text.isEmpty())
        throw VTLUserError(QStringLiteral("No SQL query given for the SQLite database %1").arg(QDir::toNativeSeparators(path)));
    // The query may come from a worksheet file: it reads, and nothing else.
    if (!SqliteGuard::is_query_text(query_text))
        throw VTLUserError(QStringLiteral("The query on the SQLite database %1 must be a SELECT or WITH query")
                               .arg(QDir::toNativeSeparators(path)));
    // The query may also never end (a recursive one that does not stop): it is interrupted on
    // cancel and at the time limit, inside SQLite as well as between rows.
    const int limit_s = SourceLoader::query_time_limit_seconds();
    const QDeadlineTimer deadline{std::chrono::seconds{limit_s}};
    ProgressControl bounded;
    bounded.is_cancelled = [&control, &deadline] { return control.cancelled() || deadline.hasExpired(); };
    bounded.progress = control.progress;
    // A connection of this thread's own, removed before returning.
    const QString name = QStringLiteral("vantrel_load_%1").arg(g_connection_counter.fetchAndAddRelaxed(1));
    DataFramePtr out;
    QString error;
    bool cancelled = false;
    // A failure is the caller's cancel, the time limit, or the query's own.
    const auto failed = [&](const QString &own) {
        if (control.cancelled())
            cancelled = true;
        else if (deadline.hasExpired())
            error = QStringLiteral("The query on the SQLite database %1 was stopped after running for %2 seconds, its time limit")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(limit_s);
        else
            error = QStringLiteral("The query on %1 failed: %2").arg(QDir::toNativeSeparators(path), own);
    };
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = QStringLiteral("Could not open the SQLite database %1: %2")
                        .arg(QDir::toNativeSeparators(path), db.lastError().text());
        } else {
            try {
                const SqliteGuard guard(db, SqliteGuard::Access::READ_ONLY, &bounded);
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (!q.exec(query_text))
                    failed(q.lastError().text());
                else
                    out = SourceLoader::read_query(q, sampling, bounded);
            } catch (const VTLError &e) {
                // CancelledError among them: asked by the caller, or the time limit.
                failed(e.message());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (cancelled)
        throw CancelledError();
    if (!error.isEmpty())
        throw VTLUserError(error);
    return out;
}

// A local file as the kind its name's extension gives, read from `read_path`.
DataFramePtr read_local_file(const QString &name, const QString &read_path, const RowSampling &sampling, ReadReport *report,
                             const ProgressControl &control)
{
    const QFileInfo info(read_path);
    if (!info.exists())
        throw VTLUserError(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(name)));
    if (info.isDir())
        throw VTLUserError(QStringLiteral("%1 is a folder, not a data file").arg(QDir::toNativeSeparators(name)));
    // A device, a pipe or a socket: reading it may never end, or wait for a writer forever.
    if (!info.isFile())
        throw VTLUserError(QStringLiteral("%1 is not a regular file (a device, a pipe or a socket), not a data file")
                               .arg(QDir::toNativeSeparators(name)));
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv") || suffix == QLatin1String("tab")
        || suffix == QLatin1String("txt")) {
        CsvReadOptions options;
        options.sampling = sampling;
        options.control = control;
        options.report = report;
        options.max_columns = core_conf_glbl.reading.max_columns;
        options.delimiter = suffix == QLatin1String("csv") ? ',' : '\t';
        if (suffix == QLatin1String("txt")) {
            // Tab-separated when the first line holds a tab, comma-separated otherwise.
            QFile f(read_path);
            if (!f.open(QIODevice::ReadOnly))
                throw VTLUserError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(name), f.errorString()));
            options.delimiter = f.readLine(1 << 20).contains('\t') ? '\t' : ',';
        }
        return CsvReader::read_file(read_path, options);
    }
    if (suffix == QLatin1String("json") || suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson")) {
        JsonReadOptions options;
        options.sampling = sampling;
        options.control = control;
        return JsonReader::read_file(read_path, options);
    }
    if (suffix == QLatin1String("xlsx")) {
        XlsxReadOptions options;
        options.sampling = sampling;
        options.control = control;
        return XlsxReader::read_file(read_path, options);
    }
    throw VTLUserError(QStringLiteral("The file type of %1 cannot be loaded").arg(QDir::toNativeSeparators(name)));
}

}  // namespace

bool SourceLoader::can_load(VTLConn conn_type)
{
    return conn_type == VTLConn::LOCAL_FILE || conn_type == VTLConn::IN_MEMORY || conn_type == VTLConn::SQLITE;
}

DataFramePtr SourceLoader::sample(const DataFramePtr &df, const RowSampling &sampling)
{
    if (!df || sampling.keeps_all())
        return df;
    const std::vector<int64_t> rows = sample_row_numbers(sampling, df->row_count());
    return df->take(rows);
}

DataFramePtr SourceLoader::read_query(QSqlQuery &query, const RowSampling &sampling, const ProgressControl &control)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    const auto columns = size_t(rec.count());
    // Only the rows the sampling keeps are held: a TOP sample stops reading when it has them,
    // the others hold at most their row count while the query runs on.
    RowSampler sampler(sampling);
    std::vector<QVariantList> values(columns);
    // However many rows the sampling asks for, they must fit in memory.
    const int64_t memory_limit = query_memory_limit_bytes();
    int64_t held = 0;
    const bool top = sampling.method == SamplingMethod::TOP;
    for (int64_t n = 0;; ++n) {
        if (top && n >= std::max<int64_t>(0, sampling.rows))
            break;
        if ((n & 1023) == 1023)
            control.check();
        if (!query.next()) {
            // The end of the rows, or a failure (an interruption among them) part way.
            control.check();
            if (query.lastError().isValid())
                throw VTLError(query.lastError().text());
            break;
        }
        const int64_t slot = sampler.offer();
        if (slot < 0)
            continue;
        for (size_t i = 0; i < columns; ++i) {
            QVariantList &col = values[i];
            QVariant value = query.value(int(i));
            held += held_bytes(value);
            if (slot < col.size()) {
                held -= held_bytes(col[qsizetype(slot)]);
                col[qsizetype(slot)] = std::move(value);
            } else {
                col << std::move(value);
            }
        }
        if (held > memory_limit)
            throw VTLError(QStringLiteral("its rows need more than %1 MB of memory; choose a smaller sample or narrow the query")
                               .arg(memory_limit >> 20));
    }
    const std::vector<int64_t> order = sampler.slots_in_order();
    std::vector<ColumnPtr> cols;
    for (QVariantList &v : values) {
        QVariantList in_order;
        in_order.reserve(qsizetype(order.size()));
        for (int64_t slot : order)
            in_order << v[qsizetype(slot)];
        v.clear();
        cols.push_back(Column::from_variants(in_order));
    }
    return DataFrame::make(names, std::move(cols));
}

int64_t SourceLoader::query_memory_limit_bytes()
{
    const int64_t set = g_query_memory_limit.load();
    return set > 0 ? set : default_query_memory_limit();
}

void SourceLoader::set_query_memory_limit_bytes(int64_t bytes)
{
    g_query_memory_limit = std::max<int64_t>(0, bytes);
}

int SourceLoader::query_time_limit_seconds()
{
    return g_query_time_limit.load();
}

void SourceLoader::set_query_time_limit_seconds(int seconds)
{
    g_query_time_limit = seconds > 0 ? seconds : QUERY_TIME_LIMIT_SECONDS_DEFAULT;
}

DataFramePtr SourceLoader::load_file(const QString &name, const QString &read_path, const RowSampling &sampling, ReadReport *report,
                                     const ProgressControl &control)
{
    try {
        return read_local_file(name, read_path, sampling, report, control);
    } catch (const DataReadError &e) {
        // The readers name the path they read; the user knows the file by its own name.
        if (read_path == name)
            throw;
        throw DataReadError(name, e.line(), e.column(), e.problem());
    }
}

DataFramePtr SourceLoader::load(const ConnConf &conf, const RowSampling &sampling, ReadReport *report,
                                const ProgressControl &control)
{
    switch (conf.conn_type) {
    case VTLConn::LOCAL_FILE: {
        const QString path = conf.text(QStringLiteral("file_path"));
        if (path.isEmpty())
            throw VTLUserError(QStringLiteral("No file path given"));
        return load_file(path, path, sampling, report, control);
    }
    case VTLConn::IN_MEMORY: {
        const auto *mem = dynamic_cast<const InMemoryConnConf *>(&conf);
        if (!mem || !mem->df)
            throw VTLError(QStringLiteral("The in-memory data is no longer available"));
        return sample(mem->df, sampling);
    }
    case VTLConn::SQLITE:
        return load_sqlite(conf, sampling, control);
    default:
        break;
    }
    throw VTLError(QStringLiteral("%1 data is read through a cloud node; this worksheet has none")
                       .arg(VTLConnNames::get_name(conf.conn_type)));
}

}  // namespace vantrelcore
