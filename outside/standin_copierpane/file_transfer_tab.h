#pragma once
// Stand-in of the tab of one file transfer; without node workers it transfers nothing. GUI thread.

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

class FileTransferTab : public Tab {
    Q_OBJECT

public:
    FileTransferTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                    FileTransferDefPtr file_transfer_def, TabState state = TabState::READY);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    FileTransferDefPtr file_transfer_def;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
};

}  // namespace vantrel
