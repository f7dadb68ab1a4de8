#pragma once
// A small main window with the shared chrome that tabs work with: the toolbar with its
// hidden anchor between "Explore" and "Settings", the menu bar with its hidden placeholder
// menu between "File" and "Help", the tab holder and the status bar, plus the application
// state that points at them.

#include "support/fake_main_win.h"

class FakeMainWin : public testsupport::FakeMainWinBase {
public:
    FakeMainWin()
    {
        toolbar->setObjectName(QStringLiteral("main_toolbar"));
        action_explore = toolbar->addAction(QStringLiteral("Explore"));
        action_explore->setObjectName(QStringLiteral("action_explore"));
        toolbar->addAction(action_placeholder_for_tabs);
        action_settings = toolbar->addAction(QStringLiteral("Settings"));
        action_settings->setObjectName(QStringLiteral("action_settings"));
        menu_placeholder_for_tabs->setVisible(false);
        resize(800, 600);
    }

    QAction *action_explore = nullptr;
    QAction *action_settings = nullptr;
};

// The window and the application state of one test.
using TabFixture = testsupport::AppStateFixture<FakeMainWin>;
