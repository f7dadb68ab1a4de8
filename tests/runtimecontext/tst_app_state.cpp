// The application state as the main window builds it.
#include <QtTest>

#include <QTemporaryDir>

#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QStatusBar>

// Stand-ins for the application's own classes, which this module only knows by name.
namespace vantrel {
// Derives from QObject so that an instance can take the application state as its parent, which the
// first test checks.
class SignalRegistry : public QObject {
public:
    using QObject::QObject;
};
class IconManager {};
class VTLStatusBar : public QStatusBar {
public:
    using QStatusBar::QStatusBar;
};
}  // namespace vantrel

namespace vantrelcore {
class SdkInteraction {
public:
    // The test uses an instance only for its identity: the state has to hold the same shared
    // pointer it was given.
    virtual ~SdkInteraction() = default;
};
}  // namespace vantrelcore

namespace {

vantrel::IconManager icons_glbl;

// The members that the main window has when it builds its application state.
class FakeMainWin : public QMainWindow {
public:
    // Each widget gets the window as its parent, so the window deletes them and the raw pointers
    // below stay valid as long as it lives.
    FakeMainWin()
    {
        tab_holder = new QTabWidget(this);
        statusbar = new vantrel::VTLStatusBar(this);
        toolbar = new QToolBar(this);
        menubar = new QMenuBar(this);
    }
    QTabWidget *tab_holder;
    vantrel::VTLStatusBar *statusbar;
    QToolBar *toolbar;
    QMenuBar *menubar;
    // A reference, so its address is that of the one global object; a copy here would make the
    // test's comparison with &icons_glbl fail.
    vantrel::IconManager &icons = icons_glbl;
    // Set to true because a state built from a window without this member reports false; only true
    // shows that the value was carried over.
    bool is_dark_mode = true;
};

}  // namespace

class TestAppState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hooks are static and outlive any one state. Qt Test runs this after each test function, even
    // one that a failed check ended early, so no factory leaks into the next test.
    void cleanup() { runtimecontext::AppState::set_hooks({}); }

    void built_by_the_main_window()
    {
        // Installed before the state is built: a state built without a factory has no registry, as
        // the next test shows.
        runtimecontext::AppState::set_hooks(
            {.create_signal_registry = [](runtimecontext::AppState &state) {
                return new vantrel::SignalRegistry(&state);
            }});
        FakeMainWin window;
        auto sdk = std::make_shared<vantrelcore::SdkInteraction>();
        // Created with new and never deleted here, because the window is its parent and deletes it
        // on leaving the scope.
        auto *state = new runtimecontext::AppState(&window, sdk);

        QCOMPARE(state->parent(), &window);
        QCOMPARE(state->mainframe, &window);
        QCOMPARE(state->toolbar, window.toolbar);
        QCOMPARE(state->menubar, window.menubar);
        QCOMPARE(state->statusbar, window.statusbar);
        QCOMPARE(state->tab_holder, window.tab_holder);
        QCOMPARE(state->icons, &icons_glbl);
        QVERIFY(state->is_dark_mode);
        QCOMPARE(state->app_sdk_interaction, sdk);
        QVERIFY(state->signals);
        QCOMPARE(static_cast<QObject *>(state->signals)->parent(), state);
        QVERIFY(state->thread_manager);
        QVERIFY(!state->shift_pressed);
        QVERIFY(!state->ctl_pressed);
        QCOMPARE(state->last_used_folder, QDir::homePath());
        // The cloud and tunnel managers are usable as soon as the state exists.
        QVERIFY(state->cloud_manager);
        QVERIFY(state->cloud_manager->cloud_conf_manager);
        QVERIFY(state->cloud_manager->node_list.isEmpty());
        QVERIFY(state->tcp_tunnel_manager);
        QVERIFY(state->tcp_tunnel_manager->tcp_tunnels().isEmpty());
        QVERIFY(!state->current_ready_node);
        QVERIFY(!state->active_conn_explorer);
    }

    void bare_state_without_factory_has_no_registry()
    {
        runtimecontext::AppState state;
        QVERIFY(!state.signals);
        QVERIFY(state.thread_manager);
        QVERIFY(!state.mainframe);
    }

    // File dialogs open in the user's home folder until one of them moves the folder.
    void file_dialogs_start_at_home()
    {
        QTemporaryDir home;
        const QByteArray old_home = qgetenv("HOME");
        // Has to come before the state is built, since the starting folder is taken from the home
        // folder in force then.
        qputenv("HOME", QFile::encodeName(home.path()));
        // Runs on every way out, including the early return of a failed QCOMPARE, so later tests
        // see the old HOME.
        const auto restore = qScopeGuard([&old_home] { qputenv("HOME", old_home); });
        runtimecontext::AppState state;
        // Canonical paths resolve symbolic links, so a temporary folder reached through a link
        // still compares equal.
        QCOMPARE(QDir(state.last_used_folder).canonicalPath(), QDir(home.path()).canonicalPath());
    }

    // The open worksheets come from the source the worksheet tabs install; none installed
    // means no open worksheet.
    void active_worksheets_come_from_the_installed_source()
    {
        runtimecontext::AppState state;
        QVERIFY(state.get_active_wsm_list().isEmpty());
        const auto first = std::make_shared<vantrelcore::WorksheetManager>();
        const auto second = std::make_shared<vantrelcore::WorksheetManager>();
        int asked = 0;
        state.active_wsm_source = [&] {
            ++asked;
            return runtimecontext::AppState::WsmList{first, second};
        };
        QCOMPARE(state.get_active_wsm_list(), (runtimecontext::AppState::WsmList{first, second}));
        QCOMPARE(state.get_active_wsm_list(), (runtimecontext::AppState::WsmList{first, second}));
        // Two calls, two questions to the source: the list is fetched anew each time and not
        // cached.
        QCOMPARE(asked, 2);
    }

    void a_window_without_some_members_leaves_them_null()
    {
        QMainWindow window;
        // Declared after the window, its parent, so it is destroyed first and leaves the window's
        // children; in the reverse order the window would delete an object on the stack.
        runtimecontext::AppState state(&window, nullptr);
        QCOMPARE(state.mainframe, &window);
        QVERIFY(!state.toolbar);
        QVERIFY(!state.statusbar);
        QVERIFY(!state.is_dark_mode);
    }
};

// QTEST_MAIN creates a QApplication here, which the widgets in these tests need; the guiless
// variant would not do.
QTEST_MAIN(TestAppState)
#include "tst_app_state.moc"
