#pragma once
// Connection configurations of relational databases and SQL-speaking search engines. Each
// kind declares its connection fields in form order with their UIMap, followed by the
// query to run (sql_query) and the destination table (target_table_name), which have no
// form row. Passwords, keys and connection strings are secret.

#include "vantrelcore/conn/conn_conf.h"

namespace vantrelcore {

// Base of the relational kinds.
class RelationalConnConf : public ConnConf {
public:
    QString sql_query() const { return text(QStringLiteral("sql_query")); }
    void set_sql_query(const QString &query) { set_value(QStringLiteral("sql_query"), query); }
    QString target_table_name() const { return text(QStringLiteral("target_table_name")); }
    void set_target_table_name(const QString &name) { set_value(QStringLiteral("target_table_name"), name); }

    // True for a destination table name the program accepts: [schema.]table of letters, digits
    // and underscores, not starting with a digit, at most 128 characters.
    static bool is_valid_table_name(const QString &name);

    // "<database> (<kind>)", or the host, or the kind alone.
    QString friendly_desc() const override;

protected:
    using ConnConf::ConnConf;
    std::pair<QString, QString> _validate_kind() const override;
};

class SqLiteConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    SqLiteConnConf();
    explicit SqLiteConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<SqLiteConnConf>(*this); }
};

class MYSQLConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    MYSQLConnConf();
    explicit MYSQLConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<MYSQLConnConf>(*this); }
};

class PostgreSQLConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    PostgreSQLConnConf();
    explicit PostgreSQLConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<PostgreSQLConnConf>(*this); }
};

class RedshiftConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    RedshiftConnConf();
    explicit RedshiftConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<RedshiftConnConf>(*this); }
};

class SnowflakeConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    SnowflakeConnConf();
    explicit SnowflakeConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<SnowflakeConnConf>(*this); }
};

class MSSQLConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    MSSQLConnConf();
    explicit MSSQLConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<MSSQLConnConf>(*this); }
};

class OracleConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    OracleConnConf();
    explicit OracleConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<OracleConnConf>(*this); }
};

class HiveHadoopConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    HiveHadoopConnConf();
    explicit HiveHadoopConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<HiveHadoopConnConf>(*this); }
};

class AthenaConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    AthenaConnConf();
    explicit AthenaConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<AthenaConnConf>(*this); }
};

class ElasticSearchConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    ElasticSearchConnConf();
    explicit ElasticSearchConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<ElasticSearchConnConf>(*this); }
};

class AWSElasticSearchConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    AWSElasticSearchConnConf();
    explicit AWSElasticSearchConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<AWSElasticSearchConnConf>(*this); }
};

class CustomDBConnConf final : public RelationalConnConf {
public:
    // Every field at its default, not validated.
    CustomDBConnConf();
    explicit CustomDBConnConf(const ConnConfArgs &args);
    static const QList<ConnConfField> &field_list();
    ConnConfPtr clone() const override { return std::make_shared<CustomDBConnConf>(*this); }
};

}  // namespace vantrelcore
