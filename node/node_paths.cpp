/*
 * Turns requested paths into files and folders beneath one home folder and reads, writes and
 * removes them there. A path is first checked as text and has its links resolved, then is opened
 * relative to a descriptor of the home, and the place the kernel reports for the result is checked
 * again. The functions taking a folder descriptor work on a single entry within it, so callers
 * first get that folder from open_entry() or private_folder(). A refused path throws, while an
 * ordinary failure comes back as an invalid descriptor, false or an empty optional.
 */
#include "node_paths.h"

#include "vantrelcore/cloud/local_node_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vantrelnode {

namespace {

// Shared by all threads; once the kernel answers ENOSYS it is cleared, and later opens go straight
// to the walk.
std::atomic<bool> g_openat2_enabled{true};

QString outside_error(const QString &path)
{
    return QStringLiteral("The path lies outside the node's folder: %1").arg(path);
}

// The path a descriptor was opened at, as the kernel knows it.
QString real_path_of(int fd)
{
    char buffer[PATH_MAX + 1];
    const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    // The empty answer matches no place under the home, so open() refuses the file when its link
    // cannot be read.
    if (n <= 0)
        return {};
    // readlink() adds no terminating null, so the length must come from n.
    return QFile::decodeName(QByteArray(buffer, qsizetype(n)));
}

// The walk taken without openat2: one name at a time, no link followed.
NodeFd walk_beneath(int folder, const QByteArray &relative, int flags, mode_t mode)
{
    const QList<QByteArray> names = relative.split('/');
    // A duplicate, so that closing it at the first step down leaves the caller's descriptor open.
    NodeFd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!current.valid())
        return {};
    // Empty names and "." are dropped: "a//b/./c" is walked as a, b, c.
    QList<QByteArray> parts;
    for (const QByteArray &name : names) {
        if (!name.isEmpty() && name != ".")
            parts << name;
    }
    if (parts.isEmpty())
        return NodeFd(::openat(folder, ".", flags | O_CLOEXEC, mode));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i) == "..")
            throw NodePathError(outside_error(QFile::decodeName(relative)));
        // Only the last name gets the caller's flags and mode; those before it must be folders and
        // serve just as starting points.
        const bool last = i == parts.size() - 1;
        const int next = last ? ::openat(current.get(), parts.at(i).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                              : ::openat(current.get(), parts.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // fstatat() below may overwrite errno, and the caller needs the reason openat()
            // failed.
            const int error = errno;
            struct stat st {};
            // A link on the way is refused: this walk cannot tell where it leads.
            if (::fstatat(current.get(), parts.at(i).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                && !(last && (flags & O_PATH)))
                throw NodePathError(outside_error(QFile::decodeName(relative)));
            errno = error;
            return {};
        }
        // The assignment closes the folder just left, so the walk does not gather descriptors.
        current = NodeFd(next);
    }
    return current;
}

}  // namespace

NodeFd::~NodeFd()
{
    if (_fd >= 0)
        ::close(_fd);
}

NodeFd &NodeFd::operator=(NodeFd &&other) noexcept
{
    // Without this test a self-move would close the descriptor and keep its number.
    if (this != &other) {
        if (_fd >= 0)
            ::close(_fd);
        _fd = other.release();
    }
    return *this;
}

// The caller takes over closing; the -1 left behind keeps the destructor from closing it too.
int NodeFd::release()
{
    return std::exchange(_fd, -1);
}

// Leads to the open object itself, even after a rename, but only while the descriptor stays open.
QString NodeFd::proc_path() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(_fd);
}

QString NodeFd::real_path() const
{
    return real_path_of(_fd);
}

