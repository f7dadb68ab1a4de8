#pragma once
// The "Cloud" page: the cloud user widget above a button that opens the cloud set-up guide.
// Saving saves the widget and asks the user preferences to refresh 5 seconds later. GUI thread.

#include "eventhub/event_types.h"
#include "prefs_window/settings_cloud_user_widget.h"
#include "prefs_window/settings_tab.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel {

class SettingsCloudTab : public SettingsTab {
public:
    SettingsCloudTab(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                     UiChanged on_ui_changed);

    bool verify() override { return true; }
    void on_save() override;

    CloudRegionDefPtr region;
    UiChanged on_ui_changed;
    QVBoxLayout *main_vertical_layout = nullptr;
    SettingsCloudUserWidget *cloud_user_widget = nullptr;
    QPushButton *help_button = nullptr;

private:
    static void _on_help();
    void _create_widgets();
    void _cloud_user_list_changed();
};

}  // namespace vantrel
