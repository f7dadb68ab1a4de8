#pragma once
// The abstract page of the main window's tab area: its page widget, its commands in the shared
// toolbar and menu bar, its state, and the ways it reports results to the user. A QObject so
// that it is the context of every connection it makes. GUI thread.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tab/tab_action.h"
#include "tab/tab_state.h"
#include "vantrelcore/core_def.h"

class QAction;
class QIcon;
class QMainWindow;
class QMenuBar;
class QThread;
class QToolBar;
class QWidget;

namespace vantrelcore {
class Logger;
}
namespace runtimecontext {
class AppState;
}

namespace vantrel {

class IconManager;
class MsgBox;
class SignalRegistry;
class VTLStatusBar;
class VTLThread;
class WidgetAnimator;

// Texts of a message box raised by a tab; absent (null) texts are left out.
struct PopupOptions {
    QString details;
    QString title;
    QString intro_msg;
    // Error boxes only: the failure is the user's ("An error occurred") rather than the system's.
    bool user_error = false;
};

// How a result reaches the user: the status bar for successes, a box for failures, unless forced.
struct NotifyOptions {
    bool force_popup = false;
    bool force_status_bar = false;
    QString intro_msg;
};

struct FontChange {
    std::optional<int> increment_size;
    std::optional<int> decrement_size;
    std::optional<bool> is_bold;
};

class Tab : public QObject {
    Q_OBJECT

public:
    // Builds the members, the page widget, the Back action and the alert box. The subclass's
    // page content and commands come with init(), which whoever creates the tab calls right
    // after construction (or use create()).
    Tab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
        const QString &tool_tip = {}, TabState state = TabState::READY);
    ~Tab() override;

    // Second construction step: the subclass's widgets and actions, then their placement.
    void init();

    template <class T, class... Args>
    static std::unique_ptr<T> create(Args &&...args)
    {
        auto tab = std::make_unique<T>(std::forward<Args>(args)...);
        tab->init();
        return tab;
    }

    // Application state, read at every call.
    QMainWindow *mainframe() const;
    QToolBar *toolbar() const;
    QMenuBar *menubar() const;
    VTLStatusBar *statusbar() const;
    IconManager *icons() const;
    SignalRegistry *signals() const;