NodePaths::NodePaths(const QString &home)
{
    QDir().mkpath(home);
    // The link-free form is needed because resolve() and open() compare it as a prefix with
    // canonical and kernel-reported paths. It is empty if the folder could not be made, which is
    // why mkpath()'s result goes unchecked.
    _home = QFileInfo(home).canonicalFilePath();
    if (_home.isEmpty())
        throw vantrelcore::VTLError(QStringLiteral("The node home %1 cannot be used").arg(home));
    _home_fd = NodeFd(::open(QFile::encodeName(_home).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!_home_fd.valid())
        throw vantrelcore::VTLError(QStringLiteral("The node home %1 cannot be opened").arg(home));
}

// Takes one bare name, not a path. Callers pass the first name beneath the home, so the same name
// deeper down is not reserved.
bool NodePaths::is_control_name(const QString &file_name)
{
    return file_name == vantrelcore::LocalNodeProcess::TOKEN_FILE || file_name == vantrelcore::LocalNodeProcess::INFO_FILE
           || file_name == LOG_FILE || file_name == CONF_FILE || file_name == S3_STAGING_FOLDER || file_name == PRIVATE_FOLDER;
}

bool NodePaths::has_control_char(const QString &text)
{
    // Refuses 0x00-0x1f and 0x7f-0x9f, so tabs and newlines fail while 0xa0 and above pass.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0); });
}

void NodePaths::set_openat2_enabled(bool enabled)
{
    g_openat2_enabled = enabled;
}

// Gives the absolute, link-free path, which need not exist yet. It is only text, and the tree may
// change before it is used, so open() checks the opened file again.
QString NodePaths::resolve(const QString &path) const
{
    if (has_control_char(path))
        throw NodePathError(QStringLiteral("Names with control characters are not allowed on the node"));
    // Backslashes count as separators for this check only; the path used below keeps them. A name
    // such as "a..b" passes, since whole parts are compared.
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        throw NodePathError(QStringLiteral("Paths with \"..\" are not allowed on the node: %1").arg(path));
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : _home + QLatin1Char('/') + path);
    const auto inside = [this](const QString &candidate) {
        // The added slash matters: with the home /srv/node, /srv/node2 must not count as inside.
        return candidate == _home || candidate.startsWith(_home + QLatin1Char('/'));
    };
    if (!inside(absolute))
        throw NodePathError(outside_error(path));
    // Resolve links on the longest part of the path that exists, so that a link cannot lead out.
    QString existing = absolute;
    QString rest;
    // With only /srv/node/a present, /srv/node/a/new/f.txt is cut back to /srv/node/a and rest
    // becomes "/new/f.txt". A dangling link also stops the loop; otherwise it would pass for a
    // name not yet made.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink() && existing != _home) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(cut) + rest;
        existing = existing.left(cut);
    }
    // Empty for a dangling link, which is therefore refused.
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty() || !inside(canonical))
        throw NodePathError(outside_error(path));
    const QString resolved = canonical + rest;
    // The control files and everything in the staging folder, also when reached through a link.
    for (const QString &candidate : {absolute, resolved}) {
        // Takes the first name beneath the home: "x" for /srv/node/x/y.
        if (candidate != _home && is_control_name(candidate.mid(_home.size() + 1).section(QLatin1Char('/'), 0, 0)))
            throw NodePathError(QStringLiteral("The node's own files cannot be used: %1").arg(path));
    }
    return resolved;
}

// Path relative to the home, empty for the home itself. As links are already resolved here, a path
// through a link within the home also works with the walk, which follows none.
QByteArray NodePaths::_relative(const QString &path) const
{
    const QString resolved = resolve(path);
    return resolved == _home ? QByteArray() : QFile::encodeName(resolved.mid(_home.size() + 1));
}

