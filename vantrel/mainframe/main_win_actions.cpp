// The window's own actions, menus and toolbar, and the commands they run.
#include "mainframe/main_win.h"
#include "prepdialogs/about_dialog.h"

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "modeldialogs/save_mode.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "userprefs/app_conf.h"
#include "vantrelcore/core_def.h"

#include <QKeySequence>
#include <stdexcept>

namespace vantrel {

using vantrelcore::CoreDef;

namespace {

// The slot of a menu or toolbar action: no exception leaves it; what the command throws goes
// to the uncaught-exception hook, named after the action.
std::function<void()> guarded(const QString &action_name, std::function<void()> command)
{
    // The name and the command are both captured by value, because the returned function outlives
    // this call inside a signal connection. The command must therefore capture nothing that dies
    // before the connection does; the commands in this file capture the window itself.
    return [action_name, command = std::move(command)] {
        try {
            command();
        } catch (...) {
            // Qt does not support an exception passing out of a slot into its event loop, so the
            // chain ends here. std::current_exception keeps nested causes, such as the one
            // _on_open adds, for the hook to unfold.
            SignalRegistry::report_exception(action_name, std::current_exception());
        }
    };
}

}  // namespace

// Builds two actions with the same look and command so that the menu and the toolbar can each be
// shown, hidden or retitled apart. The first of the pair is meant for the menu, the second for the
// toolbar. The name "open" gives the object names action_main_open_0 and action_main_open_1.
std::pair<QAction *, QAction *> MainWin::_create_action_duo(const QString &name, const QString &title,
                                                            const QIcon &icon,
                                                            const std::function<void()> &on_action,
                                                            const QString &tooltip, const QString &shortcut)
{
    QAction *pair[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        // The window is the parent and so owns the action; adding it to a menu or a toolbar later
        // does not transfer ownership.
        auto *action = new QAction(this);
        action->setObjectName(QStringLiteral("action_main_%1_%2").arg(name).arg(i));
        action->setIcon(icon);
        action->setText(title);
        if (!tooltip.isEmpty())
            action->setToolTip(tooltip);
        // The key goes to the first action alone. If both twins held Ctrl+O, Qt would treat the
        // key as ambiguous and trigger neither of them.
        if (!shortcut.isEmpty() && i == 0)
            action->setShortcut(QKeySequence(shortcut));
        // The object name must be set before this, since guarded copies it now. With the window as
        // context object, the connection ends when the window is destroyed.
        connect(action, &QAction::triggered, this, guarded(action->objectName(), on_action));
        pair[i] = action;
    }
    return {pair[0], pair[1]};
}

// Keeps _toolbar_action_list in the same order as the toolbar. Anything put on the toolbar by
// another route has to be appended to the list separately, as the separators are.
void MainWin::_add_toolbar_action(QAction *action)
{
    _toolbar_action_list.append(action);
    toolbar->addAction(action);
}

// Needs menubar, toolbar, tab_holder and icons to exist already. Menus and buttons appear in the
// order they are added, so moving a block here moves its entry on screen. The commands read the
// window's members when triggered, not now, so what they call may be created later.
void MainWin::_create_actions_menus()
{
    menu_file = new QMenu(menubar);
    menu_file->setObjectName(QStringLiteral("menu_file"));
    menu_file->setTitle(QStringLiteral("File"));
    menubar->addAction(menu_file->menuAction());

    // Added between File and Help to hold the place where a tab's own menu belongs; its empty
    // title gives the bar nothing to read.
    menu_placeholder_for_tabs = new QMenu(menubar);
    menu_placeholder_for_tabs->setObjectName(QStringLiteral("menu_placeholder_for_tabs"));
    menu_placeholder_for_tabs->setTitle(QString());
    menu_placeholder_for_tabs->setVisible(false);
    menubar->addAction(menu_placeholder_for_tabs->menuAction());

    menu_help = new QMenu(menubar);
    menu_help->setObjectName(QStringLiteral("menu_help"));
    menu_help->setTitle(QStringLiteral("Help"));
    menubar->addAction(menu_help->menuAction());

    // The tie follows the order of the pair: menu action first, toolbar action second. Swapping
    // the two would put the action with the shortcut on the toolbar.
    std::tie(action_open_menu, action_open) =
        _create_action_duo(QStringLiteral("open"), QStringLiteral("Open"), icons->open_icon, [this] { _on_open(); }, {},
                           QStringLiteral("Ctrl+O"));
    menu_file->addAction(action_open_menu);
    _add_toolbar_action(action_open);

    // Copy and Paste have no toolbar button, so each is built singly and its object name has no
    // number at the end. A focused text field that claims Ctrl+C for itself handles the key before
    // this action sees it.
    action_copy_menu = new QAction(this);
    action_copy_menu->setObjectName(QStringLiteral("action_main_copy"));
    action_copy_menu->setIcon(icons->copy_icon());
    action_copy_menu->setText(QStringLiteral("Copy"));
    action_copy_menu->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(action_copy_menu, &QAction::triggered, this, guarded(action_copy_menu->objectName(), [this] { _on_copy(); }));
    menu_file->addAction(action_copy_menu);

    action_paste_menu = new QAction(this);
    action_paste_menu->setObjectName(QStringLiteral("action_main_paste"));
    action_paste_menu->setIcon(icons->copy_icon());
    action_paste_menu->setText(QStringLiteral("Paste"));
    action_paste_menu->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    connect(action_paste_menu, &QAction::triggered, this, guarded(action_paste_menu->objectName(), [this] { _on_paste(); }));
    menu_file->addAction(action_paste_menu);

    std::tie(action_save_menu, action_save) =
        _create_action_duo(QStringLiteral("save"), QStringLiteral("Save"), icons->save_icon, [this] { _on_save(); }, {},
                           QStringLiteral("Ctrl+S"));
    menu_file->addAction(action_save_menu);

    // This duo and the next two must be made before popup_menu_save is filled, because their
    // second actions go into that drop-down instead of straight onto the toolbar.
    std::tie(action_save_as_menu, action_save_as) = _create_action_duo(
        QStringLiteral("save_as"), QStringLiteral("Save As"), icons->save_icon, [this] { _on_save_as(); });
    menu_file->addAction(action_save_as_menu);

    std::tie(action_export_data_menu, action_export_data) =
        _create_action_duo(QStringLiteral("export_data"), QStringLiteral("Export Data"), icons->export_data_icon,
                           [this] { _on_export_data(); });
    menu_file->addAction(action_export_data_menu);

    std::tie(action_apply_steps_menu, action_apply_steps) =
        _create_action_duo(QStringLiteral("apply_steps"), QStringLiteral("Apply Steps to Other Data"),
                           icons->export_data_icon, [this] { _on_apply_steps(); });
    menu_file->addAction(action_apply_steps_menu);

    // The toolbar's Save button runs Save; its drop-down offers the other three.
    popup_menu_save = new QMenu(QStringLiteral("PopupMenuSave"), toolbar);
    // A QMenu does not show the tool tips of its actions unless told to.
    popup_menu_save->setToolTipsVisible(true);
    popup_menu_save->addAction(action_save_as);
    popup_menu_save->addAction(action_export_data);
    popup_menu_save->addAction(action_apply_steps);
    // The menu's own action stands for it on the toolbar: clicking the button triggers that
    // action, while the arrow beside it opens the drop-down. This is why the action gets its own
    // text, icon and connection below.
    action_save_toolbar_popup = popup_menu_save->menuAction();
    action_save_toolbar_popup->setObjectName(QStringLiteral("save_toolbar"));
    action_save_toolbar_popup->setText(QStringLiteral("Save"));
    action_save_toolbar_popup->setIcon(icons->save_icon);
    connect(action_save_toolbar_popup, &QAction::triggered, this,
            guarded(action_save_toolbar_popup->objectName(), [this] { _on_save(); }));
    _add_toolbar_action(action_save_toolbar_popup);

    action_rename_menu = _create_action_duo(QStringLiteral("rename"), QStringLiteral("Rename"), icons->rename_icon(),
                                            [this] { _on_rename(); })
                             .first;
    menu_file->addAction(action_rename_menu);

    std::tie(action_close_menu, action_close) =
        _create_action_duo(QStringLiteral("close"), QStringLiteral("Close"), icons->close_icon, [this] { _on_close(); },
                           QStringLiteral("Close Tab"), QStringLiteral("Ctrl+W"));
    menu_file->addAction(action_close_menu);
    _add_toolbar_action(action_close);

    // addSeparator creates the separator and places it on the toolbar in one step, so it is just
    // appended to the list, not passed to _add_toolbar_action.
    toolbar_separator_file = toolbar->addSeparator();
    _toolbar_action_list.append(toolbar_separator_file);

    // The lambda calls _on_explore without an argument, so the default from the declaration
    // applies and Explore starts with the LOCAL_FILE connection type.
    std::tie(action_explore_menu, action_explore) = _create_action_duo(
        QStringLiteral("explore"), QStringLiteral("Explore"), icons->explore_icon, [this] { _on_explore(); },
        QStringLiteral("Explore files, databases, data warehouses and data lakes"), QStringLiteral("Ctrl+E"));
    menu_file->addAction(action_explore_menu);
    _add_toolbar_action(action_explore);

    std::tie(action_cloud_menu, action_cloud) =
        _create_action_duo(QStringLiteral("cloud"), QStringLiteral("Cloud"), icons->cloud_icon, [this] { _on_cloud(); },
                           QStringLiteral("Manage cloud nodes"), QStringLiteral("Ctrl+N"));
    // Changes the menu twin alone; the toolbar button keeps the shorter "Cloud".
    action_cloud_menu->setText(QStringLiteral("Cloud Nodes"));
    menu_file->addAction(action_cloud_menu);
    _add_toolbar_action(action_cloud);

    // Takes the first action because that is the one carrying Ctrl+L.
    action_app_log_menu =
        _create_action_duo(QStringLiteral("app_log"), QStringLiteral("Application Log"), icons->activity_log_icon(),
                           [this] { _on_app_log(); }, QStringLiteral("Display Application log"), QStringLiteral("Ctrl+L"))
            .first;
    menu_file->addAction(action_app_log_menu);

    toolbar_separator_cloud = toolbar->addSeparator();
    _toolbar_action_list.append(toolbar_separator_cloud);

    // An invisible action between two separators marks where a tab's own buttons belong, just as
    // menu_placeholder_for_tabs does in the menu bar.
    action_placeholder_for_tabs = new QAction(this);
    action_placeholder_for_tabs->setObjectName(QStringLiteral("action_placeholder_for_tabs"));
    action_placeholder_for_tabs->setVisible(false);
    _add_toolbar_action(action_placeholder_for_tabs);

    toolbar_separator_tabs = toolbar->addSeparator();
    _toolbar_action_list.append(toolbar_separator_tabs);

    std::tie(action_settings_menu, action_settings) = _create_action_duo(
        QStringLiteral("settings"), QStringLiteral("Settings"), icons->settings_icon, [this] { _on_settings(); });
    menu_help->addAction(action_settings_menu);
    _add_toolbar_action(action_settings);

    std::tie(action_help_menu, action_help) =
        _create_action_duo(QStringLiteral("help"), QStringLiteral("Help"), icons->help_icon, [this] { _on_help(); });
    menu_help->addAction(action_help_menu);
    _add_toolbar_action(action_help);

    std::tie(action_about_menu, action_about) =
        _create_action_duo(QStringLiteral("about"), QStringLiteral("About"), icons->vantrel_icon, [this] { _on_about(); });
    menu_help->addAction(action_about_menu);
    _add_toolbar_action(action_about);

    popup_menu_tab_widget = new QMenu(QStringLiteral("MenuTabHolderWidget"), tab_holder);
    popup_menu_tab_widget->setToolTipsVisible(true);
}

// Handles the chosen paths in order; a cancelled dialog gives an empty list and nothing happens. A
// failure ends the loop: if the second of three files throws, the first stays handled and the
// third is not tried.
void MainWin::_on_open()
{
    try {
        // Qt splits the patterns in the parentheses at spaces, so APP_FILE_TYPE must directly
        // follow the asterisk and the space after it must stay.
        const QString filter = QStringLiteral("Data and Vantrel AI files (*.csv *") + CoreDef::APP_FILE_TYPE +
                               QStringLiteral(" *.xlsx *.json)");
        const QStringList paths = Prompt::getOpenFileNames(this, QStringLiteral("Open File"),
                                                           runtimecontext->last_used_folder, filter);
        for (const QString &path : paths) {
            // True means the path was an auto-configuration file and must not also be opened as a
            // sheet. No after_answer is passed, so the loop moves on as soon as the call returns.
            if (_handle_auto_config(path))
                continue;
            runtimecontext->signals->on_open_sheetview(path);
        }
    } catch (...) {
        // Must run inside the catch block: it attaches the exception being handled to the new,
        // readable error as its cause.
        std::throw_with_nested(vantrelcore::VTLError(QStringLiteral("Couldn't open file")));
    }
}

void MainWin::_on_copy() { pagekeeper->on_copy(); }
void MainWin::_on_paste() { pagekeeper->on_paste(); }
// The four save commands share one entry point in the tab manager and differ in the SaveMode they
// pass.
void MainWin::_on_save() { pagekeeper->on_save(SaveMode::SAVE); }
void MainWin::_on_save_as() { pagekeeper->on_save(SaveMode::SAVE_AS); }
void MainWin::_on_export_data() { pagekeeper->on_save(SaveMode::EXPORT_DATA); }
void MainWin::_on_apply_steps() { pagekeeper->on_save(SaveMode::APPLY_STEPS); }

void MainWin::_on_rename()
{
    Tab *current_tab = pagekeeper->get_current_tab();
    // With no tab open the command throws, and the guarded slot reports the message.
    if (!current_tab)
        throw vantrelcore::VTLError(QStringLiteral("There is no tab to rename"));
    bool ok = false;
    const QString new_name = Prompt::getText(this, QStringLiteral("Rename Tab"), QString(), QLineEdit::Normal,
                                             current_tab->tab_name(), &ok);
    // The ok flag, not the text, tells a cancelled prompt from an accepted one, so an empty name
    // that was accepted is still sent. The tab is named by its id, and the renaming is left to the
    // signal's receivers.
    if (ok)
        runtimecontext->signals->on_rename_tab(current_tab->tab_id, new_name);
}

void MainWin::_on_close() { pagekeeper->close_tab(); }

void MainWin::_on_explore(std::optional<vantrelcore::VTLConn> default_conn_type)
{
    // The connection type is passed on unchanged, including an empty optional.
    pagekeeper->on_explore(nullptr, default_conn_type);
}

void MainWin::_on_cloud() { pagekeeper->on_cloud(); }

void MainWin::_on_settings() { runtimecontext->signals->on_settings(); }

// The development-mode preference is read at each call, so the value current at that moment goes
// with the signal.
void MainWin::_on_help() { runtimecontext->signals->on_open_help(userprefs().help.development_mode()); }

void MainWin::_on_about()
{
    // The box is built here, each time it is asked for: nothing of it is made while the window
    // starts. (The dialogs library is linked in, so there is nothing to load on first use.)
    if (main_win_hooks().show_about) {
        // An installed hook replaces the dialog entirely, which lets the command run without a
        // modal box.
        main_win_hooks().show_about(runtimecontext->mainframe, runtimecontext);
        return;
    }
    AboutDialog dialog(runtimecontext->mainframe, runtimecontext);
    // Blocks in a nested event loop until the box is closed; the dialog lives on the stack and is
    // destroyed on return.
    dialog.exec();
}

}  // namespace vantrel
