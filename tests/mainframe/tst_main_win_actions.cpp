// The main window's widgets, menus, toolbar and shortcuts, its handlers of application
// signals, the key flags and the tab-bar clicks.
#include "main_win_fixture.h"
#include "support/log_capture.h"

#include "browsepane/explore_tab.h"
#include "prepdialogs/about_dialog.h"
#include "sheetview/ws_tab.h"
#include "support/file_test_util.h"
#include "sheetchrome/ws_tab_ui.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "shared/app_def.h"
#include "shared/number_format_util.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "userprefs/app_conf.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QThread>
#include <QResizeEvent>
#include <QScopeGuard>
#include "vantrelcore/sdk_interaction.h"
#include <QTest>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A tab that names main-window commands for its header's menu and brings its own entries.
class MenuTab : public Tab {
public:
    using Tab::Tab;
    bool open(const std::optional<QVariantMap> & = std::nullopt) override { return true; }
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> get_tab_name_right_click_actions() override
    {
        return {names, own.isEmpty() ? std::nullopt : std::optional(own)};
    }
    void save(const QString &mode) override { saved << mode; }
    void copy() override { ++copies; }
    std::optional<QStringList> names;
    int copies = 0;
    QList<QAction *> own;
    QStringList saved;

protected:
    void _create_widgets() override {}
    void _create_actions() override {}
};

// A tab that supports every main-window command.
class CopyingTab : public MenuTab {
public:
    using MenuTab::MenuTab;
    QStringList get_mainframe_actions_to_hide() const override { return {}; }
};

// A tab that names Save, Save As and Rename for its header's menu but has the window hide the
// commands it lists.
class HidingTab : public MenuTab {
public:
    using MenuTab::MenuTab;
    QStringList get_mainframe_actions_to_hide() const override { return hide; }
    QStringList hide;
};

// A worksheet with unsaved work, so that closing it asks first.
class UnsavedSheet : public WSTab {
public:
    using WSTab::WSTab;
    bool has_changes() override { return true; }
};

// A worksheet that counts how often its delete-columns command runs.
class CountingSheet : public WSTab {
public:
    using WSTab::WSTab;
    void on_delete_column() override { ++deletes; }
    int deletes = 0;
};

// Sends what reaches the exception hook to `reported` ("origin: message") and the cause
// underneath each error to `causes`.
void record_hook_reports(QStringList &reported, QStringList &causes)
{
    SignalRegistry::set_exception_hook([&reported, &causes](std::exception_ptr error, const QString &origin) {
        try {
            std::rethrow_exception(error);
        } catch (const vantrelcore::VTLError &e) {
            reported << origin + QStringLiteral(": ") + e.message();
            try {
                std::rethrow_if_nested(e);
            } catch (const std::exception &cause) {
                causes << QString::fromUtf8(cause.what());
            }
        } catch (...) {
            reported << origin + QStringLiteral(": another error");
        }
    });
}

QStringList action_names(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

QStringList action_texts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    return texts;
}

// How many connections a signal of `sender` has. QObject::receivers is protected; a class
// derived from QObject may name it to form the member pointer.
struct ReceiverCount : QObject {
    static int of(const QObject *sender, const char *signal)
    {
        return (sender->*(&ReceiverCount::receivers))(signal);
    }
};

}  // namespace

class TestMainWinActions : public QObject {
    Q_OBJECT
    RecordingStarter starter;
    BoxAnswers boxes;
    std::unique_ptr<MainWin> window;

