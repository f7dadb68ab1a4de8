/*
 * Passes files and web pages to the desktop, hides files and tells which operating system is
 * running, with a replaceable hook or name behind each of these. The replacements live in
 * function-local statics that share one mutex; an empty one means the system's own behaviour.
 * Callers copy the hook under the lock and run it after releasing it. Files pass an existence
 * check and a program check before the launcher sees them, web addresses a scheme check.
 */
#include "vantrelcore/util.h"

#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vantrelcore {

namespace {

// Guards the launcher, the file hider and the operating system name alike. It is not recursive, so
// code holding it must not call a method that locks it again.
QMutex launcher_mutex;

// The static is built on first use, so a call made while other globals are still being initialised
// finds it ready. The caller must hold launcher_mutex while using the reference.
OSHelper::Launcher &launcher_storage()
{
    static OSHelper::Launcher launcher;
    return launcher;
}

OSHelper::FileHider &hider_storage()
{
    static OSHelper::FileHider hider;
    return hider;
}

bool hide_with_the_file_system(const QString &file_path)
{
#ifdef Q_OS_WIN
    const std::wstring native = QDir::toNativeSeparators(file_path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    // The failure value has all bits set, so it has to be caught before it is combined with the
    // hidden flag and written back as attributes.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // The flag is added to the attributes already there: a read-only file (1) becomes read-only
    // and hidden (1 | 2 = 3). Writing the flag alone would drop the others.
    return SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
#else
    Q_UNUSED(file_path);
    return true;
#endif
}

}  // namespace

void OSHelper::set_file_hider(FileHider hider)
{
    QMutexLocker lock(&launcher_mutex);
    hider_storage() = std::move(hider);
}

bool OSHelper::make_windows_file_hidden(const QString &file_path)
{
    // Only the copy is made under the lock. A hider that itself calls set_file_hider() would
    // otherwise wait forever for the mutex this thread holds.
    FileHider hider;
    {
        QMutexLocker lock(&launcher_mutex);
        hider = hider_storage();
    }
    return hider ? hider(file_path) : hide_with_the_file_system(file_path);
}

namespace {

QString &os_name_storage()
{
    static QString name;
    return name;
}

// A name set through set_os_name() wins over the one chosen at compile time. It is returned by
// value while the lock is held, so a later change cannot touch the caller's copy.
QString current_os_name()
{
    {
        QMutexLocker lock(&launcher_mutex);
        if (!os_name_storage().isEmpty())
            return os_name_storage();
    }
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("mac");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("other");
#endif
}

}  // namespace

bool OSHelper::is_windows()
{
    return current_os_name() == QLatin1String("windows");
}

bool OSHelper::is_mac()
{
    return current_os_name() == QLatin1String("mac");
}

bool OSHelper::is_linux()
{
    return current_os_name() == QLatin1String("linux");
}

void OSHelper::set_os_name(const QString &name)
{
    QMutexLocker lock(&launcher_mutex);
    os_name_storage() = name;
}

void OSHelper::set_launcher(Launcher launcher)
{
    QMutexLocker lock(&launcher_mutex);
    launcher_storage() = std::move(launcher);
}

bool OSHelper::is_program_or_script(const QString &file_path)
{
    const QFileInfo info(file_path);
    // Folders are ruled out first, because on Unix their execute permission means they may be
    // entered, not that they run.
    if (info.isDir())
        return false;
    // Suffixes that the desktop would run rather than show.
    static const QStringList runnable = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("lnk"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"),
        QStringLiteral("wsf"), QStringLiteral("ps1"), QStringLiteral("hta"), QStringLiteral("cpl"),
        QStringLiteral("jar"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pl"),
        QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("app"), QStringLiteral("command"),
        QStringLiteral("desktop"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"),
        QStringLiteral("so"), QStringLiteral("dll"), QStringLiteral("dylib"), QStringLiteral("reg"),
        QStringLiteral("url"), QStringLiteral("scpt"), QStringLiteral("workflow")};
    // Only the part after the last dot counts, in any case: report.pdf.EXE gives exe and is
    // refused, while data.tar.gz gives gz and goes on to the permission check.
    if (runnable.contains(info.suffix().toLower()))
        return true;
    // Catches programs without a listed suffix, such as a Unix binary named tool with its execute
    // permission set.
    return info.isFile() && info.isExecutable();
}

void OSHelper::open_file(const QString &file_path)
{
    const QFileInfo info(file_path);
    if (file_path.isEmpty() || !info.exists())
        throw VTLError(QStringLiteral("File not found: ") + file_path);
    if (is_program_or_script(file_path))
        throw VTLError(QStringLiteral("Programs and scripts are not opened: ") + file_path);
    Launcher launcher;
    {
        QMutexLocker lock(&launcher_mutex);
        launcher = launcher_storage();
    }
    // Made absolute because a file URL built from a relative path would no longer say which folder
    // it starts from.
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    const bool accepted = launcher ? launcher(url) : QDesktopServices::openUrl(url);
    if (!accepted)
        throw VTLError(QStringLiteral("The operating system could not open ") + file_path);
}

bool OSHelper::open_url(const QString &url) { return open_web_page(QUrl(url.trimmed())); }

bool OSHelper::open_web_page(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // Schemes such as file or mailto stop here with false, before any launcher is asked. Letting
    // file through would bypass the program check in open_file().
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    Launcher launcher;
    {
        QMutexLocker lock(&launcher_mutex);
        launcher = launcher_storage();
    }
    // The desktop's URL handler takes an address and nothing else, so a new browser tab cannot
    // be asked for: a running browser opens a handed-over page in a new tab of its own accord,
    // and one without tabs opens it as it chooses.
    return launcher ? launcher(url) : QDesktopServices::openUrl(url);
}

QString OSHelper::get_current_user_name()
{
    return core_conf_glbl.current_username;
}

}  // namespace vantrelcore
