#include "vantrelcore/worksheet/file_replace.h"

#include "vantrelcore/core_def.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrelcore {

namespace {

// The most links followed, as the system itself allows.
constexpr int MAX_LINKS = 40;

// The path with its folder resolved (links and ".." as the system sees them), so that a
// relative link is read from the folder the link really lies in.
QString with_real_folder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return path;
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty())
        return path;
    return (real == QLatin1String("/") ? QString() : real) + path.mid(slash);
}

bool stat_of(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QString FileReplace::target_of(const QString &path)
{
    QString current = with_real_folder(QFileInfo(path).absoluteFilePath());
    for (int followed = 0; followed <= MAX_LINKS; ++followed) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(native.constData(), buf.data(), buf.size());
        if (n < 0 || size_t(n) >= buf.size())
            throw VTLError(QStringLiteral("The link %1 could not be read").arg(QDir::toNativeSeparators(current)));
        const QString link = QFile::decodeName(QByteArray(buf.data(), qsizetype(n)));
        const QString from = current.left(current.lastIndexOf(QLatin1Char('/')) + 1);
        current = with_real_folder(QDir::isAbsolutePath(link) ? link : from + link);
    }
    throw VTLError(QStringLiteral("%1 is a link that leads around in a loop").arg(QDir::toNativeSeparators(path)));
}

int FileReplace::temporary_mode(const QString &target, bool owner_only)
{
    struct stat st {};
    return owner_only || stat_of(target, st) ? (S_IRUSR | S_IWUSR)
                                               : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
}

bool FileReplace::take_over(int fd, const QString &target, bool owner_only)
{
    struct stat st {};
    if (!stat_of(target, st))
        return !owner_only || ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // Another owner only where the system lets this process give the file away (as an
    // administrator would); otherwise at least the group, when this user belongs to it.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)!::fchown(fd, uid_t(-1), st.st_gid);
    mode_t mode = st.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    if (owner_only)
        mode &= S_IRUSR | S_IWUSR;
    return ::fchmod(fd, mode) == 0;
}

}  // namespace vantrelcore
