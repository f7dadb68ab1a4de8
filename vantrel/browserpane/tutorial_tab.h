#pragma once
// The tutorial tab: the first page of our tutorial, or of a documentation server on this
// computer (port 8000) with the development switch. GUI thread.

#include "browserpane/web_page_tab.h"

namespace vantrel {

class TutorialTab : public WebPageTab {
    Q_OBJECT

public:
    TutorialTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                const QString &tool_tip = {}, TabState state = TabState::UNKNOWN, bool use_development_server = false);

    static QString page_address(bool use_development_server);
    QString page_name() const override;
    QString loading_msg() const override { return QStringLiteral(".. Loading Vantrel AI Tutorial .."); }
    std::optional<QIcon> icon() const override;
};

}  // namespace vantrel
