/*
 * Copies the files of one transfer between this computer, a cloud node and cloud storage. The
 * constructor settles the kind of transfer, get_ready() expands the source paths into a list of
 * files, and transfer() copies that list one file at a time. Each file moves in chunks through
 * this process, even when both ends are remote, and remote ends are reached by requests to a node.
 * Failures and cancellation leave as exceptions, while the handler keeps the source list and the
 * targets finished so far.
 */
#include "vantrelcore/transfer/file_transfer_manager.h"

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/conn_conf.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantrelcore {

namespace {

// The values index the table in type_of(), so their order must match its rows and columns.
enum class Side { LOCAL, NODE, CLOUD };

Side source_side(FileTransferType type)
{
    switch (type) {
    case FileTransferType::NODE_TO_LOCAL:
    case FileTransferType::NODE_TO_NODE:
    case FileTransferType::NODE_TO_CLOUD:
        return Side::NODE;
    case FileTransferType::CLOUD_TO_LOCAL:
    case FileTransferType::CLOUD_TO_NODE:
    case FileTransferType::CLOUD_TO_CLOUD:
        return Side::CLOUD;
    default:
        return Side::LOCAL;
    }
}

Side target_side(FileTransferType type)
{
    switch (type) {
    case FileTransferType::LOCAL_TO_NODE:
    case FileTransferType::NODE_TO_NODE:
    case FileTransferType::CLOUD_TO_NODE:
        return Side::NODE;
    case FileTransferType::LOCAL_TO_CLOUD:
    case FileTransferType::NODE_TO_CLOUD:
    case FileTransferType::CLOUD_TO_CLOUD:
        return Side::CLOUD;
    default:
        return Side::LOCAL;
    }
}

// No connection gives no value, which lets the constructor keep the kind the caller set; a
// connection type that holds no transferable files throws.
std::optional<Side> side_of(const std::shared_ptr<ConnConf> &conn_conf)
{
    if (!conn_conf)
        return std::nullopt;
    switch (conn_conf->conn_type) {
    case VTLConn::LOCAL_FILE:
        return Side::LOCAL;
    case VTLConn::NODE_FILE:
        return Side::NODE;
    case VTLConn::S3:
        return Side::CLOUD;
    default:
        throw VTLError(QStringLiteral("Files cannot be transferred from or to %1 sources").arg(VTLConns::name(conn_conf->conn_type)));
    }
}

// Rows are the source and columns the target: NODE (1) to CLOUD (2) reads types[1][2], which is
// NODE_TO_CLOUD.
FileTransferType type_of(Side source, Side target)
{
    static const FileTransferType types[3][3] = {
        {FileTransferType::LOCAL_TO_LOCAL, FileTransferType::LOCAL_TO_NODE, FileTransferType::LOCAL_TO_CLOUD},
        {FileTransferType::NODE_TO_LOCAL, FileTransferType::NODE_TO_NODE, FileTransferType::NODE_TO_CLOUD},
        {FileTransferType::CLOUD_TO_LOCAL, FileTransferType::CLOUD_TO_NODE, FileTransferType::CLOUD_TO_CLOUD}};
    return types[int(source)][int(target)];
}

FileStatus local_status(const QFileInfo &info)
{
    // Milliseconds become seconds with a fraction, the unit of file_epoch: 1500 ms gives 1.5.
    return {info.absoluteFilePath(), info.size(), double(info.lastModified().toMSecsSinceEpoch()) / 1000.0};
}

WebSocketClient client_of(const std::shared_ptr<CloudNode> &node)
{
    if (!node)
        throw VTLError(QStringLiteral("The transfer names no cloud node"));
    // File requests are answered by the node itself, whatever the worker.
    return WebSocketClient(node, QString());
}

// What a request on a side's files carries: the S3 configuration with its credentials for
// cloud storage, which the node reaches; nothing for the node's own files.
std::optional<QVariantMap> request_conf(Side side, const std::shared_ptr<ConnConf> &conn_conf)
{
    if (side != Side::CLOUD)
        return std::nullopt;
    if (!conn_conf)
        throw VTLError(QStringLiteral("The transfer names no cloud storage configuration"));
    return conn_conf_request_form(*conn_conf);
}

// Turns an unsuccessful answer into a VTLError that starts with what was being done, so callers
// read values only from successful answers.
NodeResponse checked(const NodeResponse &response, const QString &what)
{
    if (!response.op_result.success)
        throw VTLError(what + QStringLiteral(": ") + response.op_result.msg);
    return response;
}

}  // namespace

// Writes the kind and the display texts into the shared def, so other holders of it see the
// change. The def must not be null, as it is dereferenced at once.
FileTransferManager::FileTransferManager(std::shared_ptr<APIManager> manager, std::shared_ptr<FileTransferDef> def,
                                         ProgressCallback progress_callback)
    : api_manager(std::move(manager)), file_transfer_def(std::move(def)), _progress(std::move(progress_callback))
{
    // The explorers describe a transfer by its two connections; the kind follows from them.
    const auto source = side_of(file_transfer_def->source_conn_conf);
    const auto target = side_of(file_transfer_def->target_conn_conf);
    // Both connections are needed to derive the kind; with one missing, the kind already in the
    // def stands.
    if (source && target)
        file_transfer_def->file_transfer_type = type_of(*source, *target);
    // Comes after the kind is set, since the labels are chosen by it.
    file_transfer_def->fill_display_texts();
}

// With the target "/out" and the part to cut "/data", "/data/x/a.csv" becomes "/out/x/a.csv" and
// keeps its subfolder. When nothing is cut, or the path does not start with that part, only the
// file name is kept: "/out/a.csv". Files from different folders can then share one target path.
QString FileTransferManager::target_path_for(const FileTransferDef &def, const QString &source_path)
{
    QString relative = source_path;
    if (!def.source_path_to_cut.isEmpty() && source_path.startsWith(def.source_path_to_cut))
        relative = source_path.mid(def.source_path_to_cut.size());
    else
        relative = QFileInfo(source_path).fileName();
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir::cleanPath(def.target_dir_path + QLatin1Char('/') + relative);
}

// Can be called ahead of transfer() to learn the files and sizes first. Each call lists again from
// the start.
void FileTransferManager::get_ready()
{
    const FileTransferDef &def = *file_transfer_def;
    handler.source_file_status_list.clear();
    const Side source = source_side(def.file_transfer_type);
    if (source != Side::LOCAL) {
        const GetFileStatusListRequest request{def.source_path_list, true, request_conf(source, def.source_conn_conf)};
        const NodeResponse response = checked(api_manager->get_response(request, client_of(def.source_node)),
                                              source == Side::CLOUD ? QStringLiteral("Could not list the files in cloud storage")
                                                                    : QStringLiteral("Could not list the files on the node"));
        for (const QVariant &item : response.value(QStringLiteral("file_status_list")).toList()) {
            const QVariantMap status = item.toMap();
            handler.source_file_status_list << FileStatus{status.value(QStringLiteral("file_path")).toString(),
                                                          status.value(QStringLiteral("file_size")).toLongLong(),
                                                          status.value(QStringLiteral("file_epoch")).toDouble()};
        }
    } else {
        for (const QString &path : def.source_path_list) {
            const QFileInfo info(path);
            if (info.isFile()) {
                handler.source_file_status_list << local_status(info);
            } else if (info.isDir()) {
                // Takes hidden files and those in subfolders, but no folder entries, so an empty
                // folder is not recreated at the target. Links to folders are not followed.
                QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                while (it.hasNext())
                    handler.source_file_status_list << local_status(QFileInfo(it.next()));
            } else {
                throw VTLError(QStringLiteral("No such file or folder: %1").arg(path));
            }
        }
    }
    // Set only after a complete listing: if the first listing throws, the next transfer() lists
    // again instead of working from a partial list.
    _ready = true;
}

// The first file that fails ends the run; files copied before it stay in place and remain in the
// target list. A later call reuses the source listing but copies from the first file again.
void FileTransferManager::transfer()
{
    if (!_ready)
        get_ready();
    handler.target_file_status_list.clear();
    for (const FileStatus &source : std::as_const(handler.source_file_status_list)) {
        // _copy() also checks for cancellation, but only in its chunk loop, which a skipped
        // unmodified file does not reach.
        if (is_cancelled && is_cancelled())
            throw CancelledError();
        _copy(source);
    }
}

// Works out and checks the target path, opens whichever ends are local, then alternates reading
// and writing until the end of the source. An empty file still passes through the loop once, so an
// empty target is created.
void FileTransferManager::_copy(const FileStatus &source_file)
{
    const FileTransferDef &def = *file_transfer_def;
    const Side source = source_side(def.file_transfer_type);
    const Side target = target_side(def.file_transfer_type);
    QString target_path = target_path_for(def, source_file.file_path);
    if (target == Side::LOCAL) {
        // Source paths come from a node or a bucket: none may lead out of the target folder.
        const QString folder = QDir::cleanPath(QDir(def.target_dir_path).absolutePath());
        const QString absolute = QDir::cleanPath(QDir(folder).absoluteFilePath(target_path));
        // The separator is part of the test so that "/output/a.csv" does not pass for the folder
        // "/out". The paths are cleaned first, which resolves ".." before the comparison.
        if (!absolute.startsWith(folder + QLatin1Char('/')))
            throw VTLError(QStringLiteral("%1 would be written outside the folder %2").arg(source_file.file_path, def.target_dir_path));
        target_path = absolute;
    } else {
        // A name listed by a node or a bucket ("..", an absolute key) may not lead out of the
        // target folder on the other side either.
        const QString folder = QDir::cleanPath(def.target_dir_path);
        const bool inside = def.target_dir_path.isEmpty() || folder == QLatin1String("/")
                                ? !target_path.startsWith(QLatin1String(".."))
                                : target_path.startsWith(folder + QLatin1Char('/'));
        if (!inside)
            throw VTLError(QStringLiteral("%1 would be written outside the folder %2").arg(source_file.file_path, def.target_dir_path));
        if (target == Side::CLOUD) {
            // A key has no leading "/".
            while (target_path.startsWith(QLatin1Char('/')))
                target_path.remove(0, 1);
        }
    }
    if (target == Side::LOCAL && def.skip_unmodified_files) {
        const QFileInfo existing(target_path);
        // The copy carries the time it was written, not the source's time, so the test is "not
        // older" instead of "equal". A 1000-byte source of time 500.0 is skipped when a 1000-byte
        // target has time 620.5, and copied again when the target has 480.0.
        if (existing.isFile() && existing.size() == source_file.file_size
            && double(existing.lastModified().toMSecsSinceEpoch()) / 1000.0 >= source_file.file_epoch) {
            // A skipped file still counts among the targets, though no progress is reported for
            // its bytes.
            handler.target_file_status_list << local_status(existing);
            return;
        }
    }
    // Both configurations are built before a file is opened, so a missing one throws before a
    // target folder is created.
    const std::optional<QVariantMap> source_conf = request_conf(source, def.source_conn_conf);
    const std::optional<QVariantMap> target_conf = request_conf(target, def.target_conn_conf);
    // Reading side.
    std::unique_ptr<QFile> local_source;
    if (source == Side::LOCAL) {
        local_source = std::make_unique<QFile>(source_file.file_path);
        if (!local_source->open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("Could not read %1").arg(source_file.file_path));
    }
    // Writing side.
    std::unique_ptr<QSaveFile> local_target;
    if (target == Side::LOCAL) {
        // QSaveFile does not create missing parent folders. The result is not tested here because
        // the open() below fails if the folder is absent.
        QDir().mkpath(QFileInfo(target_path).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target on commit. An exception
        // before that discards the temporary file and leaves an existing target as it was.
        local_target = std::make_unique<QSaveFile>(target_path);
        if (!local_target->open(QIODevice::WriteOnly))
            throw VTLError(QStringLiteral("Could not write %1: %2").arg(target_path, local_target->errorString()));
    }
    // Counts the bytes already passed on and is the position of the next chunk for both reading
    // and writing. If CHUNK_BYTES were 4, a 10-byte file would move as 4, 4 and 2 bytes at offsets
    // 0, 4 and 8.
    qint64 offset = 0;
    // Holds the requested path until an upload is answered; the answer's path then replaces it in
    // the target list.
    QString remote_target = target_path;
    for (;;) {
        // Checked before each chunk but not after the last one, so a file that is complete is not
        // reported as cancelled here.
        if (is_cancelled && is_cancelled()) {
            // The chunks a node holds so far would stay under their temporary name.
            if (target == Side::NODE && offset > 0) {
                UploadFileChunkRequest request{target_path, offset, {}, false, target_conf};
                request.abort = true;
                // A failed abort is swallowed so that the caller still gets CancelledError and not
                // a connection error.
                try {
                    api_manager->get_response(request, client_of(def.target_node));
                } catch (const std::exception &) {
                    // The node removes what is left on its next start.
                }
            }
            throw CancelledError();
        }
        QByteArray chunk;
        bool eof = false;
        if (local_source) {
            chunk = local_source->read(CHUNK_BYTES);
            // Asked after the read, so the last chunk already carries the end mark and no extra
            // empty chunk follows.
            eof = local_source->atEnd();
            // A failed read returns nothing short of the end: sending that on would loop for ever.
            if (chunk.isEmpty() && !eof)
                throw VTLError(QStringLiteral("Could not read %1").arg(source_file.file_path));
        } else {
            const DownloadFileChunkRequest request{source_file.file_path, offset, CHUNK_BYTES, source_conf};
            const NodeResponse response = checked(api_manager->get_response(request, client_of(def.source_node)),
                                                  QStringLiteral("Could not download %1").arg(source_file.file_path));
            chunk = response.value(QStringLiteral("data")).toByteArray();
            // An empty chunk also counts as the end: the offset would not advance, and the same
            // request would repeat without end.
            eof = response.value(QStringLiteral("eof")).toBool() || chunk.isEmpty();
        }
        if (local_target) {
            // A short count or -1 both differ from the chunk's size, so a partial write is an
            // error too.
            if (local_target->write(chunk) != chunk.size())
                throw VTLError(QStringLiteral("Could not write %1: %2").arg(target_path, local_target->errorString()));
        } else {
            // The end mark travels with the final data, so the receiving node learns in the same
            // request that the file is complete.
            const UploadFileChunkRequest request{target_path, offset, chunk, eof, target_conf};
            const NodeResponse response = checked(api_manager->get_response(request, client_of(def.target_node)),
                                                  QStringLiteral("Could not upload %1").arg(source_file.file_path));
            remote_target = response.value(QStringLiteral("node_path")).toString();
        }
        offset += chunk.size();
        // The last bytes count as transferred once the file is in place: a file that the disk
        // has no room for never shows as complete.
        if (eof && local_target && !SaveFileUtil::commit(*local_target))
            throw VTLError(QStringLiteral("Could not write %1: %2").arg(target_path, local_target->errorString()));
        // Reports the size of this chunk, not a running total; the receiver has to add them up.
        if (_progress && !chunk.isEmpty())
            _progress(source_file.file_path, chunk.size());
        if (eof)
            break;
    }
    if (local_target) {
        // Read back from disk after the commit, so size and time are those of the finished file.
        handler.target_file_status_list << local_status(QFileInfo(target_path));
    } else {
        // For a remote target the size is the number of bytes sent, and the time is this
        // computer's clock, not the remote one.
        handler.target_file_status_list << FileStatus{remote_target, offset, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0};
    }
}

}  // namespace vantrelcore
