#pragma once
// The documentation tab: our own documentation's start page, or a documentation server on this
// computer (port 8000) with the development switch. GUI thread.

#include "browserpane/web_page_tab.h"

namespace vantrel {

class HelpTab : public WebPageTab {
    Q_OBJECT

public:
    HelpTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
            const QString &tool_tip = {}, TabState state = TabState::UNKNOWN, bool use_development_server = false);

    // The page the tab shows for the switch.
    static QString page_address(bool use_development_server);
    QString page_name() const override;
    QString loading_msg() const override { return QStringLiteral(".. Loading Vantrel AI Documentation .."); }
    std::optional<QIcon> icon() const override;
};

}  // namespace vantrel
