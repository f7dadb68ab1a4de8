/*
 * Brings the desktop program up: style and names, operating system, proxy, theme, main window,
 * then the event loop. The steps in start() run in a fixed order because later ones read what
 * earlier ones leave behind: the system flags choose both the dark-mode test and the window icon,
 * and the theme result goes into the window's construction. Failures in detecting the system,
 * setting the proxy or choosing the theme are reported and replaced by a fallback, so they do not
 * stop start-up. Most of those reports go through print_line(), whose destination can be swapped
 * while the program runs.
 */
#include "launcher/app_starter.h"

#include "alertbox/msg_box.h"
#include "launcher/vtl_application.h"
#include "shared/app_def.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/memtrace.h"
#include "vantrelcore/os_command.h"

#include <QIcon>
#include <QMutex>
#include <QStringDecoder>
#include <QSysInfo>

#include <cstdio>

namespace vantrel {

namespace {

// Guards console_sink, since dark-mode detection may report a failure from another thread while
// the sink is being replaced.
QMutex seams_mutex;
AppStarter::ConsoleSink console_sink;

// Used only inside catch (...) handlers, which have no exception object to pass along.
QString failure_text()
{
    return vantrelcore::Err::get_err_msg();
}

}  // namespace

AppStarter::AppStarter(QApplication *vantrel_app) : app(vantrel_app) {}

AppStarter::~AppStarter() = default;

void AppStarter::set_console_sink(ConsoleSink sink)
{
    QMutexLocker lock(&seams_mutex);
    console_sink = std::move(sink);
}

void AppStarter::print_line(bool to_stderr, const QString &line)
{
    // The sink is copied under the lock and called after its release: QMutex is not recursive, so
    // a sink that itself printed a line or replaced the sink would otherwise deadlock.
    ConsoleSink sink;
    {
        QMutexLocker lock(&seams_mutex);
        sink = console_sink;
    }
    if (sink) {
        sink(to_stderr, line);
        return;
    }
    // Only the stream output gets a newline; a sink receives the bare line. The flush makes the
    // line appear at once even when the output is redirected and therefore buffered.
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    FILE *out = to_stderr ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fflush(out);
}

void AppStarter::start()
{
    app->setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(APP_NAME);
    QApplication::setApplicationDisplayName(APP_NAME);
    // Has to precede _set_theme() and _app_icon_resource(), which both choose by the flags set
    // here.
    _detect_os();
    _setup_proxy();
    light_palette.reset();
    dark_palette.reset();
    const bool is_dark_mode = _set_theme();
    main_window = _create_main_window(is_dark_mode, _open_file_event_list());
    QApplication::setWindowIcon(QIcon(_app_icon_resource()));
    main_window->show();
    // Filled only if prepare_home_folder() ran before start() and failed; shown after the window
    // so that the message has a visible parent.
    if (!home_folder_problem.isEmpty()) {
        MsgBox alertbox(main_window.get());
        alertbox.warning(home_folder_problem);
    }
    _start_memory_trace(AppDef::TRACE_MEMORY);
    QApplication::exec();
}

void AppStarter::_start_memory_trace(bool enabled)
{
    if (!enabled)
        return;
    print_line(false, QStringLiteral("Starting memory trace"));
    vantrelcore::memtrace::start(1);
}

QString AppStarter::_app_icon_resource() const
{
    if (is_mac)
        return QStringLiteral(":/rc/img/vantrel_app.png");
    if (is_linux)
        return QStringLiteral(":/rc/img/vantrel.png");
    // Also the answer when no system flag is set.
    return QStringLiteral(":/rc/img/vantrel_app_win.png");
}

std::shared_ptr<QStringList> AppStarter::_open_file_event_list() const
{
    // Hands out the application's own list, not a copy, so paths added to it later are seen by
    // every holder. A plain QApplication fails the cast and gets a fresh empty list.
    if (auto *vtl_app = qobject_cast<VTLApplication *>(app))
        return vtl_app->open_file_event_list;
    return std::make_shared<QStringList>();
}

void AppStarter::_detect_os()
{
    try {
        const QString kernel = QSysInfo::kernelType();
        QString name = kernel;
        if (kernel == QLatin1String("winnt"))
            name = QStringLiteral("Windows");
        else if (kernel == QLatin1String("darwin"))
            name = QStringLiteral("Darwin");
        else if (kernel == QLatin1String("linux"))
            name = QStringLiteral("Linux");
        _detect_os_from(name);
    } catch (...) {
        // Asking Qt for the kernel type does not fail in practice, so no test reaches this line.
        print_line(false, QStringLiteral("Could not detect OS. ") + QLatin1Char(' ') + failure_text());
        is_windows = true;
    }
}

// Compares lower-case prefixes, so "Darwin" does not match "windows" although it contains "win".
// An unknown name such as "FreeBSD" counts as Windows. Flags are only raised, never cleared, so a
// second call with another name would leave two set.
void AppStarter::_detect_os_from(const QString &os_name)
{
    const QString name = os_name.toLower();
    if (name.startsWith(QLatin1String("windows"))) {
        is_windows = true;
        // The taskbar groups the program's windows under its own identity. Without it they
        // merely group under the host process, so a refusal or failure is not worth a word.
        try {
            vantrelcore::OSCommand::set_app_user_model_id(QStringLiteral("vantrel"));
        } catch (...) {
        }
    } else if (name.startsWith(QLatin1String("darwin"))) {
        is_mac = true;
    } else if (name.startsWith(QLatin1String("linux"))) {
        is_linux = true;
    } else {
        is_windows = true;
    }
}

void AppStarter::_setup_proxy()
{
    try {
        vantrelcore::core_conf_glbl.apply_proxy_settings();
    } catch (...) {
        // Logging can fail too; the inner handler then falls back to standard error, so neither
        // failure reaches start().
        try {
            vantrelcore::log_manager_glbl.get_logger().error(QStringLiteral("Proxy could not be configured"), true);
        } catch (...) {
            print_line(true, QStringLiteral("Cannot log error about proxy settings.."));
        }
    }
}

// In light mode nothing is applied; the current palette is merely remembered. The detected mode is
// returned even if applying the dark theme failed.
bool AppStarter::_set_theme()
{
    const bool is_dark_mode = detect_dark_mode();
    try {
        if (is_dark_mode)
            set_dark_theme();
        else
            light_palette = app->palette();
    } catch (...) {
        print_line(false, QStringLiteral("Could not set theme. ") + QLatin1Char(' ') + failure_text());
    }
    return is_dark_mode;
}

bool AppStarter::detect_dark_mode() const
{
    try {
        if (is_windows)
            return _is_dark_mode_windows();
        if (is_mac)
            return _is_dark_mode_mac();
        if (is_linux)
            return _is_dark_mode_linux();
        return false;
    } catch (...) {
        // Each test catches its own failures, so this is reached only by a failure of the
        // reporting itself; no test can provoke one.
        print_line(false, QStringLiteral("Could not detect dark mode. ") + QLatin1Char(' ') + failure_text());
        return false;
    }
}

bool AppStarter::_is_dark_mode_windows()
{
    try {
        const auto value = vantrelcore::OSCommand::read_user_registry_value(
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
            QStringLiteral("AppsUseLightTheme"));
        // A missing or non-numeric value is thrown to the handler below, so every failure is
        // reported and answered as light.
        if (!value)
            throw vantrelcore::VTLError(QStringLiteral("The registry value AppsUseLightTheme is missing"));
        bool ok = false;
        const int number = value->toInt(&ok);
        if (!ok)
            throw vantrelcore::VTLError(QStringLiteral("The registry value AppsUseLightTheme is not a number"));
        // The value says whether apps use the light theme, hence the inversion: 0 gives dark, 1
        // gives light.
        return number == 0;
    } catch (...) {
        print_line(false, QStringLiteral("Could not detect dark mode for Windows. ") + QLatin1Char(' ') + failure_text());
        return false;
    }
}

bool AppStarter::_is_dark_mode_mac()
{
    // One fixed command line through the system shell: without a defaults program the shell
    // says so on its error channel and the empty output means light, with nothing written. The
    // line is ours alone; nothing from outside ever joins it.
    try {
        const vantrelcore::CommandResult result = vantrelcore::OSCommand::run(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("defaults read -g AppleInterfaceStyle")},
            OS_COMMAND_TIMEOUT_MSEC);
        if (!result.started || result.timed_out)
            throw vantrelcore::VTLError(result.error);
        // A prefix test, so the newline ending the command's output does not matter.
        return result.std_out.startsWith("Dark");
    } catch (...) {
        print_line(false, QStringLiteral("Could not detect dark mode for MacOS. ") + QLatin1Char(' ') + failure_text());
        return false;
    }
}

