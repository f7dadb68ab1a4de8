#include "vantrelcore/transfer/file_transfer_manager.h"

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantrelcore {

namespace {

bool from_node(FileTransferType type)
{
    return type == FileTransferType::NODE_TO_LOCAL || type == FileTransferType::NODE_TO_NODE;
}

bool to_node(FileTransferType type)
{
    return type == FileTransferType::LOCAL_TO_NODE || type == FileTransferType::NODE_TO_NODE;
}

bool supported(FileTransferType type)
{
    return type == FileTransferType::LOCAL_TO_LOCAL || type == FileTransferType::LOCAL_TO_NODE
           || type == FileTransferType::NODE_TO_LOCAL || type == FileTransferType::NODE_TO_NODE;
}

FileStatus local_status(const QFileInfo &info)
{
    return {info.absoluteFilePath(), info.size(), double(info.lastModified().toMSecsSinceEpoch()) / 1000.0};
}

WebSocketClient client_of(const std::shared_ptr<CloudNode> &node)
{
    if (!node)
        throw VTLError(QStringLiteral("The transfer names no cloud node"));
    // File requests are answered by the node itself, whatever the worker.
    return WebSocketClient(node, QString());
}

NodeResponse checked(const NodeResponse &response, const QString &what)
{
    if (!response.op_result.success)
        throw VTLError(what + QStringLiteral(": ") + response.op_result.msg);
    return response;
}

}  // namespace

FileTransferManager::FileTransferManager(std::shared_ptr<APIManager> manager, std::shared_ptr<FileTransferDef> def,
                                         ProgressCallback progress_callback)
    : api_manager(std::move(manager)), file_transfer_def(std::move(def)), _progress(std::move(progress_callback))
{
}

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

void FileTransferManager::get_ready()
{
    const FileTransferDef &def = *file_transfer_def;
    if (!supported(def.file_transfer_type))
        throw VTLError(QStringLiteral("This kind of transfer is not available: cloud storage cannot be reached from here"));
    handler.source_file_status_list.clear();
    if (from_node(def.file_transfer_type)) {
        const NodeResponse response = checked(api_manager->get_response(GetFileStatusListRequest{def.source_path_list, true}, client_of(def.source_node)),
                                              QStringLiteral("Could not list the files on the node"));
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
                QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                while (it.hasNext())
                    handler.source_file_status_list << local_status(QFileInfo(it.next()));
            } else {
                throw VTLError(QStringLiteral("No such file or folder: %1").arg(path));
            }
        }
    }
    _ready = true;
}

void FileTransferManager::transfer()
{
    if (!_ready)
        get_ready();
    handler.target_file_status_list.clear();
    for (const FileStatus &source : std::as_const(handler.source_file_status_list))
        _copy(source);
}

void FileTransferManager::_copy(const FileStatus &source)
{
    const FileTransferDef &def = *file_transfer_def;
    const QString target = target_path_for(def, source.file_path);
    if (!to_node(def.file_transfer_type) && def.skip_unmodified_files) {
        const QFileInfo existing(target);
        if (existing.isFile() && existing.size() == source.file_size
            && double(existing.lastModified().toMSecsSinceEpoch()) / 1000.0 >= source.file_epoch) {
            handler.target_file_status_list << local_status(existing);
            return;
        }
    }
    // Reading side.
    std::unique_ptr<QFile> local_source;
    if (!from_node(def.file_transfer_type)) {
        local_source = std::make_unique<QFile>(source.file_path);
        if (!local_source->open(QIODevice::ReadOnly))
            throw VTLError(QStringLiteral("Could not read %1").arg(source.file_path));
    }
    // Writing side.
    std::unique_ptr<QSaveFile> local_target;
    if (!to_node(def.file_transfer_type)) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        local_target = std::make_unique<QSaveFile>(target);
        if (!local_target->open(QIODevice::WriteOnly))
            throw VTLError(QStringLiteral("Could not write %1").arg(target));
    }
    qint64 offset = 0;
    QString node_target = target;
    for (;;) {
        QByteArray chunk;
        bool eof = false;
        if (local_source) {
            chunk = local_source->read(CHUNK_BYTES);
            eof = local_source->atEnd();
        } else {
            const NodeResponse response = checked(api_manager->get_response(DownloadFileChunkRequest{source.file_path, offset, CHUNK_BYTES},
                                                                            client_of(def.source_node)),
                                                  QStringLiteral("Could not download %1").arg(source.file_path));
            chunk = response.value(QStringLiteral("data")).toByteArray();
            eof = response.value(QStringLiteral("eof")).toBool() || chunk.isEmpty();
        }
        if (local_target) {
            if (local_target->write(chunk) != chunk.size())
                throw VTLError(QStringLiteral("Could not write %1").arg(target));
        } else {
            const NodeResponse response = checked(api_manager->get_response(UploadFileChunkRequest{target, offset, chunk, eof}, client_of(def.target_node)),
                                                  QStringLiteral("Could not upload %1").arg(source.file_path));
            node_target = response.value(QStringLiteral("node_path")).toString();
        }
        offset += chunk.size();
        if (_progress && !chunk.isEmpty())
            _progress(source.file_path, chunk.size());
        if (eof)
            break;
    }
    if (local_target) {
        if (!local_target->commit())
            throw VTLError(QStringLiteral("Could not write %1").arg(target));
        handler.target_file_status_list << local_status(QFileInfo(target));
    } else {
        handler.target_file_status_list << FileStatus{node_target, offset, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0};
    }
}

}  // namespace vantrelcore
