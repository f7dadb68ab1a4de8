/*
 * Answers each operating-system question through a pair of functions: a public entry that prefers
 * an installed replacement, and a system_ function that asks the real platform. The replacements
 * are file-level variables under one mutex, written by the setters and copied by the entries at
 * each call. Where the platform lacks the registry, a root user or the taskbar identity, the
 * system_ function answers with no value or false.
 */
#include "vantrelcore/os_command.h"

#include <QMutex>
#include <QProcess>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <QLibrary>
#define NOMINMAX
#include <windows.h>
#endif

namespace vantrelcore {

namespace {

// Guards the four functions below. It is held just long enough to copy or assign one, not while
// one runs.
QMutex seam_mutex;
OSCommand::Runner installed_runner;
OSCommand::RegistryReader installed_reader;
OSCommand::RootCheck installed_root_check;
OSCommand::AppIdSetter installed_app_id_setter;

}  // namespace

CommandResult OSCommand::system_run(const QString &program, const QStringList &arguments, int timeout_msec)
{
    CommandResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    // The limit applies to starting and to finishing separately, so with 5000 ms a call may take
    // nearly 10 seconds, plus up to one more after a kill.
    if (!process.waitForStarted(timeout_msec)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(timeout_msec)) {
        result.timed_out = true;
        result.error = QStringLiteral("%1 did not answer within %2 ms").arg(program).arg(timeout_msec);
        process.kill();
        // Gives the killed process a moment to end before the QProcess is destroyed. Output
        // written up to then is not returned.
        process.waitForFinished(1000);
        return result;
    }
    // A crashed program has no meaningful exit code and reports -1, with started true and
    // timed_out false. A non-zero exit code is passed on as it is and leaves error empty.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.std_out = process.readAllStandardOutput();
    return result;
}

std::optional<QVariant> OSCommand::system_read_user_registry_value(const QString &key, const QString &value_name)
{
#ifdef Q_OS_WIN
    QSettings settings(QStringLiteral("HKEY_CURRENT_USER\\") + key, QSettings::NativeFormat);
    // Tells a missing value from one that exists but is empty.
    if (!settings.contains(value_name))
        return std::nullopt;
    return settings.value(value_name);
#else
    Q_UNUSED(key);
    Q_UNUSED(value_name);
    return std::nullopt;
#endif
}

bool OSCommand::system_is_effective_user_root()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

bool OSCommand::system_set_app_user_model_id(const QString &app_id)
{
#ifdef Q_OS_WIN
    // Looked up at run time: older shells lack the function, and then the identity is skipped.
    using SetAppId = HRESULT(WINAPI *)(PCWSTR);
    const auto set_id = reinterpret_cast<SetAppId>(
        QLibrary::resolve(QStringLiteral("shell32"), "SetCurrentProcessExplicitAppUserModelID"));
    if (!set_id)
        return false;
    return SUCCEEDED(set_id(reinterpret_cast<PCWSTR>(app_id.utf16())));
#else
    Q_UNUSED(app_id);
    return false;
#endif
}

CommandResult OSCommand::run(const QString &program, const QStringList &arguments, int timeout_msec)
{
    Runner runner;
    {
        // Copying under the lock and calling after its release keeps a slow command from blocking
        // other threads. It also lets a replacement call back into this class, which would
        // deadlock on this non-recursive mutex.
        QMutexLocker lock(&seam_mutex);
        runner = installed_runner;
    }
    return runner ? runner(program, arguments, timeout_msec) : system_run(program, arguments, timeout_msec);
}

std::optional<QVariant> OSCommand::read_user_registry_value(const QString &key, const QString &value_name)
{
    RegistryReader reader;
    {
        QMutexLocker lock(&seam_mutex);
        reader = installed_reader;
    }
    return reader ? reader(key, value_name) : system_read_user_registry_value(key, value_name);
}

bool OSCommand::is_effective_user_root()
{
    RootCheck check;
    {
        QMutexLocker lock(&seam_mutex);
        check = installed_root_check;
    }
    return check ? check() : system_is_effective_user_root();
}

bool OSCommand::set_app_user_model_id(const QString &app_id)
{
    AppIdSetter setter;
    {
        QMutexLocker lock(&seam_mutex);
        setter = installed_app_id_setter;
    }
    return setter ? setter(app_id) : system_set_app_user_model_id(app_id);
}

// A run that has already copied the previous runner finishes with it; the new one counts from the
// next call.
void OSCommand::set_runner(Runner runner)
{
    QMutexLocker lock(&seam_mutex);
    installed_runner = std::move(runner);
}

void OSCommand::set_registry_reader(RegistryReader reader)
{
    QMutexLocker lock(&seam_mutex);
    installed_reader = std::move(reader);
}

void OSCommand::set_root_check(RootCheck check)
{
    QMutexLocker lock(&seam_mutex);
    installed_root_check = std::move(check);
}

void OSCommand::set_app_id_setter(AppIdSetter setter)
{
    QMutexLocker lock(&seam_mutex);
    installed_app_id_setter = std::move(setter);
}

}  // namespace vantrelcore