    virtual bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) = 0;
    virtual void save(const QString &mode = QStringLiteral("save"));
    virtual void copy();
    virtual void paste();
    // Main-window command names and extra actions for the context menu of the tab's header.
    virtual std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
    get_tab_name_right_click_actions();
    // Stops the tab's jobs (through the thread manager) and hides the tab's actions.
    virtual void delete_();

    // Marks one of the tab's own handlers (a command, a job's finish handler) as running. A
    // modal box inside a handler runs other events meanwhile, and one of them may close the
    // tab (the end of a replace): a closed tab is destroyed only once the last of its running
    // handlers has returned.
    class HandlerScope {
    public:
        explicit HandlerScope(Tab *tab);
        ~HandlerScope();
        HandlerScope(const HandlerScope &) = delete;
        HandlerScope &operator=(const HandlerScope &) = delete;

    private:
        QPointer<Tab> _tab;
    };
    // Destroys the tab and its page from the event loop, once none of its handlers runs.
    void destroy_later();
    virtual void lost_focus();
    virtual void gained_focus();

    TabState state() const;
    void set_state(TabState state);
    virtual bool ready() const;
    virtual void set_ready(bool is_ready);
    std::optional<bool> has_focus() const;
    void set_has_focus(bool has_focus);
    virtual QString tab_name() const;
    virtual void set_tab_name(const QString &tab_name);
    virtual std::optional<QIcon> icon() const;
    virtual bool has_changes();

    void update_tab_name(const QString &tab_name);
    void _update_tab_text(const QString &new_text);

    // Action placement.
    virtual void reset_toolbar_actions();
    void change_actions_visibility(bool is_visible);
    static void _change_action_visibility(TabAction *tab_action, bool is_visible);
    static void change_font_size(QWidget *widget, const FontChange &change);
    virtual void remove_actions();
    TabAction *create_action(const QString &name, const TabActionOptions &options = {});
    void change_action_icon(const QString &name, const QIcon &icon);
    void show_toolbar_sub_menu(const QString &parent_name);
    void _setup_actions();
    virtual void insert_actions();

    // Feedback.
    void popup_result(bool success, const QString &msg = {}, const PopupOptions &options = {});
    void popup_success(const QString &msg, const PopupOptions &options = {});
    void popup_error(const QString &msg, const PopupOptions &options = {});
    void popup_op_result(const std::optional<vantrelcore::OPResult> &op_result,
                         const QString &intro_msg = {});
    void show_status_bar(const QString &msg, std::optional<int> timeout_msec = std::nullopt);
    void show_status_bar2(const QString &msg, std::optional<int> timeout_msec = std::nullopt);
    void show_status_bar_op_result(const std::optional<vantrelcore::OPResult> &op_result,
                                   std::optional<int> timeout_msec = std::nullopt,
                                   const QString &intro_msg = {});
    void show_status_bar_warning(const QString &msg, const QString &details = {}, bool log = true);
    void notify_op_result(const std::optional<vantrelcore::OPResult> &op_result,
                          const NotifyOptions &options = {});
    void notify_op_result_list(const QList<vantrelcore::OPResult> &op_result_list,
                               const NotifyOptions &options = {});
    void notify_thread_result(VTLThread *thread, const NotifyOptions &options = {});

    void set_mainframe_toolbar_action_visibility(bool is_visible);
    // Names of the main window's commands to hide while this tab is current.
    virtual QStringList get_mainframe_actions_to_hide() const;
    TabAction *_find_action(const QString &name) const;
    void set_actions_enabled(bool is_enabled, const QStringList &ignore_action_names = {});
    void set_action_enabled(const QString &action_name, bool is_enabled = true);

    // With ask_to_open the user is asked first; suggest_open makes Yes the default answer, and
    // false makes it No (for a file the program did not write itself).
    void open_local_file(const QString &file_path, bool ask_to_open = true, bool suggest_open = true);
    void highlight_widget(QWidget *widget, int highlight_for_msec = 3000);

    vantrelcore::Logger &logger;
    const int tab_id;
    runtimecontext::AppState *const runtimecontext;
    // The tab's commands in creation order; the tab owns them.
    std::vector<std::unique_ptr<TabAction>> tab_action_list;
    QString tool_tip;
    // True while the page is not shown in the tab holder.
    bool is_hidden_tab = true;
    std::unique_ptr<WidgetAnimator> widget_animator;
    // The page (child of the tab holder) and the Back action (child of the toolbar).
    QPointer<QWidget> tab_widget;
    QPointer<QAction> back_toolbar_action;
    std::unique_ptr<MsgBox> alertbox;

protected:
    virtual void _create_actions() = 0;
    virtual void _create_widgets() = 0;

    // The tab's jobs, by member name: delete_() hands each job they hold to the thread manager,
    // in ascending order of the names. A getter that yields null or no thread is skipped.
    void register_thread_member(const QString &name, std::function<QObject *()> getter);
    template <class T>
    void register_thread_member(const QString &name, T *const *member)
    {
        register_thread_member(name, [member]() -> QObject * { return *member; });
    }
    template <class T>
    void register_thread_member(const QString &name, const QPointer<T> *member)
    {
        register_thread_member(name, [member]() -> QObject * { return member->data(); });
    }

    // The display time of a status message: a positive timeout as given, otherwise 90 ms per
    // character (code point) of the message, so an empty message gets 0.
    static int _status_timeout(const QString &msg, std::optional<int> timeout_msec);

    // Takes the page and the Back action away from the main window's widgets. For a subclass
    // whose constructor refuses its arguments: no tab comes of it, so nothing of it may stay.
    void _discard_base_widgets();

private:
    // The page, the Back action and the alert box, built before the subclass hooks run. The
    // house rule would name it _create_widgets, which is already the subclass's hook.
    void _create_base_widgets();
    void _add_action_to_parent_popup(const QString &location, const QString &parent_name,
                                     TabAction *tab_action);
    void _add_action_to_parent_main_menu(const QString &parent_name, TabAction *tab_action);
    QAction *_toolbar_placeholder() const;
    QAction *_menu_placeholder_action() const;

    QString _tab_name;
    TabState _state;
    QMutex _state_mutex;
    std::optional<bool> _has_focus;
    std::map<QString, std::function<QObject *()>> _thread_members;
    bool _initialised = false;
    int _running_handlers = 0;
    bool _destroy_pending = false;
};

}  // namespace vantrel
