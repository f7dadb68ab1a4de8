#pragma once
// Errors of the file readers and writers. A read error names the file, the line (1-based,
// counting physical lines of the file, so a quoted field with line breaks spans several) and,
// where one applies, the column.

#include "vantrelcore/core_def.h"

#include <QFileInfo>

namespace vantrelcore {

// A file (or pasted text) that cannot be read as a table: empty, ragged rows, an
// unterminated quote, invalid UTF-8, malformed JSON or workbook, or a missing file.
// Message: "<file>: line <n>, column "<name>": <problem>" (the parts that apply). The file is
// the user's choice, so this is an error they can put right.
class DataReadError : public VTLUserError {
public:
    DataReadError(const QString &file, int64_t line, const QString &column, const QString &problem)
        : VTLUserError(compose(file, line, column, problem)), _file(file), _line(line), _column(column), _problem(problem)
    {
    }
    QString file() const { return _file; }
    // 0 when the problem has no line.
    int64_t line() const { return _line; }
    // Empty when the problem has no column.
    QString column() const { return _column; }
    QString problem() const { return _problem; }

    static QString compose(const QString &file, int64_t line, const QString &column, const QString &problem)
    {
        QString where = file;
        if (line > 0)
            where += QStringLiteral(": line %1").arg(line);
        if (!column.isNull())
            where += (line > 0 ? QStringLiteral(", column \"%1\"") : QStringLiteral(": column \"%1\"")).arg(column);
        return where + QStringLiteral(": ") + problem;
    }

private:
    QString _file;
    int64_t _line;
    QString _column;
    QString _problem;
};

// A path the readers can read whole: a regular file (or a link to one). A device, a pipe or a
// socket is refused by its own reason: its reading may never end (a link to /dev/zero) or may
// wait for a writer that never comes (a named pipe).
inline void require_data_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DataReadError(path, 0, QString(), QStringLiteral("the file does not exist"));
    if (info.isDir())
        throw DataReadError(path, 0, QString(), QStringLiteral("this is a folder, not a data file"));
    if (!info.isFile())
        throw DataReadError(path, 0, QString(), QStringLiteral("this is not a regular file (a device, a pipe or a socket)"));
}

// A table that cannot be written: the file cannot be created or written.
class DataWriteError : public VTLError {
public:
    using VTLError::VTLError;
};

}  // namespace vantrelcore
