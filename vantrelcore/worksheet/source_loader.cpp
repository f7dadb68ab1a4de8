#include "vantrelcore/worksheet/source_loader.h"

#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/io/json_reader.h"
#include "vantrelcore/io/xlsx_reader.h"
#include "vantrelcore/steps/sqlite_guard.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vantrelcore {

namespace {

QAtomicInteger<quint64> g_connection_counter;

DataFramePtr load_sqlite(const ConnConf &conf, const RowSampling &sampling)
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
    // A connection of this thread's own, removed before returning.
    const QString name = QStringLiteral("vantrel_load_%1").arg(g_connection_counter.fetchAndAddRelaxed(1));
    DataFramePtr out;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = QStringLiteral("Could not open the SQLite database %1: %2")
                        .arg(QDir::toNativeSeparators(path), db.lastError().text());
        } else {
            try {
                const SqliteGuard guard(db, SqliteGuard::Access::READ_ONLY);
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (!q.exec(query_text))
                    error = QStringLiteral("The query on %1 failed: %2").arg(QDir::toNativeSeparators(path), q.lastError().text());
                else
                    out = SourceLoader::read_query(q, sampling);
            } catch (const VTLError &e) {
                error = e.message();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw VTLUserError(error);
    return out;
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

DataFramePtr SourceLoader::read_query(QSqlQuery &query, const RowSampling &sampling)
{
    const QSqlRecord rec = query.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    std::vector<QVariantList> values(size_t(rec.count()));
    const bool top = sampling.method == SamplingMethod::TOP;
    int64_t n = 0;
    while (query.next()) {
        if (top && n >= sampling.rows)
            break;
        for (int i = 0; i < rec.count(); ++i)
            values[size_t(i)] << query.value(i);
        ++n;
    }
    std::vector<ColumnPtr> cols;
    for (auto &v : values)
        cols.push_back(Column::from_variants(v));
    DataFramePtr out = DataFrame::make(names, std::move(cols));
    return top ? out : sample(out, sampling);
}

DataFramePtr SourceLoader::load(const ConnConf &conf, const RowSampling &sampling, ReadReport *report)
{
    switch (conf.conn_type) {
    case VTLConn::LOCAL_FILE: {
        const QString path = conf.text(QStringLiteral("file_path"));
        if (path.isEmpty())
            throw VTLUserError(QStringLiteral("No file path given"));
        const QFileInfo info(path);
        if (!info.exists())
            throw VTLUserError(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
        if (info.isDir())
            throw VTLUserError(QStringLiteral("%1 is a folder, not a data file").arg(QDir::toNativeSeparators(path)));
        const QString suffix = info.suffix().toLower();
        if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv") || suffix == QLatin1String("tab")
            || suffix == QLatin1String("txt")) {
            CsvReadOptions options;
            options.sampling = sampling;
            options.report = report;
            options.max_columns = core_conf_glbl.reading.max_columns;
            options.delimiter = suffix == QLatin1String("csv") ? ',' : '\t';
            if (suffix == QLatin1String("txt")) {
                // Tab-separated when the first line holds a tab, comma-separated otherwise.
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    throw VTLUserError(QStringLiteral("Could not read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
                options.delimiter = f.readLine(1 << 20).contains('\t') ? '\t' : ',';
            }
            return CsvReader::read_file(path, options);
        }
        if (suffix == QLatin1String("json") || suffix == QLatin1String("jsonl") || suffix == QLatin1String("ndjson")) {
            JsonReadOptions options;
            options.sampling = sampling;
            return JsonReader::read_file(path, options);
        }
        if (suffix == QLatin1String("xlsx")) {
            XlsxReadOptions options;
            options.sampling = sampling;
            return XlsxReader::read_file(path, options);
        }
        throw VTLUserError(QStringLiteral("The file type of %1 cannot be loaded").arg(QDir::toNativeSeparators(path)));
    }
    case VTLConn::IN_MEMORY: {
        const auto *mem = dynamic_cast<const InMemoryConnConf *>(&conf);
        if (!mem || !mem->df)
            throw VTLError(QStringLiteral("The in-memory data is no longer available"));
        return sample(mem->df, sampling);
    }
    case VTLConn::SQLITE:
        return load_sqlite(conf, sampling);
    default:
        break;
    }
    throw VTLError(QStringLiteral("%1 data is read through a cloud node; this worksheet has none")
                       .arg(VTLConnNames::get_name(conf.conn_type)));
}

}  // namespace vantrelcore
