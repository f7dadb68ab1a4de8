#pragma once
// One source file of a transfer: its path, size and modification time. A plain record: any thread.

#include <QString>
#include <cstdint>

namespace vantrelcore {

class FileStatus {
public:
    QString file_path;
    // Bytes.
    int64_t file_size = 0;
    // Last modification, seconds since the Unix epoch.
    double file_epoch = 0.0;
};

}  // namespace vantrelcore
