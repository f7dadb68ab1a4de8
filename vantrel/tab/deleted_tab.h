#pragma once
// The placeholder that takes a closed tab's place in the tab manager's list; never shown.
// GUI thread.

#include "tab/tab.h"

namespace vantrel {

class DeletedTab : public Tab {
    Q_OBJECT

public:
    DeletedTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    // The placeholder is never shown.
    bool is_visible = false;

protected:
    void _create_actions() override;
    void _create_widgets() override;
};

}  // namespace vantrel
