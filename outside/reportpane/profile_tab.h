#pragma once
// The data profile tab of a profile held on a cloud node. Without a reachable node it names the
// profile and says that it cannot be fetched. GUI thread.

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

class ProfileTab : public Tab {
    Q_OBJECT

public:
    struct Args {
        int tab_id = -1;
        QString tab_name{};
        runtimecontext::AppState *runtimecontext = nullptr;
        CloudNodePtr cloud_node{};
        QString profile_uuid{};
    };
    explicit ProfileTab(const Args &args);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    CloudNodePtr cloud_node;
    QString profile_uuid;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
};

}  // namespace vantrel
