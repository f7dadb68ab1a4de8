#pragma once
// A small stand-in of the main window for tab and tab manager tests, and the application
// state that points at its chrome.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <memory>

#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"

namespace testsupport {

// The shared chrome: the toolbar "Main", the menu bar with "File", the placeholder menu for
// tab menus and "Help", the tab holder and the status bar, plus the hidden placeholder action
// for tab commands. Each suite's window adds its own commands, places that action among them
// and hides the placeholder menu the way its tests expect.
class FakeMainWinBase : public QMainWindow {
public:
    QToolBar *toolbar = nullptr;
    QMenuBar *menubar = nullptr;
    QMenu *file_menu = nullptr;
    QMenu *help_menu = nullptr;
    QTabWidget *tab_holder = nullptr;
    vantrel::VTLStatusBar *statusbar = nullptr;
    QAction *action_placeholder_for_tabs = nullptr;
    QMenu *menu_placeholder_for_tabs = nullptr;

protected:
    FakeMainWinBase()
    {
        toolbar = addToolBar(QStringLiteral("Main"));
        menubar = menuBar();
        file_menu = menubar->addMenu(QStringLiteral("File"));
        action_placeholder_for_tabs = new QAction(this);
        action_placeholder_for_tabs->setObjectName(QStringLiteral("action_placeholder_for_tabs"));
        action_placeholder_for_tabs->setVisible(false);
        menu_placeholder_for_tabs = new QMenu(QString(), this);
        menu_placeholder_for_tabs->setObjectName(QStringLiteral("menu_placeholder_for_tabs"));
        menubar->addMenu(menu_placeholder_for_tabs);
        help_menu = menubar->addMenu(QStringLiteral("Help"));

        tab_holder = new QTabWidget(this);
        setCentralWidget(tab_holder);
        statusbar = new vantrel::VTLStatusBar(this);
        setStatusBar(statusbar);
    }
};

// A window of type Window, the application state pointing at its chrome and the icons, and
// the state's own signal registry.
template <class Window>
struct AppStateFixture {
    AppStateFixture()
    {
        window = std::make_unique<Window>();
        state = std::make_unique<runtimecontext::AppState>();
        state->mainframe = window.get();
        state->toolbar = window->toolbar;
        state->menubar = window->menubar;
        state->statusbar = window->statusbar;
        state->tab_holder = window->tab_holder;
        state->icons = &vantrel::icons_glbl;
        signals = std::make_unique<vantrel::SignalRegistry>();
        state->signals = signals.get();
    }

    ~AppStateFixture()
    {
        // The thread manager (in the state) may still hold jobs whose owners live in the window.
        state.reset();
        window.reset();
    }

    AppStateFixture(const AppStateFixture &) = delete;
    AppStateFixture &operator=(const AppStateFixture &) = delete;

    std::unique_ptr<Window> window;
    std::unique_ptr<runtimecontext::AppState> state;
    std::unique_ptr<vantrel::SignalRegistry> signals;
};

}  // namespace testsupport