NodeFd NodePaths::open_beneath(int folder, const QByteArray &relative, int flags, mode_t mode)
{
    // An empty name would fail with ENOENT; "." opens the folder itself.
    const QByteArray name = relative.isEmpty() ? QByteArrayLiteral(".") : relative;
    if (g_openat2_enabled.load()) {
        open_how how{};
        how.flags = quint64(flags | O_CLOEXEC);
        // openat2 rejects a mode given without a creating flag, where openat would ignore it.
        how.mode = (flags & O_CREAT) ? mode : 0;
        // Links may be followed as long as the lookup stays beneath the folder; absolute links and
        // /proc-style ones fail.
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const long fd = ::syscall(SYS_openat2, folder, name.constData(), &how, sizeof how);
            if (fd >= 0)
                return NodeFd(int(fd));
            // EAGAIN: a rename elsewhere raced the lookup; the kernel asks to try again.
            if (errno == EAGAIN)
                continue;
            // EXDEV means the lookup would leave the folder; ELOOP means a forbidden or endless
            // link.
            if (errno == EXDEV || errno == ELOOP)
                throw NodePathError(outside_error(QFile::decodeName(relative)));
            // Other errors, such as ENOENT, are the real answer and stay in errno. ENOSYS and
            // EPERM say the call itself may be unavailable, so the walk takes over.
            if (errno != ENOSYS && errno != EPERM)
                return {};
            break;
        }
        // Still raced after 16 attempts: the caller gets the failure with EAGAIN in errno.
        if (errno == EAGAIN)
            return {};
        // EPERM does not switch openat2 off, so the next open tries it again.
        if (errno == ENOSYS)
            g_openat2_enabled = false;
    }
    return walk_beneath(folder, name, flags, mode);
}

NodeFd NodePaths::open(const QString &path, int flags, mode_t mode) const
{
    NodeFd fd = open_beneath(_home_fd.get(), _relative(path), flags, mode);
    if (fd.valid()) {
        // What was opened, whatever was swapped meanwhile: never the node's own files.
        const QString real = real_path_of(fd.get());
        if (real != _home && (!real.startsWith(_home + QLatin1Char('/')) || is_control_name(real.mid(_home.size() + 1).section(QLatin1Char('/'), 0, 0))))
            throw NodePathError(QStringLiteral("The node's own files cannot be used: %1").arg(path));
    }
    return fd;
}

// Reads up to max bytes starting at from. Nothing is returned for a missing name, a link, anything
// but a regular file or a negative start; a start past the end gives empty bytes.
std::optional<QByteArray> NodePaths::read_at(int folder, const QByteArray &name, qint64 from, qint64 max)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO before the file type is checked.
    const NodeFd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || from < 0)
        return std::nullopt;
    // With 100 bytes in the file, from 80 and max 50 give 20; from 120 gives 0.
    const qint64 size = std::clamp<qint64>(qint64(st.st_size) - from, 0, max);
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + done, size_t(size - done), off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // Drops the uninitialised tail when the file shrank after its size was taken.
    bytes.truncate(done);
    return bytes;
}

