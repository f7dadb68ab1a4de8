#pragma once
// Replaceable ways the main window shows its about box and log dialog (tests answer them);
// while a function is empty the window shows the dialogs module's own. GUI thread.

#include "eventhub/event_types.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vantrelcore {
class CloudAuth;
}

namespace runtimecontext {
class AppState;
}

namespace vantrel {

using CloudAuthPtr = std::shared_ptr<const vantrelcore::CloudAuth>;

struct MainWinHooks {
    // Shows the about box modally.
    std::function<void(QWidget *parent, runtimecontext::AppState *runtimecontext)> show_about;
    // Shows the log text modally under `title`; true when the user closed it with Save.
    std::function<bool(QWidget *parent, runtimecontext::AppState *runtimecontext, const QString &activity_log,
                       const QString &title)>
        show_activity_log;
};

// Installs the hooks used from now on; an empty function keeps the window's own dialog.
void set_main_win_hooks(MainWinHooks hooks);
const MainWinHooks &main_win_hooks();

}  // namespace vantrel
