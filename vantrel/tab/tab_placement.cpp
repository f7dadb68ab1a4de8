// Creating a tab's commands and placing them in the main window's toolbar and menu bar.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "tab/tab.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

namespace vantrel {

namespace {

// "both" passes this test and the main menu test alike, so such a command is handled on both
// sides.
bool has_toolbar_location(const TabAction &tab_action)
{
    return tab_action.location == QLatin1String("toolbar") || tab_action.location == QLatin1String("both");
}

bool has_main_menu_location(const TabAction &tab_action)
{
    return tab_action.location == QLatin1String("main_menu") || tab_action.location == QLatin1String("both");
}

// A QPointer whose action has been deleted arrives here as null and is skipped.
void set_visible_if_present(QAction *action, bool is_visible)
{
    if (action)
        action->setVisible(is_visible);
}

void set_enabled_on(const TabAction &tab_action, bool is_enabled)
{
    if (tab_action.toolbar_action)
        tab_action.toolbar_action->setEnabled(is_enabled);
    if (tab_action.popup_action)
        tab_action.popup_action->setEnabled(is_enabled);
}

}  // namespace

// The tab owns the result through tab_action_list. The list holds unique_ptrs, so the returned
// pointer stays valid for as long as its entry does. If the TabAction constructor throws for an
// unknown location, nothing has been appended.
TabAction *Tab::create_action(const QString &name, const TabActionOptions &options)
{
    if (!options.on_action) {
        // toolbar_parent_name plays no part in this test. A "toolbar" or "both" command needs a
        // handler even when its button is a drop-down.
        const bool rootless = (options.location == QLatin1String("main_menu")
                               || options.location == QLatin1String("popup"))
            && !options.menu_parent_name && !options.popup_parent_name;
        if (!rootless)
            throw TabAssertionError(QStringLiteral(
                "No event handler provided for action. Only main menu and parent popup actions "
                "with no parents can have no event handler"));
    }
    // The wrapper goes into a copy, so the caller's options stay as they were. An empty handler is
    // left empty for TabAction's own null test to catch; wrapped, it would look callable and throw
    // std::bad_function_call when triggered.
    TabActionOptions running = options;
    if (options.on_action)
        running.on_action = [this, handler = options.on_action] {
            const HandlerScope scope(this);
            handler();
        };
    tab_action_list.push_back(std::make_unique<TabAction>(runtimecontext, tab_id, name, running, this));
    return tab_action_list.back().get();
}

// Links children to parents after the commands have been created. Parents are looked up by name
// across the whole list, so a child may be declared before its parent. A "both" command with a
// toolbar and a menu parent has the same popup_action placed in both menus.
void Tab::_setup_actions()
{
    for (const auto &tab_action : tab_action_list) {
        // A toolbar child must also name a menu or popup parent, because only those make TabAction
        // build the popup_action that the helper demands; without it the helper throws.
        if (has_toolbar_location(*tab_action) && tab_action->toolbar_parent_name) {
            _add_action_to_parent_popup(QStringLiteral("toolbar"), *tab_action->toolbar_parent_name,
                                        tab_action.get());
            // The command is now reached through the parent's popup menu, so its own button stays
            // hidden until show_toolbar_sub_menu is called for that parent.
            tab_action->toolbar_action->setVisible(false);
        }
        if (has_main_menu_location(*tab_action) && tab_action->menu_parent_name)
            _add_action_to_parent_main_menu(*tab_action->menu_parent_name, tab_action.get());
        if (tab_action->location == QLatin1String("popup") && tab_action->popup_parent_name)
            _add_action_to_parent_popup(QStringLiteral("popup"), *tab_action->popup_parent_name,
                                        tab_action.get());

        // Compares the shortcut text as written, so "Ctrl+D" and "ctrl+d" count as different. The
        // name test also keeps an entry from matching itself. A clash between two commands is
        // logged twice, once from each side.
        if (vantrelcore::CoreDef::DEBUG) {
            for (const auto &other_tab_action : tab_action_list) {
                if (other_tab_action->name != tab_action->name && tab_action->shortcut
                    && tab_action->shortcut == other_tab_action->shortcut) {
                    logger.error(tab_action->name + QStringLiteral(" and ") + other_tab_action->name
                                 + QStringLiteral(" actions share the same shortcut ")
                                 + *tab_action->shortcut);
                }
            }
        }
    }
}

// A child without popup_action is a declaration error and throws, while a parent that cannot be
// found is only logged and the child stays out of the menu.
void Tab::_add_action_to_parent_popup(const QString &location, const QString &parent_name,
                                      TabAction *tab_action)
{
    if (!tab_action->popup_action)
        throw TabAssertionError(tab_action->name + QStringLiteral(" doesn't have popup_action"));

    for (const auto &parent_tab_action : tab_action_list) {
        if (parent_tab_action->name != parent_name)
            continue;
        // A matching name is not enough: a popup child needs a "popup" parent, a toolbar child one
        // located in the toolbar. On a mismatch the search goes on, so commands at different
        // locations may share a name.
        bool correct_parent = false;
        if (location == QLatin1String("popup"))
            correct_parent = parent_tab_action->location == QLatin1String("popup");
        else if (location == QLatin1String("toolbar") || location == QLatin1String("both"))
            correct_parent = has_toolbar_location(*parent_tab_action);
        if (correct_parent) {
            parent_tab_action->popup_menu->addAction(tab_action->popup_action);
            return;
        }
    }
    logger.error(QStringLiteral("Could not find popup for parent ") + location
                 + QStringLiteral(" menu. Parent: ") + parent_name);
}

void Tab::_add_action_to_parent_main_menu(const QString &parent_name, TabAction *tab_action)
{
    if (!tab_action->popup_action)
        throw TabAssertionError();

    for (const auto &parent_tab_action : tab_action_list) {
        // main_menu is built only for commands without a menu parent of their own, so these menus
        // nest one level deep: a child naming another child as its parent ends in the error log
        // below.
        if (parent_tab_action->name == parent_name && parent_tab_action->main_menu) {
            parent_tab_action->main_menu->addAction(tab_action->popup_action);
            return;
        }
    }
    logger.error(QStringLiteral("Could not find parent main menu. parent_name: ") + parent_name
                 + QStringLiteral(". tab_action.name: ") + tab_action->name);
}

// The main window's hidden anchors; tabs place their buttons and menus just before them.
// Without an anchor Qt appends at the end. They are found by their object names in the shared
// toolbar and menu bar the tab was given, since this library does not link the main window:
// these are the window's `action_placeholder_for_tabs` and `menu_placeholder_for_tabs` members.
QAction *Tab::_toolbar_placeholder() const
{
    for (QAction *action : toolbar()->actions()) {
        if (action->objectName() == QLatin1String("action_placeholder_for_tabs"))
            return action;
    }
    return nullptr;
}

QAction *Tab::_menu_placeholder_action() const
{
    for (QAction *action : menubar()->actions()) {
        // The name sought is that of the menu, not of its action. Plain actions yield a null menu
        // and are passed over.
        QMenu *menu = action->menu<QMenu *>();
        if (menu && menu->objectName() == QLatin1String("menu_placeholder_for_tabs"))
            return action;
    }
    return nullptr;
}

// Each insertion lands just before the anchor, so the back button, inserted first, precedes the
// commands, which follow in list order: back, undo, redo, anchor. Buttons with a toolbar parent
// are inserted too, which lets show_toolbar_sub_menu work by switching visibility alone.
void Tab::insert_actions()
{
    QAction *toolbar_anchor = _toolbar_placeholder();
    toolbar()->insertAction(toolbar_anchor, back_toolbar_action);

    QList<QAction *> toolbar_action_list;
    QList<QAction *> main_menu_action_list;
    for (const auto &tab_action : tab_action_list) {
        if (has_toolbar_location(*tab_action) && tab_action->toolbar_action)
            toolbar_action_list.append(tab_action->toolbar_action);
        if (has_main_menu_location(*tab_action) && !tab_action->menu_parent_name && tab_action->main_menu)
            main_menu_action_list.append(tab_action->main_menu->menuAction());
    }
    toolbar()->insertActions(toolbar_anchor, toolbar_action_list);
    menubar()->insertActions(_menu_placeholder_action(), main_menu_action_list);
}

// removeAction detaches an action without deleting it, so insert_actions can put the same objects
// back. Entries inside parents' menus stay linked.
void Tab::remove_actions()
{
    toolbar()->removeAction(back_toolbar_action);
    for (const auto &tab_action : tab_action_list) {
        if (has_toolbar_location(*tab_action) && tab_action->toolbar_action)
            toolbar()->removeAction(tab_action->toolbar_action);
        if (has_main_menu_location(*tab_action) && tab_action->main_menu)
            menubar()->removeAction(tab_action->main_menu->menuAction());
    }
}

// Goes back from a sub-menu to the top level, the counterpart of show_toolbar_sub_menu.
void Tab::reset_toolbar_actions()
{
    set_mainframe_toolbar_action_visibility(true);
    back_toolbar_action->setVisible(false);
    for (const auto &tab_action : tab_action_list) {
        if (!tab_action->toolbar_action)
            continue;
        // A parent name that is set but empty counts as no parent here.
        const bool top_level = !tab_action->toolbar_parent_name || tab_action->toolbar_parent_name->isEmpty();
        tab_action->toolbar_action->setVisible(top_level);
    }
}

// Narrows the tab's buttons to the children of one parent plus the back button. An unset
// toolbar_parent_name never equals a string, so top-level buttons are hidden, the parent's own
// among them.
void Tab::show_toolbar_sub_menu(const QString &parent_name)
{
    for (const auto &tab_action : tab_action_list) {
        if (tab_action->toolbar_action)
            tab_action->toolbar_action->setVisible(tab_action->toolbar_parent_name == parent_name);
    }
    back_toolbar_action->setVisible(true);
}

// Passing true also shows buttons that belong to sub-menus; reset_toolbar_actions brings back the
// top-level selection. Top-level main menus are not touched.
void Tab::change_actions_visibility(bool is_visible)
{
    for (const auto &tab_action : tab_action_list)
        _change_action_visibility(tab_action.get(), is_visible);
}

void Tab::_change_action_visibility(TabAction *tab_action, bool is_visible)
{
    if (!tab_action)
        return;
    set_visible_if_present(tab_action->toolbar_action, is_visible);
    set_visible_if_present(tab_action->popup_action, is_visible);
}

// Ignored commands keep their present state; they are not switched the other way.
void Tab::set_actions_enabled(bool is_enabled, const QStringList &ignore_action_names)
{
    for (const auto &tab_action : tab_action_list) {
        if (!ignore_action_names.isEmpty() && ignore_action_names.contains(tab_action->name))
            continue;
        set_enabled_on(*tab_action, is_enabled);
    }
}

// Applies to each command bearing the name, unlike _find_action, which stops at the first. An
// unknown name changes nothing.
void Tab::set_action_enabled(const QString &action_name, bool is_enabled)
{
    for (const auto &tab_action : tab_action_list) {
        if (tab_action->name == action_name)
            set_enabled_on(*tab_action, is_enabled);
    }
}

void Tab::change_action_icon(const QString &name, const QIcon &icon)
{
    TabAction *tab_action = _find_action(name);
    if (!tab_action)
        return;
    // The stored icon is replaced only if the command already had one, while the Qt actions below
    // take the new icon either way.
    if (tab_action->icon)
        tab_action->icon = icon;
    if (tab_action->toolbar_action)
        tab_action->toolbar_action->setIcon(icon);
    if (tab_action->popup_action)
        tab_action->popup_action->setIcon(icon);
}

// Returns the first match in creation order, or null for an unknown name, which callers must
// handle. The list keeps ownership.
TabAction *Tab::_find_action(const QString &name) const
{
    for (const auto &tab_action : tab_action_list) {
        if (tab_action->name == name)
            return tab_action.get();
    }
    return nullptr;
}

// Only passes the request on through the signals; the tab's own buttons are not altered here.
void Tab::set_mainframe_toolbar_action_visibility(bool is_visible)
{
    signals()->on_mainframe_toggle_toolbar_action_visibility(is_visible);
}

// Supplies names only; the call itself hides nothing.
QStringList Tab::get_mainframe_actions_to_hide() const
{
    return {QStringLiteral("copy"),        QStringLiteral("save"),
            QStringLiteral("save_as"),     QStringLiteral("rename"),
            QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

}  // namespace vantrel