bool AppStarter::_is_dark_mode_linux()
{
    try {
        const vantrelcore::CommandResult result = vantrelcore::OSCommand::run(
            QStringLiteral("gsettings"),
            {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme")},
            OS_COMMAND_TIMEOUT_MSEC);
        if (!result.started || result.timed_out)
            throw vantrelcore::VTLError(result.error);
        QStringDecoder decoder(QStringDecoder::Utf8);
        // Decoding takes place when the result is converted to QString, so hasError() can only be
        // asked afterwards.
        QString theme = decoder(result.std_out);
        if (decoder.hasError())
            throw vantrelcore::VTLError(QStringLiteral("The output of gsettings is not UTF-8 text"));
        // The value comes between single quotes.
        theme = theme.toLower().trimmed();
        // Drops the first and last character: 'adwaita-dark' with its quotes has 14 characters,
        // and mid(1, 12) leaves adwaita-dark, which counts as dark. Output shorter than two
        // characters becomes empty and counts as light.
        theme = theme.size() >= 2 ? theme.mid(1, theme.size() - 2) : QString();
        return theme.contains(QLatin1String("dark"));
    } catch (...) {
        print_line(false, QStringLiteral("Could not detect dark mode for Linux. ") + QLatin1Char(' ') + failure_text());
        // Unlike the other two systems, a failed query here, including a missing gsettings or a
        // timeout, is answered as dark.
        return true;
    }
}

}  // namespace vantrel
