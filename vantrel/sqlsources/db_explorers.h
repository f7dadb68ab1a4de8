/*
 * Declares one RelationalExplorer subclass for each kind of database; none adds a field, so what
 * differs is set by the constructor or answered by get_sample_sql. The configuration class passed
 * to the base and the conn_type must belong to the same database, because the connection form is
 * built from that class. A further kind needs such a constructor, and an override where the base's
 * closing "limit" does not suit its dialect.
 */
#pragma once
// The twelve database explorers of the Explore tab: each names its connection configuration
// class and connection type and, where its dialect asks for it, its own sample query. Everything
// else comes from RelationalExplorer. GUI thread.

#include "sqlsources/relational_explorer.h"

namespace vantrel {

class SqLiteExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit SqLiteExplorer(const ExplorerArgs &args);
    // Always reads the table artists; only the row count follows the arguments.
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

// Keeps the base's sample query, which without arguments reads table1 and ends in "limit 1000".
class MYSQLExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit MYSQLExplorer(const ExplorerArgs &args);
};

class PostgreSQLExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit PostgreSQLExplorer(const ExplorerArgs &args);
};

class RedshiftExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit RedshiftExplorer(const ExplorerArgs &args);
    // The default arguments repeat the base's because C++ takes them from the static type of the
    // call, not from the override that runs; other values here would make the same call give
    // another text through a base pointer.
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class SnowflakeExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit SnowflakeExplorer(const ExplorerArgs &args);
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class MSSQLExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit MSSQLExplorer(const ExplorerArgs &args);
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class OracleExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit OracleExplorer(const ExplorerArgs &args);
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class HiveHadoopExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit HiveHadoopExplorer(const ExplorerArgs &args);
    // total_rows is there to match the base's signature and is ignored: the text asks for the
    // whole table whatever count is passed.
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class AthenaExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit AthenaExplorer(const ExplorerArgs &args);
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class ElasticSearchExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit ElasticSearchExplorer(const ExplorerArgs &args);
    // Ignores total_rows too, and puts the table name in double quotes.
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

class AWSElasticSearchExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit AWSElasticSearchExplorer(const ExplorerArgs &args);
    QString get_sample_sql(const std::optional<QString> &table_name = std::nullopt,
                           std::optional<int> total_rows = std::nullopt) const override;
};

// Starts from the base's "limit" query, which has to be edited by hand where the connected
// database has no such clause.
class CustomExplorer : public RelationalExplorer {
    Q_OBJECT
public:
    explicit CustomExplorer(const ExplorerArgs &args);
};

}  // namespace vantrel