// Copies from source_fd's current position to its end. The bytes go to a temporary name in the
// same folder and are renamed at the end, so a reader of name finds the old content or the whole
// new one.
bool NodePaths::write_at(int folder, const QByteArray &name, int source_fd)
{
    static std::atomic<quint64> next{0};
    // Process id and counter keep parallel writers apart; the "f" separates these names from the
    // other overload's, which has its own counter. A leftover with the same name is removed first,
    // as O_EXCL would fail on it.
    const QByteArray part = name + ".part-" + QByteArray::number(::getpid()) + "-f" + QByteArray::number(next++);
    ::unlinkat(folder, part.constData(), 0);
    NodeFd fd(::openat(folder, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.valid())
        return false;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    bool copied = true;
    for (;;) {
        const ssize_t got = ::read(source_fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the source; a negative count is a read error and fails the copy.
            copied = got == 0;
            break;
        }
        // write() may take only part of the buffer, so the remainder is offered again.
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t n = ::write(fd.get(), buffer.constData() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            copied = n > 0;
            done += std::max<ssize_t>(n, 0);
        }
        if (!copied)
            break;
    }
    // The file is closed before the rename because close() can still report a failed write.
    // release() keeps the destructor from closing the number a second time.
    if (!copied || ::close(fd.release()) != 0 || ::renameat(folder, part.constData(), folder, name.constData()) != 0) {
        // The clean-up may change errno, which should tell why the write failed.
        const int saved = errno;
        ::unlinkat(folder, part.constData(), 0);
        errno = saved;
        return false;
    }
    return true;
}

// The same temporary-then-rename scheme for bytes in memory; empty bytes make an empty file.
bool NodePaths::write_at(int folder, const QByteArray &name, const QByteArray &bytes)
{
    static std::atomic<quint64> next{0};
    const QByteArray part = name + ".part-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(next++);
    ::unlinkat(folder, part.constData(), 0);
    NodeFd fd(::openat(folder, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.valid())
        return false;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = done == bytes.size() && ::close(fd.release()) == 0;
    if (!written || ::renameat(folder, part.constData(), folder, name.constData()) != 0) {
        const int saved = errno;
        ::unlinkat(folder, part.constData(), 0);
        errno = saved;
        return false;
    }
    return true;
}

// Makes the folders where needed, for the owner only, and opens the last; an empty name gives
// PRIVATE_FOLDER itself. It starts from the home descriptor because open() refuses this name.
NodeFd NodePaths::private_folder(const QByteArray &name) const
{
    NodeFd current(::fcntl(_home_fd.get(), F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &part : {QFile::encodeName(PRIVATE_FOLDER), name}) {
        if (part.isEmpty() || !current.valid())
            continue;
        ::mkdirat(current.get(), part.constData(), S_IRWXU);
        // Shows whether mkdirat() left a usable folder, whether new or already there; a link in
        // its place fails.
        current = NodeFd(::openat(current.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

NodePaths::Entry NodePaths::open_entry(const QString &path, bool make) const
{
    // Links are resolved here, so a path that is itself a link gives the entry it points at.
    const QByteArray relative = _relative(path);
    if (relative.isEmpty())
        throw NodePathError(QStringLiteral("The node's folder itself cannot be used here"));
    // "a/b/c.txt" splits into "a/b" and "c.txt"; without a slash cut is -1, so the whole text is
    // the name and the parent is the home.
    const qsizetype cut = relative.lastIndexOf('/');
    const QByteArray parent = cut < 0 ? QByteArray() : relative.left(cut);
    Entry entry;
    entry.name = relative.mid(cut + 1);
    const QString parent_path = _home + (parent.isEmpty() ? QString() : QLatin1Char('/') + QFile::decodeName(parent));
    // On failure the entry carries a name but an invalid folder, which callers must test.
    if (make && !make_folders(parent_path))
        return entry;
    entry.folder = open(parent_path, O_PATH | O_DIRECTORY);
    return entry;
}

bool NodePaths::make_folders(const QString &path) const
{
    const QByteArray relative = _relative(path);
    QByteArray done;
    for (const QByteArray &name : relative.split('/')) {
        if (name.isEmpty())
            continue;
        // Each step starts from the folder made or found so far, opened beneath the home.
        const NodeFd folder = open(_home + (done.isEmpty() ? QString() : QLatin1Char('/') + QFile::decodeName(done)), O_PATH | O_DIRECTORY);
        if (!folder.valid())
            return false;
        // EEXIST is accepted even if a file has that name; the next open with O_DIRECTORY, or the
        // one after the loop, then fails.
        if (::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        done += done.isEmpty() ? name : '/' + name;
    }
    const NodeFd made = open(path, O_PATH | O_DIRECTORY);
    return made.valid();
}

// Refused paths and the home itself throw from open_entry(); a missing entry gives false.
bool NodePaths::remove(const QString &path, bool recursive) const
{
    const Entry entry = open_entry(path);
    return entry.folder.valid() && remove_at(entry.folder.get(), entry.name, recursive);
}

bool NodePaths::remove_at(int folder, const QByteArray &name, bool recursive)
{
    // Looks at the entry without following it, so a link is removed itself and its target stays.
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folder, name.constData(), 0) == 0;
    if (!recursive) {
        errno = EISDIR;
        return false;
    }
    // The folder is opened without following a link, so that one swapped in meanwhile fails here.
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // From here the stream owns fd and closedir() closes it; only if this fails must it be closed
    // by hand.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // Names are gathered before anything is removed, because changing a folder while reading it
    // can make readdir() miss entries.
    QList<QByteArray> children;
    while (const dirent *found = ::readdir(dir)) {
        const QByteArray child(found->d_name);
        if (child != "." && child != "..")
            children << child;
    }
    bool ok = true;
    for (const QByteArray &child : std::as_const(children))
        ok = remove_at(::dirfd(dir), child, true) && ok;
    ::closedir(dir);
    return ok && ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0;
}

}  // namespace vantrelnode