    // Shows the window, active, with a tab that supports Save current, so that the window keeps
    // its Save entries shown.
    void show_a_saving_tab(CopyingTab *&saving)
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto tab = Tab::create<CopyingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("saving"),
                                           window->runtimecontext);
        saving = tab.get();
        window->pagekeeper->add_tab(tab.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), saving);
    }

    // A worksheet tab over a small "sales.csv" in `dir`, added to the window and made current;
    // not opened yet.
    WSTab *add_sales_sheet(const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(QStringLiteral("sales.csv"));
        testsupport::write_file(path, "city,qty\nOslo,1\nLima,2\n");
        auto owned = Tab::create<WSTab>(WSTabArgs{.tab_id = ++window->pagekeeper->last_tab_id,
                                                  .tab_name = QStringLiteral("sales"),
                                                  .runtimecontext = window->runtimecontext,
                                                  .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(path)});
        WSTab *sheet = owned.get();
        window->pagekeeper->add_tab(owned.release());
        return sheet;
    }

    // A worksheet named "sales" that counts its column deletions, added to the window and made
    // current; not opened.
    CountingSheet *add_counting_sheet()
    {
        auto owned = Tab::create<CountingSheet>(WSTabArgs{
            .tab_id = ++window->pagekeeper->last_tab_id,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = window->runtimecontext,
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("sales.csv"))});
        CountingSheet *sheet = owned.get();
        window->pagekeeper->add_tab(owned.release());
        return sheet;
    }

    // The window shown with a second tab behind the first (not made current); its tab bar, or
    // none when the window cannot be shown.
    QTabBar *show_with_a_second_tab()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        window->pagekeeper->add_tab(
            Tab::create<MenuTab>(++window->pagekeeper->last_tab_id, QStringLiteral("second"), window->runtimecontext)
                .release(),
            {.display_immediately = false});
        QTabBar *bar = window->tab_holder->tabBar();
        return bar->count() == 2 ? bar : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Prompt::set_test_mode(true);
        boxes.install();
    }
    void init() { window = make_main_win(&starter); }
    void cleanup() { window.reset(); }
    void cleanupTestCase()
    {
        BoxAnswers::uninstall();
        Prompt::set_test_mode(false);
    }

    void window_after_construction()
    {
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Vantrel AI"));
        // The starter decides when the window is shown, not the window itself.
        QVERIFY(!window->isVisible());
        QVERIFY(window->isHidden());
        QVERIFY(window->statusbar->isHidden());
        QCOMPARE(window->tab_holder->tabBar()->property("previous_index").toInt(), -1);
        QCOMPARE(window->tab_holder->tabPosition(), QTabWidget::South);
        QVERIFY(!window->toolbar->isMovable());
        QVERIFY(!window->toolbar->toggleViewAction()->isVisible());
        QCOMPARE(window->toolbar->objectName(), QStringLiteral("main_toolbar"));
        QCOMPARE(window->geometry().size(), MainWin::default_geometry(window->screen()->geometry().size()).size());
        // The Explore tab is the one tab.
        QCOMPARE(window->tab_holder->count(), 1);
        QVERIFY(window->pagekeeper->single_explore_tab != nullptr);
        QCOMPARE(window->runtimecontext->mainframe, window.get());
        QCOMPARE(window->runtimecontext->tab_holder, window->tab_holder);
        QVERIFY(window->runtimecontext->signals != nullptr);
    }

    // Tabs, dialogs and jobs find the window's parts through the application state: the toolbar
    // and menu bar where tab commands stand, the status bar, the one icon set and the theme the
    // window started in.
    void the_state_holds_the_windows_parts_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light desktop") << false;
        QTest::newRow("dark desktop") << true;
    }
    void the_state_holds_the_windows_parts()
    {
        QFETCH(bool, dark);
        window.reset();
        window = make_main_win(&starter, nullptr, dark);
        const runtimecontext::AppState *state = window->runtimecontext;
        QCOMPARE(state->toolbar, window->toolbar);
        QVERIFY(state->toolbar->actions().contains(window->action_placeholder_for_tabs));
        QCOMPARE(state->menubar, window->menubar);
        QCOMPARE(window->menuBar(), window->menubar);
        QVERIFY(state->menubar->actions().contains(window->menu_placeholder_for_tabs->menuAction()));
        QCOMPARE(state->statusbar, window->statusbar);
        QCOMPARE(static_cast<QStatusBar *>(state->statusbar), window->statusBar());
        QCOMPARE(state->icons, &icons_glbl);
        QCOMPARE(state->is_dark_mode, dark);
        QCOMPARE(state->tab_holder, window->tab_holder);
    }

    // The core library's yes-or-no questions reach the user as a message box: the window gives
    // its application state the question callback that shows one.
    void core_questions_reach_a_message_box_data()
    {
        QTest::addColumn<bool>("default_yes");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("answer");
        QTest::newRow("No over a default Yes") << true << int(QMessageBox::No) << false;
        QTest::newRow("Yes over a default No") << false << int(QMessageBox::Yes) << true;
    }
    void core_questions_reach_a_message_box()
    {
        QFETCH(bool, default_yes);
        QFETCH(int, clicked);
        QFETCH(bool, answer);
        vantrelcore::SdkInteraction *sdk = window->runtimecontext->app_sdk_interaction.get();
        QVERIFY(sdk);
        boxes.seen.clear();
        boxes.answer = [clicked](QMessageBox &) { return static_cast<QMessageBox::StandardButton>(clicked); };
        // The later tests count their own boxes from none.
        const auto restore = qScopeGuard([this] {
            boxes.answer = nullptr;
            boxes.seen.clear();
        });
        QCOMPARE(sdk->yes_no_question(QStringLiteral("Terminate the node?"), default_yes), answer);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Terminate the node?"));
        QCOMPARE(boxes.seen.first().title, QStringLiteral("Question"));
        QCOMPARE(boxes.seen.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes.seen.first().default_button, default_yes ? QMessageBox::Yes : QMessageBox::No);
        QCOMPARE(boxes.seen.first().parent, nullptr);
    }

    // The settings of the widget tree as built, one by one.
    void widget_tree_settings()
    {
        const QSizePolicy policy = window->sizePolicy();
        QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(policy.verticalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(policy.horizontalStretch(), 0);
        QCOMPARE(policy.verticalStretch(), 0);
        // Height for width as a plain main window has it, not switched on.
        QCOMPARE(policy.hasHeightForWidth(), QMainWindow().sizePolicy().hasHeightForWidth());
        QCOMPARE(window->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

        QCOMPARE(window->centralWidget(), window->central_widget);
        QCOMPARE(window->central_widget->objectName(), QStringLiteral("central_widget"));
        QCOMPARE(window->central_widget->contentsMargins(), QMargins(0, 0, 0, 0));
        auto *layout = qobject_cast<QHBoxLayout *>(window->central_widget->layout());
        QVERIFY(layout);
        QCOMPARE(layout->objectName(), QStringLiteral("central_widget_h_layout"));
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(layout->count(), 1);
        QCOMPARE(layout->itemAt(0)->widget(), window->tab_holder);

        QCOMPARE(window->tab_holder->objectName(), QStringLiteral("tab_holder"));
        QVERIFY(window->tab_holder->documentMode());
        QVERIFY(!window->tab_holder->tabsClosable());
        QVERIFY(!window->tab_holder->isMovable());
        QCOMPARE(window->tab_holder->contentsMargins(), QMargins(0, 0, 0, 0));

        QCOMPARE(window->statusBar(), window->statusbar);
        QCOMPARE(window->statusbar->objectName(), QStringLiteral("statusbar"));
        QVERIFY(window->statusbar->font().bold());
        QCOMPARE(window->statusbar->font().weight(), QFont::Bold);
        QVERIFY(!window->statusbar->autoFillBackground());

        QCOMPARE(window->toolBarArea(window->toolbar), Qt::TopToolBarArea);
        QCOMPARE(window->toolbar->iconSize(), QSize(32, 32));
        QVERIFY(!window->toolbar->hasMouseTracking());
        QVERIFY(!window->toolbar->autoFillBackground());

        QCOMPARE(window->menuBar(), window->menubar);
        QCOMPARE(window->menubar->objectName(), QStringLiteral("menubar"));
        // Until the window lays itself out on being shown, the menu bar keeps the place it was given.
        QCOMPARE(window->menubar->geometry(), QRect(0, 0, 720, 22));
        QVERIFY(!window->dark_mode_change_thread);
    }

    // The window installs where number texts read the engine's debug flag.
    void number_texts_follow_the_engine_debug_flag()
    {
        const bool saved = vantrelcore::CoreDef::DEBUG;
        const auto restore = qScopeGuard([saved] { vantrelcore::CoreDef::DEBUG = saved; });
        vantrelcore::CoreDef::DEBUG = true;
        QVERIFY(NumberFormatUtil::debug_flag());
        vantrelcore::CoreDef::DEBUG = false;
        QVERIFY(!NumberFormatUtil::debug_flag());
    }

    // The first size and place on screens of several sizes; 90% and 80% cut strictly.
    void default_geometry_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(232, 96, 1456, 791);
        QTest::newRow("1366x768") << QSize(1366, 768) << QRect(68, 51, 1229, 614);
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QRect(552, 216, 1456, 791);
        QTest::newRow("1618 wide keeps the width") << QSize(1618, 1080) << QRect(81, 96, 1456, 791);
        QTest::newRow("1617 wide") << QSize(1617, 1080) << QRect(81, 96, 1455, 791);
    }
    void default_geometry()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, geometry);
        QCOMPARE(MainWin::default_geometry(screen), geometry);
    }

    // A window whose screen cannot be asked: the failure is logged and the window is still
    // built whole; the start tasks wait for their timer.
    void unknown_screen_is_logged_and_the_window_built()
    {
        QStringList errors;
        std::unique_ptr<MainWin> other;
        {
            testsupport::LogCapture log(errors, vantrelcore::LogLevel::ERROR_LEVEL);
            MainWin::set_screen_size_query([](const QWidget *) { return std::optional<QSize>(); });
            const auto restore = qScopeGuard([] { MainWin::set_screen_size_query({}); });
            other = make_main_win(&starter, nullptr, false, true);
        }
        QCOMPARE(errors.filter(QStringLiteral("Can't resize main window")).size(), 1);
        // With the failure's own text.
        QVERIFY2(errors.filter(QStringLiteral("Can't resize main window")).at(0).contains(
                     QStringLiteral("The window has no screen")),
                 qPrintable(errors.join(QLatin1Char('|'))));
        QCOMPARE(other->tab_holder->count(), 1);
        QVERIFY(other->pagekeeper->single_explore_tab != nullptr);
        QVERIFY(!other->menu_file->actions().isEmpty());
        QCOMPARE(other->statusbar->styleSheet(), QStringLiteral("padding: 2px;"));
        QVERIFY(other->delayed_start_timer->isActive());
        QVERIFY(other->delayed_start_timer->isSingleShot());
        QCOMPARE(other->delayed_start_timer->interval(), 300);
        other->delayed_start_timer->stop();
    }

    // The window is sized and then moved to its place, counted from 0, 0.
    void window_placed_on_its_screen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(232, 96, 1456, 791);
        QTest::newRow("1366x768") << QSize(1366, 768) << QRect(68, 51, 1229, 614);
    }
    void window_placed_on_its_screen()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, geometry);
        MainWin::set_screen_size_query([screen](const QWidget *) { return std::optional<QSize>(screen); });
        const auto restore = qScopeGuard([] { MainWin::set_screen_size_query({}); });
        const std::unique_ptr<MainWin> other = make_main_win(&starter);
        QCOMPARE(other->pos(), geometry.topLeft());
        QCOMPARE(other->size(), geometry.size());
    }

    // The real screen of the window gives its place as well.
    void window_placed_on_the_real_screen()
    {
        QVERIFY(window->screen());
        const QRect expected = MainWin::default_geometry(window->screen()->geometry().size());
        QCOMPARE(window->pos(), expected.topLeft());
    }

    // A resize that comes while there is no status bar yet is ignored; once the bar is there,
    // a resize clears it.
    void resize_without_status_bar_is_ignored()
    {
        VTLStatusBar *bar = window->statusbar;
        bar->showMessage(QStringLiteral("Loaded"), 5000);
        QVERIFY(!bar->isHidden());
        window->statusbar = nullptr;
        QResizeEvent early(QSize(600, 400), window->size());
        QCoreApplication::sendEvent(window.get(), &early);
        window->statusbar = bar;
        QCOMPARE(bar->currentMessage(), QStringLiteral("Loaded"));
        QVERIFY(!bar->isHidden());
        QResizeEvent later(QSize(600, 400), window->size());
        QCoreApplication::sendEvent(window.get(), &later);
        QVERIFY(bar->currentMessage().isEmpty());
        QVERIFY(bar->isHidden());
    }

    void menus_read_file_tabs_help()
    {
        // The current Explore tab's menu stands before the placeholder of tab menus.
        QCOMPARE(action_texts(window->menubar->actions()),
                 (QStringList{QStringLiteral("File"), QStringLiteral("Explore"), QString(), QStringLiteral("Help")}));
        QCOMPARE(action_texts(window->menu_file->actions()),
                 (QStringList{"Open", "Copy", "Paste", "Save", "Save As", "Export Data", "Apply Steps to Other Data",
                              "Rename", "Close", "Explore", "Cloud Nodes", "Application Log"}));
        QCOMPARE(action_texts(window->menu_help->actions()), (QStringList{"Settings", "Help", "About"}));
        // The three menus are found by their object names, under the menu bar.
        const QList<std::pair<QString, QMenu *>> menus = {{QStringLiteral("menu_file"), window->menu_file},
                                                          {QStringLiteral("menu_placeholder_for_tabs"),
                                                           window->menu_placeholder_for_tabs},
                                                          {QStringLiteral("menu_help"), window->menu_help}};
        for (const auto &[name, menu] : menus) {
            QCOMPARE(window->findChildren<QMenu *>(name), QList<QMenu *>{menu});
            QCOMPARE(menu->parent(), static_cast<QObject *>(window->menubar));
        }
        // Only the placeholder's menu widget is hidden: its untitled menu action stays in the
        // bar, shown, just before Help.
        QMenu *placeholder = window->menu_placeholder_for_tabs;
        QVERIFY(placeholder->isHidden());
        QVERIFY(placeholder->testAttribute(Qt::WA_WState_ExplicitShowHide));
        QVERIFY(placeholder->menuAction()->isVisible());
        const QList<QAction *> bar = window->menubar->actions();
        QCOMPARE(bar.indexOf(placeholder->menuAction()), bar.size() - 2);
        QCOMPARE(bar.last(), window->menu_help->menuAction());
        // The File and Help menus themselves are not hidden.
        QVERIFY(!window->menu_file->testAttribute(Qt::WA_WState_ExplicitShowHide));
        QVERIFY(!window->menu_help->testAttribute(Qt::WA_WState_ExplicitShowHide));
    }

    // Where each of the window's actions stands: its menu, the toolbar, the Save drop-down, or
    // nowhere (the toolbar twins of Save, Rename and Application Log are built but not placed).
    void actions_stand_where_they_belong_data()
    {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("place");
        const QList<std::pair<const char *, const char *>> rows = {
            {"action_main_open_0", "file"},         {"action_main_open_1", "toolbar"},
            {"action_main_copy", "file"},           {"action_main_paste", "file"},
            {"action_main_save_0", "file"},         {"action_main_save_1", "nowhere"},
            {"action_main_save_as_0", "file"},      {"action_main_save_as_1", "save drop-down"},
            {"action_main_export_data_0", "file"},  {"action_main_export_data_1", "save drop-down"},
            {"action_main_apply_steps_0", "file"},  {"action_main_apply_steps_1", "save drop-down"},
            {"save_toolbar", "toolbar"},
            {"action_main_rename_0", "file"},       {"action_main_rename_1", "nowhere"},
            {"action_main_close_0", "file"},        {"action_main_close_1", "toolbar"},
            {"action_main_explore_0", "file"},      {"action_main_explore_1", "toolbar"},
            {"action_main_cloud_0", "file"},        {"action_main_cloud_1", "toolbar"},
            {"action_main_app_log_0", "file"},      {"action_main_app_log_1", "nowhere"},
            {"action_main_settings_0", "help"},     {"action_main_settings_1", "toolbar"},
            {"action_main_help_0", "help"},         {"action_main_help_1", "toolbar"},
            {"action_main_about_0", "help"},        {"action_main_about_1", "toolbar"},
        };
        for (const auto &[name, place] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(place);
    }
    void actions_stand_where_they_belong()
    {
        QFETCH(QString, object_name);
        QFETCH(QString, place);
        const auto found = window->findChildren<QAction *>(object_name);
        QCOMPARE(found.size(), 1);
        QAction *action = found.first();
        if (place == QStringLiteral("nowhere")) {
            QVERIFY2(action->associatedObjects().isEmpty(),
                     qPrintable(QString::number(action->associatedObjects().size())));
            return;
        }
        const QList<std::pair<QString, QWidget *>> containers = {
            {QStringLiteral("file"), window->menu_file},
            {QStringLiteral("help"), window->menu_help},
            {QStringLiteral("toolbar"), window->toolbar},
            {QStringLiteral("save drop-down"), window->popup_menu_save},
            {QStringLiteral("tab-title menu"), window->popup_menu_tab_widget},
            {QStringLiteral("menu bar"), window->menubar},
        };
        QStringList places;
        for (const auto &[name, container] : containers) {
            if (container->actions().contains(action))
                places << name;
        }
        QCOMPARE(places, QStringList{place});
    }

    void toolbar_order()
    {
        const QStringList expected = {"action_main_open_1", "save_toolbar", "action_main_close_1", "|",
                                      "action_main_explore_1", "action_main_cloud_1", "|",
                                      "action_placeholder_for_tabs", "|", "action_main_settings_1",
                                      "action_main_help_1", "action_main_about_1"};
        QCOMPARE(action_names(window->_toolbar_action_list), expected);
        // Each separator attribute is the one at its place (after Close, after Cloud, before
        // Settings), and separators carry no object name.
        const QList<std::pair<qsizetype, QAction *>> separators = {{3, window->toolbar_separator_file},
                                                                   {6, window->toolbar_separator_cloud},
                                                                   {8, window->toolbar_separator_tabs}};
        for (const auto &[place, separator] : separators) {
            QCOMPARE(window->_toolbar_action_list.at(place), separator);
            QVERIFY(separator->isSeparator());
            QCOMPARE(separator->objectName(), QString());
        }
        // On the toolbar in that order; tabs and the tab manager add their own items around them.
        QList<QAction *> own;
        for (QAction *action : window->toolbar->actions()) {
            if (window->_toolbar_action_list.contains(action))
                own << action;
        }
        QCOMPARE(own, window->_toolbar_action_list);
        QVERIFY(!window->action_placeholder_for_tabs->isVisible());
        QCOMPARE(action_texts(window->popup_menu_save->actions()),
                 (QStringList{"Save As", "Export Data", "Apply Steps to Other Data"}));
        QCOMPARE(window->action_cloud->text(), QStringLiteral("Cloud"));
    }

    // The Save drop-down and the tab-title menu: their titles and parents, and the tool tips
    // of their entries shown. (The drop-down's menu action is the toolbar's Save button, whose
    // text "Save" is then the menu's title.)
    void popup_menus_show_tool_tips_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::newRow("save drop-down") << "save" << "Save";
        QTest::newRow("tab-title menu") << "tab" << "MenuTabHolderWidget";
    }
    void popup_menus_show_tool_tips()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        const bool save = menu == QStringLiteral("save");
        QMenu *popup = save ? window->popup_menu_save : window->popup_menu_tab_widget;
        QVERIFY(popup);
        QCOMPARE(popup->title(), title);
        QCOMPARE(popup->parent(), save ? static_cast<QObject *>(window->toolbar) : window->tab_holder);
        QVERIFY(popup->toolTipsVisible());
    }

    void actions_with_names_and_shortcuts_data()
    {
        QTest::addColumn<QString>("object_name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("open") << "action_main_open_0" << "Open" << "Ctrl+O" << "";
        QTest::newRow("copy") << "action_main_copy" << "Copy" << "Ctrl+C" << "";
        QTest::newRow("paste") << "action_main_paste" << "Paste" << "Ctrl+V" << "";
        QTest::newRow("save") << "action_main_save_0" << "Save" << "Ctrl+S" << "";
        QTest::newRow("save as") << "action_main_save_as_0" << "Save As" << "" << "";
        QTest::newRow("export") << "action_main_export_data_0" << "Export Data" << "" << "";
        QTest::newRow("apply") << "action_main_apply_steps_0" << "Apply Steps to Other Data" << "" << "";
        QTest::newRow("rename") << "action_main_rename_0" << "Rename" << "" << "";
        QTest::newRow("close") << "action_main_close_0" << "Close" << "Ctrl+W" << "Close Tab";
        QTest::newRow("explore") << "action_main_explore_0" << "Explore" << "Ctrl+E"
                                 << "Explore files, databases, data warehouses and data lakes";
        QTest::newRow("cloud") << "action_main_cloud_0" << "Cloud Nodes" << "Ctrl+N" << "Manage cloud nodes";
        QTest::newRow("app log") << "action_main_app_log_0" << "Application Log" << "Ctrl+L"
                                 << "Display Application log";
        QTest::newRow("settings") << "action_main_settings_0" << "Settings" << "" << "";
        QTest::newRow("help") << "action_main_help_0" << "Help" << "" << "";
        QTest::newRow("about") << "action_main_about_0" << "About" << "" << "";
    }
    void actions_with_names_and_shortcuts()
    {
        QFETCH(QString, object_name);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(QString, tooltip);
        const auto found = window->findChildren<QAction *>(object_name);
        QCOMPARE(found.size(), 1);
        QAction *action = found.first();
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        // Without a tool tip of its own an action shows its text.
        QCOMPARE(action->toolTip(), tooltip.isEmpty() ? text : tooltip);
        // No status tip, not checkable, enabled once no tab hides it (a hidden action is
        // disabled with it).
        window->runtimecontext->signals->on_mainframe_toggle_actions({});
        QVERIFY(action->statusTip().isEmpty());
        QVERIFY(!action->isCheckable());
        QVERIFY(action->isEnabled());
        // The toolbar twin carries the tool tip but never the shortcut.
        if (object_name.endsWith(QStringLiteral("_0"))) {
            const QString twin_name = object_name.chopped(1) + QStringLiteral("1");
            QAction *twin = window->findChild<QAction *>(twin_name);
            QVERIFY(twin);
            QVERIFY(twin->shortcut().isEmpty());
            // Same text (Cloud alone reads differently on the toolbar), icon and tool tip; a
            // pair without a tool tip has none set on either action.
            const QString twin_text =
                object_name == QStringLiteral("action_main_cloud_0") ? QStringLiteral("Cloud") : text;
            QCOMPARE(twin->text(), twin_text);
            QCOMPARE(twin->toolTip(), tooltip.isEmpty() ? twin_text : tooltip);
            QCOMPARE(twin->icon().cacheKey(), action->icon().cacheKey());
            QVERIFY(twin->statusTip().isEmpty());
            QVERIFY(!twin->isCheckable());
        }
    }

    // Each command shows its icon; Paste shows the copy icon; a pair shares one.
    void actions_show_their_icons()
    {
        IconManager *icons = window->icons;
        const QList<std::pair<QString, QIcon>> rows = {
            {"action_main_open_0", icons->open_icon},
            {"action_main_copy", icons->copy_icon()},
            {"action_main_paste", icons->copy_icon()},
            {"action_main_save_0", icons->save_icon},
            {"action_main_save_as_1", icons->save_icon},
            {"action_main_export_data_1", icons->export_data_icon},
            {"action_main_apply_steps_0", icons->export_data_icon},
            {"save_toolbar", icons->save_icon},
            {"action_main_rename_0", icons->rename_icon()},
            {"action_main_close_1", icons->close_icon},
            {"action_main_explore_1", icons->explore_icon},
            {"action_main_cloud_1", icons->cloud_icon},
            {"action_main_app_log_0", icons->activity_log_icon()},
            {"action_main_settings_1", icons->settings_icon},
            {"action_main_help_1", icons->help_icon},
            {"action_main_about_1", icons->vantrel_icon},
        };
        for (const auto &[name, icon] : rows) {
            QAction *action = window->findChild<QAction *>(name);
            QVERIFY2(action, qPrintable(name));
            QVERIFY2(action->icon().cacheKey() == icon.cacheKey(), qPrintable(name));
        }
        QVERIFY(window->findChild<QAction *>(QStringLiteral("action_main_paste"))->icon().cacheKey()
                != icons->paste_icon().cacheKey());
    }

    void each_shortcut_on_one_action()
    {
        // Window-wide keys only: an entry that answers its key only while its menu is open
        // (the Explore tab's New Folder, Ctrl+N) cannot make the window's key ambiguous.
        QHash<QString, int> counts;
        QStringList menu_only;
        for (QAction *action : window->findChildren<QAction *>()) {
            if (action->shortcut().isEmpty())
                continue;
            if (action->shortcutContext() == Qt::WidgetShortcut)
                menu_only << action->text() + QLatin1Char('=') + action->shortcut().toString();
            else
                ++counts[action->shortcut().toString()];
        }
        for (const char *key : {"Ctrl+O", "Ctrl+C", "Ctrl+V", "Ctrl+S", "Ctrl+W", "Ctrl+E", "Ctrl+N", "Ctrl+L"})
            QCOMPARE(counts.value(QString::fromLatin1(key)), 1);
        QCOMPARE(menu_only, QStringList{"New Folder=Ctrl+N"});
    }

    void help_and_settings_raise_events()
    {
        EventLog log;
        log.attach(window->runtimecontext->signals);
        window->action_help_menu->trigger();
        QCOMPARE(log.events, QStringList{QStringLiteral("help:live")});

        // The development-server preference is read anew at each run.
        AppConf &prefs = userprefs();
        const bool had_help = prefs.config.has_section(QStringLiteral("help"));
        if (!had_help)
            prefs.config.add_section(QStringLiteral("help"));
        prefs.config[QStringLiteral("help")][QStringLiteral("development_mode")] = QStringLiteral("True");
        window->action_help->trigger();
        prefs.config[QStringLiteral("help")][QStringLiteral("development_mode")] = QStringLiteral("False");
        window->action_help_menu->trigger();
        if (!had_help)
            prefs.config.remove_section(QStringLiteral("help"));

        // Settings carries no auto-configuration text. (The settings dialog it opens is closed.)
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(10);
        window->action_settings_menu->trigger();
        closer.stop();
        QCOMPARE(log.events, (QStringList{"help:live", "help:dev", "help:live", "settings:"}));
    }

    // A toolbar button, clicked as a user does, runs the command of its menu entry: Open asks
    // for files, Explore and Cloud bring their tabs forward, Settings raises its event.
    void toolbar_buttons_run_their_menu_commands_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *name : {"open", "explore", "cloud", "settings"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void toolbar_buttons_run_their_menu_commands()
    {
        QFETCH(QString, command);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Another tab is current, so that Explore and Cloud have a tab to leave.
        auto tab = Tab::create<CopyingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("other"),
                                           window->runtimecontext);
        CopyingTab *other = tab.get();
        window->pagekeeper->add_tab(tab.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), other);
        const QHash<QString, QAction *> buttons{{QStringLiteral("open"), window->action_open},
                                                {QStringLiteral("explore"), window->action_explore},
                                                {QStringLiteral("cloud"), window->action_cloud},
                                                {QStringLiteral("settings"), window->action_settings}};
        QWidget *button = window->toolbar->widgetForAction(buttons.value(command));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        EventLog log;
        log.attach(window->runtimecontext->signals);
        const bool open = command == QStringLiteral("open");
        if (open)
            Prompt::queue_answer({.accepted = false, .value = QStringList{}});
        const qsizetype asked = Prompt::requests().size();
        // The settings dialog that Settings opens is closed again.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        closer.stop();
        QCOMPARE(Prompt::requests().size(), asked + (open ? 1 : 0));
        if (open)
            QCOMPARE(Prompt::requests().last().title, QStringLiteral("Open File"));
        QCOMPARE(log.events, command == QStringLiteral("settings") ? QStringList{"settings:"} : QStringList{});
        Tab *expected = other;
        if (command == QStringLiteral("explore"))
            expected = window->pagekeeper->single_explore_tab;
        else if (command == QStringLiteral("cloud"))
            expected = window->pagekeeper->single_nodepane;
        QVERIFY(expected);
        QCOMPARE(window->pagekeeper->get_current_tab(), expected);
        QVERIFY(boxes.seen.isEmpty());
    }

    void rename_asks_and_emits_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("typed");
        QTest::newRow("new name") << true << "Sales";
        QTest::newRow("empty text") << true << "";
        QTest::newRow("blanks around the name, kept as typed") << true << "  Sales Q1 ";
        QTest::newRow("name unchanged") << true << "<unchanged>";
        QTest::newRow("cancel") << false << "ignored";
    }
    void rename_asks_and_emits()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, typed);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        Tab *tab = window->pagekeeper->get_current_tab();
        QVERIFY(tab);
        const QString old_name = tab->tab_name();
        if (typed == QLatin1String("<unchanged>"))
            typed = old_name;
        Prompt::queue_answer({.accepted = accepted, .value = typed});
        const qsizetype asked = Prompt::requests().size();
        window->action_rename_menu->trigger();
        const Prompt::Request request = Prompt::requests().at(asked);
        QCOMPARE(request.title, QStringLiteral("Rename Tab"));
        QCOMPARE(request.label, QString());
        QCOMPARE(request.echo_mode, QLineEdit::Normal);
        QCOMPARE(request.parent, window.get());
        QCOMPARE(request.value.toString(), old_name);
        const QStringList expected =
            accepted ? QStringList{QStringLiteral("rename:%1:%2").arg(tab->tab_id).arg(typed)} : QStringList{};
        QCOMPARE(log.events, expected);
    }

    void open_cancelled_opens_nothing_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed with no file") << true;
    }
    void open_cancelled_opens_nothing()
    {
        QFETCH(bool, accepted);
        EventLog log;
        log.attach(window->runtimecontext->signals);
        Prompt::queue_answer({.accepted = accepted, .value = QStringList{}});
        const qsizetype asked = Prompt::requests().size();
        window->action_open_menu->trigger();
        QVERIFY(log.events.isEmpty());
        QCOMPARE(Prompt::requests().size(), asked + 1);
        const Prompt::Request request = Prompt::requests().last();
        QCOMPARE(request.parent, window.get());
        QCOMPARE(request.title, QStringLiteral("Open File"));
        QCOMPARE(request.filter, QStringLiteral("Data and Vantrel AI files (*.csv *") + vantrelcore::CoreDef::APP_FILE_TYPE
                                     + QStringLiteral(" *.xlsx *.json)"));
        QCOMPARE(request.filter, QStringLiteral("Data and Vantrel AI files (*.csv *.vtl *.xlsx *.json)"));
        // A first Open starts in the home folder, not in the program's working folder.
        QCOMPARE(request.dir, QDir::homePath());
        QVERIFY(boxes.seen.isEmpty());
    }

    // Several files chosen at once: one worksheet each, in the dialog's order; a configuration
    // file among them is asked about and never opened as a worksheet.
    void open_several_files_with_a_configuration_among_them()
    {
        EventLog log;
        log.attach(window->runtimecontext->signals);
        const QString config = QStringLiteral(VANTREL_TEST_DATA_DIR) + QStringLiteral("/local_file/auto_config.vtl");
        const QStringList chosen{QStringLiteral("/data/b.csv"), config, QStringLiteral("/data/a.json")};
        Prompt::queue_answer({.accepted = true, .value = chosen});
        window->findChild<QAction *>(QStringLiteral("action_main_open_0"))->trigger();
        QTRY_VERIFY(boxes.titles().contains(QStringLiteral("Add configuration?")));
        QCOMPARE(log.events, (QStringList{QStringLiteral("open:/data/b.csv"), QStringLiteral("open:/data/a.json")}));
        // The two worksheets find no file and say so; the next test starts without their boxes.
        QTRY_COMPARE(boxes.seen.size(), 3);
        boxes.seen.clear();
    }

    // Open starts in the folder last used by the program and leaves that folder as it was:
    // only the commands that save a file move it.
    void open_starts_in_the_last_used_folder_and_keeps_it()
    {
        EventLog log;
        log.attach(window->runtimecontext->signals);
        const QString start = QStringLiteral("/data/last used");
        const QString before = window->runtimecontext->last_used_folder;
        window->runtimecontext->last_used_folder = start;
        const auto restore = qScopeGuard([this, before] { window->runtimecontext->last_used_folder = before; });
        Prompt::queue_answer({.accepted = true, .value = QStringList{QStringLiteral("/elsewhere/sales.csv")}});
        const qsizetype asked = Prompt::requests().size();
        const qsizetype shown = boxes.seen.size();
        window->action_open_menu->trigger();
        QCOMPARE(Prompt::requests().size(), asked + 1);
        QCOMPARE(Prompt::requests().last().dir, start);
        QCOMPARE(log.events, QStringList{QStringLiteral("open:/elsewhere/sales.csv")});
        QCOMPARE(window->runtimecontext->last_used_folder, start);
        // The worksheet finds no file and says so; the next test starts without its box.
        QTRY_COMPARE(boxes.seen.size(), shown + 1);
        boxes.seen.clear();
    }

    // About, from the menu and from the toolbar, shows the about box modally over this window.
    void about_shows_the_about_box_over_the_window()
    {
        for (QAction *action : {window->action_about_menu, window->action_about}) {
            // What the open box showed, read before it is closed (a failed check inside the
            // timer would leave the box open).
            QStringList titles;
            QWidget *parent = nullptr;
            const runtimecontext::AppState *state = nullptr;
            bool modal = false;
            QString header;
            QTimer closer;
            connect(&closer, &QTimer::timeout, [&] {
                auto *about = dynamic_cast<AboutDialog *>(QApplication::activeModalWidget());
                if (!about)
                    return;
                closer.stop();
                titles << about->windowTitle();
                parent = about->parentWidget();
                state = about->runtimecontext;
                modal = about->isModal();
                header = about->ui->header_label->text();
                QTest::mouseClick(about->ui->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            closer.start(10);
            action->trigger();
            closer.stop();
            QCOMPARE(titles, QStringList{QStringLiteral("About Vantrel AI")});
            QCOMPARE(parent, static_cast<QWidget *>(window.get()));
            // The box works with the window's own state (its dark-mode styling reads it).
            QCOMPARE(state, window->runtimecontext);
            QVERIFY(modal);
            QCOMPARE(header, QStringLiteral("Vantrel AI version ") + QString::fromLatin1(AppDef::APP_VERSION));
            QVERIFY(!window->findChild<AboutDialog *>());
        }
    }

    // A command that fails inside a menu action's slot hands its error to the exception hook
    // (which shows it); nothing is thrown out of the slot.
    void failing_commands_reach_the_exception_hook_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::newRow("open with a file dialog that cannot be shown") << "action_main_open_0" << "Couldn't open file";
        QTest::newRow("rename without a tab") << "action_main_rename_0" << "There is no tab to rename";
    }
    void failing_commands_reach_the_exception_hook()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QStringList reported;
        QStringList causes;
        record_hook_reports(reported, causes);
        const auto restore = qScopeGuard([this] {
            SignalRegistry::set_exception_hook({});
            boxes.answer = nullptr;
        });
        if (action == QStringLiteral("action_main_open_0")) {
            Prompt::queue_answer({.failure = QStringLiteral("no display")});
        } else {
            window->tab_holder->clear();
            QVERIFY(!window->pagekeeper->get_current_tab());
        }
        EventLog log;
        log.attach(window->runtimecontext->signals);
        const qsizetype asked = Prompt::requests().size();
        QAction *triggered = window->findChild<QAction *>(action);
        QVERIFY(triggered);
        triggered->trigger();
        QCOMPARE(reported, QStringList{action + QStringLiteral(": ") + message});
        // Nothing was handed on; Rename without a tab ends before its dialog would open.
        QVERIFY2(log.events.isEmpty(), qPrintable(log.events.join(QLatin1Char('|'))));
        QCOMPARE(Prompt::requests().size(), asked + (action == QStringLiteral("action_main_open_0") ? 1 : 0));
        // Open's error carries the failure underneath as its cause.
        QCOMPARE(causes, action == QStringLiteral("action_main_open_0") ? QStringList{QStringLiteral("no display")}
                                                                        : QStringList{});
    }

    // The check of a chosen file for a configuration fails: the command ends there. The file
    // handed over before stays handed over, the files after it are dropped, and the failure
    // reaches the exception hook as "Couldn't open file" with the check's failure underneath.
    void open_ends_at_a_failing_configuration_check()
    {
        QStringList reported;
        QStringList causes;
        record_hook_reports(reported, causes);
        runtimecontext::ThreadManager *const thread_manager = window->runtimecontext->thread_manager;
        const auto restore = qScopeGuard([this, thread_manager] {
            SignalRegistry::set_exception_hook({});
            window->runtimecontext->thread_manager = thread_manager;
        });
        EventLog log;
        log.attach(window->runtimecontext->signals);
        // Once the first file has reached the window's own handlers (connected before this
        // one), no job can be started any more, so the configuration check that follows fails.
        QObject breaker;
        window->runtimecontext->signals->connect_to_on_open_sheetview(
            &breaker, [this](const QString &, const QString &, bool) { window->runtimecontext->thread_manager = nullptr; });
        const QString config = QStringLiteral(VANTREL_TEST_DATA_DIR) + QStringLiteral("/local_file/auto_config.vtl");
        Prompt::queue_answer(
            {.accepted = true, .value = QStringList{QStringLiteral("/data/b.csv"), config, QStringLiteral("/data/a.json")}});
        const qsizetype shown = boxes.seen.size();
        window->action_open_menu->trigger();
        window->runtimecontext->thread_manager = thread_manager;

        QCOMPARE(log.events, QStringList{QStringLiteral("open:/data/b.csv")});
        QCOMPARE(reported, QStringList{QStringLiteral("action_main_open_0: Couldn't open file")});
        QCOMPARE(causes, QStringList{QStringLiteral("No thread manager to read ") + config});
        // The worksheet of the first file finds no file and says so; no configuration is asked about.
        QTRY_COMPARE(boxes.seen.size(), shown + 1);
        QVERIFY(!boxes.titles().contains(QStringLiteral("Add configuration?")));
        boxes.seen.clear();
    }

    // A file named like a worksheet that cannot be read is the user's error, told with its
    // cause once the job that reads it has ended; nothing is asked and no failure is raised.
    void open_an_unreadable_configuration_file()
    {
        QStringList reported;
        SignalRegistry::set_exception_hook(
            [&reported](std::exception_ptr, const QString &origin) { reported << origin; });
        const auto restore = qScopeGuard([] { SignalRegistry::set_exception_hook({}); });
        const QString path = QStringLiteral("/no/such/folder/settings.vtl");
        Prompt::queue_answer({.value = QStringList{path}});
        window->findChild<QAction *>(QStringLiteral("action_main_open_0"))->trigger();
        QTRY_COMPARE(boxes.titles(), QStringList{QStringLiteral("Cannot open file")});
        QVERIFY2(boxes.seen.first().text.contains(QStringLiteral("Could not read ") + path), qPrintable(boxes.seen.first().text));
        QVERIFY(reported.isEmpty());
    }

    void status_bar_timeout_data()
    {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("expected");
        QTest::newRow("default") << "Hello" << -1 << 450;
        QTest::newRow("zero") << "Hello" << 0 << 450;
        QTest::newRow("negative") << "Hello" << -5 << 450;
        QTest::newRow("given") << "Hello" << 3000 << 3000;
        // Characters, not UTF-16 units: five emoji stay as long as five letters.
        QTest::newRow("characters outside the basic plane")
            << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << -1 << 450;
    }
    void status_bar_timeout()
    {
        QFETCH(QString, msg);
        QFETCH(int, timeout);
        QFETCH(int, expected);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The hiding time lies the display time after the moment of the call, whenever the
        // call ran between these two readings of the clock.
        const QDateTime before = QDateTime::currentDateTime();
        window->runtimecontext->signals->on_show_status_bar(msg, timeout);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(window->statusbar->currentMessage(), msg);
        QVERIFY(window->statusbar->isVisible());
        const QDateTime hide_at = window->statusbar->time_to_hide;
        QVERIFY2(before.addMSecs(expected) <= hide_at && hide_at <= after.addMSecs(expected),
                 qPrintable(QString::number(before.msecsTo(hide_at))));
        QCOMPARE(window->statusbar->hide_status_bar_timer->interval(), expected);
        // A resize takes the message away.
        window->resize(window->width() - 10, window->height() - 10);
        QTRY_VERIFY(window->statusbar->currentMessage().isEmpty());
        QVERIFY(window->statusbar->isHidden());
    }

    // A status message alone reaches the window once, with the timeout derived from its length;
    // Delete and Backspace on a tab that is no worksheet do nothing.
    void message_alone_and_delete_keys_on_explore()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QSignalSpy changed(window->statusbar, &QStatusBar::messageChanged);
        window->runtimecontext->signals->on_show_status_bar(QStringLiteral("Hello"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window->statusbar->currentMessage(), QStringLiteral("Hello"));
        QCOMPARE(window->statusbar->hide_status_bar_timer->interval(), 5 * 90);

        // An empty message shows nothing.
        window->runtimecontext->signals->on_show_status_bar(QString());
        QVERIFY(window->statusbar->currentMessage().isEmpty());

        const int boxes_before = int(boxes.seen.size());
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(window->tab_holder->count(), 1);
        QVERIFY(window->pagekeeper->single_explore_tab != nullptr);
        QCOMPARE(int(boxes.seen.size()), boxes_before);
    }

    // The window takes each of its three events through one connection, so that one emission
    // runs its handler once. Nothing on screen would tell a second run from the first: the
    // status bar signals an unchanged message only once, and the two toggles only set states.
    void each_event_reaches_the_window_once_data()
    {
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("toolbar visibility")
            << QByteArray(SIGNAL(_on_mainframe_toggle_toolbar_action_visibility(bool)));
        QTest::newRow("status bar") << QByteArray(SIGNAL(_on_show_status_bar(QString,int)));
        QTest::newRow("unsupported actions") << QByteArray(SIGNAL(_on_mainframe_toggle_actions(QStringList)));
    }
    void each_event_reaches_the_window_once()
    {
        QFETCH(QByteArray, signal);
        QCOMPARE(ReceiverCount::of(window->runtimecontext->signals, signal.constData()), 1);
    }

    // Backspace and Delete are shortcuts of the tab holder, Backspace first, active while the
    // window is active.
    void delete_shortcuts_sit_on_the_tab_holder()
    {
        QStringList keys;
        for (QShortcut *shortcut : window->tab_holder->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly)) {
            keys << shortcut->key().toString();
            QCOMPARE(shortcut->context(), Qt::WindowShortcut);
            QVERIFY(shortcut->isEnabled());
        }
        QCOMPARE(keys, (QStringList{QStringLiteral("Backspace"), QStringLiteral("Del")}));
        QVERIFY(window->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    // With the Explore tab current again, the window's save, save as, tool-bar save, rename,
    // export and apply-steps commands are hidden, and Copy, hidden before, shows again.
    void explore_tab_focus_hides_the_save_commands_and_keeps_copy()
    {
        window->show();
        add_counting_sheet();
        QVERIFY(window->pagekeeper->get_current_sheetview() != nullptr);
        window->runtimecontext->signals->on_mainframe_toggle_actions({QStringLiteral("copy")});
        QVERIFY(!window->action_copy_menu->isVisible());

        QTabBar *bar = window->tab_holder->tabBar();
        const int explore_index = window->tab_holder->indexOf(window->pagekeeper->single_explore_tab->tab_widget);
        QVERIFY(explore_index >= 0);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(explore_index).center());
        QCOMPARE(window->pagekeeper->get_current_tab(), static_cast<Tab *>(window->pagekeeper->single_explore_tab));
        for (QAction *hidden : {window->action_save_menu, window->action_save_as, window->action_save_as_menu,
                                window->action_save_toolbar_popup, window->action_rename_menu, window->action_export_data,
                                window->action_export_data_menu, window->action_apply_steps, window->action_apply_steps_menu})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        for (QAction *shown : {window->action_copy_menu, window->action_paste_menu, window->action_settings})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    }

    // On a worksheet, one press of Backspace or Delete deletes the selected columns once; with
    // the Explore tab current again the worksheet, still open, is left alone.
    void delete_keys_on_a_worksheet_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Backspace") << int(Qt::Key_Backspace);
        QTest::newRow("Delete") << int(Qt::Key_Delete);
    }
    void delete_keys_on_a_worksheet()
    {
        QFETCH(int, key);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        CountingSheet *sheet = add_counting_sheet();
        QCOMPARE(window->pagekeeper->get_current_sheetview(), sheet);
        QTest::keyClick(window.get(), Qt::Key(key));
        QCOMPARE(sheet->deletes, 1);
        QTest::keyClick(window.get(), Qt::Key(key));
        QCOMPARE(sheet->deletes, 2);

        QTabBar *bar = window->tab_holder->tabBar();
        const int explore_index = window->tab_holder->indexOf(window->pagekeeper->single_explore_tab->tab_widget);
        QVERIFY(explore_index >= 0);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(explore_index).center());
        QCOMPARE(window->pagekeeper->get_current_tab(), static_cast<Tab *>(window->pagekeeper->single_explore_tab));
        const int boxes_before = int(boxes.seen.size());
        QTest::keyClick(window.get(), Qt::Key(key));
        QCOMPARE(sheet->deletes, 2);
        QCOMPARE(int(boxes.seen.size()), boxes_before);
    }

    // A tab that is neither the Explore tab nor a worksheet takes Backspace and Delete for
    // nothing: the worksheet open behind it keeps its columns.
    void delete_keys_on_another_kind_of_tab_data() { delete_keys_on_a_worksheet_data(); }
    void delete_keys_on_another_kind_of_tab()
    {
        QFETCH(int, key);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        CountingSheet *sheet = add_counting_sheet();
        auto other = Tab::create<MenuTab>(++window->pagekeeper->last_tab_id, QStringLiteral("notes"),
                                          window->runtimecontext);
        MenuTab *notes = other.get();
        window->pagekeeper->add_tab(other.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), static_cast<Tab *>(notes));
        const int boxes_before = int(boxes.seen.size());
        QTest::keyClick(window.get(), Qt::Key(key));
        QCoreApplication::processEvents();
        QCOMPARE(sheet->deletes, 0);
        QCOMPARE(int(boxes.seen.size()), boxes_before);
        QCOMPARE(window->pagekeeper->get_current_tab(), static_cast<Tab *>(notes));
    }

    // Delete pressed while the worksheet is busy: the worksheet itself answers with its busy
    // box, and the selected column stays.
    void delete_key_on_a_busy_worksheet()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTemporaryDir dir;
        WSTab *sheet = add_sales_sheet(dir);
        QCOMPARE(window->pagekeeper->get_current_sheetview(), sheet);
        sheet->open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->ready() && !sheet->load_thread && sheet->wsm->df(), 20000);
        QHeaderView *header = sheet->ui->table_view->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
        QCOMPARE(sheet->get_selected_columns(false), QStringList{QStringLiteral("qty")});
        const qsizetype steps_before = sheet->wsm->step_list().size();
        boxes.seen.clear();
        sheet->set_ready(false);
        QTest::keyClick(window.get(), Qt::Key_Delete);
        sheet->set_ready(true);
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Busy")});
        QCOMPARE(boxes.seen.first().text, QStringLiteral("An error occurred:\n\nWorksheet is busy.."));
        QVERIFY(!sheet->step_thread);
        QCOMPARE(sheet->wsm->step_list().size(), steps_before);
        QCOMPARE(sheet->wsm->df()->column_names(), (QStringList{QStringLiteral("city"), QStringLiteral("qty")}));
    }

    void toggle_actions_sets_every_row()
    {
        SignalRegistry *signals = window->runtimecontext->signals;
        const QStringList all = {"copy", "paste", "save", "save_as", "save_toolbar", "rename", "export_data",
                                 "apply_steps", "settings_separator", "settings", "help", "about"};
        signals->on_mainframe_toggle_actions(all);
        for (QAction *action : {window->action_copy_menu, window->action_save_as, window->action_save_as_menu,
                                window->action_save_toolbar_popup, window->toolbar_separator_tabs,
                                window->action_settings, window->action_about})
            QVERIFY2(!action->isVisible(), qPrintable(action->objectName()));
        // The Help menu's entries and commands outside the table stay.
        QVERIFY(window->action_settings_menu->isVisible());
        QVERIFY(window->action_open->isVisible());
        signals->on_mainframe_toggle_actions({QStringLiteral("rename"), QStringLiteral("unknown")});
        QVERIFY(!window->action_rename_menu->isVisible());
        QVERIFY(window->action_copy_menu->isVisible());
        QVERIFY(window->action_about->isVisible());

        // Every entry of the twelve rows, hidden by the full list and shown by an empty one.
        const QList<QAction *> entries = {
            window->action_copy_menu, window->action_paste_menu, window->action_save_menu,
            window->action_save_as, window->action_save_as_menu, window->action_save_toolbar_popup,
            window->action_rename_menu, window->action_export_data, window->action_export_data_menu,
            window->action_apply_steps, window->action_apply_steps_menu, window->toolbar_separator_tabs,
            window->action_settings, window->action_help, window->action_about};
        signals->on_mainframe_toggle_actions(all);
        for (QAction *action : entries)
            QVERIFY2(!action->isVisible(), qPrintable(action->text()));
        signals->on_mainframe_toggle_actions({});
        for (QAction *action : entries)
            QVERIFY2(action->isVisible(), qPrintable(action->text()));

        // The five entries both handlers set follow whichever ran last.
        const QList<QAction *> shared = {window->action_save_toolbar_popup, window->toolbar_separator_tabs,
                                         window->action_settings, window->action_help, window->action_about};
        signals->on_mainframe_toggle_toolbar_action_visibility(false);
        for (QAction *action : shared)
            QVERIFY(!action->isVisible());
        signals->on_mainframe_toggle_actions({});
        for (QAction *action : shared)
            QVERIFY(action->isVisible());
        signals->on_mainframe_toggle_actions(all);
        signals->on_mainframe_toggle_toolbar_action_visibility(true);
        for (QAction *action : shared)
            QVERIFY(action->isVisible());
        QVERIFY(!window->action_save_as_menu->isVisible());
    }

    // One unsupported name hides the entries of its own row and nothing else: every other row,
    // the Help menu and the commands outside the table stay shown. A later list without it
    // brings its entries back.
    void each_unsupported_name_hides_only_its_entries_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("copy") << "copy" << QStringList{"action_copy_menu"};
        QTest::newRow("paste") << "paste" << QStringList{"action_paste_menu"};
        QTest::newRow("save") << "save" << QStringList{"action_save_menu"};
        QTest::newRow("save_as") << "save_as" << QStringList{"action_save_as", "action_save_as_menu"};
        QTest::newRow("save_toolbar") << "save_toolbar" << QStringList{"action_save_toolbar_popup"};
        QTest::newRow("rename") << "rename" << QStringList{"action_rename_menu"};
        QTest::newRow("export_data") << "export_data" << QStringList{"action_export_data", "action_export_data_menu"};
        QTest::newRow("apply_steps") << "apply_steps" << QStringList{"action_apply_steps", "action_apply_steps_menu"};
        QTest::newRow("settings_separator") << "settings_separator" << QStringList{"toolbar_separator_tabs"};
        QTest::newRow("settings") << "settings" << QStringList{"action_settings"};
        QTest::newRow("help") << "help" << QStringList{"action_help"};
        QTest::newRow("about") << "about" << QStringList{"action_about"};
        QTest::newRow("a name the table does not know") << "open" << QStringList{};
    }
    void each_unsupported_name_hides_only_its_entries()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, hidden);
        const QList<std::pair<QString, QAction *>> entries = {
            {"action_copy_menu", window->action_copy_menu},
            {"action_paste_menu", window->action_paste_menu},
            {"action_save_menu", window->action_save_menu},
            {"action_save_as", window->action_save_as},
            {"action_save_as_menu", window->action_save_as_menu},
            {"action_save_toolbar_popup", window->action_save_toolbar_popup},
            {"action_rename_menu", window->action_rename_menu},
            {"action_export_data", window->action_export_data},
            {"action_export_data_menu", window->action_export_data_menu},
            {"action_apply_steps", window->action_apply_steps},
            {"action_apply_steps_menu", window->action_apply_steps_menu},
            {"toolbar_separator_tabs", window->toolbar_separator_tabs},
            {"action_settings", window->action_settings},
            {"action_help", window->action_help},
            {"action_about", window->action_about},
            // Outside the table: never touched.
            {"action_open", window->action_open},
            {"action_open_menu", window->action_open_menu},
            {"action_close", window->action_close},
            {"action_close_menu", window->action_close_menu},
            {"action_explore", window->action_explore},
            {"action_cloud", window->action_cloud},
            {"action_app_log_menu", window->action_app_log_menu},
            {"action_settings_menu", window->action_settings_menu},
            {"action_help_menu", window->action_help_menu},
            {"action_about_menu", window->action_about_menu},
        };
        SignalRegistry *signals = window->runtimecontext->signals;
        signals->on_mainframe_toggle_actions({name});
        for (const auto &[entry, action] : entries)
            QVERIFY2(action->isVisible() == !hidden.contains(entry), qPrintable(entry));
        signals->on_mainframe_toggle_actions({});
        for (const auto &[entry, action] : entries)
            QVERIFY2(action->isVisible(), qPrintable(entry));
    }

    // The cloud-storage explorers report from their jobs' threads: the window's handlers run on
    // the GUI thread once it handles its events, never on the job's thread during the emit.
    void events_from_a_worker_thread_reach_the_gui_thread()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        SignalRegistry *signals = window->runtimecontext->signals;
        signals->on_mainframe_toggle_actions({});
        QVERIFY(window->action_open->isVisible());
        QVERIFY(window->action_rename_menu->isVisible());
        QString message_when_emitted;
        bool open_visible_when_emitted = false;
        bool rename_visible_when_emitted = false;
        std::unique_ptr<QThread> job(QThread::create([&] {
            signals->on_show_status_bar(QStringLiteral("3 objects listed"));
            signals->on_mainframe_toggle_toolbar_action_visibility(false);
            signals->on_mainframe_toggle_actions({QStringLiteral("rename")});
            message_when_emitted = window->statusbar->currentMessage();
            open_visible_when_emitted = window->action_open->isVisible();
            rename_visible_when_emitted = window->action_rename_menu->isVisible();
        }));
        job->start();
        // The GUI thread handles no events while it waits here.
        QVERIFY(job->wait(60000));
        QVERIFY(message_when_emitted.isEmpty());
        QVERIFY(open_visible_when_emitted);
        QVERIFY(rename_visible_when_emitted);
        QTRY_COMPARE(window->statusbar->currentMessage(), QStringLiteral("3 objects listed"));
        QTRY_VERIFY(!window->action_rename_menu->isVisible());
        QVERIFY(!window->action_open->isVisible());
        QVERIFY(window->statusbar->isVisible());
        QCOMPARE(window->statusbar->hide_status_bar_timer->interval(), 16 * 90);
        signals->on_mainframe_toggle_toolbar_action_visibility(true);
        signals->on_mainframe_toggle_actions({});
    }

    // A worksheet's Prepare level hides every toolbar entry of the window's own and leaves the
    // buttons the worksheet put on the toolbar for that level; Back brings the window's entries
    // back, the placeholder still hidden.
    void prepare_level_keeps_its_buttons_and_hides_the_windows_own()
    {
        window->resize(1800, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTemporaryDir dir;
        WSTab *sheet = add_sales_sheet(dir);
        sheet->open();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->ready() && !sheet->load_thread && sheet->wsm->df(), 20000);

        QToolBar *toolbar = window->toolbar;
        const auto button_of = [toolbar](QAction *action) { return toolbar->widgetForAction(action); };
        const QList<QAction *> own = {window->action_open,    window->action_save_toolbar_popup,
                                      window->action_close,   window->toolbar_separator_file,
                                      window->action_explore, window->action_cloud,
                                      window->toolbar_separator_cloud, window->toolbar_separator_tabs,
                                      window->action_settings, window->action_help,
                                      window->action_about};
        QWidget *prepare = button_of(sheet->_find_action(QStringLiteral("data_prep"))->toolbar_action);
        QVERIFY(prepare);
        QTRY_VERIFY(prepare->isVisible());
        QTest::mouseClick(prepare, Qt::LeftButton);

        for (const char *name : {"sort_column", "split_column", "delete_column"}) {
            QWidget *button = button_of(sheet->_find_action(QString::fromLatin1(name))->toolbar_action);
            QVERIFY2(button, name);
            QTRY_VERIFY2(button->isVisible(), name);
        }
        QWidget *back = button_of(sheet->back_toolbar_action);
        QVERIFY(back);
        QTRY_VERIFY(back->isVisible());
        for (QAction *action : own) {
            QWidget *button = button_of(action);
            QVERIFY2(button, qPrintable(action->objectName()));
            QTRY_VERIFY2(!button->isVisible(), qPrintable(action->objectName() + action->text()));
        }

        QTest::mouseClick(back, Qt::LeftButton);
        for (QAction *action : own) {
            QWidget *button = button_of(action);
            QTRY_VERIFY2(button->isVisible(), qPrintable(action->objectName() + action->text()));
        }
        QVERIFY(!window->action_placeholder_for_tabs->isVisible());
        QTRY_VERIFY(prepare->isVisible());
        // The worksheet's own buttons are left as the worksheet set them: its Prepare level and
        // Back are put away again, and its mini-histogram strip stays hidden.
        for (const char *name : {"sort_column", "split_column", "delete_column"}) {
            QWidget *button = button_of(sheet->_find_action(QString::fromLatin1(name))->toolbar_action);
            QTRY_VERIFY2(!button->isVisible(), name);
        }
        QTRY_VERIFY(!back->isVisible());
        QVERIFY(!sheet->ui->mini_hist_action->isVisible());
    }

    void toolbar_visibility_keeps_placeholder_hidden()
    {
        SignalRegistry *signals = window->runtimecontext->signals;
        signals->on_mainframe_toggle_toolbar_action_visibility(false);
        QVERIFY(!window->action_open->isVisible());
        QVERIFY(!window->action_close->isVisible());
        QVERIFY(!window->toolbar_separator_file->isVisible());
        signals->on_mainframe_toggle_toolbar_action_visibility(true);
        QVERIFY(window->action_open->isVisible());
        QVERIFY(window->toolbar_separator_cloud->isVisible());
        QVERIFY(!window->action_placeholder_for_tabs->isVisible());
    }

    void key_flags()
    {
        runtimecontext::AppState *state = window->runtimecontext;
        QTest::keyPress(window.get(), Qt::Key_Shift);
        QVERIFY(state->shift_pressed);
        QTest::keyPress(window.get(), Qt::Key_A, Qt::ShiftModifier);
        QVERIFY(!state->shift_pressed);
        QTest::keyPress(window.get(), Qt::Key_Shift);
        QTest::keyRelease(window.get(), Qt::Key_Shift);
        QVERIFY(!state->shift_pressed);
        QTest::keyPress(window.get(), Qt::Key_Control);
        QTest::keyPress(window.get(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(state->ctl_pressed);
        QTest::keyRelease(window.get(), Qt::Key_Control);
        QVERIFY(!state->ctl_pressed);
        QTest::keyPress(window.get(), Qt::Key_Meta);
        QVERIFY(state->ctl_pressed);
        QTest::keyRelease(window.get(), Qt::Key_Meta);
        QVERIFY(!state->ctl_pressed);
    }

    // Releasing a key other than the modifier leaves its flag alone: Ctrl+B typed in full
    // still counts as Ctrl held, and a letter released while Shift is held clears nothing.
    void releasing_other_keys_keeps_the_flags()
    {
        // The keys one by one, as the keyboard sends them (QTest's modifier arguments would
        // press and release the modifier keys themselves).
        runtimecontext::AppState *state = window->runtimecontext;
        QTest::keyPress(window.get(), Qt::Key_Control);
        QTest::keyPress(window.get(), Qt::Key_B);
        QTest::keyRelease(window.get(), Qt::Key_B);
        QVERIFY(state->ctl_pressed);
        QTest::keyPress(window.get(), Qt::Key_Shift);
        QTest::keyRelease(window.get(), Qt::Key_A);
        QVERIFY(state->shift_pressed);
        QVERIFY(state->ctl_pressed);
        QTest::keyRelease(window.get(), Qt::Key_Control);
        QVERIFY(!state->ctl_pressed);
        QVERIFY(state->shift_pressed);
        QTest::keyRelease(window.get(), Qt::Key_Shift);
        QVERIFY(!state->shift_pressed);
    }

    void right_click_menu_for_a_tab()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint on_tab = bar->tabRect(0).center();
        QTest::mousePress(bar, Qt::RightButton, {}, on_tab);
        QCOMPARE(bar->property("previous_index").toInt(), 0);
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        // The Explore tab names no main-window commands: Close alone.
        QCOMPARE(window->popup_menu_tab_widget->actions(), QList<QAction *>{window->action_close});
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        // At the cursor, seven pixels right and down.
        QCOMPARE(window->popup_menu_tab_widget->pos(), QCursor::pos() + QPoint(7, 7));
        window->popup_menu_tab_widget->hide();

        // A pending index that cannot be read: logged at debug level, and the release's own
        // tab counts, so the menu still opens.
        testsupport::LogCapture log(vantrelcore::LogLevel::DEBUG_LEVEL);
        bar->setProperty("previous_index", QStringLiteral("not a number"));
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        log.stop();
        const QStringList unreadable = log.lines.filter(QStringLiteral("Cannot read previous_index"));
        QCOMPARE(unreadable.size(), 1);
        // A debug entry: the gesture still works, so nothing louder is written.
        QCOMPARE(log.levels_of(QStringLiteral("Cannot read previous_index")),
                 QList<vantrelcore::LogLevel>{vantrelcore::LogLevel::DEBUG_LEVEL});
        // The entry carries the failure's details: what the property held instead.
        QVERIFY2(unreadable.first().contains(QStringLiteral("previous_index holds \"not a number\"")),
                 qPrintable(unreadable.first()));
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        window->popup_menu_tab_widget->hide();
    }

    // The four save commands reach the current tab with their modes; the toolbar's Save button
    // is plain Save like the menu entry.
    // Copy, Close, Explore and Cloud typed as their shortcuts go to the tab manager: Copy to the
    // current tab, Close closes it, Explore shows the Explore tab for local files and Cloud the
    // Cloud Nodes tab.
    void file_and_tab_commands_reach_the_tab_manager()
    {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ExploreTab *explore = window->pagekeeper->single_explore_tab;
        QVERIFY(explore && explore->explore_task);
        // Built with no connection type: the Explore tab starts as it likes.
        QVERIFY(!explore->explore_task->default_conn_type.has_value());

        auto tab = Tab::create<CopyingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("copying"),
                                           window->runtimecontext);
        CopyingTab *copying = tab.get();
        window->pagekeeper->add_tab(tab.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), copying);
        QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copying->copies, 1);

        const QPointer<QWidget> page(copying->tab_widget);
        const int tabs_before = window->tab_holder->count();
        QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(window->tab_holder->count(), tabs_before - 1);
        QVERIFY(!page || window->tab_holder->indexOf(page) < 0);

        QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(window->pagekeeper->get_current_tab(), static_cast<Tab *>(window->pagekeeper->single_explore_tab));
        QVERIFY(window->pagekeeper->single_explore_tab->explore_task);
        QCOMPARE(window->pagekeeper->single_explore_tab->explore_task->default_conn_type,
                 std::optional(vantrelcore::VTLConn::LOCAL_FILE));

        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(window->pagekeeper->single_nodepane);
        QCOMPARE(window->pagekeeper->get_current_tab_id(), int(AppDef::TAB_ID_CLOUD));
        QCOMPARE(window->tab_holder->tabText(window->tab_holder->currentIndex()), QStringLiteral("Cloud Nodes"));
    }

    // Close, typed or clicked, closes the current worksheet with the tab manager's confirmation:
    // unsaved work is asked about first, and No keeps the tab.
    void close_on_unsaved_work_asks_first_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Ctrl+W, declined") << true << false;
        QTest::newRow("Ctrl+W, confirmed") << true << true;
        QTest::newRow("toolbar Close, declined") << false << false;
    }
    void close_on_unsaved_work_asks_first()
    {
        QFETCH(bool, typed);
        QFETCH(bool, yes);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto sheet = Tab::create<UnsavedSheet>(WSTabArgs{
            .tab_id = ++window->pagekeeper->last_tab_id,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = window->runtimecontext,
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("sales.csv"))});
        Tab *unsaved = sheet.get();
        window->pagekeeper->add_tab(sheet.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), unsaved);
        const int tabs_before = window->tab_holder->count();
        boxes.seen.clear();
        boxes.answer = [yes](QMessageBox &) { return yes ? QMessageBox::Yes : QMessageBox::No; };
        const auto restore = qScopeGuard([this] {
            boxes.answer = nullptr;
            boxes.seen.clear();
        });
        if (typed) {
            QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
        } else {
            QWidget *button = window->toolbar->widgetForAction(window->action_close);
            QVERIFY(button);
            QTRY_VERIFY(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_COMPARE(boxes.titles(), QStringList{QStringLiteral("Not Saved")});
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"));
        QTRY_COMPARE(window->tab_holder->count(), yes ? tabs_before - 1 : tabs_before);
        QStringList titles;
        for (int i = 0; i < window->tab_holder->count(); ++i)
            titles << window->tab_holder->tabText(i);
        QCOMPARE(titles.contains(QStringLiteral("sales")), !yes);
        if (!yes)
            QCOMPARE(window->pagekeeper->get_current_tab(), unsaved);
    }

    // Paste goes to the tab manager, which reads the clipboard: an empty one has nothing to
    // paste, and the current tab is not asked to copy.
    void paste_reaches_the_tab_manager()
    {
        auto tab = Tab::create<CopyingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("pasting"),
                                           window->runtimecontext);
        CopyingTab *pasting = tab.get();
        window->pagekeeper->add_tab(tab.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), pasting);
        QGuiApplication::clipboard()->clear();
        const qsizetype shown = boxes.seen.size();
        window->action_paste_menu->trigger();
        QTRY_COMPARE(boxes.seen.size(), shown + 1);
        QVERIFY2(boxes.seen.last().text.contains(QStringLiteral("Nothing to paste")), qPrintable(boxes.seen.last().text));
        QCOMPARE(pasting->copies, 0);
        QCOMPARE(window->pagekeeper->get_current_tab(), pasting);
        boxes.seen.clear();
    }

    void save_commands_pass_their_modes()
    {
        auto tab = Tab::create<MenuTab>(++window->pagekeeper->last_tab_id, QStringLiteral("saving"),
                                        window->runtimecontext);
        MenuTab *saving = tab.get();
        window->pagekeeper->add_tab(tab.release());
        QCOMPARE(window->pagekeeper->get_current_tab(), saving);
        for (QAction *action : {window->action_save_menu, window->action_save_toolbar_popup, window->action_save_as,
                                window->action_save_as_menu, window->action_export_data_menu,
                                window->action_apply_steps})
            action->trigger();
        QCOMPARE(saving->saved,
                 (QStringList{"save", "save", "save_as", "save_as", "export_data", "apply_steps"}));
    }

    // As the user does it: Ctrl+S typed, and a click on the toolbar's Save button (beside its
    // drop-down arrow), both save plainly.
    void save_typed_and_clicked_is_plain_save()
    {
        CopyingTab *saving = nullptr;
        show_a_saving_tab(saving);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(window->action_save_menu->isVisible());
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saving->saved, QStringList{"save"});
        auto *button = qobject_cast<QToolButton *>(window->toolbar->widgetForAction(window->action_save_toolbar_popup));
        QVERIFY(button);
        // The toolbar lays its buttons out on the next pass of the event loop.
        QTRY_VERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        QTRY_COMPARE(saving->saved, (QStringList{"save", "save"}));
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // An entry picked from the Save button's drop-down runs its own command, and plain Save
    // does not run with it.
    void save_drop_down_entries_run_their_own_command_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("mode");
        QTest::newRow("save as") << "Save As" << "save_as";
        QTest::newRow("export data") << "Export Data" << "export_data";
        QTest::newRow("apply steps") << "Apply Steps to Other Data" << "apply_steps";
    }
    void save_drop_down_entries_run_their_own_command()
    {
        QFETCH(QString, entry);
        QFETCH(QString, mode);
        CopyingTab *saving = nullptr;
        show_a_saving_tab(saving);
        if (QTest::currentTestFailed())
            return;
        auto *button = qobject_cast<QToolButton *>(window->toolbar->widgetForAction(window->action_save_toolbar_popup));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
        QAction *picked = nullptr;
        for (QAction *action : window->popup_menu_save->actions()) {
            if (action->text() == entry)
                picked = action;
        }
        QVERIFY(picked);
        // The drop-down runs its own event loop until an entry is picked: the entry is clicked
        // from inside that loop once the menu shows.
        QMenu *popup = window->popup_menu_save;
        bool clicked = false;
        QTimer picker;
        connect(&picker, &QTimer::timeout, [&] {
            if (!popup->isVisible())
                return;
            if (clicked) {
                // A menu the click did not close would hold the test in its loop.
                popup->close();
                return;
            }
            clicked = true;
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(picked).center());
        });
        picker.start(10);
        // The arrow beside the button opens the drop-down.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 3, button->height() / 2));
        QTRY_VERIFY(clicked);
        picker.stop();
        QTRY_COMPARE(saving->saved, QStringList{mode});
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(saving->saved, QStringList{mode});
    }

    // A right click on a tab that is not current makes it current and lists the tab's own
    // entries, then Save, Save As and Rename in that order as far as the tab names them, then Close.
    void right_click_menu_lists_the_tabs_entries_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("own_entries");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("all three, listed in another order")
            << QStringList{"rename", "save_as", "save"} << false << QStringList{"Save", "Save As", "Rename", "Close"};
        QTest::newRow("rename and an unknown name") << QStringList{"rename", "export_data"} << false
                                                    << QStringList{"Rename", "Close"};
        QTest::newRow("own entries first") << QStringList{"save"} << true
                                           << QStringList{"Back", "Forward", "Save", "Close"};
    }
    void right_click_menu_lists_the_tabs_entries()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, own_entries);
        QFETCH(QStringList, menu);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto tab = Tab::create<MenuTab>(++window->pagekeeper->last_tab_id, QStringLiteral("menu tab"),
                                        window->runtimecontext);
        tab->names = names;
        if (own_entries)
            tab->own = {new QAction(QStringLiteral("Back"), tab.get()), new QAction(QStringLiteral("Forward"), tab.get())};
        window->pagekeeper->add_tab(tab.release(), {.display_immediately = false});
        QTabBar *bar = window->tab_holder->tabBar();
        QCOMPARE(bar->count(), 2);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        const QPoint on_tab = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::RightButton, {}, on_tab);
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        QCOMPARE(window->tab_holder->currentIndex(), 1);
        QCOMPARE(action_texts(window->popup_menu_tab_widget->actions()), menu);
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        window->popup_menu_tab_widget->hide();
    }

    // While a tab hides the window's own toolbar actions, Close is hidden with them: the menu
    // of a tab title then shows the tab's entries without Close.
    void right_click_menu_has_no_close_while_toolbar_actions_are_hidden()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto tab = Tab::create<CopyingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("menu tab"),
                                           window->runtimecontext);
        tab->names = {QStringLiteral("save"), QStringLiteral("rename")};
        window->pagekeeper->add_tab(tab.release(), {.display_immediately = false});
        // The tab is current when it hides them, as a tab showing a toolbar sub-menu is.
        window->tab_holder->setCurrentIndex(1);
        window->runtimecontext->signals->on_mainframe_toggle_toolbar_action_visibility(false);
        QVERIFY(!window->action_close->isVisible());
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint on_tab = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::RightButton, {}, on_tab);
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        QList<QAction *> shown;
        for (QAction *action : window->popup_menu_tab_widget->actions()) {
            if (action->isVisible())
                shown << action;
        }
        QCOMPARE(action_texts(shown), (QStringList{QStringLiteral("Save"), QStringLiteral("Rename")}));
        window->popup_menu_tab_widget->hide();
    }

    // The menu of a tab title shows Save, Save As and Rename only as far as the window left
    // them shown for the current tab: the entries it hides are hidden in that menu too.
    void right_click_menu_follows_the_hidden_commands_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none hidden") << QStringList{} << QStringList{"Save", "Save As", "Rename", "Close"};
        QTest::newRow("save as hidden") << QStringList{"save_as"} << QStringList{"Save", "Rename", "Close"};
        QTest::newRow("save and rename hidden") << QStringList{"save", "rename"} << QStringList{"Save As", "Close"};
        QTest::newRow("all three hidden") << QStringList{"save", "save_as", "rename"} << QStringList{"Close"};
    }
    void right_click_menu_follows_the_hidden_commands()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, shown);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto tab = Tab::create<HidingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("menu tab"),
                                          window->runtimecontext);
        tab->names = QStringList{QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("rename")};
        tab->hide = hidden;
        window->pagekeeper->add_tab(tab.release(), {.display_immediately = false});
        window->tab_holder->setCurrentIndex(1);
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint on_tab = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::RightButton, {}, on_tab);
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        QCOMPARE(action_texts(window->popup_menu_tab_widget->actions()),
                 (QStringList{"Save", "Save As", "Rename", "Close"}));
        QList<QAction *> visible;
        for (QAction *action : window->popup_menu_tab_widget->actions()) {
            if (action->isVisible())
                visible << action;
        }
        QCOMPARE(action_texts(visible), shown);
        window->popup_menu_tab_widget->hide();
    }

    // A right click on a tab that is not current makes it current first: by the time the menu
    // shows, the window shows and hides its commands for that tab, not for the one left. The
    // menu then opens beside the cursor.
    void right_click_on_another_tab_selects_it_before_the_menu_shows()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto tab = Tab::create<HidingTab>(++window->pagekeeper->last_tab_id, QStringLiteral("menu tab"),
                                          window->runtimecontext);
        tab->names = QStringList{QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("rename")};
        tab->hide = QStringList{QStringLiteral("save_as")};
        window->pagekeeper->add_tab(tab.release(), {.display_immediately = false});
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        // The Explore tab, current until the click, hides the save commands.
        QVERIFY(!window->action_save_menu->isVisible());
        int current_when_shown = -1;
        QStringList visible_when_shown;
        const auto spy = connect(window->popup_menu_tab_widget, &QMenu::aboutToShow, window.get(), [&] {
            current_when_shown = window->tab_holder->currentIndex();
            for (QAction *action : window->popup_menu_tab_widget->actions()) {
                if (action->isVisible())
                    visible_when_shown << action->text();
            }
        });
        const auto disconnecting = qScopeGuard([spy] { QObject::disconnect(spy); });
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint on_tab = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::RightButton, {}, on_tab);
        QTest::mouseRelease(bar, Qt::RightButton, {}, on_tab);
        QTRY_VERIFY(window->popup_menu_tab_widget->isVisible());
        QCOMPARE(current_when_shown, 1);
        QCOMPARE(visible_when_shown, (QStringList{"Save", "Rename", "Close"}));
        QCOMPARE(window->popup_menu_tab_widget->pos(), QCursor::pos() + QPoint(7, 7));
        window->popup_menu_tab_widget->hide();
    }

    // The middle and right buttons pressed and released beside the tabs: no tab closes and no
    // menu opens.
    void middle_or_right_click_elsewhere_does_nothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("middle") << int(Qt::MiddleButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }
    void middle_or_right_click_elsewhere_does_nothing()
    {
        QFETCH(int, button);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint off_tabs(bar->width() - 2, bar->height() / 2);
        QCOMPARE(bar->tabAt(off_tabs), -1);
        window->popup_menu_tab_widget->clear();
        QTest::mousePress(bar, Qt::MouseButton(button), {}, off_tabs);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QTest::mouseRelease(bar, Qt::MouseButton(button), {}, off_tabs);
        QCOMPARE(window->tab_holder->count(), 1);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QVERIFY(window->popup_menu_tab_widget->actions().isEmpty());
        QVERIFY(!window->popup_menu_tab_widget->isVisible());
    }

    // A left click on a title selects that tab as the tab bar does, without touching the
    // pending index of the middle and right buttons and without opening the menu.
    void left_click_selects_the_tab()
    {
        QTabBar *bar = show_with_a_second_tab();
        QVERIFY(bar);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        window->popup_menu_tab_widget->clear();
        const QPoint on_second = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, on_second);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, on_second);
        QCOMPARE(window->tab_holder->currentIndex(), 1);
        QCOMPARE(bar->count(), 2);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QVERIFY(window->popup_menu_tab_widget->actions().isEmpty());
        QVERIFY(!window->popup_menu_tab_widget->isVisible());
    }

    // Clicks that end nowhere: the middle button released on another tab, and the back and
    // forward buttons, are taken by the tab bar and change nothing.
    void other_clicks_on_titles_do_nothing_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("release_on");
        QTest::newRow("middle, released on another tab") << int(Qt::MiddleButton) << 1;
        QTest::newRow("back") << int(Qt::BackButton) << 0;
        QTest::newRow("forward") << int(Qt::ForwardButton) << 0;
    }
    void other_clicks_on_titles_do_nothing()
    {
        QFETCH(int, button);
        QFETCH(int, release_on);
        QTabBar *bar = show_with_a_second_tab();
        QVERIFY(bar);
        window->popup_menu_tab_widget->clear();
        QTest::mousePress(bar, Qt::MouseButton(button), {}, bar->tabRect(0).center());
        QTest::mouseRelease(bar, Qt::MouseButton(button), {}, bar->tabRect(release_on).center());
        QCOMPARE(bar->count(), 2);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        QVERIFY(window->popup_menu_tab_widget->actions().isEmpty());
    }

    // A press of any button but the left one is taken before the tab bar sees it: the tab bar
    // reports no click and selects nothing. The left press reaches it and selects the tab.
    void only_left_presses_reach_the_tab_bar_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("left") << int(Qt::LeftButton) << true;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("back") << int(Qt::BackButton) << false;
        QTest::newRow("forward") << int(Qt::ForwardButton) << false;
    }
    void only_left_presses_reach_the_tab_bar()
    {
        QFETCH(int, button);
        QFETCH(bool, reaches);
        QTabBar *bar = show_with_a_second_tab();
        QVERIFY(bar);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        QSignalSpy clicked(bar, &QTabBar::tabBarClicked);
        QTest::mousePress(bar, Qt::MouseButton(button), {}, bar->tabRect(1).center());
        QCOMPARE(clicked.count(), reaches ? 1 : 0);
        QCOMPARE(window->tab_holder->currentIndex(), reaches ? 1 : 0);
        // Let go beside the tabs, so that no gesture completes.
        const QPoint off_tabs(bar->width() - 2, bar->height() / 2);
        QCOMPARE(bar->tabAt(off_tabs), -1);
        QTest::mouseRelease(bar, Qt::MouseButton(button), {}, off_tabs);
        QCOMPARE(bar->count(), 2);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
    }

    // Double clicks pass the filter whatever the button: the tab bar reports them itself.
    void double_clicks_reach_the_tab_bar_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("back") << int(Qt::BackButton);
    }
    void double_clicks_reach_the_tab_bar()
    {
        QFETCH(int, button);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTabBar *bar = window->tab_holder->tabBar();
        QSignalSpy double_clicked(bar, &QTabBar::tabBarDoubleClicked);
        QTest::mouseDClick(bar, Qt::MouseButton(button), {}, bar->tabRect(0).center());
        QCOMPARE(double_clicked.count(), 1);
        QCOMPARE(double_clicked.first().first().toInt(), 0);
        QCOMPARE(bar->property("previous_index").toInt(), -1);
        window->popup_menu_tab_widget->hide();
    }

    // The middle button closes the tab it was clicked on, not the current one.
    void middle_click_closes_the_clicked_tab()
    {
        QTabBar *bar = show_with_a_second_tab();
        QVERIFY(bar);
        QCOMPARE(window->tab_holder->currentIndex(), 0);
        const QString first = bar->tabText(0);
        const QPoint on_second = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::MiddleButton, {}, on_second);
        QTest::mouseRelease(bar, Qt::MiddleButton, {}, on_second);
        QCOMPARE(bar->count(), 1);
        QCOMPARE(bar->tabText(0), first);
    }

    // The middle button closes through the tab manager with its defaults: a worksheet with
    // unsaved work is closed only when the user confirms.
    void middle_click_on_unsaved_work_asks_first_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void middle_click_on_unsaved_work_asks_first()
    {
        QFETCH(bool, yes);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto sheet = Tab::create<UnsavedSheet>(WSTabArgs{
            .tab_id = ++window->pagekeeper->last_tab_id,
            .tab_name = QStringLiteral("sales"),
            .runtimecontext = window->runtimecontext,
            .conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>(QStringLiteral("sales.csv"))});
        window->pagekeeper->add_tab(sheet.release(), {.display_immediately = false});
        QTabBar *bar = window->tab_holder->tabBar();
        QCOMPARE(bar->count(), 2);
        boxes.seen.clear();
        boxes.answer = [yes](QMessageBox &) { return yes ? QMessageBox::Yes : QMessageBox::No; };
        const auto restore = qScopeGuard([this] { boxes.answer = nullptr; });
        const QPoint on_sheet = bar->tabRect(1).center();
        QTest::mousePress(bar, Qt::MiddleButton, {}, on_sheet);
        QTest::mouseRelease(bar, Qt::MiddleButton, {}, on_sheet);
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Not Saved")});
        QCOMPARE(boxes.seen.first().text, QStringLiteral("Worksheet is not saved.\n\nDo you still want to close it?"));
        QStringList titles;
        for (int i = 0; i < bar->count(); ++i)
            titles << bar->tabText(i);
        QCOMPARE(titles.contains(QStringLiteral("sales")), !yes);
        QCOMPARE(bar->count(), yes ? 1 : 2);
    }

    void middle_click_closes_the_tab()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTabBar *bar = window->tab_holder->tabBar();
        const QPoint on_tab = bar->tabRect(0).center();
        QTest::mousePress(bar, Qt::MiddleButton, {}, on_tab);
        QTest::mouseRelease(bar, Qt::MiddleButton, {}, on_tab);
        QCOMPARE(window->tab_holder->count(), 0);
    }
};

QTEST_MAIN(TestMainWinActions)
#include "tst_main_win_actions.moc"
