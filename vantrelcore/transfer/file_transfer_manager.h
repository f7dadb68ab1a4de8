#pragma once
// Copies the files of a FileTransferDef between the local disk, a node and S3 cloud storage (any
// pair, either way), in chunks through the nodes' workers (a node reaches S3 for the
// application), reporting each chunk to a progress callback. The kind of a transfer follows
// from its two connection configurations when it has both. get_ready() lists the source files;
// transfer() copies them. Both block: call them on a job's thread.

#include "vantrelcore/transfer/file_status.h"
#include "vantrelcore/transfer/file_transfer_def.h"

#include <QList>

#include <functional>
#include <memory>

namespace vantrelcore {

class APIManager;

// The files of one transfer: the sources once get_ready() has run, the targets as they are
// written.
class FileTransferHandler {
public:
    QList<FileStatus> source_file_status_list;
    QList<FileStatus> target_file_status_list;
};

class FileTransferManager {
public:
    // Called from the transferring thread with a source file path and the bytes of one package.
    using ProgressCallback = std::function<void(const QString &file_path, qint64 byte_count)>;
    static constexpr qint64 CHUNK_BYTES = 4 * 1024 * 1024;

    FileTransferManager(std::shared_ptr<APIManager> api_manager, std::shared_ptr<FileTransferDef> file_transfer_def,
                        ProgressCallback progress_callback = {});

    // Lists the source files (folders and key prefixes walked). Throws VTLError.
    void get_ready();
    // Copies every listed file (get_ready() first when it has not run). Throws VTLError at the
    // first failure (also for a source path that would be written outside a local target
    // folder); the files copied before it stay. Throws CancelledError when `is_cancelled`
    // answers true, which it asks before every file and every package; a file stopped half way
    // to a node leaves nothing there.
    void transfer();

    // Asked from the transferring thread; none: the transfer runs to its end.
    std::function<bool()> is_cancelled;

    FileTransferHandler handler;
    std::shared_ptr<APIManager> api_manager;
    std::shared_ptr<FileTransferDef> file_transfer_def;

    // The target path of a source file: the target folder plus the source path without
    // source_path_to_cut (without its folder when it does not start with it).
    static QString target_path_for(const FileTransferDef &def, const QString &source_path);

private:
    void _copy(const FileStatus &source);
    bool _ready = false;
    ProgressCallback _progress;
};

}  // namespace vantrelcore
