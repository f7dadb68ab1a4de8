// Tab commands: their Qt objects and object names, their placement in the shared toolbar and
// menu bar, the two toolbar levels, visibility and enabling by name, and the placeholder tab.
#include <QtTest>

#include <QToolButton>

#include "sample_tab.h"
#include "support/log_capture.h"
#include "tab/deleted_tab.h"
#include "tab/tab_action.h"
#include "tab_fixture.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

using namespace vantrel;

namespace {

// Turns the actions of a toolbar or menu bar into strings that can be compared in one go, order
// included. An action that opens a menu is named through that menu, with "menu:" in front, because
// a menu's own action has no object name by itself. A menu without an object name falls back to
// its title: the bar's "File" menu reads "menu:File", while a tab's menu reads
// "menu:main_menu_tab_7__analyze".
QStringList object_names(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu<QMenu *>())
            names << QStringLiteral("menu:") + (menu->objectName().isEmpty() ? menu->title() : menu->objectName());
        else
            names << action->objectName();
    }
    return names;
}

// Gives a missing object a marker text, so that a single string column can state either the exact
// name or that nothing was created. An object that exists but has no name gives an empty string,
// which is a different result from a missing one.
QString name_of(QObject *object)
{
    return object ? object->objectName() : QStringLiteral("<none>");
}

}  // namespace

