#pragma once
// The user's stored user-defined functions: one Python file per function in the user's
// folder of the application's home folder, named after the function in lower case (so names
// are case-insensitive). Thread-safe; every call reads or writes the disk.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace vantrelcore {

class UdfStore {
public:
    // "<home>/vantrel/udf" unless set.
    static QString folder();
    static void set_folder(const QString &path);

    // The file that holds the function of that name; "" when the name cannot be a file name
    // (empty, or nothing left after sanitising).
    static QString file_for(const QString &name);
    // The stored code; "" when none is stored.
    static QString get_code(const QString &name);
    // Stores the code under the name, replacing what was stored; false when it cannot.
    static bool save(const QString &name, const QString &code);
    // Deletes the stored function; false when there was none or it cannot be deleted.
    static bool remove(const QString &name);
    // The names of the stored functions (lower case, each beginning with "udf_"), sorted.
    static QStringList names();

private:
    static QMutex &mutex();
};

}  // namespace vantrelcore
