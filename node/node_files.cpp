/*
 * Serves the file requests of the node: listing, previewing, creating, deleting, reporting status,
 * and moving file content in chunks. Each handler parses its request, passes S3 configurations on
 * to NodeS3, refuses other foreign sources, and then works on paths resolved against the node
 * home. Files are opened beneath the home and examined through the resulting descriptor, so that
 * the object checked is the object used. Uploads keep no state in memory between chunks: the size
 * of the partial file on disk tells how far one has come. A separate sweep removes partial files
 * that were left behind.
 */
#include "node_files.h"

#include "node_databases.h"
#include "node_s3.h"

#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/conn/conn_conf_factory.h"
#include "vantrelcore/io/csv_writer.h"
#include "vantrelcore/io/file_reader.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelnode {

using namespace vantrelcore;

namespace {

// The key of a folder ends with "/".
QString key_of(const QString &folder, const QFileInfo &info)
{
    // The name comes from `info`, but the path is built from `folder`, because the path in `info`
    // runs through a descriptor and means nothing to the client. Folder "/h/a" with entry "b"
    // gives "/h/a/b", or "/h/a/b/" when it is a folder.
    const QString path = QDir(folder).filePath(info.fileName());
    return info.isDir() ? path + QLatin1Char('/') : path;
}

// `info` is read through the folder's descriptor; names and keys are given under `folder`.
QVariantMap meta_of(const QString &folder, const QFileInfo &info)
{
    // isDir() follows links, so a link to a folder is listed as a folder, with size 0. The
    // children stay empty and marked as not loaded; listing the entry's key is a request of its
    // own.
    return {{QStringLiteral("name"), info.fileName()},
            {QStringLiteral("key"), key_of(folder, info)},
            {QStringLiteral("prefix"), folder + QLatin1Char('/')},
            {QStringLiteral("size"), info.isDir() ? qint64(0) : info.size()},
            {QStringLiteral("is_folder"), info.isDir()},
            {QStringLiteral("last_modified"), info.lastModified().toUTC().toString(Qt::ISODate)},
            {QStringLiteral("children_loaded"), false},
            {QStringLiteral("children"), QVariantList()}};
}

// The configuration of a request; none when it carries none.
ConnConfPtr conn_conf_of(const QVariantMap &form)
{
    // Callers must be ready for a null pointer, which stands for a request without a
    // configuration.
    return form.isEmpty() ? nullptr : ConnConfFactory::create_or_get(form);
}

// Node-file requests also come without a configuration.
void require_node_files(const QVariantMap &form)
{
    // No configuration passes, as does one of the kind NODE_FILE. Handlers test for S3 before they
    // call this, since an S3 configuration would be refused here.
    const ConnConfPtr conn_conf = conn_conf_of(form);
    if (conn_conf && conn_conf->conn_type != VTLConn::NODE_FILE)
        throw VTLError(QStringLiteral("This node does not reach sources of the kind %1").arg(VTLConns::name(conn_conf->conn_type)));
}

NodeResponse list_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = GetObjectStorageMetaRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::list_folder(context, call);
    require_node_files(request.conn_conf);
    const QString folder = context.paths.resolve(request.prefix.value_or(QString()));
    // The folder is opened beneath the home and listed through its descriptor.
    const NodeFd folder_fd = context.paths.open(folder, O_RDONLY | O_DIRECTORY);
    if (!folder_fd.valid())
        return {.op_result = OPResult::fail(QStringLiteral("No such folder on the node: %1").arg(request.prefix.value_or(QString())), {},
                                            OPResultErrorCode::NOT_FOUND)};
    // Hidden and system entries are asked for too: QDir::System brings in broken links and special
    // files, which Qt would otherwise leave out. The descriptor must stay open while the entries
    // are used, because their paths lead through it.
    const QFileInfoList opened = QDir(folder_fd.proc_path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QFileInfoList entries;
    for (const QFileInfo &info : opened) {
        // The node's control names are hidden only directly in the home; a file of the same name
        // in a deeper folder is listed.
        if (context.paths.is_home(folder) && NodePaths::is_control_name(info.fileName()))
            continue;
        // Links that lead out of the node's folder are left out.
        if (info.isSymLink()) {
            try {
                // open_beneath() takes a path relative to the home, so the home and its slash are
                // cut off: with home "/srv/n", "/srv/n/a/x" becomes "a/x". O_PATH finds out where
                // the link leads without opening the target for reading. A link without a target
                // is skipped as well.
                if (!NodePaths::open_beneath(context.paths.home_fd(), QFile::encodeName(QDir(folder).filePath(info.fileName()).mid(context.paths.home().size() + 1)),
                                             O_PATH)
                         .valid())
                    continue;
            } catch (const NodePathError &) {
                continue;
            }
        }
        entries << info;
    }
    // Folders come first, then names in plain character order. The fixed order matters for paging:
    // the token is a position in this list, and the folder is read and sorted anew for each page.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        if (a.isDir() != b.isDir())
            return a.isDir();
        return a.fileName() < b.fileName();
    });
    // A token that is no number counts as 0, and one past the end is cut to the list's size, which
    // gives an empty page and no further token.
    const qsizetype start = std::clamp<qsizetype>(request.starting_token.value_or(QStringLiteral("0")).toLongLong(), 0, entries.size());
    // At least one entry per page, so that the next token moves forward even when the request asks
    // for 0.
    const qsizetype count = std::clamp<qsizetype>(request.max_size, 1, 100000);
    QVariantList meta_list;
    for (qsizetype i = start; i < entries.size() && i < start + count; ++i)
        meta_list << meta_of(folder, entries.at(i));
    QVariantMap fields{{QStringLiteral("meta_list"), meta_list}, {QStringLiteral("element_uuid"), request.element_uuid ? QVariant(*request.element_uuid) : QVariant()}};
    // With 250 entries and pages of 100, the first page returns token "100" and the second "200";
    // the third has 200 + 100 >= 250 and returns none, which ends the paging.
    if (start + count < entries.size())
        fields.insert(QStringLiteral("next_token"), QString::number(start + count));
    return {.op_result = OPResult::ok(), .fields = fields};
}

