#pragma once
// Puts a QSaveFile in place only when every byte of it reached the disk. Any thread.

#include <QSaveFile>

namespace vantrelcore {

class SaveFileUtil {
public:
    // Writes out what the file still holds in its buffer and only then renames it over the
    // file it replaces. QSaveFile::commit alone reports success when that last write fails (a
    // full disk, a file size limit) and leaves an empty or cut file in place of the old one.
    // False when anything failed: the old file is then left as it was, the temporary file is
    // gone, and file.errorString() says why.
    static bool commit(QSaveFile &file);
};

}  // namespace vantrelcore
