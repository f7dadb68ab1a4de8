#include "vantrelcore/conn/conn_conf_factory.h"

#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/conn/relational_conn_conf.h"
#include "vantrelcore/core_def.h"

namespace vantrelcore {

namespace {

template <class T>
ConnConfPtr make(const ConnConfArgs &args)
{
    return std::make_shared<T>(args);
}

}  // namespace

ConnConfPtr ConnConfFactory::create(VTLConn conn_type, const ConnConfArgs &args)
{
    switch (conn_type) {
    case VTLConn::LOCAL_FILE:
        return make<LocalFileConnConf>(args);
    case VTLConn::NODE_FILE:
        return make<NodeFileConnConf>(args);
    case VTLConn::S3:
        return make<S3ConnConf>(args);
    case VTLConn::IN_MEMORY:
        return make<InMemoryConnConf>(args);
    case VTLConn::SQLITE:
        return make<SqLiteConnConf>(args);
    case VTLConn::MYSQL:
        return make<MYSQLConnConf>(args);
    case VTLConn::POSTGRESQL:
        return make<PostgreSQLConnConf>(args);
    case VTLConn::REDSHIFT:
        return make<RedshiftConnConf>(args);
    case VTLConn::SNOWFLAKE:
        return make<SnowflakeConnConf>(args);
    case VTLConn::MSSQL:
        return make<MSSQLConnConf>(args);
    case VTLConn::ORACLE:
        return make<OracleConnConf>(args);
    case VTLConn::HIVE_HADOOP:
        return make<HiveHadoopConnConf>(args);
    case VTLConn::ATHENA:
        return make<AthenaConnConf>(args);
    case VTLConn::ELASTIC_SEARCH:
        return make<ElasticSearchConnConf>(args);
    case VTLConn::AWS_ELASTIC_SEARCH:
        return make<AWSElasticSearchConnConf>(args);
    case VTLConn::CUSTOM_DB:
        return make<CustomDBConnConf>(args);
    }
    throw VTLError(QStringLiteral("Unknown connection type (%1).").arg(int(conn_type)));
}

const QList<ConnConfField> &ConnConfFactory::fields(VTLConn conn_type)
{
    switch (conn_type) {
    case VTLConn::LOCAL_FILE:
        return LocalFileConnConf::field_list();
    case VTLConn::NODE_FILE:
        return NodeFileConnConf::field_list();
    case VTLConn::S3:
        return S3ConnConf::field_list();
    case VTLConn::IN_MEMORY:
        return InMemoryConnConf::field_list();
    case VTLConn::SQLITE:
        return SqLiteConnConf::field_list();
    case VTLConn::MYSQL:
        return MYSQLConnConf::field_list();
    case VTLConn::POSTGRESQL:
        return PostgreSQLConnConf::field_list();
    case VTLConn::REDSHIFT:
        return RedshiftConnConf::field_list();
    case VTLConn::SNOWFLAKE:
        return SnowflakeConnConf::field_list();
    case VTLConn::MSSQL:
        return MSSQLConnConf::field_list();
    case VTLConn::ORACLE:
        return OracleConnConf::field_list();
    case VTLConn::HIVE_HADOOP:
        return HiveHadoopConnConf::field_list();
    case VTLConn::ATHENA:
        return AthenaConnConf::field_list();
    case VTLConn::ELASTIC_SEARCH:
        return ElasticSearchConnConf::field_list();
    case VTLConn::AWS_ELASTIC_SEARCH:
        return AWSElasticSearchConnConf::field_list();
    case VTLConn::CUSTOM_DB:
        return CustomDBConnConf::field_list();
    }
    throw VTLError(QStringLiteral("Unknown connection type (%1).").arg(int(conn_type)));
}

ConnConfPtr ConnConfFactory::create_or_get(const ConnConfPtr &conf)
{
    if (!conf)
        throw VTLError(QStringLiteral("No connection configuration was given."));
    return conf;
}

ConnConfPtr ConnConfFactory::create_or_get(const QVariantMap &dict)
{
    const QVariant type_value = dict.value(QStringLiteral("conn_type"));
    const QString type_text = type_value.toString().trimmed();
    if (type_text.isEmpty())
        throw VTLError(QStringLiteral("The connection configuration names no connection type (conn_type)."));
    const auto conn_type = VTLConns::from_text(type_text);
    if (!conn_type)
        throw VTLError(QStringLiteral("Unknown connection type \"%1\".").arg(type_text));
    return create(*conn_type, {.values = dict, .bypass_validation = true});
}

ConnConfPtr ConnConfFactory::create_or_get(const QVariant &value)
{
    ConnConf::register_meta_types();
    if (value.metaType() == QMetaType::fromType<ConnConfPtr>())
        return create_or_get(value.value<ConnConfPtr>());
    if (value.typeId() == QMetaType::QVariantMap)
        return create_or_get(value.toMap());
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return create_or_get(map);
    }
    if (!value.isValid() || value.isNull())
        throw VTLError(QStringLiteral("No connection configuration was given."));
    throw VTLError(QStringLiteral("A connection configuration was expected, not a value of type %1.")
                       .arg(QString::fromLatin1(value.typeName())));
}

}  // namespace vantrelcore
