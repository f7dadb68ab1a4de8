#pragma once
// A file named like a worksheet that is no zip archive: read and judged before anyone is asked
// to add it as a configuration. It may be an auto-configuration text, a worksheet file that
// was cut short (it begins as an archive but its closing record is missing), or neither.
// Reading is bounded in size and never throws; run it off the GUI thread. Plain values.

#include <QString>

namespace vantrelcore {

class AutoConfigFile {
public:
    enum class Kind {
        // An auto-configuration text with its section, whose values can be read.
        CONFIGURATION,
        // A worksheet file that cannot be read as one.
        DAMAGED_WORKSHEET,
        // Neither a worksheet nor a configuration (binary data, a folder, other text).
        NOT_CONFIGURATION,
        // A configuration whose values grow beyond what a value may hold.
        REFUSED_CONFIGURATION,
        // The file could not be read at all.
        UNREADABLE,
    };

    // The largest auto-configuration file read: such a file holds a region and two keys.
    static constexpr qint64 MAX_FILE_SIZE = 64 * 1024;
    // The section the application reads, and its keys.
    static inline const QString SECTION = QStringLiteral("add_cloud_config");

    static AutoConfigFile read(const QString &file_path);

    Kind kind = Kind::UNREADABLE;
    // The whole text, line endings as line feeds; set for a configuration only.
    QString text;
    // Why the file is not a usable configuration, in words for the user; never a value of it.
    QString reason;
};

}  // namespace vantrelcore
