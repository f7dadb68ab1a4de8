/*
 * Holds one shared set of hooks, built from the defaults on first use; install overwrites it in
 * place, so a reference from installed() sees the change.
 */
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
    hooks.refresh_async = [](runtimecontext::AppState *state, int wait_before_running_in_secs) {
        // With a null state the refresh request is silently dropped.
        if (state)
            state->userprefs_center.refresh_async(wait_before_running_in_secs);
    };
    return hooks;
}

const SettingsHooks &SettingsHooks::installed()
{
    return current();
}

void SettingsHooks::install(SettingsHooks hooks)
{
    // An empty member falls back to these defaults, not to the hook installed before, so
    // install({}) undoes an earlier install.
    const SettingsHooks app = defaults();
    current().create_add_cloud_user_dialog =
        hooks.create_add_cloud_user_dialog ? std::move(hooks.create_add_cloud_user_dialog) : app.create_add_cloud_user_dialog;
    current().refresh_async = hooks.refresh_async ? std::move(hooks.refresh_async) : app.refresh_async;
}

}  // namespace vantrel
