// The window's answers to events: application signals, shortcuts, keys, tab-bar clicks and
// palette changes.
#include "mainframe/main_win.h"

#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "mainframe/app_starter_base.h"
#include "mainframe/dark_mode_change_thread.h"
#include "pagekeeper/tab_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/core_def.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QTabBar>
#include <cstdio>

namespace vantrel {

using vantrelcore::CoreDef;

// Shows or hides actions and status text when asked by signal, keeps the Shift and Ctrl flags in
// the shared state, and handles clicks on the tab bar. Middle and right clicks pass through the
// event filter, which pairs each release with the tab recorded at the press before a tab is closed
// or its menu pops up. A palette change starts a background detection; a detected mode that
// differs from the current one is applied to the window's flag, the shared state, the icons and
// the theme, in that order.
void MainWin::_register_signals_shortcuts()
{
    SignalRegistry *signals = runtimecontext->signals;
    signals->connect_to_on_mainframe_toggle_toolbar_action_visibility(
        this, &MainWin::_on_mainframe_toggle_toolbar_action_visibility);
    signals->connect_to_on_show_status_bar(this, &MainWin::_on_show_status_bar);
    signals->connect_to_on_mainframe_toggle_actions(this, &MainWin::_on_mainframe_toggle_actions);
}

void MainWin::_connect_keyboard_shortcuts()
{
    // Both keys lead to the same handler, because the delete key of a Mac keyboard reports itself
    // as Backspace. The shortcuts are children of the tab holder and are destroyed with it.
    auto *backspace_shortcut = new QShortcut(QKeySequence(Qt::Key_Backspace), tab_holder);
    auto *delete_shortcut = new QShortcut(QKeySequence(Qt::Key_Delete), tab_holder);
    connect(backspace_shortcut, &QShortcut::activated, this, [this] { pagekeeper->on_delete_key_pressed(); });
    connect(delete_shortcut, &QShortcut::activated, this, [this] { pagekeeper->on_delete_key_pressed(); });
}

void MainWin::_on_show_status_bar(const QString &msg, int timeout_msec)
{
    // Qt takes a timeout of 0 as "show until replaced", so zero or less is turned into a time that
    // grows with the text. Code points are counted, not UTF-16 units, so an emoji outside the
    // basic plane counts once; a text of 20 characters stays for 20 times the per-letter constant.
    if (timeout_msec <= 0)
        timeout_msec = AppDef::STATUS_DISPLAY_LETTER_PER_MSEC * static_cast<int>(msg.toUcs4().size());
    statusbar->showMessage(msg, timeout_msec);
}

void MainWin::_on_mainframe_toggle_toolbar_action_visibility(bool is_visible)
{
    // Actions with "placeholder" in their object name keep whatever visibility they have, in both
    // directions. The const view keeps the loop from detaching the shared Qt list.
    for (QAction *action : std::as_const(_toolbar_action_list)) {
        if (!action->objectName().contains(QStringLiteral("placeholder")))
            action->setVisible(is_visible);
    }
}

// Sets the visibility of every action in the table on each call, so the list is the whole state
// and not a change to the last one: a name left out is shown again, and an empty list shows
// everything. Names match exactly, so "save" hides neither "save_as" nor "save_toolbar". A name
// without a row is ignored.
void MainWin::_on_mainframe_toggle_actions(const QStringList &actions_to_hide)
{
    const QList<std::pair<QString, QList<QAction *>>> rows = {
        {QStringLiteral("copy"), {action_copy_menu}},
        {QStringLiteral("paste"), {action_paste_menu}},
        {QStringLiteral("save"), {action_save_menu}},
        {QStringLiteral("save_as"), {action_save_as, action_save_as_menu}},
        {QStringLiteral("save_toolbar"), {action_save_toolbar_popup}},
        {QStringLiteral("rename"), {action_rename_menu}},
        {QStringLiteral("export_data"), {action_export_data, action_export_data_menu}},
        {QStringLiteral("apply_steps"), {action_apply_steps, action_apply_steps_menu}},
        {QStringLiteral("settings_separator"), {toolbar_separator_tabs}},
        {QStringLiteral("settings"), {action_settings}},
        {QStringLiteral("help"), {action_help}},
        {QStringLiteral("about"), {action_about}},
    };
    for (const auto &[name, actions] : rows) {
        const bool visible = !actions_to_hide.contains(name);
        for (QAction *action : actions)
            action->setVisible(visible);
    }
}

void MainWin::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    runtimecontext->shift_pressed = key == Qt::Key_Shift;
    // Either key drives the one flag: on macOS Qt reports Command as Key_Control and the Control
    // key as Key_Meta.
    if (key == Qt::Key_Control || key == Qt::Key_Meta)
        runtimecontext->ctl_pressed = true;
}

void MainWin::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift)
        runtimecontext->shift_pressed = false;
    if (key == Qt::Key_Control || key == Qt::Key_Meta)
        runtimecontext->ctl_pressed = false;
}

// The pending index of a middle or right press; raises when the property holds no integer.
int MainWin::_read_previous_index(const QTabBar *tab_bar)
{
    const QVariant value = tab_bar->property("previous_index");
    bool readable = false;
    const int previous_index = value.toInt(&readable);
    // A property that was never set gives an invalid QVariant, whose conversion fails; without
    // this check it would read as 0, a valid tab index.
    if (!readable)
        throw vantrelcore::VTLError(QStringLiteral("previous_index holds \"%1\" (%2), not an integer")
                                        .arg(value.toString(), QString::fromLatin1(value.typeName())));
    return previous_index;
}

