#pragma once
// The application's one main window: menus, toolbar, the tab holder in which the tab
// manager shows every tab, and a status bar shown only while it carries a message. It owns
// the application state and the tab manager, routes its commands to them, answers key,
// tab-bar and palette events and runs the delayed start tasks. GUI thread.

#include "mainframe/main_win_hooks.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSizePolicy>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>

#include "vantrelcore/conn/vtl_conn.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/memtrace.h"

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class AppStarterBase;
class DarkModeChangeThread;
class GetSecurityTokenThread;
class IconManager;
class TabManager;
class VTLStatusBar;

class MainWin : public QMainWindow {
    Q_OBJECT

public:
    // `app` made the window and offers the dark-mode detection and the themes; `is_dark_mode`
    // is the mode it chose at start; `qt_open_file_requests` is the application object's own
    // list of paths the operating system asked to open (read, not copied, when the delayed
    // start tasks run; null: none).
    MainWin(AppStarterBase *app, bool is_dark_mode, std::shared_ptr<QStringList> qt_open_file_requests);
    ~MainWin() override;

    // Static: an error box without parent; a box that cannot be shown goes to standard error.
    static void show_exception_box(const QString &err_msg, const QString &details);

    // Shut-down clean-up: ends the application's workers on every ready cloud node, closes
    // every tunnel, and gives the running background jobs a second before ending them. Runs
    // when the application quits; while an event loop runs on the calling thread the second
    // is a timer, otherwise a wait that ends as soon as no job runs any more.
    void run_shutdown_cleanup_tasks();
    // Prints the ten largest allocation sites of the memory trace and the traceback of the
    // largest to standard output; raises "Memory trace not enabled" unless
    // AppDef::TRACE_MEMORY is set, and the trace's own error when it was never started.
    static void print_top_memory_trace();
    // The report with the switch given and the output stream chosen (enabled: AppDef::TRACE_MEMORY).
    static void _print_top_memory_trace(bool enabled, QTextStream &out);
    // The report's lines for statistics ordered largest first.
    static void _print_memory_statistics(const QList<vantrelcore::memtrace::Statistic> &top_stats, QTextStream &out);
    // The window's first geometry on a screen of that size: the default size, cut to 90% of the
    // screen's width and 80% of its height, centred across and a third of the free height down.
    static QRect default_geometry(const QSize &screen_size);
    // Test seam: replaces the query of the window's screen size; a query that gives none
    // fails as a window without a screen would.
    using ScreenSizeQuery = std::function<std::optional<QSize>(const QWidget *window)>;
    static void set_screen_size_query(ScreenSizeQuery query);

    AppStarterBase *app = nullptr;
    // The core configuration (core_conf_glbl); the log viewer reads its log_path.
    vantrelcore::CoreConf *core_conf = nullptr;
    std::shared_ptr<QStringList> qt_open_file_requests;
    // The command line the start tasks read: the program name, then the arguments.
    QStringList command_line_args;
    bool is_dark_mode = false;
    IconManager *icons = nullptr;
    vantrelcore::Logger &logger;

    QSizePolicy main_size_policy;
    QWidget *central_widget = nullptr;
    QHBoxLayout *central_widget_h_layout = nullptr;
    QTabWidget *tab_holder = nullptr;
    VTLStatusBar *statusbar = nullptr;
    QFont statusbar_font;
    QToolBar *toolbar = nullptr;
    QMenuBar *menubar = nullptr;
    DarkModeChangeThread *dark_mode_change_thread = nullptr;

    runtimecontext::AppState *runtimecontext = nullptr;
    std::unique_ptr<TabManager> pagekeeper;

    // Menus, actions and the insertion points of the focused tab.
    QMenu *menu_file = nullptr;
    QMenu *menu_placeholder_for_tabs = nullptr;
    QMenu *menu_help = nullptr;
    QAction *action_open_menu = nullptr;
    QAction *action_open = nullptr;
    QAction *action_copy_menu = nullptr;
    QAction *action_paste_menu = nullptr;
    QAction *action_save_menu = nullptr;
    QAction *action_save = nullptr;
    QAction *action_save_as_menu = nullptr;
    QAction *action_save_as = nullptr;
    QAction *action_export_data_menu = nullptr;
    QAction *action_export_data = nullptr;
    QAction *action_apply_steps_menu = nullptr;
    QAction *action_apply_steps = nullptr;
    QMenu *popup_menu_save = nullptr;
    QAction *action_save_toolbar_popup = nullptr;
    QAction *action_rename_menu = nullptr;
    QAction *action_close_menu = nullptr;
    QAction *action_close = nullptr;
    QAction *toolbar_separator_file = nullptr;
    QAction *action_explore_menu = nullptr;
    QAction *action_explore = nullptr;
    QAction *action_cloud_menu = nullptr;
    QAction *action_cloud = nullptr;
    QAction *action_app_log_menu = nullptr;
    QAction *toolbar_separator_cloud = nullptr;
    QAction *action_placeholder_for_tabs = nullptr;
    QAction *toolbar_separator_tabs = nullptr;
    QAction *action_settings_menu = nullptr;
    QAction *action_settings = nullptr;
    QAction *action_help_menu = nullptr;
    QAction *action_help = nullptr;
    QAction *action_about_menu = nullptr;
    QAction *action_about = nullptr;
    QMenu *popup_menu_tab_widget = nullptr;
    QList<QAction *> _toolbar_action_list;