NodeResponse preview(NodeContext &context, const NodeCall &call)
{
    const ConnConfPtr conn_conf = conn_conf_of(PreviewRequest::from_request(call.request).conn_conf);
    if (!conn_conf)
        return {.op_result = OPResult::fail(QStringLiteral("The preview names no source"), {}, OPResultErrorCode::INVALID_INPUT)};
    if (conn_conf->conn_type == VTLConn::S3)
        return NodeS3::preview(context, call);
    // Asked before the node-file check, which would refuse databases. Kinds without a driver also
    // go this way and get the more precise message from there.
    if (NodeDatabases::is_database(conn_conf->conn_type)) {
        RowSampling sampling;
        sampling.method = RowSampling::method_from_text(conn_conf->sampling_method).value_or(SamplingMethod::TOP);
        // A missing, zero or negative sample size means 1000 rows, the same default as for node
        // files.
        sampling.rows = conn_conf->sample_size.value_or(0) > 0 ? *conn_conf->sample_size : 1000;
        const DataFramePtr df = NodeDatabases::query(context, *conn_conf, sampling);
        return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("csv_str"), QString::fromUtf8(CsvWriter::to_bytes(*df))}}};
    }
    require_node_files(PreviewRequest::from_request(call.request).conn_conf);
    // A folder has no preview: the answer carries no rows, and the explorer shows nothing.
    if (QFileInfo(context.paths.resolve(conn_conf->text(QStringLiteral("file_path")))).isDir())
        return {.op_result = OPResult::ok()};
    // Works on the opened file and checks again that it is a plain one, so a file that changes
    // into a folder after the test above ends in an error.
    const NodeFiles::PreviewData data = NodeFiles::preview_node_file(context, *conn_conf);
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("csv_str"), QString::fromUtf8(CsvWriter::to_bytes(*data.df))},
                       {QStringLiteral("selection_stats"),
                        QVariantMap{{QStringLiteral("total_size_in_bytes"), data.total_size_in_bytes},
                                    {QStringLiteral("sample_rows"), qint64(data.df->row_count())},
                                    {QStringLiteral("total_rows"), data.total_rows}}}}};
}

