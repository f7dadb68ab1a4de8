#pragma once
// Brings the application up: style and names, the operating system, the proxy of the core
// configuration, the light or dark palette, the main window with its icon and the event
// loop. Also prepares the user's home folder with the sample data for the start script.
// Lives for the whole run on the GUI thread; the main window calls detect_dark_mode() (also
// from its dark-mode thread) and the two theme operations (GUI thread) on it.

#include "mainframe/app_starter_base.h"
#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vantrel {

class AppStarter : public AppStarterBase {
public:
    // How long an operating-system command may take before the fallback answer is used: a
    // command that never answers would otherwise hold start-up, and the window, forever.
    static constexpr int OS_COMMAND_TIMEOUT_MSEC = 2000;
    static inline const QString APP_NAME = QStringLiteral("Vantrel AI");
    static inline const QString DARK_TOOLTIP_STYLE_SHEET =
        QStringLiteral("QToolTip { color: #ffffff; background-color: rgb(53, 53, 53); border: 1px solid Gray; }");
    static inline const QString SUPPORTING_FILES_ZIP = QStringLiteral("supporting_files.zip");

    // vantrel_app: the application object (not owned). Makes no Qt call.
    explicit AppStarter(QApplication *vantrel_app);
    ~AppStarter();
    AppStarter(const AppStarter &) = delete;
    AppStarter &operator=(const AppStarter &) = delete;

    // Sets everything up, shows the main window and runs the event loop until it ends.
    void start();

    // True when the desktop's appearance is dark. Any thread.
    bool detect_dark_mode() const override;
    // Apply the light or the dark palette (built on first use) with its style sheet. GUI
    // thread. Failures pass to the caller.
    void set_light_theme() override;
    void set_dark_theme() override;
    // Prints the application's palette as setColor lines (a development aid).
    void _print_palette();

    void _detect_os();
    // The decision of _detect_os for a system name as the platform reports it
    // ("Windows", "Darwin", "Linux", ...).
    void _detect_os_from(const QString &os_name);
    static void _setup_proxy();
    bool _set_theme();
    // With enabled (AppDef::TRACE_MEMORY), announces and starts the memory trace with one
    // frame per allocation, which MainWin::print_top_memory_trace() reports on.
    static void _start_memory_trace(bool enabled);
    // The resource of the application-wide window icon for the detected system.
    QString _app_icon_resource() const;
    static bool _is_dark_mode_windows();
    static bool _is_dark_mode_mac();
    static bool _is_dark_mode_linux();

    // Home folder and supporting files.
    static bool is_frozen();
    static void verify_create_folders();
    // verify_create_folders() for the start script: the program runs on without its home
    // folder, so a failure is written to standard error and kept in home_folder_problem,
    // which start() shows in the window once it is up.
    void prepare_home_folder();
    QString home_folder_problem;
    static void unpack_supporting_files(const QString &app_path);
    // The user's home application folder: "vantrel" in the home folder.
    static QString home_app_path();
    // The folder that holds supporting_files.zip.
    static QString library_dir();

    QApplication *app;
    bool is_windows = false;
    bool is_mac = false;
    bool is_linux = false;
    std::optional<QPalette> light_palette;
    std::optional<QPalette> dark_palette;
    std::unique_ptr<QMainWindow> main_window;

    // Test seams. The window factory replaces the main window's construction; the console
    // sink receives the lines start-up writes to standard output (to_stderr false) or error;
    // the library folder replaces the built-in one. Empty values restore the defaults.
    using MainWindowFactory = std::function<std::unique_ptr<QMainWindow>(
        AppStarter &starter, bool is_dark_mode, std::shared_ptr<QStringList> open_file_event_list)>;
    static void set_main_window_factory(MainWindowFactory factory);
    using ConsoleSink = std::function<void(bool to_stderr, const QString &line)>;
    static void set_console_sink(ConsoleSink sink);
    static void set_library_dir(const QString &dir);
    // Writes one line through the console sink.
    static void print_line(bool to_stderr, const QString &line);

private:
    // One line of the palette dump. Its private name would be _print_palette, which the public
    // dump already has, hence the suffix.
    void _print_palette_entry(QPalette::ColorRole plt, bool is_dark_mode,
                              std::optional<QPalette::ColorGroup> group = std::nullopt);
    // The open-file list of the application object, or a new empty one.
    std::shared_ptr<QStringList> _open_file_event_list() const;
    // The one place that knows the main window's class (app_starter_window.cpp).
    std::unique_ptr<QMainWindow> _create_main_window(bool is_dark_mode, std::shared_ptr<QStringList> open_file_event_list);
};

}  // namespace vantrel
