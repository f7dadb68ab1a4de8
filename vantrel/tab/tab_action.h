#pragma once
// One command of a tab page with the toolbar button, pop-up entry, pop-up menu and main menu
// its location asks for. The Qt objects belong to the main window's widgets. GUI thread.

#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

class QAction;
class QMenu;
class QObject;

namespace runtimecontext {
class AppState;
}

namespace vantrel {

// Raised when a tab declares its commands inconsistently (a programming error of the tab).
class TabAssertionError : public std::logic_error {
public:
    explicit TabAssertionError(const QString &msg = {}) : std::logic_error(msg.toStdString()) {}
};

// Everything about a command besides its owner and name; written with designated initialisers:
// create_action("undo", {.text = "Undo", .on_action = ..., .location = "toolbar"}).
struct TabActionOptions {
    std::optional<QString> text;
    std::optional<QIcon> icon;
    std::function<void()> on_action;
    // "both", "toolbar", "main_menu" or "popup".
    QString location = QStringLiteral("both");
    std::optional<QString> tooltip;
    // Key-sequence text such as "Ctrl+D"; bound to the pop-up entry only.
    std::optional<QString> shortcut;
    std::optional<QString> menu_parent_name;
    std::optional<QString> toolbar_parent_name;
    std::optional<QString> popup_parent_name;
    // The toolbar button becomes the pop-up menu's own menu action (a drop-down button).
    bool add_drop_down_menu_to_toolbar = false;
};

class TabAction {
public:
    // Builds the Qt objects of the location. Handlers run with `context` as the connection's
    // context object (the owning tab), so they never run after it is gone; without a context
    // the Qt object itself is used. Throws TabAssertionError for an unknown location.
    TabAction(runtimecontext::AppState *runtimecontext, int tab_id, const QString &name,
              const TabActionOptions &options, QObject *context = nullptr);

    TabAction(const TabAction &) = delete;
    TabAction &operator=(const TabAction &) = delete;

    runtimecontext::AppState *runtimecontext;
    int tab_id;
    QString name;
    std::optional<QString> text;
    std::optional<QIcon> icon;
    std::function<void()> on_action;
    QString location;
    std::optional<QString> tooltip;
    std::optional<QString> shortcut;
    std::optional<QString> menu_parent_name;
    std::optional<QString> toolbar_parent_name;
    std::optional<QString> popup_parent_name;

    // The entry placed inside parent menus; present exactly when a menu or pop-up parent is named.
    QPointer<QAction> popup_action;
    // Always present: receives the children's entries.
    QPointer<QMenu> popup_menu;
    // The toolbar button; present for "toolbar" and "both".
    QPointer<QAction> toolbar_action;
    // Top-level menu of the menu bar; present for "main_menu" and "both" without a menu parent.
    QPointer<QMenu> main_menu;

    static bool is_valid_location(const QString &location);
};

}  // namespace vantrel
