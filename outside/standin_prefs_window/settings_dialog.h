#pragma once
// Stand-in of the settings dialog: no settings pages yet, only OK and Cancel. GUI thread.

#include <QDialog>
#include <optional>

#include "eventhub/event_types.h"

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    SettingsDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region = nullptr,
                   std::optional<QString> auto_config = std::nullopt);

    // Shows the dialog without blocking, then applies the auto-configuration text when given.
    void show();
    // Runs the dialog modally; QDialog::Accepted when it ended accepted.
    int exec() override;
    virtual void handle_auto_config();

    runtimecontext::AppState *runtimecontext;
    CloudRegionDefPtr region;
    std::optional<QString> auto_config;
};

}  // namespace vantrel
