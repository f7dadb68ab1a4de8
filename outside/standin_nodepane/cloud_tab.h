#pragma once
// Stand-in of the cloud tab, the one page where cloud worker nodes are managed. Without a cloud
// it lists no node and its launch command says so. GUI thread.

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

class CloudTab : public Tab {
    Q_OBJECT

public:
    CloudTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
             TabState state = TabState::UNKNOWN);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    // The launch command.
    virtual void on_launch();
    // The region chosen in the tab; none without a cloud.
    virtual CloudRegionDefPtr selected_cloud_region_def() const;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
};

}  // namespace vantrel
