#pragma once
// Questions about files on the local disk. Safe to use from any thread.

#include <QString>
#include <QStringList>

namespace vantrelcore {

class LocalFile {
public:
    // The suffixes (lower case, with the dot) of the files the application loads as
    // worksheets: text tables, JSON, spreadsheets and its own worksheet files.
    static QStringList app_file_suffixes();
    // True when the application can open the file as a worksheet: a path that is not a
    // folder and ends (in any case) with one of app_file_suffixes().
    static bool can_app_open(const QString &file_path);
    // True for a readable zip archive (judged by its end-of-archive record, as zip readers
    // find it), whatever its name.
    static bool is_zip_file(const QString &file_path);
};

}  // namespace vantrelcore