NodeResponse create_folder(NodeContext &context, const NodeCall &call)
{
    const auto request = CreateFolderRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::create_folder(context, call);
    require_node_files(request.conn_conf);
    const QString path = context.paths.resolve(request.full_path);
    // The path opens, but not as a folder, so something else holds the name. A folder that already
    // exists passes this test and goes on to make_folders().
    if (context.paths.open(path, O_PATH).valid() && !context.paths.open(path, O_PATH | O_DIRECTORY).valid())
        return {.op_result = OPResult::fail(QStringLiteral("A file of that name exists: %1").arg(request.full_path))};
    if (!context.paths.make_folders(path))
        return {.op_result = OPResult::fail(QStringLiteral("Could not create the folder %1").arg(request.full_path))};
    return {.op_result = OPResult::ok(QStringLiteral("Folder created"))};
}

NodeResponse delete_keys(NodeContext &context, const NodeCall &call)
{
    const auto request = DeleteKeysRequest::from_request(call.request);
    if (NodeS3::is_s3(request.conn_conf))
        return NodeS3::delete_keys(context, call);
    require_node_files(request.conn_conf);
    if (request.keys.isEmpty())
        return {.op_result = OPResult::fail(QStringLiteral("Nothing to delete"), {}, OPResultErrorCode::INVALID_INPUT)};
    // All keys are resolved and checked before the first deletion, so a request that also names
    // the home deletes nothing.
    QStringList paths;
    for (const QString &key : request.keys) {
        const QString path = context.paths.resolve(key);
        if (context.paths.is_home(path))
            return {.op_result = OPResult::fail(QStringLiteral("The node's folder itself cannot be deleted"), {}, OPResultErrorCode::ACCESS_DENIED)};
        paths << path;
    }
    // The deletions run in the order of the request and stop at the first failure; entries before
    // it are gone by then. `paths` and request.keys share their positions, which lets the messages
    // use the key as the user gave it.
    for (int i = 0; i < paths.size(); ++i) {
        // The entry itself, never what a link at its place leads to.
        const NodePaths::Entry entry = context.paths.open_entry(paths.at(i));
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a link, so it does not need
        // delete_sub_keys below.
        if (!entry.folder.valid() || ::fstatat(entry.folder.get(), entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return {.op_result = OPResult::fail(QStringLiteral("No such file or folder: %1").arg(request.keys.at(i)), {}, OPResultErrorCode::NOT_FOUND)};
        if (S_ISDIR(st.st_mode) && !request.delete_sub_keys)
            return {.op_result = OPResult::fail(QStringLiteral("%1 is a folder").arg(request.keys.at(i)), {}, OPResultErrorCode::INVALID_INPUT)};
        if (!NodePaths::remove_at(entry.folder.get(), entry.name, request.delete_sub_keys))
            return {.op_result = OPResult::fail(QStringLiteral("Could not delete %1").arg(request.keys.at(i)))};
    }
    return {.op_result = OPResult::ok()};
}

// The status of a file, read from the file opened beneath the home: a link swapped in on the
// way never shows a file outside. None when it cannot be opened there or is no plain file.
std::optional<QVariantMap> status_of(const NodeContext &context, const QString &path)
{
    NodeFd fd;
    try {
        // O_PATH is enough for fstat() and needs no right to read the file; it also does not block
        // on a pipe.
        fd = context.paths.open(path, O_PATH);
    } catch (const NodePathError &) {
        return std::nullopt;
    }
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The time is in seconds with the nanoseconds as fraction: 5 s and 500000000 ns give 5.5. A
    // double cannot hold every nanosecond of a present-day time, so equal values do not prove
    // equal time stamps.
    return QVariantMap{{QStringLiteral("file_path"), path},
                       {QStringLiteral("file_size"), qint64(st.st_size)},
                       {QStringLiteral("file_epoch"), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9}};
}

NodeResponse file_status_list(NodeContext &context, const NodeCall &call)
{
    const auto request = GetFileStatusListRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::file_status_list(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    QVariantList list;
    for (const QString &path_text : request.path_list) {
        const QString path = context.paths.resolve(path_text);
        // O_DIRECTORY makes this fail for anything but a folder, so a valid descriptor doubles as
        // the test for which branch to take.
        const NodeFd folder = context.paths.open(path, O_RDONLY | O_DIRECTORY);
        if (const auto status = folder.valid() ? std::nullopt : status_of(context, path)) {
            // The path named a single plain file. Anything that is neither a folder nor a plain
            // file falls to the last branch and fails the whole request, even when earlier paths
            // were found.
            list << *status;
        } else if (folder.valid()) {
            // The folder as opened; each file in it opened beneath the home again, so that links
            // that lead out of the node's folder are left out.
            const QString opened = folder.proc_path();
            // Subdirectories does not follow links to folders, so a link that points back up
            // cannot make the walk endless.
            QDirIterator it(opened, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                            request.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                // The iterator returns paths below the descriptor's path; that part is cut off and
                // the requested path put in its place, so the client sees ".../data/x.csv" and no
                // descriptor number.
                const QString found = path + it.next().mid(opened.size());
                // A file that vanished during the walk or leads out of the home gives no status
                // and is dropped without an error, unlike a path the request names itself.
                if (const auto status = status_of(context, found))
                    list << *status;
            }
        } else {
            return {.op_result = OPResult::fail(QStringLiteral("No such file or folder: %1").arg(path_text), {}, OPResultErrorCode::NOT_FOUND)};
        }
    }
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("file_status_list"), list}}};
}

