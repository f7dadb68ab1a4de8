#pragma once
// The window, application state and recorders the web tab tests share: addresses handed to the
// system's browser, message boxes with their details, and tabs asked to be removed.

#include <QMessageBox>
#include <QScopeGuard>

#include "alertbox/msg_box.h"
#include "browserpane/web_engine_probe.h"
#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "tab/tab_fixture.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/util.h"

using namespace vantrel;
using namespace vantrelcore;

struct WebFixture : TabFixture {
    // `engine`: whether the web engine's own probe decides (else there is no engine).
    explicit WebFixture(bool engine = false)
    {
        icons_glbl.reset_icons();
        if (!engine)
            WebEngineProbe::set_probe([] { return false; });
        OSHelper::set_launcher([this](const QUrl &url) {
            launched << url.toString();
            return true;
        });
        MsgBox::set_test_handler([this](QMessageBox &box) {
            boxes << box.text();
            details << box.detailedText();
            return QMessageBox::Ok;
        });
        signals->connect_to_on_remove_tab(window.get(), [this](int id) { removed << id; });
        state->tcp_tunnel_manager = std::make_shared<TCPTunnelManager>();
    }
    ~WebFixture()
    {
        for (Tab *tab : tabs) {
            tab->delete_();
            delete tab->tab_widget;
            delete tab;
        }
        MsgBox::set_test_handler({});
        OSHelper::set_launcher({});
        WebEngineProbe::set_probe({});
        APIManager::set_provider(nullptr);
    }

    template <class T, class... Args>
    T *make(Args &&...args)
    {
        auto tab = Tab::create<T>(std::forward<Args>(args)...);
        T *raw = tab.release();
        tabs << raw;
        return raw;
    }

    QList<Tab *> tabs;
    QStringList launched;
    QStringList boxes;
    QStringList details;
    QList<int> removed;
};
