/*
 * Turns one command's options into the Qt actions and menus that its location and parent names
 * call for. The constructor checks the location, copies the options into the members and only then
 * creates Qt objects. Text, icon, tooltip and handler are applied once the toolbar button and
 * popup entry have been decided, and whichever of the two is null is skipped. Both run the same
 * handler.
 */
#include "tab/tab_action.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"

namespace vantrel {

// The match is exact and case-sensitive, so "Toolbar" is rejected.
bool TabAction::is_valid_location(const QString &location)
{
    return location == QLatin1String("both") || location == QLatin1String("toolbar")
        || location == QLatin1String("main_menu") || location == QLatin1String("popup");
}

TabAction::TabAction(runtimecontext::AppState *runtimecontext, int tab_id, const QString &name,
                     const TabActionOptions &options, QObject *context)
{
    // Checked before any Qt object is created, so a throw leaves nothing behind under the main
    // window's widgets.
    if (!is_valid_location(options.location))
        throw TabAssertionError();

    this->runtimecontext = runtimecontext;
    this->tab_id = tab_id;
    this->name = name;
    text = options.text;
    icon = options.icon;
    on_action = options.on_action;
    location = options.location;
    tooltip = options.tooltip;
    shortcut = options.shortcut;
    menu_parent_name = options.menu_parent_name;
    toolbar_parent_name = options.toolbar_parent_name;
    popup_parent_name = options.popup_parent_name;

    // "both" and "popup" fall through to the main window as owner.
    QObject *parent_obj = nullptr;
    if (location == QLatin1String("toolbar"))
        parent_obj = runtimecontext->toolbar;
    else if (location == QLatin1String("main_menu"))
        parent_obj = runtimecontext->menubar;
    else
        parent_obj = runtimecontext->mainframe;

    const QString text_value = text.value_or(QString());
    QString object_name = QStringLiteral("action_tab_") + QString::number(tab_id) + QLatin1Char('_')
        + location + QStringLiteral("__") + name;

    if (menu_parent_name || popup_parent_name) {
        popup_action = new QAction(text_value, parent_obj);
        object_name = QStringLiteral("popup_") + object_name;
        popup_action->setObjectName(object_name);
    }

    // The name grows in stages. For tab 3 and a "both" command "undo" with a menu parent, the
    // entry is popup_action_tab_3_both__undo and the menu
    // both_popup_action_tab_3_both__undo_popup. Without a parent the menu is
    // both_action_tab_3_both__undo_popup.
    object_name = location + QLatin1Char('_') + object_name + QStringLiteral("_popup");
    popup_menu = new QMenu(object_name, runtimecontext->mainframe);
    popup_menu->setObjectName(object_name);
    popup_menu->setToolTipsVisible(true);

    if (location == QLatin1String("toolbar") || location == QLatin1String("both")) {
        if (options.add_drop_down_menu_to_toolbar) {
            // This action belongs to the menu, so setText below also replaces the menu's title,
            // which started as its object name.
            toolbar_action = popup_menu->menuAction();
        } else {
            toolbar_action = new QAction(parent_obj);
            toolbar_action->setObjectName(location + QLatin1Char('_') + object_name);
        }
        toolbar_action->setText(text_value);
    }

    if (icon) {
        if (toolbar_action)
            toolbar_action->setIcon(*icon);
        if (popup_action)
            popup_action->setIcon(*icon);
    }

    if (tooltip && !tooltip->isEmpty()) {
        if (toolbar_action)
            toolbar_action->setToolTip(*tooltip);
        if (popup_action)
            popup_action->setToolTip(*tooltip);
    }

    if (shortcut && !shortcut->isEmpty() && popup_action)
        popup_action->setShortcut(QKeySequence(*shortcut));

    // The lambda holds copies of the handler and name, not this, so assigning on_action later does
    // not change what a click runs.
    const auto handler = on_action;
    for (QAction *action : {toolbar_action.data(), popup_action.data()}) {
        if (!action)
            continue;
        // No exception leaves the slot: what the command throws goes to the uncaught-exception
        // hook, named after the command.
        QObject::connect(action, &QAction::triggered, context ? context : action, [handler, name] {
            try {
                if (handler)
                    handler();
            } catch (...) {
                SignalRegistry::report_exception(name, std::current_exception());
            }
        });
    }

    // A command with a menu parent is reached through popup_action in that parent's menu, so it
    // gets no top-level menu of its own.
    if ((location == QLatin1String("main_menu") || location == QLatin1String("both"))
        && !menu_parent_name) {
        main_menu = new QMenu(runtimecontext->menubar);
        main_menu->setObjectName(QStringLiteral("main_menu_tab_") + QString::number(tab_id)
                                 + QStringLiteral("__") + name);
        main_menu->setToolTipsVisible(true);
        main_menu->setTitle(text_value);
        main_menu->setVisible(false);
    }
}

}  // namespace vantrel
