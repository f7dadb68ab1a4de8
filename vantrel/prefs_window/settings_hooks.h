#pragma once
// What the settings pages reach outside the settings: the add-cloud-user dialog and the
// delayed refresh of the user preferences. The installed hooks serve the application; tests
// install their own. GUI thread.

#include "eventhub/event_types.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

struct AddCloudUserDialogArgs {
    QWidget *parent = nullptr;
    runtimecontext::AppState *runtimecontext = nullptr;
    CloudRegionDefPtr region{};
    std::optional<QString> access_key{};
    std::optional<QString> secret_key{};
};

struct SettingsHooks {
    // The modal add-cloud-user dialog; its exec() returns Accepted only once the new cloud
    // user is stored as the default configuration.
    std::function<std::unique_ptr<QDialog>(const AddCloudUserDialogArgs &)> create_add_cloud_user_dialog;
    // Asks the application state's user preferences to refresh themselves after the wait.
    std::function<void(runtimecontext::AppState *, int wait_before_running_in_secs)> refresh_async;

    // The application's.
    static SettingsHooks defaults();
    static const SettingsHooks &installed();
    // An empty member keeps the application's.
    static void install(SettingsHooks hooks);
};

}  // namespace vantrel
