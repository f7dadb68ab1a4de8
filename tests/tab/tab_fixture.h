#pragma once
// A small main window with the shared chrome that tabs work with: the toolbar with its
// hidden anchor, the menu bar with its hidden placeholder menu between "File" and "Help",
// the tab holder and the status bar, plus the application state that points at them.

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

class FakeMainWin : public QMainWindow {
public:
    FakeMainWin()
    {
        toolbar = addToolBar(QStringLiteral("Main"));
        toolbar->setObjectName(QStringLiteral("main_toolbar"));
        action_explore = toolbar->addAction(QStringLiteral("Explore"));
        action_explore->setObjectName(QStringLiteral("action_explore"));
        action_placeholder_for_tabs = new QAction(this);
        action_placeholder_for_tabs->setObjectName(QStringLiteral("action_placeholder_for_tabs"));
        action_placeholder_for_tabs->setVisible(false);
        toolbar->addAction(action_placeholder_for_tabs);
        action_settings = toolbar->addAction(QStringLiteral("Settings"));
        action_settings->setObjectName(QStringLiteral("action_settings"));

        menubar = menuBar();
        file_menu = menubar->addMenu(QStringLiteral("File"));
        menu_placeholder_for_tabs = new QMenu(QString(), this);
        menu_placeholder_for_tabs->setObjectName(QStringLiteral("menu_placeholder_for_tabs"));
        menu_placeholder_for_tabs->setVisible(false);
        menubar->addMenu(menu_placeholder_for_tabs);
        help_menu = menubar->addMenu(QStringLiteral("Help"));

        tab_holder = new QTabWidget(this);
        setCentralWidget(tab_holder);
        statusbar = new vantrel::VTLStatusBar(this);
        setStatusBar(statusbar);
        resize(800, 600);
    }

    QToolBar *toolbar = nullptr;
    QMenuBar *menubar = nullptr;
    QMenu *file_menu = nullptr;
    QMenu *help_menu = nullptr;
    QTabWidget *tab_holder = nullptr;
    vantrel::VTLStatusBar *statusbar = nullptr;
    QAction *action_explore = nullptr;
    QAction *action_settings = nullptr;
    QAction *action_placeholder_for_tabs = nullptr;
    QMenu *menu_placeholder_for_tabs = nullptr;
};

// The window and the application state of one test.
struct TabFixture {
    TabFixture()
    {
        window = std::make_unique<FakeMainWin>();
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

    ~TabFixture()
    {
        // The thread manager (in the state) may still hold jobs whose owners live in the window.
        state.reset();
        window.reset();
    }

    std::unique_ptr<FakeMainWin> window;
    std::unique_ptr<runtimecontext::AppState> state;
    std::unique_ptr<vantrel::SignalRegistry> signals;
};
