#include "vantrelcore/conn/relational_conn_conf.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantrelcore {

namespace {

ConnConfField row(const char *name, const char *visible_name, bool required, const QString &default_value,
                  const QString &tip, bool password = false, ConnFieldKind kind = ConnFieldKind::TEXT)
{
    return ConnConfField::form(QLatin1String(name),
                               UIMap{.auto_display = true,
                                     .visible_name = QLatin1String(visible_name),
                                     .is_required = required,
                                     .default_value = default_value,
                                     .tip = tip,
                                     .is_password = password},
                               kind);
}

// The connection rows followed by the query and the destination table.
QList<ConnConfField> with_query_fields(QList<ConnConfField> fields)
{
    fields << ConnConfField::plain(QStringLiteral("sql_query")) << ConnConfField::plain(QStringLiteral("target_table_name"));
    return fields;
}

// The last part of a path (either separator).
QString file_name_of(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

}  // namespace

QString RelationalConnConf::friendly_desc() const
{
    const QString kind = VTLConnNames::get_name(conn_type);
    for (const char *key : {"database", "service_name", "schema_name"})
        if (has_field(QLatin1String(key)) && !text(QLatin1String(key)).trimmed().isEmpty())
            return QStringLiteral("%1 (%2)").arg(text(QLatin1String(key)).trimmed(), kind);
    if (has_field(QStringLiteral("file_path")) && !file_name_of(text(QStringLiteral("file_path"))).isEmpty())
        return QStringLiteral("%1 (%2)").arg(file_name_of(text(QStringLiteral("file_path"))), kind);
    for (const char *key : {"host", "account"})
        if (has_field(QLatin1String(key)) && !text(QLatin1String(key)).trimmed().isEmpty())
            return QStringLiteral("%1 (%2)").arg(text(QLatin1String(key)).trimmed(), kind);
    return kind;
}

bool RelationalConnConf::is_valid_table_name(const QString &name)
{
    // A table name, optionally after one schema name: letters, digits and underscores, not
    // starting with a digit. Anything else (quotes, blanks, semicolons...) is refused, so the
    // name can always be written as a quoted identifier.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return name.size() <= 128 && pattern.match(name).hasMatch();
}

std::pair<QString, QString> RelationalConnConf::_validate_kind() const
{
    const QString table_name = target_table_name();
    if (!table_name.isEmpty() && !is_valid_table_name(table_name))
        return {QStringLiteral("target_table_name"),
                QStringLiteral("Destination Table Name must start with a letter or an underscore and hold only letters, "
                               "digits and underscores, optionally after a schema name and a dot.")};
    if (has_field(QStringLiteral("s3_staging_dir"))) {
        const QString dir = text(QStringLiteral("s3_staging_dir")).trimmed();
        if (!dir.startsWith(QStringLiteral("s3://"), Qt::CaseInsensitive))
            return {QStringLiteral("s3_staging_dir"), QStringLiteral("S3 Staging Directory must start with s3://.")};
    }
    if (has_field(QStringLiteral("conn_str"))) {
        const QString conn_str = text(QStringLiteral("conn_str")).trimmed();
        if (!conn_str.contains(QStringLiteral("://")))
            return {QStringLiteral("conn_str"),
                    QStringLiteral("Connection String must have the form dialect+driver://user:password@host:port/database.")};
    }
    return {};
}

// ---- SqLiteConnConf

const QList<ConnConfField> &SqLiteConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("file_path", "Database File Path", true, QString(), QStringLiteral("/home/ubuntu/data/chinook.db")),
    });
    return fields;
}

SqLiteConnConf::SqLiteConnConf() : RelationalConnConf(VTLConn::SQLITE, field_list()) {}

SqLiteConnConf::SqLiteConnConf(const ConnConfArgs &args) : SqLiteConnConf()
{
    _apply(args);
}

// ---- MYSQLConnConf

