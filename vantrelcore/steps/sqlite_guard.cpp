/*
 * Restricts one open SQLite connection for as long as a SqliteGuard object lives. The constructor
 * takes the raw handle out of the Qt driver and sets its switches and callbacks on it; the
 * destructor clears the callbacks. SQLite asks the authorizer while it prepares a statement and
 * the progress handler while it runs one, so the guard must exist before the statement is
 * prepared. is_query_text looks at the text alone and needs no connection.
 */
#include "vantrelcore/steps/sqlite_guard.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/progress_control.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <cstring>
#include <sqlite3.h>

namespace vantrelcore {

namespace {

sqlite3 *sqlite_handle(const QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The type name is compared before the cast below, because the driver of another database
    // hands out a handle of another type.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

bool is_extension_loader(const char *function)
{
    return function && std::strcmp(function, "load_extension") == 0;
}

// The statement works on the connection's own databases only.
int deny_outside_access(void *, int action, const char *arg1, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return is_extension_loader(arg1) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

// Reading only: every action that is not part of a query is refused.
int allow_reading_only(void *, int action, const char *arg1, const char *, const char *, const char *)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return is_extension_loader(arg1) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// Called by SQLite every few thousand virtual machine steps: a non-zero answer interrupts
// the statement, so that cancel stops even a runaway recursive query.
int interrupt_when_cancelled(void *control)
{
    return static_cast<const ProgressControl *>(control)->cancelled() ? 1 : 0;
}

}  // namespace

SqliteGuard::SqliteGuard(const QSqlDatabase &db, Access access, const ProgressControl *control)
    : _handle(sqlite_handle(db))
{
    // A throw here leaves no object behind, so the destructor can rely on a non-null handle.
    if (!_handle)
        throw VTLError(QStringLiteral("The SQLite connection could not be secured"));
    sqlite3_db_config(_handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(_handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(_handle, access == Access::READ_ONLY ? &allow_reading_only : &deny_outside_access, nullptr);
    // SQLite keeps the bare pointer, so the control must outlive the guard.
    if (control)
        sqlite3_progress_handler(_handle, 10000, &interrupt_when_cancelled, const_cast<ProgressControl *>(control));
}

SqliteGuard::~SqliteGuard()
{
    // The connection must still be open here, as both calls use its handle.
    sqlite3_progress_handler(_handle, 0, nullptr, nullptr);
    sqlite3_set_authorizer(_handle, nullptr, nullptr);
}

bool SqliteGuard::is_query_text(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Each pass drops blanks and parentheses, then one comment. A "-- a" line followed by "(select
    // 1" takes two passes and leaves i at "select".
    for (;;) {
        while (i < n && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
            ++i;
        if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
            continue;
        }
        break;
    }
    qsizetype j = i;
    while (j < n && (sql[j].isLetter() || sql[j].isDigit() || sql[j] == QLatin1Char('_')))
        ++j;
    // The whole word counts: "SELECTED" fails, "select*" passes, and empty text gives an empty
    // word and false. WITH can also head an INSERT, which the READ_ONLY authorizer refuses.
    const QString word = sql.mid(i, j - i).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH");
}

}  // namespace vantrelcore
