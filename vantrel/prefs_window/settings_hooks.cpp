#include "prefs_window/settings_hooks.h"

#include "accountwizard/add_cloud_user_dialog.h"
#include "runtimecontext/app_state.h"

namespace vantrel {

namespace {

SettingsHooks &current()
{
    static SettingsHooks hooks = SettingsHooks::defaults();
    return hooks;
}

}  // namespace

SettingsHooks SettingsHooks::defaults()
{
    SettingsHooks hooks;
    hooks.create_add_cloud_user_dialog = [](const AddCloudUserDialogArgs &a) -> std::unique_ptr<QDialog> {
        return std::make_unique<AddCloudUserDialog>(a.parent, a.runtimecontext, a.region, a.access_key, a.secret_key);
    };
    // The application state's refresh takes no wait yet: it only counts the requests.
    hooks.refresh_async = [](runtimecontext::AppState *state, int) {
        if (state)
            state->userprefs_center.refresh_async();
    };
    return hooks;
}

const SettingsHooks &SettingsHooks::installed()
{
    return current();
}

void SettingsHooks::install(SettingsHooks hooks)
{
    const SettingsHooks app = defaults();
    current().create_add_cloud_user_dialog =
        hooks.create_add_cloud_user_dialog ? std::move(hooks.create_add_cloud_user_dialog) : app.create_add_cloud_user_dialog;
    current().refresh_async = hooks.refresh_async ? std::move(hooks.refresh_async) : app.refresh_async;
}

}  // namespace vantrel
