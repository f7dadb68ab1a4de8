#pragma once
// Stand-ins of the web page tabs. Without an embedded browser each page shows its address as
// plain text. GUI thread.

#include <QLabel>
#include <QPointer>

#include "eventhub/event_types.h"
#include "tab/tab.h"

namespace vantrel {

class WebPageTab : public Tab {
    Q_OBJECT

public:
    WebPageTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
               const QString &web_url = {}, const QString &tool_tip = {}, TabState state = TabState::READY);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;

    QString web_url;

protected:
    void _create_actions() override {}
    void _create_widgets() override;

    QPointer<QLabel> _address_label;
};

// A page of a service on a cloud node, reached through a local tunnel (none in the stand-in).
class ExtSvcTab : public WebPageTab {
    Q_OBJECT

public:
    struct Args {
        QString svc_name{};
        QString local_url{};
        CloudNodePtr node{};
        int tab_id = -1;
        QString tab_name{};
        runtimecontext::AppState *runtimecontext = nullptr;
        QString tool_tip{};
        TabState state = TabState::READY;
    };
    explicit ExtSvcTab(const Args &args);

    QString svc_name;
    QString local_url;
    CloudNodePtr node;
};

// The documentation start page.
class HelpTab : public WebPageTab {
    Q_OBJECT

public:
    HelpTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
            const QString &tool_tip = {}, TabState state = TabState::READY, bool use_development_server = false);

    const bool use_development_server;
};

// The tutorial start page.
class TutorialTab : public WebPageTab {
    Q_OBJECT

public:
    TutorialTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
                const QString &tool_tip = {}, TabState state = TabState::READY, bool use_development_server = false);

    const bool use_development_server;
};

}  // namespace vantrel