// Each slot that makes commands builds its own TabFixture, so no button, menu or visibility
// carries over to the next one. The fixture is declared first and therefore destroyed last: tabs
// and commands go while the window and the state they point at still exist. The debug flag and the
// logger's listener belong to the whole process, so the slots that change them have to put them
// back.
class TestTabActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // All rows describe the command "undo" of tab 7, whose base name is "action_tab_7_", the
    // location and "__undo". An entry puts "popup_" in front of the base name. The pop-up menu
    // takes the entry's name, or the base name if there is no entry, and adds the location in
    // front and "_popup" behind. The button adds the location once more in front of the menu's
    // name.
    void object_names_per_location_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("menu_parent");
        QTest::addColumn<QString>("popup_parent");
        QTest::addColumn<QString>("popup_entry");
        QTest::addColumn<QString>("popup_menu");
        QTest::addColumn<QString>("toolbar_button");
        QTest::addColumn<QString>("main_menu");

        // Worked through: the base name "action_tab_7_toolbar__undo" becomes the menu name
        // "toolbar_action_tab_7_toolbar__undo_popup", and a second "toolbar_" in front of that
        // gives the button's name. Without a parent name there is no entry.
        QTest::newRow("toolbar") << "toolbar" << "" << ""
                                 << "<none>" << "toolbar_action_tab_7_toolbar__undo_popup"
                                 << "toolbar_toolbar_action_tab_7_toolbar__undo_popup" << "<none>";
        QTest::newRow("both, no parents") << "both" << "" << ""
                                          << "<none>" << "both_action_tab_7_both__undo_popup"
                                          << "both_both_action_tab_7_both__undo_popup"
                                          << "main_menu_tab_7__undo";
        // Naming a menu parent changes two things against the row above: the command gets an
        // entry, and it loses its own main menu. The menu and button names grow as well, since
        // they are now built on the entry's name "popup_action_tab_7_both__undo".
        QTest::newRow("both, menu parent") << "both" << "edit" << ""
                                           << "popup_action_tab_7_both__undo"
                                           << "both_popup_action_tab_7_both__undo_popup"
                                           << "both_both_popup_action_tab_7_both__undo_popup" << "<none>";
        QTest::newRow("main_menu") << "main_menu" << "" << ""
                                   << "<none>" << "main_menu_action_tab_7_main_menu__undo_popup"
                                   << "<none>" << "main_menu_tab_7__undo";
        // A pop-up parent name creates an entry even for a toolbar command, which is never placed
        // in a pop-up root's menu. Toolbar children in the tests further down use this to get the
        // entry they cannot do without.
        QTest::newRow("toolbar, popup parent") << "toolbar" << "" << "cells"
                                               << "popup_action_tab_7_toolbar__undo"
                                               << "toolbar_popup_action_tab_7_toolbar__undo_popup"
                                               << "toolbar_toolbar_popup_action_tab_7_toolbar__undo_popup" << "<none>";
        QTest::newRow("main_menu, menu parent") << "main_menu" << "edit" << ""
                                                << "popup_action_tab_7_main_menu__undo"
                                                << "main_menu_popup_action_tab_7_main_menu__undo_popup"
                                                << "<none>" << "<none>";
        // Just a menu parent takes the main menu away. With a pop-up parent instead, a "main_menu"
        // command has an entry and a main menu side by side.
        QTest::newRow("main_menu, popup parent") << "main_menu" << "" << "cells"
                                                 << "popup_action_tab_7_main_menu__undo"
                                                 << "main_menu_popup_action_tab_7_main_menu__undo_popup"
                                                 << "<none>" << "main_menu_tab_7__undo";
        // The leading "popup_" in this menu name is the location, not the mark of an entry. In the
        // next row, where an entry exists, both appear and the name begins with "popup_popup_".
        QTest::newRow("popup root, no parents") << "popup" << "" << ""
                                                << "<none>" << "popup_action_tab_7_popup__undo_popup"
                                                << "<none>" << "<none>";
        QTest::newRow("popup, popup parent") << "popup" << "" << "cells"
                                             << "popup_action_tab_7_popup__undo"
                                             << "popup_popup_action_tab_7_popup__undo_popup"
                                             << "<none>" << "<none>";
    }

    // Builds a single TabAction without any tab and holds its four Qt objects against the row.
    // QTEST looks up the expected value by column name, so the names used here have to match the
    // ones the data slot adds.
    void object_names_per_location()
    {
        QFETCH(QString, location);
        QFETCH(QString, menu_parent);
        QFETCH(QString, popup_parent);
        TabFixture fx;
        TabActionOptions options{.text = QStringLiteral("Undo"), .on_action = [] {}, .location = location,
                                 .tooltip = QString()};
        // An empty cell leaves the option unset instead of setting it to an empty string. For a
        // toolbar parent the two differ, as empty_toolbar_parent_name_is_first_level() shows.
        if (!menu_parent.isEmpty())
            options.menu_parent_name = menu_parent;
        if (!popup_parent.isEmpty())
            options.popup_parent_name = popup_parent;
        TabAction action(fx.state.get(), 7, QStringLiteral("undo"), options);

        QTEST(name_of(action.popup_action), "popup_entry");
        QTEST(name_of(action.popup_menu), "popup_menu");
        QTEST(name_of(action.toolbar_action), "toolbar_button");
        QTEST(name_of(action.main_menu), "main_menu");
        if (action.main_menu) {
            QCOMPARE(action.main_menu->title(), QStringLiteral("Undo"));
            QCOMPARE(action.main_menu->parent(), fx.window->menubar);
        }
        // The pop-up menu is the one object that exists in all rows, so it is used without a null
        // check, unlike the button, the entry and the main menu.
        QCOMPARE(action.popup_menu->title(), action.popup_menu->objectName());
        QVERIFY(action.popup_menu->toolTipsVisible());
        QCOMPARE(action.popup_menu->parent(), fx.window.get());
        if (action.main_menu) {
            QVERIFY(action.main_menu->toolTipsVisible());
            QVERIFY(action.main_menu->isHidden());
            // A widget that was never shown counts as hidden too, so isHidden() alone would pass
            // for an untouched menu. Qt sets this attribute when show or hide is called
            // explicitly, and such a menu does not appear by itself together with its parent.
            QVERIFY(action.main_menu->testAttribute(Qt::WA_WState_ExplicitShowHide));  // hidden on purpose
        }
        // An empty tooltip and a null icon set nothing: the entries show their text as tooltip.
        for (QAction *made : {action.toolbar_action.data(), action.popup_action.data()}) {
            // Either one can be null: "popup" and "main_menu" commands have no button, and a
            // command that names neither a menu nor a pop-up parent has no entry.
            if (!made)
                continue;
            QCOMPARE(made->toolTip(), QStringLiteral("Undo"));
            QVERIFY(made->icon().isNull());
        }
        // The Qt parents follow the location: the main window owns "both" and "popup" objects.
        if (action.popup_action) {
            QObject *expected = location == QLatin1String("toolbar")     ? static_cast<QObject *>(fx.window->toolbar)
                                : location == QLatin1String("main_menu") ? static_cast<QObject *>(fx.window->menubar)
                                                                         : fx.window.get();
            QCOMPARE(action.popup_action->parent(), expected);
        }
        if (action.toolbar_action) {
            // Two cases are enough here, since "main_menu" and "popup" commands have no button and
            // do not get this far.
            QObject *expected = location == QLatin1String("toolbar") ? static_cast<QObject *>(fx.window->toolbar)
                                                                      : fx.window.get();
            QCOMPARE(action.toolbar_action->parent(), expected);
        }
    }

    // The main window's widgets own the Qt objects: a command that goes leaves its button,
    // entry and menus with the window, under the parents its location gave them.
    void objects_outlive_their_command()
    {
        TabFixture fx;
        // Location "both" with a pop-up parent and no menu parent is a combination that has all
        // four objects at once. Without the pop-up parent there would be no entry, and with a menu
        // parent there would be no main menu.
        auto action = std::make_unique<TabAction>(
            fx.state.get(), 7, QStringLiteral("undo"),
            TabActionOptions{.text = QStringLiteral("Undo"), .on_action = [] {}, .location = QStringLiteral("both"),
                             .popup_parent_name = QStringLiteral("cells")});
        // A QPointer becomes null when its object is destroyed, so repeating the same check after
        // the command is gone tells whether the object survived. A raw pointer would stay non-null
        // either way.
        const QPointer<QAction> button = action->toolbar_action.data();
        const QPointer<QAction> entry = action->popup_action.data();
        const QPointer<QMenu> popup = action->popup_menu.data();
        const QPointer<QMenu> menu = action->main_menu.data();
        QVERIFY(button && entry && popup && menu);
        action.reset();
        QVERIFY(button && entry && popup && menu);
        QCOMPARE(button->parent(), fx.window.get());
        QCOMPARE(entry->parent(), fx.window.get());
        QCOMPARE(popup->parent(), fx.window.get());
        QCOMPARE(menu->parent(), fx.window->menubar);
    }

    void unknown_location_creates_nothing()
    {
        TabFixture fx;
        // findChildren() searches recursively, so the count includes whatever hangs under the
        // toolbar and the menu bar. The same count after the exception means that a refused
        // command leaves no Qt object behind in the window.
        const auto children_before = fx.window->findChildren<QObject *>().size();
        QVERIFY_THROWS_EXCEPTION(TabAssertionError,
                                 TabAction(fx.state.get(), 1, QStringLiteral("x"),
                                           {.on_action = [] {}, .location = QStringLiteral("sidebar")}));
        QCOMPARE(fx.window->findChildren<QObject *>().size(), children_before);
        // A bare assertion: the error carries no text of its own.
        try {
            // Location names are compared with their letter case, so "Both" is as unknown as
            // "sidebar". QFAIL is reached only when the constructor returns normally.
            TabAction(fx.state.get(), 1, QStringLiteral("x"), {.on_action = [] {}, .location = QStringLiteral("Both")});
            QFAIL("a location in another letter case was accepted");
        } catch (const TabAssertionError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString());
        }
    }

    // With add_drop_down_menu_to_toolbar set, the command has no separate button: its toolbar
    // action is the menuAction() of its own pop-up menu, given the command's text, tooltip and
    // handler. That is why the action has no object name here, while an ordinary button has one
    // built from location, tab id and command name.
    void drop_down_button_is_the_menus_own_action()
    {
        TabFixture fx;
        int runs = 0;
        TabAction action(fx.state.get(), 3, QStringLiteral("prep"),
                         {.text = QStringLiteral("Prepare"),
                          .on_action = [&runs] { ++runs; },
                          .location = QStringLiteral("toolbar"),
                          .tooltip = QStringLiteral("Prepare the data"),
                          .add_drop_down_menu_to_toolbar = true});
        QCOMPARE(action.toolbar_action.data(), action.popup_menu->menuAction());
        QCOMPARE(action.toolbar_action->text(), QStringLiteral("Prepare"));
        QCOMPARE(action.toolbar_action->toolTip(), QStringLiteral("Prepare the data"));
        QVERIFY(action.toolbar_action->objectName().isEmpty());
        // A count of exactly one shows that the handler is connected, and that it is not connected
        // twice, once for the menu and once for the button.
        action.toolbar_action->trigger();
        QCOMPARE(runs, 1);

        // The icon goes on the drop-down button too; a second action of the same name and
        // location gets the same object names.
        const QIcon icon(QStringLiteral(":/rc/img/toolbar/open.png"));
        TabAction with_icon(fx.state.get(), 3, QStringLiteral("prep"),
                            {.text = QStringLiteral("Prepare"), .icon = icon, .on_action = [] {},
                             .location = QStringLiteral("toolbar"), .add_drop_down_menu_to_toolbar = true});
        // Copies of a QIcon share their data and report the same cacheKey(), so equal keys prove
        // that this very icon was set, with no need to compare pixels.
        QCOMPARE(with_icon.toolbar_action->icon().cacheKey(), icon.cacheKey());
        QCOMPARE(with_icon.popup_menu->objectName(), action.popup_menu->objectName());
    }

    // The entry in a parent's pop-up menu shows the command's icon and tooltip like its button
    // does, and clicking it runs the command once.
    void popup_entry_carries_icon_tooltip_and_handler_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("both") << "both";
        QTest::newRow("toolbar") << "toolbar";
        // Here the tab itself puts the entry into the root's menu. For the other two locations the
        // entry exists but stands in no menu, so the test has to provide one.
        QTest::newRow("popup") << "popup";
    }
    void popup_entry_carries_icon_tooltip_and_handler()
    {
        QFETCH(QString, location);
        TabFixture fx;
        QStringList triggered;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        const QIcon icon(pixmap);
        tab.actions_hook = [&](SampleTab &t) {
            // A pop-up command without parents may go without a handler. The child names it as
            // pop-up parent in all three rows, which gives the child its entry even where the tab
            // does not place that entry in this root's menu.
            t.create_action(QStringLiteral("root"), {.location = QStringLiteral("popup")});
            t.create_action(QStringLiteral("sort"), {.text = QStringLiteral("Sort"),
                                                     .icon = icon,
                                                     .on_action = [&triggered] { triggered << QStringLiteral("sort"); },
                                                     .location = location,
                                                     .tooltip = QStringLiteral("Sort the rows"),
                                                     .popup_parent_name = QStringLiteral("root")});
        };
        tab.init();
        TabAction *root = tab._find_action(QStringLiteral("root"));
        TabAction *sort = tab._find_action(QStringLiteral("sort"));
        QVERIFY(sort->popup_action);
        QCOMPARE(sort->popup_action->toolTip(), QStringLiteral("Sort the rows"));
        QCOMPARE(sort->popup_action->icon().cacheKey(), icon.cacheKey());
        // Null for the "popup" row, which has an entry but no button.
        if (sort->toolbar_action) {
            QCOMPARE(sort->toolbar_action->toolTip(), QStringLiteral("Sort the rows"));
            QCOMPARE(sort->toolbar_action->icon().cacheKey(), icon.cacheKey());
        }

        // The pop-up root holds the entry only where the child is a pop-up action itself.
        QMenu *menu = location == QLatin1String("popup") ? root->popup_menu.data() : nullptr;
        // Puts the entry into a temporary menu owned by the window, so that the three rows can all
        // be clicked in the same way.
        if (!menu) {
            menu = new QMenu(fx.window.get());
            menu->addAction(sort->popup_action);
        }
        menu->popup(fx.window->mapToGlobal(QPoint(10, 10)));
        // popup() returns at once, so the test waits until the menu is on the screen. Only then
        // does a click at the centre of the entry's rectangle land on that entry.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(sort->popup_action).center());
        QTRY_COMPARE(triggered, QStringList({"sort"}));
    }

    // If the button and the entry both held the key sequence, Qt would find the shortcut ambiguous
    // and trigger neither. A command that has both therefore carries it on the entry and leaves
    // the button's shortcut empty.
    void shortcut_goes_to_the_popup_entry_only()
    {
        TabFixture fx;
        TabAction with_entry(fx.state.get(), 2, QStringLiteral("a"),
                             {.on_action = [] {}, .location = QStringLiteral("both"),
                              .shortcut = QStringLiteral("Ctrl+D"), .menu_parent_name = QStringLiteral("p")});
        QCOMPARE(with_entry.popup_action->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        QVERIFY(with_entry.toolbar_action->shortcut().isEmpty());

        TabAction without_entry(fx.state.get(), 2, QStringLiteral("b"),
                                {.on_action = [] {}, .location = QStringLiteral("toolbar"),
                                 .shortcut = QStringLiteral("Ctrl+E")});
        // Without an entry the sequence is kept only as text in the command's own member. It is
        // not moved to the button instead.
        QCOMPARE(without_entry.shortcut, QStringLiteral("Ctrl+E"));
        QVERIFY(without_entry.toolbar_action->shortcut().isEmpty());
    }

    // A command may lack a handler only if its location is "popup" or "main_menu" and it names
    // neither a menu nor a pop-up parent, which holds for the first two of the eight rows. Such
    // commands serve as roots that merely open a menu.
    void create_action_needs_a_handler_data()
    {
        QTest::addColumn<QString>("location");
        // Which parent the action names: none, a menu parent or a pop-up parent.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("popup root") << "popup" << "" << true;
        QTest::newRow("main menu root") << "main_menu" << "" << true;
        QTest::newRow("toolbar") << "toolbar" << "" << false;
        QTest::newRow("both") << "both" << "" << false;
        QTest::newRow("popup child") << "popup" << "popup" << false;
        // A menu parent gives the action an entry someone can click, so it needs a handler too.
        QTest::newRow("main menu child") << "main_menu" << "menu" << false;
        // A parent of a kind the location does not use counts as well. A "popup" command is never
        // attached to a menu parent, yet naming one gives it an entry, and with the entry comes
        // the need for a handler.
        QTest::newRow("popup with a menu parent") << "popup" << "menu" << false;
        QTest::newRow("main menu with a pop-up parent") << "main_menu" << "popup" << false;
    }

    void create_action_needs_a_handler()
    {
        QFETCH(QString, location);
        QFETCH(QString, parent);
        QFETCH(bool, accepted);
        TabFixture fx;
        SampleTab tab(4, QStringLiteral("t"), fx.state.get());
        QString message;
        tab.actions_hook = [&](SampleTab &t) {
            TabActionOptions options{.location = location};
            if (parent == QLatin1String("menu"))
                options.menu_parent_name = QStringLiteral("root");
            else if (parent == QLatin1String("popup"))
                options.popup_parent_name = QStringLiteral("root");
            // Caught inside the hook so that init() can run to its end and the list can be counted
            // afterwards. Uncaught, the error would leave init(), as it does in the next test.
            try {
                t.create_action(QStringLiteral("a"), options);
            } catch (const TabAssertionError &e) {
                message = QString::fromStdString(e.what());
            }
        };
        tab.init();
        // A refused command must not stay in the tab's list, so the size is 1 for an accepted row
        // and 0 otherwise. No command called "root" exists, which does not matter because the rows
        // naming it are all refused.
        QCOMPARE(tab.tab_action_list.size(), accepted ? 1u : 0u);
        if (!accepted)
            QCOMPARE(message, QStringLiteral("No event handler provided for action. Only main menu and parent "
                                             "popup actions with no parents can have no event handler"));
    }

    // A toolbar child is listed in its parent's pop-up menu by means of its entry, and an entry
    // comes only with a menu or pop-up parent name. This child names neither, so there is nothing
    // to list. Unlike a parent that cannot be found, which is only logged, this makes init()
    // throw, with the child's name in the message.
    void toolbar_child_without_entry_fails_construction()
    {
        TabFixture fx;
        SampleTab tab(4, QStringLiteral("t"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("parent"), {.on_action = [] {}, .location = QStringLiteral("toolbar")});
            t.create_action(QStringLiteral("child"), {.on_action = [] {}, .location = QStringLiteral("toolbar"),
                                                      .toolbar_parent_name = QStringLiteral("parent")});
        };
        try {
            tab.init();
            QFAIL("init() accepted a toolbar child without a pop-up entry");
        } catch (const TabAssertionError &e) {
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("child doesn't have popup_action"));
        }
    }

    // Checks the whole order of the shared chrome after init(). The tab's objects stand directly
    // before the two placeholders, with Back first and the rest in creation order. The pop-up
    // commands "cell_menu" and "copy_cell" show up in neither bar.
    void actions_stand_before_the_placeholders()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.init();

        // The button of "stats" is in the toolbar from the start, merely hidden. Its name is
        // longer than that of "analyze" because "stats" has a menu parent and so an entry:
        // "popup_action_tab_7_both__stats" is the core of its button name.
        QCOMPARE(object_names(fx.window->toolbar->actions()),
                 QStringList({"action_explore", "action_tab_7__back",
                              "both_both_action_tab_7_both__analyze_popup",
                              "both_both_popup_action_tab_7_both__stats_popup",
                              "toolbar_toolbar_action_tab_7_toolbar__refresh_popup",
                              "action_placeholder_for_tabs", "action_settings"}));
        // Only "analyze" adds a menu to the bar: "stats" goes into that menu instead of having its
        // own, and "refresh" is a toolbar command.
        QCOMPARE(object_names(fx.window->menubar->actions()),
                 QStringList({"menu:File", "menu:main_menu_tab_7__analyze", "menu:menu_placeholder_for_tabs",
                              "menu:Help"}));

        // The child's entry sits in its parent's pop-up menu and main menu; the pop-up root
        // holds its entry.
        TabAction *analyze = tab._find_action(QStringLiteral("analyze"));
        TabAction *stats = tab._find_action(QStringLiteral("stats"));
        TabAction *cell_menu = tab._find_action(QStringLiteral("cell_menu"));
        // The same QAction stands in both menus of "analyze", so disabling or hiding this one
        // entry takes effect in both places.
        QCOMPARE(analyze->popup_menu->actions(), QList<QAction *>({stats->popup_action.data()}));
        QCOMPARE(analyze->main_menu->actions(), QList<QAction *>({stats->popup_action.data()}));
        QCOMPARE(cell_menu->popup_menu->actions(),
                 QList<QAction *>({tab._find_action(QStringLiteral("copy_cell"))->popup_action.data()}));

        // First level: Back and the child button hidden.
        QVERIFY(!tab.back_toolbar_action->isVisible());
        QVERIFY(analyze->toolbar_action->isVisible());
        QVERIFY(!stats->toolbar_action->isVisible());

        // A second insertion moves, it does not duplicate.
        const QStringList toolbar_once = object_names(fx.window->toolbar->actions());
        const QStringList menubar_once = object_names(fx.window->menubar->actions());
        tab.insert_actions();
        QCOMPARE(object_names(fx.window->toolbar->actions()), toolbar_once);
        QCOMPARE(object_names(fx.window->menubar->actions()), menubar_once);

        // Back leaves together with the other commands, while the placeholders stay, as a later
        // insertion needs them to find its position.
        tab.remove_actions();
        QCOMPARE(object_names(fx.window->toolbar->actions()),
                 QStringList({"action_explore", "action_placeholder_for_tabs", "action_settings"}));
        QCOMPARE(object_names(fx.window->menubar->actions()),
                 QStringList({"menu:File", "menu:menu_placeholder_for_tabs", "menu:Help"}));
    }

    // Taking the tab's commands out of the shared chrome leaves the entries in their parents'
    // menus and every visibility as it was; a second removal changes nothing.
    void removing_actions_keeps_menu_entries_and_visibility()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.init();
        TabAction *analyze = tab._find_action(QStringLiteral("analyze"));
        TabAction *stats = tab._find_action(QStringLiteral("stats"));
        TabAction *cell_menu = tab._find_action(QStringLiteral("cell_menu"));
        QAction *copy_entry = tab._find_action(QStringLiteral("copy_cell"))->popup_action;

        // The first round takes the commands out, and the second repeats the call when none of
        // them is in the toolbar any more. Both have to end in the same state.
        for (int round = 0; round < 2; ++round) {
            tab.remove_actions();
            QCOMPARE(object_names(fx.window->toolbar->actions()),
                     QStringList({"action_explore", "action_placeholder_for_tabs", "action_settings"}));
            QCOMPARE(analyze->popup_menu->actions(), QList<QAction *>({stats->popup_action.data()}));
            QCOMPARE(analyze->main_menu->actions(), QList<QAction *>({stats->popup_action.data()}));
            QCOMPARE(cell_menu->popup_menu->actions(), QList<QAction *>({copy_entry}));
            // QAction::isVisible() is a flag of the action itself, not a statement that some
            // widget shows it. It can therefore still be true after the button has left the
            // toolbar.
            QVERIFY(analyze->toolbar_action->isVisible());
            QVERIFY(!stats->toolbar_action->isVisible());
            QVERIFY(stats->popup_action->isVisible());
            QVERIFY(!tab.back_toolbar_action->isVisible());
        }
    }

    // Goes down one toolbar level and back up with real clicks. The handler of "analyze" calls
    // show_toolbar_sub_menu(), which switches to its children. "stats" then runs from the second
    // level, and Back restores the first one and tells the main window through the signal registry
    // to show its own toolbar commands again.
    void two_toolbar_levels_by_clicking()
    {
        TabFixture fx;
        QList<bool> mainframe_visibility;
        // Connected before the tab exists, so a signal sent during init() or on the way down would
        // be recorded too. The list compared at the end holds a single true, from Back.
        fx.signals->connect_to_on_mainframe_toggle_toolbar_action_visibility(
            fx.window.get(), [&mainframe_visibility](bool is_visible) { mainframe_visibility << is_visible; });
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.init();
        fx.window->show();
        // Mouse clicks need buttons that are shown and laid out, so the window has to be on the
        // screen first. Tests that read nothing but the flags of actions do without this.
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));

        TabAction *analyze = tab._find_action(QStringLiteral("analyze"));
        TabAction *stats = tab._find_action(QStringLiteral("stats"));
        // The toolbar makes the clickable widget for each action itself. widgetForAction() returns
        // that widget, or null when the action is not in the toolbar.
        QWidget *analyze_button = fx.window->toolbar->widgetForAction(analyze->toolbar_action);
        QVERIFY(analyze_button);
        QTest::mouseClick(analyze_button, Qt::LeftButton);
        QCOMPARE(tab.triggered, QStringList({"analyze"}));
        // Second level: only the children of "analyze" and Back.
        QVERIFY(stats->toolbar_action->isVisible());
        QVERIFY(!analyze->toolbar_action->isVisible());
        QVERIFY(!tab._find_action(QStringLiteral("refresh"))->toolbar_action->isVisible());
        QVERIFY(tab.back_toolbar_action->isVisible());

        QTest::mouseClick(fx.window->toolbar->widgetForAction(stats->toolbar_action), Qt::LeftButton);
        QCOMPARE(tab.triggered, QStringList({"analyze", "stats"}));

        QTest::mouseClick(fx.window->toolbar->widgetForAction(tab.back_toolbar_action), Qt::LeftButton);
        // Retried for a while, so the test does not depend on the signal having arrived by the
        // time the click returns.
        QTRY_COMPARE(mainframe_visibility, QList<bool>({true}));
        QVERIFY(!tab.back_toolbar_action->isVisible());
        QVERIFY(analyze->toolbar_action->isVisible());
        QVERIFY(!stats->toolbar_action->isVisible());
        QVERIFY(tab._find_action(QStringLiteral("refresh"))->toolbar_action->isVisible());
    }

    // No command names "nothing" as its toolbar parent, so the second level has no buttons. That
    // is not an error: Back is still shown and leads out of the empty level.
    void sub_menu_of_unknown_parent_hides_every_button()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.init();
        tab.show_toolbar_sub_menu(QStringLiteral("nothing"));
        for (const auto &tab_action : tab.tab_action_list) {
            if (tab_action->toolbar_action)
                QVERIFY2(!tab_action->toolbar_action->isVisible(), qPrintable(tab_action->name));
        }
        QVERIFY(tab.back_toolbar_action->isVisible());
    }

    // Three toolbar commands, two of them called "run", show how far each call reaches. Enabling
    // by name acts on all namesakes, while _find_action() and change_action_icon() stop at the
    // first one. Enabling, visibility and icons apply to the button and the entry of a command
    // alike.
    void enabling_and_visibility_by_name()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            // The pop-up parent name gives this "run" an entry besides its button, which the
            // second "run" lacks. That no command called "menu" exists has no effect, since a
            // toolbar command does not look up its pop-up parent.
            t.create_action(QStringLiteral("run"), {.on_action = [] {}, .location = QStringLiteral("toolbar"),
                                                    .popup_parent_name = QStringLiteral("menu")});
            t.create_action(QStringLiteral("run"), {.on_action = [] {}, .location = QStringLiteral("toolbar")});
            t.create_action(QStringLiteral("stop"), {.on_action = [] {}, .location = QStringLiteral("toolbar")});
        };
        tab.init();
        // Taken by position, because a search by name would find the first "run" both times. The
        // list keeps the order of creation.
        TabAction *first_run = tab.tab_action_list[0].get();
        TabAction *second_run = tab.tab_action_list[1].get();
        TabAction *stop = tab.tab_action_list[2].get();

        tab.set_action_enabled(QStringLiteral("run"), false);
        QVERIFY(!first_run->toolbar_action->isEnabled());
        QVERIFY(!first_run->popup_action->isEnabled());
        QVERIFY(!second_run->toolbar_action->isEnabled());
        QVERIFY(stop->toolbar_action->isEnabled());

        // The second argument holds names to leave out. This turns on both "run" commands, which
        // the call above had turned off, while "stop" just keeps the state it had.
        tab.set_actions_enabled(true, {QStringLiteral("stop")});
        QVERIFY(first_run->toolbar_action->isEnabled());
        QVERIFY(second_run->toolbar_action->isEnabled());

        // Without a list of exceptions the call covers all commands, so "stop" goes off as well.
        tab.set_actions_enabled(false);
        QVERIFY(!stop->toolbar_action->isEnabled());
        QVERIFY(!first_run->popup_action->isEnabled());
        tab.set_actions_enabled(true, QStringList{});  // an empty list ignores nothing
        QVERIFY(stop->toolbar_action->isEnabled());
        QVERIFY(first_run->popup_action->isEnabled());
        QVERIFY(second_run->toolbar_action->isEnabled());

        QCOMPARE(tab._find_action(QStringLiteral("run")), first_run);
        QCOMPARE(tab._find_action(QStringLiteral("missing")), nullptr);

        tab.change_actions_visibility(false);
        QVERIFY(!first_run->toolbar_action->isVisible());
        QVERIFY(!first_run->popup_action->isVisible());
        Tab::_change_action_visibility(stop, true);
        QVERIFY(stop->toolbar_action->isVisible());
        // Null is accepted and changes nothing, so the result of a search that found no command
        // can be passed on directly.
        Tab::_change_action_visibility(nullptr, true);

        // Only the first namesake gets the icon; the member changes only where one was set.
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        const QIcon red(pixmap);
        tab.change_action_icon(QStringLiteral("run"), red);
        QVERIFY(!first_run->toolbar_action->icon().isNull());
        QVERIFY(!first_run->icon.has_value());
        QVERIFY(!first_run->popup_action->icon().isNull());
        QVERIFY(second_run->toolbar_action->icon().isNull());
        // An action made with an icon keeps the new one as its member too; an unknown name
        // changes nothing.
        stop->icon = QIcon(QStringLiteral(":/rc/img/toolbar/open.png"));
        tab.change_action_icon(QStringLiteral("stop"), red);
        QCOMPARE(stop->icon->cacheKey(), red.cacheKey());
        QCOMPARE(stop->toolbar_action->icon().cacheKey(), red.cacheKey());
        // The null icon passed here would wipe the red one if the name matched "stop", so the
        // comparison that follows would notice it.
        tab.change_action_icon(QStringLiteral("missing"), QIcon());
        QCOMPARE(stop->toolbar_action->icon().cacheKey(), red.cacheKey());
    }

    void mainframe_actions_to_hide()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.init();
        // SampleTab does not override this list, so these are the six names a tab reports by
        // default. They are compared in order.
        QCOMPARE(tab.get_mainframe_actions_to_hide(),
                 QStringList({"copy", "save", "save_as", "rename", "export_data", "apply_steps"}));
    }

    // Two lookups fail for different reasons: "root" exists but is a "both" command, and "nowhere"
    // does not exist at all. Both are logged rather than thrown, and init() carries on, so the
    // second message still appears after the first.
    void unmatched_parent_is_logged()
    {
        TabFixture fx;
        // Has to be in place before init(), which is when parents are looked up. The level keeps
        // anything below an error out of the exact comparison of lines.
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("root"), {.on_action = [] {}, .location = QStringLiteral("both")});
            // A pop-up child looks for a "popup" parent only.
            t.create_action(QStringLiteral("child"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                      .popup_parent_name = QStringLiteral("root")});
            t.create_action(QStringLiteral("entry"), {.on_action = [] {}, .location = QStringLiteral("main_menu"),
                                                      .menu_parent_name = QStringLiteral("nowhere")});
        };
        tab.init();
        QVERIFY(tab._find_action(QStringLiteral("root"))->popup_menu->actions().isEmpty());
        QCOMPARE(log.lines, QStringList({"Could not find popup for parent popup menu. Parent: root",
                                          "Could not find parent main menu. parent_name: nowhere. "
                                          "tab_action.name: entry"}));
    }

    // A child goes into the first namesake of the right kind only: a pop-up child into a
    // "popup" action, a toolbar child into a "toolbar" or "both" action, a menu child into an
    // action that has a main menu.
    void parent_is_the_first_namesake_of_its_kind_data()
    {
        // In all three rows the middle "root" is the one that has to take the child. The first is
        // of a kind this child cannot use. The third is of a usable kind but comes too late, so it
        // would reveal a search that takes the last match or all of them.
        QTest::addColumn<QString>("child_location");
        QTest::addColumn<QStringList>("parent_locations");
        QTest::addColumn<bool>("into_main_menu");
        QTest::newRow("pop-up child") << "popup" << QStringList{"both", "popup", "popup"} << false;
        QTest::newRow("toolbar child") << "toolbar" << QStringList{"popup", "toolbar", "both"} << false;
        QTest::newRow("menu child") << "main_menu" << QStringList{"popup", "main_menu", "both"} << true;
    }
    void parent_is_the_first_namesake_of_its_kind()
    {
        QFETCH(QString, child_location);
        QFETCH(QStringList, parent_locations);
        QFETCH(bool, into_main_menu);
        TabFixture fx;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [&](SampleTab &t) {
            for (const QString &location : parent_locations)
                t.create_action(QStringLiteral("root"), {.on_action = [] {}, .location = location});
            TabActionOptions child{.on_action = [] {}, .location = child_location};
            if (child_location == QLatin1String("toolbar")) {
                child.toolbar_parent_name = QStringLiteral("root");
                child.popup_parent_name = QStringLiteral("entry");  // gives the child its entry
            } else if (child_location == QLatin1String("popup")) {
                child.popup_parent_name = QStringLiteral("root");
            } else {
                child.menu_parent_name = QStringLiteral("root");
            }
            t.create_action(QStringLiteral("child"), child);
        };
        tab.init();
        // The empty log says that a parent was found. It also shows that a toolbar child's pop-up
        // parent is not looked up, as no command called "entry" exists in that row and nothing is
        // reported.
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
        QAction *entry = tab._find_action(QStringLiteral("child"))->popup_action;
        QVERIFY(entry);
        for (int i = 0; i < parent_locations.size(); ++i) {
            const TabAction &parent = *tab.tab_action_list[i];
            // Index 1 is the expected parent. The other two must have empty menus, so a child
            // added to several namesakes fails the test as well.
            const QList<QAction *> expected = i == 1 ? QList<QAction *>{entry} : QList<QAction *>{};
            if (into_main_menu) {
                // A "popup" root has no main menu at all, which counts as an empty one here.
                QCOMPARE(parent.main_menu ? parent.main_menu->actions() : QList<QAction *>{}, expected);
                QVERIFY(parent.popup_menu->actions().isEmpty());
            } else {
                QCOMPARE(parent.popup_menu->actions(), expected);
            }
        }
    }

    // A parent's menus list its children in the order they were created, the toolbar level's
    // pop-up menu and main menu alike, and so does a pop-up root.
    void children_are_listed_in_creation_order()
    {
        TabFixture fx;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        const QStringList children{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        tab.actions_hook = [&children](SampleTab &t) {
            t.create_action(QStringLiteral("root"), {.on_action = [] {}, .location = QStringLiteral("both")});
            t.create_action(QStringLiteral("cells"), {.location = QStringLiteral("popup")});
            for (const QString &name : children) {
                // Each name makes two commands with the same text. The "both" command enters the
                // pop-up menu and the main menu of "root", and the "_cell" one enters the menu of
                // "cells". Equal texts let the three menus be compared with a single list, which
                // object names would not allow.
                t.create_action(name, {.text = name, .on_action = [] {}, .location = QStringLiteral("both"),
                                       .menu_parent_name = QStringLiteral("root"),
                                       .toolbar_parent_name = QStringLiteral("root")});
                t.create_action(name + QStringLiteral("_cell"),
                                {.text = name, .on_action = [] {}, .location = QStringLiteral("popup"),
                                 .popup_parent_name = QStringLiteral("cells")});
            }
        };
        tab.init();
        const auto texts = [](const QList<QAction *> &actions) {
            QStringList result;
            for (const QAction *action : actions)
                result << action->text();
            return result;
        };
        TabAction *root = tab._find_action(QStringLiteral("root"));
        QCOMPARE(texts(root->popup_menu->actions()), children);
        QCOMPARE(texts(root->main_menu->actions()), children);
        QCOMPARE(texts(tab._find_action(QStringLiteral("cells"))->popup_menu->actions()), children);
    }

    // A toolbar child whose parent does not exist is in no menu, stays hidden at the first
    // level and shows only at the second level named after the missing parent.
    void orphan_toolbar_child_shows_under_its_missing_parent_only()
    {
        TabFixture fx;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("run"), {.on_action = [] {}, .location = QStringLiteral("toolbar")});
            // The pop-up parent name is given only for the entry it brings: without an entry
            // init() would throw for a toolbar child. With one, the missing toolbar parent is
            // merely logged.
            t.create_action(QStringLiteral("orphan"), {.on_action = [] {}, .location = QStringLiteral("toolbar"),
                                                       .toolbar_parent_name = QStringLiteral("missing"),
                                                       .popup_parent_name = QStringLiteral("entry")});
        };
        tab.init();
        QCOMPARE(log.lines, QStringList({"Could not find popup for parent toolbar menu. Parent: missing"}));
        TabAction *run = tab._find_action(QStringLiteral("run"));
        TabAction *orphan = tab._find_action(QStringLiteral("orphan"));
        QVERIFY(run->popup_menu->actions().isEmpty());
        // associatedObjects() lists what an action has been added to, not the object that owns it.
        // An empty list therefore means that the entry stands in no menu, even though it exists.
        QVERIFY(orphan->popup_action->associatedObjects().isEmpty());
        QVERIFY(!orphan->toolbar_action->isVisible());

        // This goes back to the first level, where a button shows only if its command names no
        // toolbar parent. "orphan" does name one, and that the parent does not exist makes no
        // difference.
        tab.reset_toolbar_actions();
        QVERIFY(run->toolbar_action->isVisible());
        QVERIFY(!orphan->toolbar_action->isVisible());

        // A level is matched by name against the toolbar parent each command gives, so it can be
        // opened without any command of that name.
        tab.show_toolbar_sub_menu(QStringLiteral("missing"));
        QVERIFY(orphan->toolbar_action->isVisible());
        QVERIFY(!run->toolbar_action->isVisible());
        QVERIFY(tab.back_toolbar_action->isVisible());
    }

    // An empty parent name counts as none at the first level: the button, hidden by the set-up
    // like every toolbar child, comes back with the first level and goes at any second one.
    void empty_toolbar_parent_name_is_first_level()
    {
        TabFixture fx;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("unnamed_parent"),
                            {.on_action = [] {}, .location = QStringLiteral("toolbar"),
                             .toolbar_parent_name = QString(), .popup_parent_name = QStringLiteral("entry")});
        };
        tab.init();
        TabAction *child = tab._find_action(QStringLiteral("unnamed_parent"));
        // The member holds a value, and that value is an empty string. The set-up treats it as a
        // parent name, hence the hidden button and the logged lookup of an empty name. Returning
        // to the first level treats the same value as no parent and shows the button.
        QVERIFY(child->toolbar_parent_name.has_value());
        QVERIFY(!child->toolbar_action->isVisible());
        QCOMPARE(log.lines, QStringList({"Could not find popup for parent toolbar menu. Parent: "}));

        tab.reset_toolbar_actions();
        QVERIFY(child->toolbar_action->isVisible());
        QVERIFY(!tab.back_toolbar_action->isVisible());

        // No command called "analyze" exists here. The button disappears simply because its empty
        // parent name differs from the name of the level.
        tab.show_toolbar_sub_menu(QStringLiteral("analyze"));
        QVERIFY(!child->toolbar_action->isVisible());
    }

    // Each parent name counts only for the locations that use it: a toolbar parent for
    // "toolbar" and "both", a menu parent for "main_menu" and "both", a pop-up parent for
    // "popup". A name given to an action of another location attaches nothing and logs nothing.
    void parents_count_only_for_their_locations_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("toolbar_parent");
        QTest::addColumn<QString>("menu_parent");
        QTest::addColumn<QString>("popup_parent");
        // Where the child's entry ends up: the pop-up menu of the toolbar root, the main menu of
        // the menu root, the menu of the pop-up root.
        QTest::addColumn<bool>("in_toolbar_root");
        QTest::addColumn<bool>("in_menu_root");
        QTest::addColumn<bool>("in_popup_root");
        // The pop-up parent name does no more than supply the entry, which lands in the toolbar
        // root and not in the pop-up root.
        QTest::newRow("toolbar with a toolbar parent")
            << "toolbar" << "tb_root" << "" << "pop_root" << true << false << false;
        // Of the three names, two count: the entry goes into the pop-up menu of the toolbar root
        // and the main menu of the menu root at once, and the pop-up root stays empty.
        QTest::newRow("both with all three parents")
            << "both" << "tb_root" << "menu_root" << "pop_root" << true << true << false;
        QTest::newRow("toolbar with a menu parent") << "toolbar" << "" << "menu_root" << "" << false << false << false;
        QTest::newRow("popup with a menu parent") << "popup" << "" << "menu_root" << "" << false << false << false;
        QTest::newRow("toolbar with a pop-up parent") << "toolbar" << "" << "" << "pop_root" << false << false << false;
        QTest::newRow("both with a pop-up parent") << "both" << "" << "" << "pop_root" << false << false << false;
        QTest::newRow("main menu with a pop-up parent")
            << "main_menu" << "" << "" << "pop_root" << false << false << false;
        QTest::newRow("main menu with a toolbar parent")
            << "main_menu" << "tb_root" << "menu_root" << "" << false << true << false;
        QTest::newRow("popup with a toolbar parent") << "popup" << "tb_root" << "" << "pop_root" << false << false << true;
    }
    // All three roots exist in every row, one for each kind of parent, so any name that is looked
    // up would also be found. Where the entry ends up then shows which lookups took place for the
    // location.
    void parents_count_only_for_their_locations()
    {
        QFETCH(QString, location);
        QFETCH(QString, toolbar_parent);
        QFETCH(QString, menu_parent);
        QFETCH(QString, popup_parent);
        QFETCH(bool, in_toolbar_root);
        QFETCH(bool, in_menu_root);
        QFETCH(bool, in_popup_root);
        TabFixture fx;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [&](SampleTab &t) {
            t.create_action(QStringLiteral("tb_root"), {.on_action = [] {}, .location = QStringLiteral("toolbar")});
            t.create_action(QStringLiteral("menu_root"), {.location = QStringLiteral("main_menu")});
            t.create_action(QStringLiteral("pop_root"), {.location = QStringLiteral("popup")});
            TabActionOptions child{.text = QStringLiteral("Child"), .on_action = [] {}, .location = location};
            if (!toolbar_parent.isEmpty())
                child.toolbar_parent_name = toolbar_parent;
            if (!menu_parent.isEmpty())
                child.menu_parent_name = menu_parent;
            if (!popup_parent.isEmpty())
                child.popup_parent_name = popup_parent;
            t.create_action(QStringLiteral("child"), child);
        };
        tab.init();
        QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('|'))));
        TabAction *child = tab._find_action(QStringLiteral("child"));
        // Each of the nine rows names a menu or a pop-up parent, so the child always has an entry,
        // even in the rows where it is attached to nothing.
        QVERIFY(child->popup_action);
        QCOMPARE(tab._find_action(QStringLiteral("tb_root"))->popup_menu->actions().contains(child->popup_action),
                 in_toolbar_root);
        QCOMPARE(tab._find_action(QStringLiteral("menu_root"))->main_menu->actions().contains(child->popup_action),
                 in_menu_root);
        QCOMPARE(tab._find_action(QStringLiteral("pop_root"))->popup_menu->actions().contains(child->popup_action),
                 in_popup_root);
        // Only a toolbar child's button waits for the second level.
        if (child->toolbar_action)
            QCOMPARE(child->toolbar_action->isVisible(), !in_toolbar_root);
    }

    void shortcut_clashes_are_reported_in_debug()
    {
        TabFixture fx;
        testsupport::LogCapture log(vantrelcore::LogLevel::ERROR_LEVEL, testsupport::Stderr::UNCHANGED);
        // The flag is global and the check takes place inside init(), so it is on just around that
        // call. It goes off again before the first comparison because a failing QCOMPARE leaves
        // the slot at once and would otherwise keep it on for the tests that follow.
        vantrelcore::CoreDef::DEBUG = true;
        SampleTab tab(7, QStringLiteral("Sheet"), fx.state.get());
        tab.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("a"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                  .shortcut = QStringLiteral("Ctrl+K")});
            t.create_action(QStringLiteral("b"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                  .shortcut = QStringLiteral("Ctrl+K")});
            // Commands without a shortcut share none: they are never reported.
            t.create_action(QStringLiteral("c"), {.on_action = [] {}, .location = QStringLiteral("popup")});
            t.create_action(QStringLiteral("d"), {.on_action = [] {}, .location = QStringLiteral("popup")});
        };
        tab.init();
        vantrelcore::CoreDef::DEBUG = false;
        // Each command is checked against the others, so one clash gives two messages, first seen
        // from "a" and then from "b".
        QCOMPARE(log.lines, QStringList({"a and b actions share the same shortcut Ctrl+K",
                                          "b and a actions share the same shortcut Ctrl+K"}));

        // Namesakes are never compared; without the debug flag nothing is checked.
        log.lines.clear();
        vantrelcore::CoreDef::DEBUG = true;
        // The first tab still lives and its "b" holds Ctrl+K as well. That the log stays empty
        // while the flag is on thus also shows that commands are compared only with those of their
        // own tab.
        SampleTab namesakes(8, QStringLiteral("Sheet"), fx.state.get());
        namesakes.actions_hook = [](SampleTab &t) {
            for (int i = 0; i < 2; ++i)
                t.create_action(QStringLiteral("a"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                      .shortcut = QStringLiteral("Ctrl+K")});
        };
        namesakes.init();
        vantrelcore::CoreDef::DEBUG = false;
        // Has the same clash between "a" and "b" that gave two messages above, but the flag is off
        // by now, so nothing is reported.
        SampleTab quiet(9, QStringLiteral("Sheet"), fx.state.get());
        quiet.actions_hook = [](SampleTab &t) {
            t.create_action(QStringLiteral("a"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                  .shortcut = QStringLiteral("Ctrl+K")});
            t.create_action(QStringLiteral("b"), {.on_action = [] {}, .location = QStringLiteral("popup"),
                                                  .shortcut = QStringLiteral("Ctrl+K")});
        };
        quiet.init();
        QVERIFY(log.lines.isEmpty());
    }

    void deleted_tab_is_left_behind()
    {
        TabFixture fx;
        // No separate init() call follows: when create() returns, the page and the Back action
        // already exist.
        auto placeholder = Tab::create<DeletedTab>(5, QStringLiteral("Sales data_deleted"), fx.state.get());
        QCOMPARE(placeholder->tab_id, 5);
        QCOMPARE(placeholder->tab_name(), QStringLiteral("Sales data_deleted"));
        QCOMPARE(placeholder->state(), TabState::DELETED);
        QVERIFY(!placeholder->ready());
        QVERIFY(!placeholder->is_visible);
        QVERIFY(!placeholder->has_changes());
        QVERIFY(placeholder->tab_action_list.empty());
        QVERIFY(placeholder->tool_tip.isEmpty());
        // Opening succeeds with and without a map, although there is nothing to show. The state
        // checked at the end is still DELETED.
        QVERIFY(placeholder->open());
        QVERIFY(placeholder->open(QVariantMap{{QStringLiteral("replicate"), true}}));

        // Its page exists under the tab holder but is not one of its pages; its Back action is
        // in the toolbar, hidden, before the anchor.
        QCOMPARE(placeholder->tab_widget->objectName(), QStringLiteral("tabwidget_5"));
        QCOMPARE(fx.window->tab_holder->indexOf(placeholder->tab_widget), -1);
        QCOMPARE(object_names(fx.window->toolbar->actions()),
                 QStringList({"action_explore", "action_tab_5__back", "action_placeholder_for_tabs",
                              "action_settings"}));
        QVERIFY(!placeholder->back_toolbar_action->isVisible());
        // Made before the window appears, the page still does not show once it does.
        QVERIFY(!fx.window->isVisible());
        // Qt shows child widgets along with their window unless they were hidden explicitly. A
        // page created while the window is still hidden would therefore appear now if it had not
        // been hidden on purpose.
        fx.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.window.get()));
        QVERIFY(fx.window->tab_holder->isVisible());
        QVERIFY(!placeholder->tab_widget->isVisible());

        // Deleting the placeholder stops no job and changes nothing in the toolbar.
        placeholder->delete_();
        QVERIFY(fx.state->thread_manager->running_threads().isEmpty());
        QCOMPARE(object_names(fx.window->toolbar->actions()),
                 QStringList({"action_explore", "action_tab_5__back", "action_placeholder_for_tabs",
                              "action_settings"}));
        QCOMPARE(placeholder->state(), TabState::DELETED);

        // A closed tab's 30-character name gives a 38-character placeholder name, unshortened.
        const QString thirty(30, QLatin1Char('n'));
        // The suffix "_deleted" adds 8 characters to the 30 of the name. A placeholder name cut
        // back to 30 would lose exactly this suffix.
        auto long_named = Tab::create<DeletedTab>(6, thirty + QStringLiteral("_deleted"), fx.state.get());
        QCOMPARE(long_named->tab_name().size(), 38);
    }
};

// Creates the application object that widgets need and runs the slots of the class. The include
// below it is required because a class with Q_OBJECT is defined in this source file, so its
// generated code has to be compiled here.
QTEST_MAIN(TestTabActions)
#include "tst_tab_actions.moc"
