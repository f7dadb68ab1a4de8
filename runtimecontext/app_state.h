#pragma once
// The application state: one object, built by the main window on the GUI thread, that
// every tab, dialog and job receives instead of global variables. Its members are read
// and written on the GUI thread only; the thread manager is the one part jobs call.

#include "runtimecontext/thread_manager.h"

#include <QDir>
#include <QList>
#include <QMainWindow>
#include <QMenuBar>
#include <QObject>
#include <QSet>
#include <QRecursiveMutex>
#include <QString>
#include <QTabWidget>
#include <QToolBar>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

namespace vantrel {
class SignalRegistry;
class IconManager;
class VTLStatusBar;
class IExploreConnections;
}  // namespace vantrel

namespace vantrelcore {
class SdkInteraction;
class CloudManager;
class TCPTunnelManager;
class CloudNode;
class WorksheetManager;
}  // namespace vantrelcore

namespace runtimecontext {

// This module must not include the application's headers, yet the application state
// creates the signal registry. The application installs a factory for it once, before
// the main window builds its AppState (its constructor does so); the factory is expected to give
// the registry the AppState as its Qt parent. Without a factory `signals` stays null
// until someone assigns it (tests do so directly).
struct AppStateHooks {
    std::function<vantrel::SignalRegistry *(class AppState &)> create_signal_registry;
    // Announces the application event cloud_configuration_ready; called on the GUI thread.
    std::function<void(class AppState &)> cloud_configuration_ready;
};

// The user preferences service of the application: here only a record of the refreshes asked
// for (how many, and the wait the latest one asked for), which nothing waits on. Any thread.
class UserprefsCenter {
public:
    // Asks for a refresh once `wait_before_running_in_secs` have passed; the caller never waits.
    void refresh_async(int wait_before_running_in_secs = 0)
    {
        _last_wait_secs = wait_before_running_in_secs;
        ++_refresh_count;
    }
    int refresh_count() const { return _refresh_count; }
    // The wait of the latest request; -1 before any.
    int last_wait_secs() const { return _last_wait_secs; }

private:
    std::atomic<int> _refresh_count{0};
    std::atomic<int> _last_wait_secs{-1};
};

class AppState : public QObject {
public:
    // A bare state (tests, tools): no window; the thread manager and, when its factory is
    // installed, the signal registry exist.
    explicit AppState(QObject *parent = nullptr);

    // The main window's form: AppState(this, sdk_interaction) in the window's
    // constructor, after its widgets exist. The window becomes the Qt parent and the
    // state takes its toolbar, menubar, statusbar, tab_holder, icons and dark flag from
    // the window's members of those names, where the window has them. This is a template
    // so that the window's own type (complete where the window calls it) is read without
    // this module knowing it.
    template <class MainWindow>
    AppState(MainWindow *window, std::shared_ptr<vantrelcore::SdkInteraction> sdk_interaction)
        : AppState(static_cast<QObject *>(window))
    {
        mainframe = window;
        app_sdk_interaction = std::move(sdk_interaction);
        if constexpr (requires { window->toolbar; })
            toolbar = _as_pointer(window->toolbar);
        if constexpr (requires { window->menubar; })
            menubar = _as_pointer(window->menubar);
        if constexpr (requires { window->statusbar; })
            statusbar = _as_pointer(window->statusbar);
        if constexpr (requires { window->tab_holder; })
            tab_holder = _as_pointer(window->tab_holder);
        if constexpr (requires { window->icons; })
            icons = _as_pointer(window->icons);
        if constexpr (requires { window->is_dark_mode; })
            is_dark_mode = window->is_dark_mode;
    }

    ~AppState() override;

    // Installs the hooks used by every AppState built afterwards.
    static void set_hooks(AppStateHooks hooks);
    static const AppStateHooks &hooks();

    // The one signal registry of the application.
    vantrel::SignalRegistry *signals = nullptr;
    // The one icon manager (icons_glbl).
    vantrel::IconManager *icons = nullptr;
    // The registry of running jobs; a child of this object.
    ThreadManager *thread_manager = nullptr;

    // The main window and the widgets of it that tabs work with.
    QMainWindow *mainframe = nullptr;
    QToolBar *toolbar = nullptr;
    QMenuBar *menubar = nullptr;
    vantrel::VTLStatusBar *statusbar = nullptr;
    QTabWidget *tab_holder = nullptr;

    // The core engine asks the user yes-or-no questions through this object.
    std::shared_ptr<vantrelcore::SdkInteraction> app_sdk_interaction;

    bool is_dark_mode = false;
    // The Shift and Ctrl (or Meta) key flags, kept by the main window's key handlers.
    bool shift_pressed = false;
    bool ctl_pressed = false;
    // The folder in which file dialogs open: the user's home folder until a dialog moves it.
    QString last_used_folder = QDir::homePath();
    // The steps running code, SQL or user functions that ran in this session or that the user
    // agreed to run, each by its saved form: the same steps handed on to a new worksheet tab
    // (a change of worker, a reload from the source) are not asked about again, while a step
    // whose text differs is.
    QSet<QByteArray> agreed_code_steps;

    // The core engine's cloud manager and tunnel manager, made with the state so that the
    // window can hand them on (sign-in, shut-down) as soon as it exists, and the cloud node
    // chosen in the toolbar (null while none is ready).
    std::shared_ptr<vantrelcore::CloudManager> cloud_manager;
    std::shared_ptr<vantrelcore::TCPTunnelManager> tcp_tunnel_manager;
    std::shared_ptr<vantrelcore::CloudNode> current_ready_node;
    // The lock of the cloud manager's node list, which also guards the fields of the listed
    // nodes (refresh jobs rewrite them in place); none without a manager.
    QRecursiveMutex *node_list_lock() const;
    UserprefsCenter userprefs_center;

    // Written by the Explore tab, read by the explorers: the explorer shown in the shared
    // and in the temporary Explore tab (the tab clears a slot before its explorer goes),
    // the operations that return the selected key text, and whether an Explore tab is
    // the current tab.
    vantrel::IExploreConnections *active_conn_explorer = nullptr;
    vantrel::IExploreConnections *active_conn_explorer_temp = nullptr;
    std::function<QString()> get_explorer_selected_key;
    std::function<QString()> get_explorer_selected_key_temp;
    bool active_tab_is_explore = false;

    // The worksheet managers of all open worksheet tabs, the caller's own included. This module
    // does not know the tabs: the worksheet tabs install `active_wsm_source` when they are
    // made; with nothing installed there is no open worksheet and the list is empty.
    using WsmList = QList<std::shared_ptr<vantrelcore::WorksheetManager>>;
    std::function<WsmList()> active_wsm_source;
    WsmList get_active_wsm_list() const { return active_wsm_source ? active_wsm_source() : WsmList(); }

private:
    int _cloud_config_listener_id = 0;

    template <class T>
    static auto _as_pointer(T &value)
    {
        if constexpr (std::is_pointer_v<std::remove_reference_t<T>>)
            return value;
        else
            return &value;
    }
};

}  // namespace runtimecontext
