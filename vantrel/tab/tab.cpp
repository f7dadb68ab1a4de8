// Construction, state, naming and clean-up of a tab.
#include "tab/tab.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMutexLocker>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QWidget>

#include "alertbox/msg_box.h"
#include "commonwidgets/widget_animator.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "shared/text_util.h"
#include "vantrelcore/core_conf.h"

namespace vantrel {

// Subclass hooks are left to init(), because a virtual call from this constructor would not reach
// the subclass. The application state is dereferenced while the page is built, so it must not be
// null and must already hold the tab holder, the toolbar and the icons.
Tab::Tab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
         const QString &tool_tip, TabState state)
    : logger(vantrelcore::log_manager_glbl.get_logger()),
      tab_id(tab_id),
      runtimecontext(runtimecontext),
      tool_tip(tool_tip),
      _tab_name(tab_name),
      _state(state)
{
    widget_animator = std::make_unique<WidgetAnimator>(runtimecontext);
    _create_base_widgets();
}

// The page and the actions belong to the main window's widgets, which outlive the tab.
Tab::~Tab() = default;

// A null tab is accepted and counts nothing.
Tab::HandlerScope::HandlerScope(Tab *tab) : _tab(tab)
{
    if (tab)
        ++tab->_running_handlers;
}

Tab::HandlerScope::~HandlerScope()
{
    // Scopes nest: with two open, a destroy_later() call only sets the pending flag; the inner
    // scope brings the count to 1 and does nothing, the outer brings it to 0 and repeats the call.
    // If the tab is already gone, the guarded pointer is null and nothing is touched.
    if (_tab && --_tab->_running_handlers == 0 && _tab->_destroy_pending)
        _tab->destroy_later();
}

void Tab::destroy_later()
{
    // A deferred deletion posted inside a modal box's loop is carried out by that loop, while
    // the handler that opened the box is still on the stack: it waits for the handler instead.
    if (_running_handlers > 0) {
        _destroy_pending = true;
        return;
    }
    // Cleared before the deletions are posted, so a handler that still runs before the event loop
    // carries them out does not ask for them again.
    _destroy_pending = false;
    // The page is a child of the tab holder, not of the tab, so deleting the tab alone would leave
    // it behind.
    if (tab_widget)
        tab_widget->deleteLater();
    deleteLater();
}

void Tab::init()
{
    // The hooks run once: a second call would add every command twice.
    if (_initialised)
        return;
    // Set before the hooks run, so a call to init() from inside one of them returns at once.
    _initialised = true;
    _create_widgets();
    _create_actions();
    _setup_actions();
    insert_actions();
}

void Tab::_create_base_widgets()
{
    tab_widget = new QWidget(runtimecontext->tab_holder);
    tab_widget->setContentsMargins(0, 0, 0, 0);
    tab_widget->setObjectName(AppDef::TAB_WIDGET_NAME_PREFIX + QString::number(tab_id));

    back_toolbar_action = new QAction(icons()->back_icon(), QStringLiteral("Back"), toolbar());
    back_toolbar_action->setObjectName(QStringLiteral("action_tab_") + QString::number(tab_id)
                                       + QStringLiteral("__back"));
    back_toolbar_action->setToolTip(QStringLiteral("Return to main menu (Cmd + B)"));
    // On macOS Qt maps Ctrl in a key sequence to the Command key, which is why the tool tip says
    // Cmd.
    back_toolbar_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // The tab is the connection's context, so the connection ends with the tab even though the
    // action belongs to the toolbar and can outlive it.
    connect(back_toolbar_action, &QAction::triggered, this, [this] { reset_toolbar_actions(); });
    back_toolbar_action->setVisible(false);

    alertbox = std::make_unique<MsgBox>(tab_widget.data());
}

// Deletes at once instead of through the event loop. The guarded pointers become null, so a second
// call does nothing.
void Tab::_discard_base_widgets()
{
    delete back_toolbar_action.data();
    delete tab_widget.data();
}

QMainWindow *Tab::mainframe() const { return runtimecontext->mainframe; }
QToolBar *Tab::toolbar() const { return runtimecontext->toolbar; }
QMenuBar *Tab::menubar() const { return runtimecontext->menubar; }
VTLStatusBar *Tab::statusbar() const { return runtimecontext->statusbar; }
IconManager *Tab::icons() const { return runtimecontext->icons; }
SignalRegistry *Tab::signals() const { return runtimecontext->signals; }

void Tab::save(const QString &) {}
void Tab::copy() {}
void Tab::paste() {}

std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
Tab::get_tab_name_right_click_actions()
{
    return {std::nullopt, std::nullopt};
}

// Registering a name again replaces its getter. The name decides whether delete_() visits the
// member, and case counts: "load_thread" is visited, "loadThread" is not.
void Tab::register_thread_member(const QString &name, std::function<QObject *()> getter)
{
    _thread_members[name] = std::move(getter);
}

void Tab::delete_()
{
    for (const auto &[name, getter] : _thread_members) {
        // Only members named as jobs ("...thread") are visited, in ascending name order.
        if (!name.endsWith(QLatin1String("thread")))
            continue;
        // The getter is called now, not at registration, so the job held at this moment is the one
        // stopped.
        QObject *held = getter ? getter() : nullptr;
        if (auto *thread = qobject_cast<QThread *>(held))
            runtimecontext->thread_manager->kill_thread(thread);
    }
    // Actions are hidden, not removed or destroyed, and each of the four parts may be absent.
    for (const auto &tab_action : tab_action_list) {
        if (tab_action->toolbar_action)
            tab_action->toolbar_action->setVisible(false);
        if (tab_action->popup_action)
            tab_action->popup_action->setVisible(false);
        if (tab_action->main_menu)
            tab_action->main_menu->setVisible(false);
        if (tab_action->popup_menu)
            tab_action->popup_menu->setVisible(false);
    }
}

void Tab::lost_focus() {}

void Tab::gained_focus()
{
    if (!toolbar()->isVisible())
        toolbar()->setVisible(true);
}

TabState Tab::state() const { return _state; }

void Tab::set_state(TabState state)
{
    QMutexLocker locker(&_state_mutex);
    _state = state;
}

bool Tab::ready() const { return state() == TabState::READY; }

void Tab::set_ready(bool is_ready)
{
    // This overwrites whatever state the tab had: false means PROCESSING, whatever the reason for
    // not being ready.
    set_state(is_ready ? TabState::READY : TabState::PROCESSING);
}

// Empty until set_has_focus() is first called, so "not known yet" differs from false.
std::optional<bool> Tab::has_focus() const { return _has_focus; }
void Tab::set_has_focus(bool has_focus) { _has_focus = has_focus; }

QString Tab::tab_name() const { return _tab_name; }

void Tab::set_tab_name(const QString &tab_name)
{
    _tab_name = QString::fromStdString(TextUtil::shorten_tab_name(tab_name.toStdString()));
}

std::optional<QIcon> Tab::icon() const { return std::nullopt; }

bool Tab::has_changes() { return false; }

void Tab::update_tab_name(const QString &tab_name)
{
    // The header gets the full name, while set_tab_name() keeps a shortened one, so tab_name() may
    // differ from the text shown.
    _update_tab_text(tab_name);
    set_tab_name(tab_name);
}

void Tab::_update_tab_text(const QString &new_text)
{
    QTabWidget *tab_holder = runtimecontext->tab_holder;
    // The index is -1 while the page is not in the holder; the header text is then left alone.
    const int index = tab_holder->indexOf(tab_widget);
    if (index >= 0)
        tab_holder->setTabText(index, new_text);
}

}  // namespace vantrel