NodeResponse download_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = DownloadFileChunkRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::download_chunk(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    NodeFd fd = context.paths.open(request.node_path, O_RDONLY);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(request.node_path), {}, OPResultErrorCode::NOT_FOUND)};
    QFile file;
    // release() gives the descriptor up to QFile, which closes it through AutoCloseHandle. With
    // both as owners it would be closed twice, and the second close could hit a descriptor another
    // thread has just opened.
    if (!file.open(fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {.op_result = OPResult::fail(QStringLiteral("Could not read %1").arg(request.node_path), {}, OPResultErrorCode::NOT_FOUND)};
    // Between 1 byte and 64 MiB per call: the chunk is held in memory as a whole, and a limit of 0
    // would never bring a reader closer to the end.
    const qint64 max_bytes = std::clamp<qint64>(request.max_bytes, 1, 64LL * 1024 * 1024);
    if (request.offset < 0 || !file.seek(request.offset))
        return {.op_result = OPResult::fail(QStringLiteral("The offset lies outside %1").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    const QByteArray data = file.read(max_bytes);
    // The client goes on at offset plus the bytes received until eof is set. For a file of 100
    // bytes read in chunks of 64, the second call at offset 64 returns 36 bytes, and 64 + 36 >=
    // 100 sets eof.
    return {.op_result = OPResult::ok(),
            .fields = {{QStringLiteral("data"), data},
                       {QStringLiteral("file_size"), file.size()},
                       {QStringLiteral("eof"), request.offset + data.size() >= file.size()}}};
}

NodeResponse upload_chunk(NodeContext &context, const NodeCall &call)
{
    const auto request = UploadFileChunkRequest::from_request(call.request);
    if (request.conn_conf && NodeS3::is_s3(*request.conn_conf))
        return NodeS3::upload_chunk(context, call);
    require_node_files(request.conn_conf.value_or(QVariantMap()));
    const QString path = context.paths.resolve(request.node_path);
    const auto cannot_write = [&request] { return NodeResponse{.op_result = OPResult::fail(QStringLiteral("Could not write %1").arg(request.node_path))}; };
    // The chunks gather under a temporary name in the target's folder, held by its descriptor;
    // the last one renames the whole file into place.
    const NodePaths::Entry entry = context.paths.open_entry(path, request.offset == 0);
    if (!entry.folder.valid())
        return cannot_write();
    struct stat st {};
    // Checked with each chunk, since renaming a file onto a folder would fail only after the whole
    // content had been sent. A target that does not exist yet is fine.
    if (::fstatat(entry.folder.get(), entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return {.op_result = OPResult::fail(QStringLiteral("%1 is a folder").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    // The name depends on the target alone, so two uploads to the same target at the same time
    // share one partial file.
    const QByteArray partial = entry.name + NodeFiles::PARTIAL_SUFFIX.toUtf8();
    // A stopped upload leaves nothing behind; the target itself is untouched.
    if (request.abort) {
        ::unlinkat(entry.folder.get(), partial.constData(), 0);
        return {.op_result = OPResult::ok()};
    }
    // An upload that starts over drops what an earlier one left; otherwise O_EXCL below would
    // refuse to create the file.
    if (request.offset == 0)
        ::unlinkat(entry.folder.get(), partial.constData(), 0);
    // Only the first chunk may create the file, and O_EXCL makes sure it is a new one. Later
    // chunks open without O_CREAT, so they fail when the partial file has gone. O_NOFOLLOW refuses
    // a link at that name.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (request.offset == 0 ? O_CREAT | O_EXCL : 0);
    NodeFd fd(::openat(entry.folder.get(), partial.constData(), flags, 0600));
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return cannot_write();
    // The chunk must start exactly where the file ends. With 100 bytes stored, offset 200 would
    // leave a hole and offset 0 has already begun a new file, so of the later offsets only 100 is
    // accepted; a chunk sent twice fails too.
    if (request.offset != st.st_size)
        return {.op_result = OPResult::fail(QStringLiteral("The upload of %1 lost a chunk").arg(request.node_path), {}, OPResultErrorCode::INVALID_INPUT)};
    QFile file;
    // The descriptor starts at position 0, so the seek is needed to append. flush() brings out
    // write errors, such as a full disk, while they can still be reported.
    if (!file.open(fd.release(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) || !file.seek(request.offset)
        || file.write(request.data) != request.data.size() || !file.flush())
        return cannot_write();
    file.close();
    // Renaming within one folder replaces an existing target in a single step, so readers see the
    // old file or the complete new one. It comes after close(), when all data has left QFile's
    // buffer.
    if (request.last && ::renameat(entry.folder.get(), partial.constData(), entry.folder.get(), entry.name.constData()) != 0)
        return cannot_write();
    return {.op_result = OPResult::ok(), .fields = {{QStringLiteral("node_path"), path}}};
}

}  // namespace

NodeFiles::PreviewData NodeFiles::preview_node_file(NodeContext &context, const ConnConf &conn_conf)
{
    const QString path = context.paths.resolve(conn_conf.text(QStringLiteral("file_path")));
    // Read through a descriptor opened beneath the home, so that the file read is the one checked.
    const NodeFd fd = context.paths.open(path, O_RDONLY);
    // The checks run on the descriptor that is read later, and `fd` has to live until the reading
    // and the size query below are done, as both go through its path.
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(conn_conf.text(QStringLiteral("file_path"))));
    if (S_ISDIR(st.st_mode))
        throw VTLError(QStringLiteral("A folder has no preview on this node: %1").arg(conn_conf.text(QStringLiteral("file_path"))));
    if (!S_ISREG(st.st_mode))
        throw VTLError(QStringLiteral("No such file on the node: %1").arg(conn_conf.text(QStringLiteral("file_path"))));
    const QFileInfo info(fd.proc_path());
    RowSampling sampling;
    sampling.method = RowSampling::method_from_text(conn_conf.sampling_method).value_or(SamplingMethod::TOP);
    sampling.rows = conn_conf.sample_size.value_or(0) > 0 ? *conn_conf.sample_size : 1000;
    PreviewData data;
    try {
        // The kind is taken from the requested path, because the descriptor's path ends in a
        // number and has no suffix.
        data.df = FileReader::read(fd.proc_path(), {.sampling = sampling, .control = {}, .kind = FileReader::kind_of(path)});
    } catch (const DataReadError &e) {
        // The reader names the descriptor it read; the user knows the file by the path asked for.
        throw DataReadError(conn_conf.text(QStringLiteral("file_path")), e.line(), e.column(), e.problem());
    }
    data.total_size_in_bytes = info.size();
    // Exact when the sample did not fill up, as the whole file was read then; otherwise replaced
    // by the estimate below.
    data.total_rows = data.df->row_count();
    // A sample that filled its size comes from a larger file: estimate the rows by bytes.
    if (!sampling.keeps_all() && data.df->row_count() >= sampling.rows && data.df->row_count() > 0) {
        // The sample written as CSV gives the average bytes per row. If 1000 rows take 20000 bytes
        // and the file has 1000000, the estimate is 1000000 * 1000 / 20000 = 50000 rows. It is
        // rough, since the file's own format may take more or less room. Doubles keep the product
        // from overflowing, and max() keeps the total from falling below the rows at hand.
        const qint64 sample_bytes = CsvWriter::to_bytes(*data.df).size();
        if (sample_bytes > 0)
            data.total_rows = std::max<qint64>(data.df->row_count(), qint64(double(info.size()) * double(data.df->row_count()) / double(sample_bytes)));
    }
    return data;
}

namespace {

int remove_partials_in(int folder)
{
    // Opening "." gives a readable descriptor of the same folder even when `folder` was opened
    // with O_PATH, which cannot be listed. It also leaves the caller's descriptor open, since
    // closedir() closes only this one.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR *dir = ::fdopendir(fd);
    // fdopendir() takes over the descriptor only when it succeeds; on failure it must be closed
    // here.
    if (!dir) {
        ::close(fd);
        return 0;
    }
    int removed = 0;
    while (const dirent *found = ::readdir(dir)) {
        // A copy, because the entry from readdir() may be overwritten by the next call.
        const QByteArray name(found->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // Links are examined as links, so they are neither descended into nor removed: they match
        // neither the folder nor the plain-file branch.
        if (::fstatat(::dirfd(dir), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW covers a folder exchanged for a link since the check above. Each level
            // keeps its descriptors open until its subfolders are done, so their number grows with
            // the depth of the tree.
            const NodeFd child(::openat(::dirfd(dir), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.valid())
                removed += remove_partials_in(child.get());
        } else if (S_ISREG(st.st_mode)
                   && (name.endsWith(NodeFiles::PARTIAL_SUFFIX.toUtf8()) || name.endsWith(NodeFiles::EXPORTING_SUFFIX.toUtf8()))
                   && ::unlinkat(::dirfd(dir), name.constData(), 0) == 0) {
            // Counted only when unlinkat() succeeded; a file that cannot be removed is passed over
            // and the sweep goes on.
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int NodeFiles::remove_stale_partials(const NodePaths &paths)
{
    // Goes by the name's ending alone, so it must not run while uploads or exports are under way:
    // it would take their partial files from under them. For the same reason nothing lasting may
    // be stored under these suffixes.
    return remove_partials_in(paths.home_fd());
}

void NodeFiles::register_handlers(NodeDispatcher &dispatcher)
{
    // The two kinds marked quick get a pool of their own, so long transfers and previews do not
    // hold up browsing. None of these kinds is bound to a worker thread, so the chunks of one
    // upload are put in order by the offset check and not by the dispatcher.
    dispatcher.add(GetObjectStorageMetaRequest::KIND, list_folder);
    dispatcher.mark_quick(GetObjectStorageMetaRequest::KIND);
    dispatcher.add(ListBucketsRequest::KIND, NodeS3::list_buckets);
    dispatcher.add(PreviewRequest::KIND, preview);
    dispatcher.add(CreateFolderRequest::KIND, create_folder);
    dispatcher.add(DeleteKeysRequest::KIND, delete_keys);
    dispatcher.add(GetFileStatusListRequest::KIND, file_status_list);
    dispatcher.mark_quick(GetFileStatusListRequest::KIND);
    dispatcher.add(DownloadFileChunkRequest::KIND, download_chunk);
    dispatcher.add(UploadFileChunkRequest::KIND, upload_chunk);
}

}  // namespace vantrelnode
