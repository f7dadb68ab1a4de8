#include "vantrelcore/worksheet/worksheet_file.h"

#include "vantrelcore/worksheet/file_replace.h"
#include "vantrelcore/frame/frame_errors.h"
#include "vantrelcore/worksheet/frame_codec.h"
#include "vantrelcore/worksheet/zip_expansion.h"
#include "vantrelcore/worksheet/zip_out.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VANTRELCORE_HAVE_LIBZIP
#include <zip.h>
#endif

namespace vantrelcore {

namespace {

// What the document of a worksheet file may unpack to.
constexpr quint64 MAX_DOC_BYTES = quint64(64) << 20;

QMutex g_hook_mutex;
WorksheetFile::InterruptHook g_hook;
FrameStoreLimits g_limits;

void run_hook(const QString &stage)
{
    WorksheetFile::InterruptHook hook;
    {
        QMutexLocker lock(&g_hook_mutex);
        hook = g_hook;
    }
    if (hook)
        hook(stage);
}

QVariantMap col_view_to_dict(const ColViewStat &c)
{
    return {{QStringLiteral("col_name"), c.col_name},   {QStringLiteral("view_index"), c.view_index},
            {QStringLiteral("is_hidden"), c.is_hidden}, {QStringLiteral("is_selected"), c.is_selected},
            {QStringLiteral("select_order"), c.select_order}, {QStringLiteral("width"), c.width}};
}

ColViewStat col_view_from_dict(const QVariantMap &m)
{
    ColViewStat c;
    c.col_name = m.value(QStringLiteral("col_name")).toString();
    c.view_index = m.value(QStringLiteral("view_index")).toInt();
    c.is_hidden = m.value(QStringLiteral("is_hidden")).toBool();
    c.is_selected = m.value(QStringLiteral("is_selected")).toBool();
    c.select_order = m.value(QStringLiteral("select_order"), -1).toInt();
    c.width = m.value(QStringLiteral("width"), 100).toInt();
    return c;
}

QString file_label(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why the file could not be created in its folder, as the user can act on it: a folder that is
// missing is not one to which the user lacks rights.
QString create_failure_reason(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("the folder does not exist");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("the folder is not writable");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("the disk is full");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

// Temporary files of saves running in this process, which a cleaning must leave alone.
QMutex g_active_mutex;
QSet<QString> g_active_tmp;

// Removes the temporary files that earlier saves of the same target left behind when they
// were killed: those of processes that have ended, those of this process that no save uses,
// and unattributed ones that have not changed for a while. The zip library writes the
// archive into a temporary of its own beside ours (our name and ".XXXXXX"), which belongs
// to the same save.
void remove_stale_tmp_files(const QFileInfo &target)
{
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-");
    static const QRegularExpression with_pid(QStringLiteral("^(\\d+)-[0-9a-f]{8}(\\.[A-Za-z0-9]{6})?\\z"));
    static const QRegularExpression without_pid(QStringLiteral("^[0-9a-f]{8}(\\.[A-Za-z0-9]{6})?\\z"));
    const QDir dir = target.absoluteDir();
    const QFileInfoList found = dir.entryInfoList(QStringList{prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    QMutexLocker lock(&g_active_mutex);
    for (const QFileInfo &f : found) {
        const QString rest = f.fileName().mid(prefix.size());
        bool stale = false;
        if (const QRegularExpressionMatch m = with_pid.match(rest); m.hasMatch()) {
            const qint64 pid = m.captured(1).toLongLong();
            if (pid == qint64(::getpid())) {
                const QString ours = m.captured(2).isEmpty() ? f.absoluteFilePath() : f.absoluteFilePath().chopped(7);
                stale = !g_active_tmp.contains(ours);
            }
            else
                stale = pid > 0 && pid < std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        } else if (without_pid.match(rest).hasMatch()) {
            stale = f.lastModified().secsTo(QDateTime::currentDateTime()) > 600;
        }
        if (stale)
            QFile::remove(f.absoluteFilePath());
    }
}

// The data member as the frames' encoder hands it over, written into the archive as it comes.
class DataMemberOut : public FrameStore::Out {
public:
    explicit DataMemberOut(ZipOut &zip) : _zip(zip) {}
    void begin(uint64_t most) override { _zip.begin_stored(WorksheetFile::DATA_ENTRY.toUtf8(), most); }
    void write(const char *data, uint64_t size, uint32_t crc) override { _zip.append(data, size, crc); }

private:
    ZipOut &_zip;
};

// Makes the bytes of a file durable before it replaces another one.
bool sync_path(const QByteArray &native, bool directory)
{
    const int fd = ::open(native.constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void WorksheetFile::set_interrupt_hook(InterruptHook hook)
{
    QMutexLocker lock(&g_hook_mutex);
    g_hook = std::move(hook);
}

void WorksheetFile::set_data_limits(const FrameStoreLimits &limits)
{
    QMutexLocker lock(&g_hook_mutex);
    g_limits = limits;
}

FrameStoreLimits WorksheetFile::data_limits()
{
    QMutexLocker lock(&g_hook_mutex);
    return g_limits;
}

#ifdef VANTRELCORE_HAVE_LIBZIP

void WorksheetFile::write(const QString &path, const WorksheetFileContent &content)
{
    if (path.isEmpty())
        throw VTLError(QStringLiteral("No file path given to save the worksheet"));
    QJsonObject doc;
    doc.insert(QStringLiteral("format"), FORMAT_NAME);
    // A document without data is laid out as in the first format: versions that know only
    // that one still open it (auto-save copies hold no data).
    const bool with_data = content.df != nullptr;
    doc.insert(QStringLiteral("format_version"), with_data ? FORMAT_VERSION : 1);
    doc.insert(QStringLiteral("ws_uuid"), content.ws_uuid);
    doc.insert(QStringLiteral("name"), content.name);
    doc.insert(QStringLiteral("source_conn_conf"), QJsonObject::fromVariantMap(content.source_conn_conf));
    doc.insert(QStringLiteral("sampling_settings"), QJsonObject::fromVariantMap(content.sampling_settings.to_dict()));
    doc.insert(QStringLiteral("steps"), QJsonArray::fromVariantList(content.step_dicts));
    QVariantList views;
    for (const ColViewStat &c : content.col_view_stat_list)
        views << col_view_to_dict(c);
    doc.insert(QStringLiteral("col_view_stats"), QJsonArray::fromVariantList(views));
    QVariantList earlier_views;
    for (auto it = content.col_views_before_rebuild.cbegin(); it != content.col_views_before_rebuild.cend(); ++it) {
        QVariantList entries;
        for (const ColViewStat &c : it.value())
            entries << col_view_to_dict(c);
        earlier_views << QVariantMap{{QStringLiteral("position"), it.key()}, {QStringLiteral("col_view_stats"), entries}};
    }
    doc.insert(QStringLiteral("col_views_before_rebuild"), QJsonArray::fromVariantList(earlier_views));
    QVariantList logs;
    for (const ActivityLog &a : content.activity_log_list)
        logs << a.to_dict();
    doc.insert(QStringLiteral("activity_log"), QJsonArray::fromVariantList(logs));
    doc.insert(QStringLiteral("has_data"), with_data);

    const QByteArray doc_bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);

    // Through a link to the file it names: the link stays a link.
    const QString target_path = FileReplace::target_of(path);
    const QFileInfo target(target_path);
    remove_stale_tmp_files(target);
    const QString tmp_path = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".tmp-%1-%2").arg(qint64(::getpid())).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray tmp_native = QFile::encodeName(tmp_path);
    {
        QMutexLocker lock(&g_active_mutex);
        g_active_tmp.insert(tmp_path);
    }
    const auto inactive = qScopeGuard([&tmp_path] {
        QMutexLocker lock(&g_active_mutex);
        g_active_tmp.remove(tmp_path);
    });
    int fd = -1;
    const auto close_fd = [&fd] {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    };
    try {
        // Readable by the owner only until it takes over the mode of the file it replaces;
        // the archive is written straight into it.
        fd = ::open(tmp_native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    FileReplace::temporary_mode(target_path, content.holds_secrets));
        if (fd < 0) {
            const int err = errno;
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: %2").arg(file_label(path), create_failure_reason(err)));
        }
        // The data member comes first, stored (its blocks are compressed one by one),
        // so that a reader finds it right after the archive's first header. Data the format
        // cannot hold is refused before any of it is written.
        ZipOut zip(fd);
        try {
            if (with_data) {
                DataMemberOut member(zip);
                const std::string head =
                    FrameStore::encode({content.df, content.original_df ? content.original_df : content.df}, data_limits(), member);
                zip.end_stored(head);
            }
            run_hook(QStringLiteral("archive_filled"));
            zip.add_deflated(DOC_ENTRY.toUtf8(), doc_bytes);
            zip.finish();
        } catch (const VTLError &e) {
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: %2").arg(file_label(path), e.message()));
        }
        if (!FileReplace::take_over(fd, target_path, content.holds_secrets))
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: its permissions could not be set").arg(file_label(path)));
        const bool synced = ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        fd = -1;
        if (!synced || !closed)
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: the data could not be flushed to disk").arg(file_label(path)));
        run_hook(QStringLiteral("written"));
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(tmp_native.toStdString()),
                                std::filesystem::path(QFile::encodeName(target_path).toStdString()), ec);
        if (ec)
            throw VTLError(QStringLiteral("Could not write the worksheet file %1: %2")
                               .arg(file_label(path), QString::fromStdString(ec.message())));
        // The rename itself lasts once the folder is on disk.
        sync_path(QFile::encodeName(target.absolutePath()), true);
    } catch (...) {
        close_fd();
        QFile::remove(tmp_path);
        throw;
    }
}

namespace {

// The bytes of a member, in a buffer that grows with the bytes actually unpacked; none when
// they are not as many as the archive declares.
std::optional<QByteArray> unpack_member(zip_t *zip, const zip_stat_t &st)
{
    zip_file_t *f = zip_fopen_index(zip, st.index, 0);
    if (!f)
        return std::nullopt;
    QByteArray bytes;
    bool failed = false;
    while (zip_uint64_t(bytes.size()) < st.size) {
        const qsizetype at = bytes.size();
        const zip_uint64_t want = std::min(zip_uint64_t(4) << 20, st.size - zip_uint64_t(at));
        bytes.resize(at + qsizetype(want));
        const zip_int64_t got = zip_fread(f, bytes.data() + at, want);
        if (got <= 0) {
            failed = true;
            break;
        }
        bytes.resize(at + qsizetype(got));
    }
    zip_fclose(f);
    if (failed || zip_uint64_t(bytes.size()) != st.size)
        return std::nullopt;
    return bytes;
}

// The frames of a format 2 file. The data member normally starts the archive and is
// stored: its blocks are then read in place, in parallel, with the blocks' own checksums
// in place of the archive's. A member that another tool moved or compressed is unpacked
// through the zip library first.
std::vector<DataFramePtr> read_frames(zip_t *zip, const QString &path, const FrameStoreLimits &limits)
{
    const QByteArray name = WorksheetFile::DATA_ENTRY.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, name.constData(), 0, &st) != 0)
        throw VTLError(QStringLiteral("The saved data is missing"));
    const zip_uint64_t want = ZIP_STAT_INDEX | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & want) != want)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    if (st.index == 0 && st.comp_method == ZIP_CM_STORE && st.comp_size == st.size) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw VTLError(QStringLiteral("The saved data could not be read"));
        const auto closer = qScopeGuard([fd] { ::close(fd); });
        struct stat file_stat {};
        if (::fstat(fd, &file_stat) != 0)
            throw VTLError(QStringLiteral("The saved data could not be read"));
        const auto read_at = [fd](uint64_t offset, uint64_t size, char *to) {
            while (size > 0) {
                const ssize_t got = ::pread(fd, to, size_t(std::min<uint64_t>(size, uint64_t(1) << 30)), off_t(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    throw VTLError(QStringLiteral("The saved data is damaged: it ends early"));
                to += got;
                offset += uint64_t(got);
                size -= uint64_t(got);
            }
        };
        // The local header: signature, method at 8, name and extra field lengths at 26 and 28.
        unsigned char header[30];
        read_at(0, sizeof header, reinterpret_cast<char *>(header));
        const auto u16 = [&header](int at) { return uint32_t(header[at]) | (uint32_t(header[at + 1]) << 8); };
        if (header[0] == 'P' && header[1] == 'K' && header[2] == 3 && header[3] == 4 && u16(8) == 0 && u16(26) == uint32_t(name.size())) {
            QByteArray local_name(name.size(), Qt::Uninitialized);
            read_at(30, uint64_t(name.size()), local_name.data());
            const uint64_t data_at = 30 + uint64_t(u16(26)) + u16(28);
            if (local_name == name && data_at <= uint64_t(file_stat.st_size) && st.size <= uint64_t(file_stat.st_size) - data_at) {
                return FrameStore::decode(st.size, st.size, [&](uint64_t offset, uint64_t size, char *to) {
                    if (offset > st.size || size > st.size - offset)
                        throw VTLError(QStringLiteral("The saved data is damaged"));
                    read_at(data_at + offset, size, to);
                }, limits);
            }
        }
    }
    if (st.size > limits.max_data_bytes)
        throw VTLError(QStringLiteral("The saved data would unpack to %1 MB, more than the %2 MB a worksheet file may hold")
                           .arg(st.size >> 20)
                           .arg(limits.max_data_bytes >> 20));
    if (zip_expands_too_far(st.size, st.comp_size))
        throw VTLError(QStringLiteral("The saved data expands far beyond its stored size"));
    const std::optional<QByteArray> unpacked = unpack_member(zip, st);
    if (!unpacked)
        throw VTLError(QStringLiteral("The saved data is damaged"));
    const QByteArray &bytes = *unpacked;
    return FrameStore::decode(st.size, st.comp_size, [&bytes](uint64_t offset, uint64_t size, char *to) {
        if (offset > uint64_t(bytes.size()) || size > uint64_t(bytes.size()) - offset)
            throw VTLError(QStringLiteral("The saved data is damaged"));
        std::memcpy(to, bytes.constData() + offset, size_t(size));
    }, limits);
}

}  // namespace

WorksheetFileContent WorksheetFile::read(const QString &path)
{
    // Every failure of the file itself raises VTLError here.
    const auto read_content = [&path]() -> WorksheetFileContent {
        const QFileInfo info(path);
        if (!info.exists())
            throw VTLError(QStringLiteral("File not found: %1").arg(file_label(path)));
        if (info.isDir())
            throw VTLError(QStringLiteral("%1 is a folder, not a worksheet file").arg(file_label(path)));
        {
            QFile probe(path);
            if (!probe.open(QIODevice::ReadOnly))
                throw VTLError(QStringLiteral("Could not read %1: %2").arg(file_label(path), probe.errorString()));
        }
        int err = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!zip)
            throw VTLError(QStringLiteral("%1 is not a worksheet file or it is damaged").arg(file_label(path)));
        const FrameStoreLimits limits = data_limits();
        // The document is small (settings, steps, logs); the data members are as large as the
        // saved data. Buffers grow with the bytes actually unpacked, never with a declared size,
        // and a member that unpacks far beyond its stored size is refused.
        const auto read_entry = [&](const QString &name, bool required, zip_uint64_t limit) -> QByteArray {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat(zip, name.toUtf8().constData(), 0, &st) != 0) {
                if (required)
                    throw VTLError(QStringLiteral("%1 is not a worksheet file of this application").arg(file_label(path)));
                return {};
            }
            if (!(st.valid & ZIP_STAT_SIZE))
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
            if (st.size > limit)
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged: its part %2 would unpack to %3 MB, more than "
                                              "the %4 MB such a part may hold")
                                   .arg(file_label(path), name)
                                   .arg(st.size >> 20)
                                   .arg(limit >> 20));
            if (zip_expands_too_far(st.size, (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0))
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged: its part %2 expands far beyond its stored size")
                                   .arg(file_label(path), name));
            std::optional<QByteArray> bytes = unpack_member(zip, st);
            if (!bytes)
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
            return *std::move(bytes);
        };
        WorksheetFileContent out;
        try {
            QJsonParseError perr;
            const QJsonDocument jdoc = QJsonDocument::fromJson(read_entry(DOC_ENTRY, true, MAX_DOC_BYTES), &perr);
            if (perr.error != QJsonParseError::NoError || !jdoc.isObject())
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
            const QJsonObject doc = jdoc.object();
            if (doc.value(QStringLiteral("format")).toString() != FORMAT_NAME)
                throw VTLError(QStringLiteral("%1 is not a worksheet file of this application").arg(file_label(path)));
            const int version = doc.value(QStringLiteral("format_version")).toInt(0);
            if (version > FORMAT_VERSION)
                throw VTLError(QStringLiteral("The worksheet file %1 was written by a newer version of the application (format %2); "
                                              "please update the application to open it")
                                   .arg(file_label(path))
                                   .arg(version));
            if (version < 1)
                throw VTLError(QStringLiteral("The worksheet file %1 is damaged").arg(file_label(path)));
            out.ws_uuid = doc.value(QStringLiteral("ws_uuid")).toString();
            out.name = doc.value(QStringLiteral("name")).toString();
            out.source_conn_conf = doc.value(QStringLiteral("source_conn_conf")).toObject().toVariantMap();
            try {
                out.sampling_settings = SamplingSettings::from_dict(doc.value(QStringLiteral("sampling_settings")).toObject().toVariantMap());
            } catch (const VTLError &) {
                out.sampling_settings = SamplingSettings();
            }
            out.step_dicts = doc.value(QStringLiteral("steps")).toArray().toVariantList();
            for (const QVariant &v : doc.value(QStringLiteral("col_view_stats")).toArray().toVariantList())
                out.col_view_stat_list << col_view_from_dict(v.toMap());
            // Files of earlier versions have none; an entry without a place is left out.
            for (const QVariant &v : doc.value(QStringLiteral("col_views_before_rebuild")).toArray().toVariantList()) {
                const QVariantMap entry = v.toMap();
                bool ok = false;
                const int position = entry.value(QStringLiteral("position")).toInt(&ok);
                if (!ok || position < 0)
                    continue;
                ColViewStatList views;
                for (const QVariant &c : entry.value(QStringLiteral("col_view_stats")).toList())
                    views << col_view_from_dict(c.toMap());
                out.col_views_before_rebuild.insert(position, views);
            }
            for (const QVariant &v : doc.value(QStringLiteral("activity_log")).toArray().toVariantList())
                out.activity_log_list << ActivityLog::from_dict(v.toMap());
            if (doc.value(QStringLiteral("has_data")).toBool()) {
                try {
                    if (version == 1) {
                        out.original_df = FrameCodec::decode(read_entry(ORIGINAL_DATA_ENTRY, true, limits.max_data_bytes));
                        out.df = FrameCodec::decode(read_entry(CURRENT_DATA_ENTRY, true, limits.max_data_bytes));
                    } else {
                        const std::vector<DataFramePtr> frames = read_frames(zip, path, limits);
                        if (frames.size() != 2)
                            throw VTLError(QStringLiteral("The saved data is damaged"));
                        out.df = frames[0];
                        out.original_df = frames[1];
                    }
                } catch (const VTLError &e) {
                    throw VTLError(QStringLiteral("The worksheet file %1 is damaged: %2").arg(file_label(path), e.message()));
                }
            }
        } catch (...) {
            zip_discard(zip);
            throw;
        }
        zip_discard(zip);
        return out;
    };
    // A file that is missing, damaged or not a worksheet is the user's to put right: its
    // message says why, and is shown to them as it stands rather than as a fault of the program.
    try {
        return read_content();
    } catch (const CancelledError &) {
        throw;
    } catch (const VTLUserError &) {
        throw;
    } catch (const VTLError &e) {
        throw VTLUserError(e.message());
    }
}

#else

void WorksheetFile::write(const QString &path, const WorksheetFileContent &)
{
    throw VTLError(QStringLiteral("Could not write %1: this build has no zip support").arg(file_label(path)));
}

WorksheetFileContent WorksheetFile::read(const QString &path)
{
    throw VTLError(QStringLiteral("Could not read %1: this build has no zip support").arg(file_label(path)));
}

#endif

}  // namespace vantrelcore
