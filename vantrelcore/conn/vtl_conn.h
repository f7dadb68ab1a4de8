#pragma once
// The kinds of data source (connection types), their display names and icons. Usable on
// any thread.

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace vantrelcore {

// In the order the data-source lists show them; IN_MEMORY (data already in the
// application) comes last.
enum class VTLConn {
    LOCAL_FILE = 0,
    NODE_FILE,
    S3,
    REDSHIFT,
    SNOWFLAKE,
    POSTGRESQL,
    MYSQL,
    SQLITE,
    ATHENA,
    HIVE_HADOOP,
    MSSQL,
    ORACLE,
    ELASTIC_SEARCH,
    AWS_ELASTIC_SEARCH,
    CUSTOM_DB,
    IN_MEMORY,
};

// Iteration, names and parsing of VTLConn members.
class VTLConns {
public:
    // Every member, in the enumeration's order.
    static QList<VTLConn> all();
    // The member's name: "LOCAL_FILE", "HIVE_HADOOP", ... (the dictionary forms carry it).
    static QString name(VTLConn conn_type);
    // The member's value: the name in lower case ("local_file", "hive_hadoop", ...), as
    // node-side file names use it.
    static QString value(VTLConn conn_type);
    // A member from its name or value, in any letter case; none when unknown.
    static std::optional<VTLConn> from_text(const QString &text);
    // The same, throwing VTLError with the unknown text when it names no member.
    static VTLConn from_value(const QString &text);
    static VTLConn from_value(VTLConn conn_type) { return conn_type; }
    // True for the kinds the application reads itself (a local file, data in memory);
    // every other kind is read through a cloud node.
    static bool is_read_locally(VTLConn conn_type);
};

// The display name of each connection type: "Local File", "PostgreSQL", ...
class VTLConnNames {
public:
    static QString get_name(VTLConn conn_type);
};

// The Qt resource path of each connection type's image, under ":/rc/img/explorer_types/".
class VTLConnIcons {
public:
    static QString get_icon_path(VTLConn conn_type);
};

}  // namespace vantrelcore

Q_DECLARE_METATYPE(vantrelcore::VTLConn)