    // Runs the delayed start tasks once, 300 ms after construction.
    QTimer *delayed_start_timer = nullptr;
    // The running multi-factor token request; null while none runs.
    QPointer<GetSecurityTokenThread> _get_security_token_thread;

    // ---- Commands (File, Edit, tab and Help).
    void _on_open();
    void _on_copy();
    void _on_paste();
    void _on_save();
    void _on_save_as();
    void _on_export_data();
    void _on_apply_steps();
    void _on_rename();
    void _on_close();
    void _on_explore(std::optional<vantrelcore::VTLConn> default_conn_type = vantrelcore::VTLConn::LOCAL_FILE);
    void _on_cloud();
    void _on_settings();
    void _on_help();
    void _on_about();
    void _on_app_log();

    // ---- Handlers of application signals.
    void _on_show_status_bar(const QString &msg, int timeout_msec = -1);
    void _on_mainframe_toggle_toolbar_action_visibility(bool is_visible = true);
    void _on_mainframe_toggle_actions(const QStringList &actions_to_hide);

    // ---- Tab-bar clicks.
    void _on_tab_middle_click(int tab_holder_index);
    void _on_tab_right_click(int tab_holder_index);

    // ---- Delayed start tasks.
    void _delayed_start_tasks();
    void _display_local_file_in_explore();
    // `then` runs once every start file has been handled, which for an auto-configuration
    // file means once the user has answered its question.
    void _open_initial_files(std::function<void()> then = {});
    void _open_initial_file(const QString &file_path);
    // `after_answer` runs once the user has been told or asked about an auto-configuration
    // file (only when true is returned).
    bool _handle_auto_config(const QString &file_path, std::function<void()> after_answer = {});
    void _ask_to_show_tutorial();
    void _dev_open();

    // ---- Multi-factor sign-in.
    void _execute_mfa_if_needed(int current_depth = 0);
    void _start_get_security_token_thread(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                          const QString &mfa_device, const QString &mfa_code);
    void _get_security_token_thread_finished();

    // ---- Dark-mode change: the steps after a detection, on the GUI thread.
    void _apply_dark_mode_detection(bool detected_is_dark);

    // The text the log viewer shows for the log file at `log_path`: the whole log, or a
    // header and its last `max_chars` characters. Reads only the tail of a long file, and
    // decodes leniently (bytes that are not UTF-8 become replacement characters).
    static QString read_app_log_for_view(const QString &log_path, int max_chars);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *event_object, QEvent *event) override;

private:
    void _create_widgets();
    void _cosmetics();
    void _main_win_default_size();
    void _create_actions_menus();
    std::pair<QAction *, QAction *> _create_action_duo(const QString &name, const QString &title, const QIcon &icon,
                                                       const std::function<void()> &on_action,
                                                       const QString &tooltip = {}, const QString &shortcut = {});
    void _add_toolbar_action(QAction *action);
    void _register_signals_shortcuts();
    void _connect_keyboard_shortcuts();
    // Runs one start step; a failure is reported and the next step still runs.
    void _run_start_step(const char *step_name, const std::function<void()> &step);
    void _report_failure(const QString &msg);
    // How far the start files have been handled while the sequence waits for an answer.
    struct InitialFilesCursor {
        qsizetype next_arg = 1;
        qsizetype next_request = 0;
        std::function<void()> then;
    };
    void _open_remaining_initial_files(const std::shared_ptr<InitialFilesCursor> &cursor);
    // True when the file's auto-configuration question is pending; `resume` runs once answered.
    bool _open_initial_file_or_wait(const QString &file_path, const std::function<void()> &resume);
    void _end_jobs();
    static int _read_previous_index(const QTabBar *tab_bar);

    bool _shutdown_done = false;
    // Set once the window is being destroyed: no new detection starts then.
    bool _destroying = false;
};

}  // namespace vantrel
