#pragma once
// Guards for SQLite connections that run SQL from outside (the user's SQL step, a query stored
// in a worksheet file): nothing the statement does reaches the file system. Used on the
// thread that owns the connection.

#include <QString>

class QSqlDatabase;
struct sqlite3;

namespace vantrelcore {

struct ProgressControl;

class SqliteGuard {
public:
    enum class Access {
        // Any statement on the connection's own databases (the SQL step's in-memory table).
        OWN_DATABASE,
        // Reading only: SELECT, and WITH leading to a SELECT.
        READ_ONLY,
    };

    // Installs the guard on the connection of `db` (an open QSQLITE connection): no
    // extensions, no attached databases (VACUUM INTO attaches its target file), an authorizer
    // for `access`, and, with a control, interruption on cancel. Throws VTLError when the
    // connection is not one it can guard. The guard is removed when this object goes.
    SqliteGuard(const QSqlDatabase &db, Access access, const ProgressControl *control = nullptr);
    ~SqliteGuard();
    SqliteGuard(const SqliteGuard &) = delete;
    SqliteGuard &operator=(const SqliteGuard &) = delete;

    // True when the statement begins (after blanks, comments and opening parentheses) with
    // SELECT or WITH: what a read-only source may run.
    static bool is_query_text(const QString &sql);

private:
    sqlite3 *_handle = nullptr;
};

}  // namespace vantrelcore
