// The SQL step run locally: the frame becomes a table of an in-memory SQLite database that
// lives only for this call, on the calling thread, under a connection name of its own.
#include "vantrelcore/steps/step_ops.h"

#include "vantrelcore/frame/value_format.h"
#include "vantrelcore/steps/sqlite_guard.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QUuid>
#include <cmath>
#include <cstring>

namespace vantrelcore {

namespace {

// Inside a quoted SQL name a double quote is written twice, so the name a"b becomes "a""b". This
// lets names with blanks, quotes or SQL keywords be used for tables and columns.
QString quote_identifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The declared type matters twice: SQLite derives the column's affinity from it, and the driver
// reports a type based on it for result columns, which typed_column uses to recognise booleans and
// to type columns without values. A change here therefore has to be matched there.
QString declared_type(DType t)
{
    if (dtype_is_integer(t))
        return QStringLiteral("INTEGER");
    if (dtype_is_float(t))
        return QStringLiteral("REAL");
    if (t == DType::BOOL)
        return QStringLiteral("BOOLEAN");
    if (t == DType::DATETIME)
        return QStringLiteral("DATETIME");
    return QStringLiteral("TEXT");
}

// Converts one cell for binding. Missing values become null variants that still carry a type, so
// they are bound as SQL NULL.
QVariant sql_value(const Column &c, int64_t i)
{
    switch (c.dtype()) {
    case DType::FLOAT32:
    case DType::FLOAT64: {
        // For decimals NaN is the mark of a missing value, so it is tested instead of is_null.
        const double d = c.double_data()[static_cast<size_t>(i)];
        return std::isnan(d) ? QVariant(QMetaType::fromType<double>()) : QVariant(d);
    }
    case DType::BOOL:
        return c.is_null(i) ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(c.bool_data()[static_cast<size_t>(i)] ? 1 : 0));
    case DType::OBJECT:
    case DType::CATEGORY:
    case DType::DATETIME:
        // Date-times are stored as their text, which typed_column turns back into date-times when
        // the whole result column parses.
        return c.is_null(i) ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.text(i));
    case DType::UINT64:
        // SQLite integers are signed and 64 bits wide, so values from 2^63 up would not fit. The
        // stored bits are read as unsigned first and then passed as a double, which is exact for
        // whole numbers up to 2^53.
        return c.is_null(i) ? QVariant(QMetaType::fromType<qlonglong>())
                            : QVariant(static_cast<double>(static_cast<uint64_t>(c.int64_data()[static_cast<size_t>(i)])));
    default:
        return c.is_null(i) ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(qlonglong(c.int64_data()[static_cast<size_t>(i)]));
    }
}

