/*
 * Supplies the texts of each connection type from one table and turns text back into a type.
 * Lookups by type go through info(), which throws for a type without a row, so a new enumeration
 * member needs a row here before its name or icon can be asked for. Parsing scans the same rows
 * the other way: from_text() answers an unknown text with no value, and from_value() turns that
 * into an exception.
 */
#include "vantrelcore/conn/vtl_conn.h"

#include "vantrelcore/core_def.h"

namespace vantrelcore {

namespace {

// The name is the one column parsing compares, and value() is derived from it, so renaming a row
// changes both.
struct ConnTypeInfo {
    VTLConn conn_type;
    const char *name;
    const char *display_name;
    const char *icon;
};

// One row per member, in the enumeration's order.
const ConnTypeInfo kConnTypes[] = {
    {VTLConn::LOCAL_FILE, "LOCAL_FILE", "Local File", "local_file"},
    {VTLConn::NODE_FILE, "NODE_FILE", "Node File", "node_file"},
    {VTLConn::S3, "S3", "S3", "s3"},
    {VTLConn::REDSHIFT, "REDSHIFT", "Redshift", "redshift"},
    {VTLConn::SNOWFLAKE, "SNOWFLAKE", "Snowflake", "snowflake"},
    {VTLConn::POSTGRESQL, "POSTGRESQL", "PostgreSQL", "postgresql"},
    {VTLConn::MYSQL, "MYSQL", "MySQL", "mysql"},
    {VTLConn::SQLITE, "SQLITE", "SQLite", "sqlite"},
    {VTLConn::ATHENA, "ATHENA", "Athena", "athena"},
    {VTLConn::HIVE_HADOOP, "HIVE_HADOOP", "Hive Hadoop", "hive_hadoop"},
    {VTLConn::MSSQL, "MSSQL", "SQL Server", "mssql"},
    {VTLConn::ORACLE, "ORACLE", "Oracle", "oracle"},
    {VTLConn::ELASTIC_SEARCH, "ELASTIC_SEARCH", "Elasticsearch", "elastic_search"},
    {VTLConn::AWS_ELASTIC_SEARCH, "AWS_ELASTIC_SEARCH", "AWS Elasticsearch", "aws_elastic_search"},
    {VTLConn::CUSTOM_DB, "CUSTOM_DB", "Custom DB", "custom_db"},
    {VTLConn::IN_MEMORY, "IN_MEMORY", "In Memory", "in_memory"},
};

const ConnTypeInfo &info(VTLConn conn_type)
{
    // Matches on the member and not on its position, so only all() depends on the row order.
    for (const ConnTypeInfo &row : kConnTypes)
        if (row.conn_type == conn_type)
            return row;
    throw VTLError(QStringLiteral("Unknown connection type (%1).").arg(int(conn_type)));
}

}  // namespace

QList<VTLConn> VTLConns::all()
{
    QList<VTLConn> list;
    for (const ConnTypeInfo &row : kConnTypes)
        list << row.conn_type;
    return list;
}

QString VTLConns::name(VTLConn conn_type)
{
    return QString::fromLatin1(info(conn_type).name);
}

QString VTLConns::value(VTLConn conn_type)
{
    return name(conn_type).toLower();
}

std::optional<VTLConn> VTLConns::from_text(const QString &text)
{
    const QString t = text.trimmed();
    // Values need no second pass, being names in lower case: " Hive_Hadoop " and "hive_hadoop"
    // both give HIVE_HADOOP, while the display name "Hive Hadoop" does not match.
    for (const ConnTypeInfo &row : kConnTypes)
        if (t.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.conn_type;
    return std::nullopt;
}

VTLConn VTLConns::from_value(const QString &text)
{
    if (const auto conn_type = from_text(text))
        return *conn_type;
    throw VTLError(QStringLiteral("Unknown connection type \"%1\".").arg(text));
}

bool VTLConns::is_read_locally(VTLConn conn_type)
{
    return conn_type == VTLConn::LOCAL_FILE || conn_type == VTLConn::IN_MEMORY;
}

QString VTLConnNames::get_name(VTLConn conn_type)
{
    return QString::fromLatin1(info(conn_type).display_name);
}

QString VTLConnIcons::get_icon_path(VTLConn conn_type)
{
    return QStringLiteral(":/rc/img/explorer_types/%1.png").arg(QLatin1String(info(conn_type).icon));
}

}  // namespace vantrelcore