// Acts on a middle or right click only when press and release fall on the same tab. Returning
// false leaves an event to the tab bar, as for left clicks, which go on selecting tabs; returning
// true consumes it.
bool MainWin::eventFilter(QObject *event_object, QEvent *event)
{
    if (!tab_holder || event_object != tab_holder->tabBar())
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse_event = static_cast<QMouseEvent *>(event);
    if (mouse_event->button() == Qt::LeftButton)
        return false;
    QTabBar *tab_bar = tab_holder->tabBar();
    const int index = tab_bar->tabAt(mouse_event->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress) {
        // The index is kept on the tab bar until the release; tabAt gives -1 for a press beside
        // the tabs.
        tab_bar->setProperty("previous_index", index);
        return true;
    }
    int previous_index = index;
    try {
        previous_index = _read_previous_index(tab_bar);
    } catch (...) {
        // Without a readable press index the release is judged alone, as if the press had been on
        // the same tab.
        logger.debug(QStringLiteral("Cannot read previous_index"), true);
        previous_index = index;
    }
    // Pressed on tab 2 and released on tab 3, the indexes differ and nothing happens, so sliding
    // off a tab cancels the click. The test for -1 keeps a press and release beside the tabs from
    // matching each other.
    if (index != -1 && index == previous_index) {
        if (mouse_event->button() == Qt::MiddleButton)
            _on_tab_middle_click(index);
        else if (mouse_event->button() == Qt::RightButton)
            _on_tab_right_click(index);
    }
    // Forgets the press, so that a later release without one of its own matches no tab.
    tab_bar->setProperty("previous_index", -1);
    return true;
}

void MainWin::_on_tab_middle_click(int tab_holder_index) { pagekeeper->close_tab({.tab_holder_index = tab_holder_index}); }

// Rebuilds the one shared popup for the clicked tab: the tab's own actions first, then the
// window's save, save as and rename where the tab names them, and close at the end in every case.
void MainWin::_on_tab_right_click(int tab_holder_index)
{
    const auto [action_names, tab_actions] = pagekeeper->get_get_tab_name_right_click_actions(tab_holder_index);
    popup_menu_tab_widget->clear();
    if (tab_actions && !tab_actions->isEmpty()) {
        for (QAction *action : *tab_actions)
            popup_menu_tab_widget->addAction(action);
    }
    if (action_names) {
        // These are the same action objects that _on_mainframe_toggle_actions shows and hides, so
        // one hidden there stays hidden in this popup too.
        if (action_names->contains(QStringLiteral("save")))
            popup_menu_tab_widget->addAction(action_save_menu);
        if (action_names->contains(QStringLiteral("save_as")))
            popup_menu_tab_widget->addAction(action_save_as_menu);
        if (action_names->contains(QStringLiteral("rename")))
            popup_menu_tab_widget->addAction(action_rename_menu);
    }
    popup_menu_tab_widget->addAction(action_close);
    // The clicked tab becomes current before the menu opens, since popup() returns at once and the
    // chosen action runs later.
    tab_holder->setCurrentIndex(tab_holder_index);
    popup_menu_tab_widget->popup(QCursor::pos() + QPoint(7, 7));
}

void MainWin::changeEvent(QEvent *event)
{
    try {
        // No detection is started once the window is being destroyed. The thread object is created
        // at the first change and reused afterwards.
        if (event->type() == QEvent::PaletteChange && !_destroying) {
            if (CoreDef::DEBUG)
                logger.debug(QStringLiteral("Palette change (dark/light mode?) detected"));
            if (!dark_mode_change_thread)
                dark_mode_change_thread = new DarkModeChangeThread(this);
            // A detection already running stands; this change is dropped.
            if (!dark_mode_change_thread->isRunning())
                dark_mode_change_thread->start();
        }
    } catch (...) {
        if (CoreDef::DEBUG)
            logger.error(QStringLiteral("Could not process main window change event"), true);
    }
    // Qt's own handling of change events (repainting after a palette or font change, layout
    // updates) is kept: without it the window itself would go on showing the old colours.
    QMainWindow::changeEvent(event);
}

void MainWin::_apply_dark_mode_detection(bool detected_is_dark)
{
    try {
        const bool prev_is_dark = is_dark_mode;
        is_dark_mode = detected_is_dark;
        // An unchanged mode stops here, so a palette change raised by the theme switch itself,
        // once detected as the same mode, does not switch the theme again.
        if (detected_is_dark == prev_is_dark)
            return;
        if (CoreDef::DEBUG) {
            std::printf("Dark mode change detected. prev is dark: %s current is dark: %s\n",
                        prev_is_dark ? "True" : "False", detected_is_dark ? "True" : "False");
            std::fflush(stdout);
        }
        if (runtimecontext)
            runtimecontext->is_dark_mode = detected_is_dark;
        // The flag is set before the reset, so that icons fetched from then on go by the new mode.
        icons->is_dark_mode = detected_is_dark;
        icons->reset_icons();
        if (detected_is_dark)
            app->set_dark_theme();
        else
            app->set_light_theme();
    } catch (const std::exception &error) {
        if (CoreDef::DEBUG)
            std::fprintf(stderr, "Could not process dark mode change. %s\n", error.what());
    } catch (...) {
        if (CoreDef::DEBUG)
            std::fprintf(stderr, "Could not process dark mode change. unknown error\n");
    }
}

}  // namespace vantrel
