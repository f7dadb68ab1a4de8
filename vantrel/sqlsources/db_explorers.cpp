/*
 * Pairs each database with its connection configuration class and VTLConn value, and writes the
 * SELECT text its query editor starts with. A constructor hands a factory to RelationalExplorer,
 * which at once builds conn_conf from it with validation bypassed; the constructor body then sets
 * conn_type. Later, when the base builds its boxes, it calls get_sample_sql() without arguments
 * and the virtual call reaches the override here, if there is one.
 */
#include "sqlsources/db_explorers.h"

#include "vantrelcore/conn/relational_conn_conf.h"

namespace vantrel {

using namespace vantrelcore;

namespace {

// The count is written as bare digits without grouping, since "1,000" would break the SQL; no
// argument gives 1000. It is not range-checked: 0 or a negative number goes into the text as it
// is.
QString rows(std::optional<int> total_rows)
{
    return QString::number(total_rows.value_or(RelationalExplorer::DEFAULT_TOTAL_ROWS));
}

// SELECT * FROM <table> with a commented-out filter and LIMIT <rows>.
QString limit_form(const QString &table_name, std::optional<int> total_rows)
{
    // The line break before LIMIT ends the "--" comment; without it the limit would be commented
    // out too and the query would ask for the whole table.
    return QStringLiteral("SELECT * \nFROM ") + table_name + QStringLiteral(" \n-- WHERE col1 > 1 AND col2 > 2 \nLIMIT ") +
           rows(total_rows);
}

// The whole table, no row limit.
QString plain_form(const QString &table_name)
{
    // The callers drop their total_rows argument, so a count passed to them does not change the
    // text.
    return QStringLiteral("SELECT  * \nFROM ") + table_name + QStringLiteral("  ");
}

}  // namespace

SqLiteExplorer::SqLiteExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<SqLiteConnConf>())
{
    // conn_type is inherited, so it cannot stand in the initialiser list; the base constructor has
    // already run by now and cannot rely on this value.
    conn_type = VTLConn::SQLITE;
}

QString SqLiteExplorer::get_sample_sql(const std::optional<QString> &, std::optional<int> total_rows) const
{
    return QStringLiteral("select * \nfrom artists \n-- where Name = 'Queen' \nlimit ") + rows(total_rows);
}

MYSQLExplorer::MYSQLExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<MYSQLConnConf>())
{
    conn_type = VTLConn::MYSQL;
}

PostgreSQLExplorer::PostgreSQLExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<PostgreSQLConnConf>())
{
    conn_type = VTLConn::POSTGRESQL;
}

RedshiftExplorer::RedshiftExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<RedshiftConnConf>())
{
    conn_type = VTLConn::REDSHIFT;
}

QString RedshiftExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int> total_rows) const
{
    return limit_form(table_name.value_or(QStringLiteral("public.sales")), total_rows);
}

SnowflakeExplorer::SnowflakeExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<SnowflakeConnConf>())
{
    conn_type = VTLConn::SNOWFLAKE;
}

QString SnowflakeExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int> total_rows) const
{
    return limit_form(table_name.value_or(QStringLiteral("ITEM")), total_rows);
}

MSSQLExplorer::MSSQLExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<MSSQLConnConf>())
{
    conn_type = VTLConn::MSSQL;
}

QString MSSQLExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int> total_rows) const
{
    // TOP belongs in the select list, so the count comes before the table. Nothing follows the
    // commented-out filter, which can therefore end the text without a line break.
    return QStringLiteral("SELECT TOP ") + rows(total_rows) + QStringLiteral(" * \nFROM ") +
           table_name.value_or(QStringLiteral("user_details")) + QStringLiteral(" \n-- WHERE col1 > 1 AND col2 > 2 ");
}

OracleExplorer::OracleExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<OracleConnConf>())
{
    conn_type = VTLConn::ORACLE;
}

QString OracleExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int> total_rows) const
{
    // The ROWNUM condition is live, so further filters join it with AND. Oracle numbers the rows
    // before it sorts them: an ORDER BY added to this same SELECT sorts just the rows already
    // picked.
    return QStringLiteral("SELECT  * \nFROM ") + table_name.value_or(QStringLiteral("user_details")) +
           QStringLiteral(" \nWHERE ROWNUM <= ") + rows(total_rows) + QStringLiteral(" ");
}

HiveHadoopExplorer::HiveHadoopExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<HiveHadoopConnConf>())
{
    conn_type = VTLConn::HIVE_HADOOP;
}

QString HiveHadoopExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int>) const
{
    return plain_form(table_name.value_or(QStringLiteral("student")));
}

AthenaExplorer::AthenaExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<AthenaConnConf>())
{
    conn_type = VTLConn::ATHENA;
}

QString AthenaExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int>) const
{
    return plain_form(table_name.value_or(QStringLiteral("userdata2_parquet")));
}

ElasticSearchExplorer::ElasticSearchExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<ElasticSearchConnConf>())
{
    conn_type = VTLConn::ELASTIC_SEARCH;
}

QString ElasticSearchExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int>) const
{
    // The double quotes let a name hold characters such as a hyphen: logs-a becomes "logs-a".
    // Without a name, an empty pair of quotes is left to fill in.
    return plain_form(QLatin1Char('"') + table_name.value_or(QString()) + QLatin1Char('"'));
}

AWSElasticSearchExplorer::AWSElasticSearchExplorer(const ExplorerArgs &args)
    : RelationalExplorer(args, ConnConfClass::of<AWSElasticSearchConnConf>())
{
    conn_type = VTLConn::AWS_ELASTIC_SEARCH;
}

QString AWSElasticSearchExplorer::get_sample_sql(const std::optional<QString> &table_name, std::optional<int>) const
{
    return plain_form(table_name.value_or(QStringLiteral("books")));
}

CustomExplorer::CustomExplorer(const ExplorerArgs &args) : RelationalExplorer(args, ConnConfClass::of<CustomDBConnConf>())
{
    conn_type = VTLConn::CUSTOM_DB;
}

}  // namespace vantrel
