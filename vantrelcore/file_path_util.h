#pragma once
// Path texts as the engine reads them, whatever their platform: file names, their endings.
// Pure text work, no file is touched. Any thread.

#include <QString>

namespace vantrelcore {

class FilePathUtil {
public:
    // True when the last component of the path ends in an extension: a dot that neither leads
    // the name (".sh", ".bashrc") nor ends it ("notes."). Both "/" and "\" separate components,
    // so node paths and local Windows paths read alike.
    static bool has_extension(const QString &file_path);
};

}  // namespace vantrelcore