const QList<ConnConfField> &MYSQLConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("mysql.example.com")),
        row("port", "Port", true, QStringLiteral("3306"), QString(), false, ConnFieldKind::PORT),
        row("database", "Database", true, QString(), QStringLiteral("sales")),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
    });
    return fields;
}

MYSQLConnConf::MYSQLConnConf() : RelationalConnConf(VTLConn::MYSQL, field_list()) {}

MYSQLConnConf::MYSQLConnConf(const ConnConfArgs &args) : MYSQLConnConf()
{
    _apply(args);
}

// ---- PostgreSQLConnConf

const QList<ConnConfField> &PostgreSQLConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("postgres.example.com")),
        row("port", "Port", true, QStringLiteral("5432"), QString(), false, ConnFieldKind::PORT),
        row("database", "Database", true, QString(), QStringLiteral("postgres")),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
    });
    return fields;
}

PostgreSQLConnConf::PostgreSQLConnConf() : RelationalConnConf(VTLConn::POSTGRESQL, field_list()) {}

PostgreSQLConnConf::PostgreSQLConnConf(const ConnConfArgs &args) : PostgreSQLConnConf()
{
    _apply(args);
}

// ---- RedshiftConnConf

const QList<ConnConfField> &RedshiftConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("examplecluster.abc123xyz789.us-west-1.redshift.amazonaws.com")),
        row("port", "Port", true, QStringLiteral("5439"), QString(), false, ConnFieldKind::PORT),
        row("database", "Database", true, QStringLiteral("dev"), QString()),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
    });
    return fields;
}

RedshiftConnConf::RedshiftConnConf() : RelationalConnConf(VTLConn::REDSHIFT, field_list()) {}

RedshiftConnConf::RedshiftConnConf(const ConnConfArgs &args) : RedshiftConnConf()
{
    _apply(args);
}

// ---- SnowflakeConnConf

const QList<ConnConfField> &SnowflakeConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("account", "Account", true, QString(), QStringLiteral("xy12345.us-east-2.aws")),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
        row("warehouse", "Warehouse", false, QString(), QStringLiteral("COMPUTE_WH")),
        row("database", "Database", true, QString(), QString()),
        row("schema", "Schema", false, QStringLiteral("PUBLIC"), QString()),
        row("role", "Role", false, QString(), QString()),
    });
    return fields;
}

SnowflakeConnConf::SnowflakeConnConf() : RelationalConnConf(VTLConn::SNOWFLAKE, field_list()) {}

SnowflakeConnConf::SnowflakeConnConf(const ConnConfArgs &args) : SnowflakeConnConf()
{
    _apply(args);
}

// ---- MSSQLConnConf

const QList<ConnConfField> &MSSQLConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("sqlserver.example.com")),
        row("port", "Port", true, QStringLiteral("1433"), QString(), false, ConnFieldKind::PORT),
        row("database", "Database", true, QString(), QStringLiteral("master")),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
        row("driver", "ODBC Driver", false, QStringLiteral("ODBC Driver 17 for SQL Server"), QString()),
    });
    return fields;
}

MSSQLConnConf::MSSQLConnConf() : RelationalConnConf(VTLConn::MSSQL, field_list()) {}

MSSQLConnConf::MSSQLConnConf(const ConnConfArgs &args) : MSSQLConnConf()
{
    _apply(args);
}

// ---- OracleConnConf

const QList<ConnConfField> &OracleConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("oracle.example.com")),
        row("port", "Port", true, QStringLiteral("1521"), QString(), false, ConnFieldKind::PORT),
        row("service_name", "Service Name", true, QString(), QStringLiteral("ORCLPDB1")),
        row("user", "User Name", true, QString(), QString()),
        row("password", "Password", true, QString(), QString(), true),
    });
    return fields;
}

OracleConnConf::OracleConnConf() : RelationalConnConf(VTLConn::ORACLE, field_list()) {}

OracleConnConf::OracleConnConf(const ConnConfArgs &args) : OracleConnConf()
{
    _apply(args);
}

