#include "prefs_window/settings_hooks.h"

#include "vantrelcore/core_def.h"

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
    hooks.create_add_cloud_user_dialog = [](const AddCloudUserDialogArgs &) -> std::unique_ptr<QDialog> {
        throw vantrelcore::VTLError(QStringLiteral("The cloud user set-up dialog is not available."));
    };
    hooks.refresh_async = [](runtimecontext::AppState *, int) {};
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