bool is_null_value(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A column of the query's result, typed by its values; `declared` is what the driver reports
// for the result column (from the table's declared type where the column comes from one).
ColumnPtr typed_column(const QVariantList &values, QMetaType declared)
{
    // SQLite types each value and not the column, so one pass finds the narrowest type that fits
    // all values, with nulls left out. The tests below run from narrow to wide: 1, 2.5 and null
    // become decimals with NaN for the null, while 1 and "a" become the texts "1" and "a".
    bool all_int = true, all_number = true, all_text = true, any = false;
    for (const QVariant &v : values) {
        if (is_null_value(v))
            continue;
        any = true;
        const int t = v.typeId();
        const bool is_int = t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::ULongLong || t == QMetaType::UInt;
        const bool is_num = is_int || t == QMetaType::Double;
        all_int = all_int && is_int;
        all_number = all_number && is_num;
        all_text = all_text && t == QMetaType::QString;
    }
    const int64_t n = values.size();
    // Without a single value, which includes a result with no rows, the declared type is all there
    // is to go by.
    if (!any) {
        switch (declared.id()) {
        case QMetaType::Bool:
            return Column::nulls(DType::BOOL, n);
        case QMetaType::Int:
        case QMetaType::LongLong:
            return Column::nulls(DType::INT64, n);
        case QMetaType::Double:
            return Column::nulls(DType::FLOAT64, n);
        default:
            return Column::nulls(DType::OBJECT, n);
        }
    }
    // Booleans come back as the integers 0 and 1, so only the declared type tells them from
    // numbers. This test must stay ahead of the plain integer one, which would match as well.
    if (all_int && declared.id() == QMetaType::Bool) {
        std::vector<uint8_t> out(static_cast<size_t>(n), 0), valid(static_cast<size_t>(n), 1);
        for (int64_t i = 0; i < n; ++i) {
            const QVariant &v = values[i];
            if (is_null_value(v))
                valid[static_cast<size_t>(i)] = 0;
            else
                out[static_cast<size_t>(i)] = v.toLongLong() != 0;
        }
        return Column::from_bool(std::move(out), std::move(valid));
    }
    if (all_int) {
        std::vector<int64_t> out(static_cast<size_t>(n), 0);
        std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
        bool missing = false;
        for (int64_t i = 0; i < n; ++i) {
            const QVariant &v = values[i];
            if (is_null_value(v))
                valid[static_cast<size_t>(i)] = 0, missing = true;
            else
                out[static_cast<size_t>(i)] = v.toLongLong();
        }
        // An empty mask stands for a column with nothing missing.
        if (!missing)
            valid.clear();
        return Column::from_int64(std::move(out), std::move(valid));
    }
    if (all_number) {
        // Starts as NaN throughout, so rows skipped as null are already marked missing and no mask
        // is needed.
        std::vector<double> out(static_cast<size_t>(n), NAN);
        for (int64_t i = 0; i < n; ++i)
            if (!is_null_value(values[i]))
                out[static_cast<size_t>(i)] = values[i].toDouble();
        return Column::from_double(std::move(out));
    }
    if (all_text) {
        // Date-times travel as text; a column of nothing but full date-time texts reads back as one.
        std::vector<int64_t> ns(static_cast<size_t>(n), 0);
        std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
        bool dates = true;
        // One text that does not parse ends the loop, and the whole column then stays text.
        for (int64_t i = 0; i < n && dates; ++i) {
            const QVariant &v = values[i];
            if (is_null_value(v)) {
                valid[static_cast<size_t>(i)] = 0;
                continue;
            }
            const QByteArray t = v.toString().toUtf8();
            // A full date and time such as "2024-05-01 10:30:00" has 19 characters. The shorter
            // "2024-05-01" is not tried, so a column of bare dates stays text.
            const auto parsed = t.size() >= 19 ? ValueFormat::parse_datetime(std::string_view(t.constData(), size_t(t.size())))
                                               : std::nullopt;
            if (parsed)
                ns[static_cast<size_t>(i)] = *parsed;
            else
                dates = false;
        }
        if (dates)
            return Column::from_datetime_ns(std::move(ns), std::move(valid));
    }
    // Takes what is left: ordinary texts, byte arrays and mixtures of types. Each value is turned
    // into text by its own type, and nulls keep an empty placeholder that the mask hides.
    QStringList texts;
    std::vector<uint8_t> valid(static_cast<size_t>(n), 1);
    for (int64_t i = 0; i < n; ++i) {
        const QVariant &v = values[i];
        if (is_null_value(v)) {
            valid[static_cast<size_t>(i)] = 0;
            texts << QString();
        } else if (v.typeId() == QMetaType::Double) {
            texts << QString::fromStdString(ValueFormat::float_repr(v.toDouble()));
        } else if (v.typeId() == QMetaType::QByteArray) {
            texts << QString::fromUtf8(v.toByteArray());
        } else {
            texts << v.toString();
        }
    }
    return Column::from_qstrings(texts, std::move(valid));
}

// Opens and removes one named connection around the work, on the calling thread.
class ScopedSqliteConnection {
public:
    // Qt keeps connections in one registry for the whole process, and adding a name again replaces
    // the earlier connection. The random part of the name keeps runs at the same time apart.
    ScopedSqliteConnection() : _name(QStringLiteral("vtl_sql_step_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            throw VTLError(QStringLiteral("Could not open an in-memory SQL database: %1").arg(db.lastError().text()));
    }
    ~ScopedSqliteConnection()
    {
        {
            // The inner block ends the life of this handle before removeDatabase, since Qt expects
            // no handle to be left when a connection is removed.
            QSqlDatabase db = QSqlDatabase::database(_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(_name);
    }
    // Passing false looks the connection up without trying to open it.
    QSqlDatabase db() const { return QSqlDatabase::database(_name, false); }

private:
    QString _name;
};

}  // namespace

DataFramePtr StepOps::run_sql(const DataFrame &df, const QString &sql, const QString &table_name,
                              const ProgressControl &control)
{
    if (table_name.isEmpty())
        throw VTLError(QStringLiteral("The SQL step has no table name"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw VTLError(QStringLiteral("The SQLite driver of Qt is not installed"));
    // Declared outside the block so that the frame survives while the connection and its database
    // are gone before the return.
    DataFramePtr result;
    {
        // Must come first in the block: locals are destroyed in reverse order, so the queries, the
        // guard and `db` go before the connection is removed.
        ScopedSqliteConnection connection;
        QSqlDatabase db = connection.db();
        QStringList defs, marks;
        for (int c = 0; c < df.column_count(); ++c) {
            defs << quote_identifier(df.column_name(c)) + QLatin1Char(' ') + declared_type(df.dtype(c));
            marks << QStringLiteral("?");
        }
        {
            QSqlQuery create(db);
            if (!create.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote_identifier(table_name), defs.join(QStringLiteral(", ")))))
                throw VTLError(QStringLiteral("Could not create the SQL table %1: %2").arg(table_name, create.lastError().text()));
        }
        if (df.column_count() > 0 && df.row_count() > 0) {
            // One transaction for all rows, because SQLite would otherwise commit after every
            // insert. A throw on the way skips the commit, and the database then goes with the
            // connection.
            db.transaction();
            QSqlQuery insert(db);
            // Prepared once and run again for each row. The placeholders are bound by position, so
            // their order is that of the frame's columns.
            if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quote_identifier(table_name), marks.join(QStringLiteral(", ")))))
                throw VTLError(QStringLiteral("Could not fill the SQL table: %1").arg(insert.lastError().text()));
            const int64_t n = df.row_count();
            for (int64_t i = 0; i < n; ++i) {
                // True at row 0 and then every 4096 rows. Loading takes the first 80 percent of
                // the progress: with 10000 rows it reports 0, about 0.33 and about 0.66.
                if ((i & 0xFFF) == 0) {
                    control.check();
                    control.report(0.8 * double(i) / double(n));
                }
                for (int c = 0; c < df.column_count(); ++c)
                    insert.bindValue(c, sql_value(*df.column(c), i));
                if (!insert.exec())
                    throw VTLError(QStringLiteral("Could not fill the SQL table at row %1: %2").arg(i).arg(insert.lastError().text()));
            }
            db.commit();
        }
        control.check();
        // Created after the table is filled, so the step's own CREATE and INSERT statements run
        // without it and the caller's statement runs with it in place.
        const SqliteGuard guard(db, SqliteGuard::Access::OWN_DATABASE, &control);
        QSqlQuery query(db);
        // Rows are read once from first to last, so Qt need not keep the earlier ones for stepping
        // back.
        query.setForwardOnly(true);
        if (!query.exec(sql)) {
            // A cancelled run can surface as a failed query, so cancellation is looked at first
            // and not reported as an SQL error.
            control.check();
            throw VTLError(QStringLiteral("SQL error: %1").arg(query.lastError().text()));
        }
        // A statement such as UPDATE can succeed without giving rows to build a frame from.
        if (!query.isSelect())
            throw VTLError(QStringLiteral("The SQL statement gives no table of results"));
        const QSqlRecord record = query.record();
        const int ncols = record.count();
        // Rows arrive one by one but types are chosen per column, so the cells are collected by
        // column first.
        std::vector<QVariantList> values(static_cast<size_t>(ncols));
        int64_t row = 0;
        while (query.next()) {
            if ((++row & 0xFFF) == 0)
                control.check();
            for (int c = 0; c < ncols; ++c)
                values[static_cast<size_t>(c)] << query.value(c);
        }
        control.check();
        // next() returns false at the end of the rows and also on an error, so without this check
        // a broken read would pass for a short result.
        if (query.lastError().isValid())
            throw VTLError(QStringLiteral("SQL error: %1").arg(query.lastError().text()));
        QStringList names;
        std::vector<ColumnPtr> columns;
        for (int c = 0; c < ncols; ++c) {
            QString name = record.fieldName(c);
            // A result may repeat a name ("SELECT a, a"); the frame needs unique ones.
            const QString base = name;
            // Counts up until the name is free: "a, a, a" gives a, a_1, a_2, and "a, a, a_1" gives
            // a, a_1, a_1_1.
            for (int k = 1; names.contains(name); ++k)
                name = base + QLatin1Char('_') + QString::number(k);
            names << name;
            columns.push_back(typed_column(values[static_cast<size_t>(c)], record.field(c).metaType()));
        }
        result = DataFrame::make(names, std::move(columns));
    }
    control.report(1.0);
    return result;
}

}  // namespace vantrelcore