// ---- HiveHadoopConnConf

const QList<ConnConfField> &HiveHadoopConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("hive.example.com")),
        row("port", "Port", true, QStringLiteral("10000"), QString(), false, ConnFieldKind::PORT),
        row("database", "Database", false, QStringLiteral("default"), QString()),
        row("user", "User Name", false, QString(), QString()),
        row("password", "Password", false, QString(), QString(), true),
    });
    return fields;
}

HiveHadoopConnConf::HiveHadoopConnConf() : RelationalConnConf(VTLConn::HIVE_HADOOP, field_list()) {}

HiveHadoopConnConf::HiveHadoopConnConf(const ConnConfArgs &args) : HiveHadoopConnConf()
{
    _apply(args);
}

// ---- AthenaConnConf

const QList<ConnConfField> &AthenaConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("aws_region", "AWS Region", true, QString(), QStringLiteral("us-east-1")),
        row("s3_staging_dir", "S3 Staging Directory", true, QString(), QStringLiteral("s3://my-bucket/athena-results/")),
        row("schema_name", "Schema", false, QStringLiteral("default"), QString()),
        row("work_group", "Work Group", false, QStringLiteral("primary"), QString()),
        row("aws_access_key_id", "AWS Access Key ID", false, QString(), QString(), true),
        row("aws_secret_access_key", "AWS Secret Access Key", false, QString(), QString(), true),
    });
    return fields;
}

AthenaConnConf::AthenaConnConf() : RelationalConnConf(VTLConn::ATHENA, field_list()) {}

AthenaConnConf::AthenaConnConf(const ConnConfArgs &args) : AthenaConnConf()
{
    _apply(args);
}

// ---- ElasticSearchConnConf

const QList<ConnConfField> &ElasticSearchConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("elasticsearch.example.com")),
        row("port", "Port", true, QStringLiteral("9200"), QString(), false, ConnFieldKind::PORT),
        row("user", "User Name", false, QString(), QString()),
        row("password", "Password", false, QString(), QString(), true),
    });
    return fields;
}

ElasticSearchConnConf::ElasticSearchConnConf() : RelationalConnConf(VTLConn::ELASTIC_SEARCH, field_list()) {}

ElasticSearchConnConf::ElasticSearchConnConf(const ConnConfArgs &args) : ElasticSearchConnConf()
{
    _apply(args);
}

// ---- AWSElasticSearchConnConf

const QList<ConnConfField> &AWSElasticSearchConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("host", "Host", true, QString(), QStringLiteral("search-mydomain-abc123.us-east-1.es.amazonaws.com")),
        row("port", "Port", true, QStringLiteral("443"), QString(), false, ConnFieldKind::PORT),
        row("aws_region", "AWS Region", true, QString(), QStringLiteral("us-east-1")),
        row("aws_access_key_id", "AWS Access Key ID", false, QString(), QString(), true),
        row("aws_secret_access_key", "AWS Secret Access Key", false, QString(), QString(), true),
    });
    return fields;
}

AWSElasticSearchConnConf::AWSElasticSearchConnConf() : RelationalConnConf(VTLConn::AWS_ELASTIC_SEARCH, field_list()) {}

AWSElasticSearchConnConf::AWSElasticSearchConnConf(const ConnConfArgs &args) : AWSElasticSearchConnConf()
{
    _apply(args);
}

// ---- CustomDBConnConf

const QList<ConnConfField> &CustomDBConnConf::field_list()
{
    static const QList<ConnConfField> fields = with_query_fields({
        row("conn_str", "Connection String", true, QString(), QStringLiteral("dialect+driver://user:password@host:port/database"), true),
    });
    return fields;
}

CustomDBConnConf::CustomDBConnConf() : RelationalConnConf(VTLConn::CUSTOM_DB, field_list()) {}

CustomDBConnConf::CustomDBConnConf(const ConnConfArgs &args) : CustomDBConnConf()
{
    _apply(args);
}

}  // namespace vantrelcore
