#pragma once
// The page of a web service on a cloud node (Jupyter Lab, MLflow, Airflow), shown through a
// local tunnel that a background job sets up; the page's address gets the tunnel's port once
// the job has finished. Only an address on this computer's loopback host is shown. GUI thread.

#include "browserpane/web_page_tab.h"
#include "eventhub/event_types.h"

namespace vantrelcore {
class APIManager;
}

namespace vantrel {

class CreateTunnelForExtSvcThread;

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
        TabState state = TabState::UNKNOWN;
    };
    explicit ExtSvcTab(const Args &args);

    void _tunnel_conn_finished();
    // MLflow's extra start arguments from the settings; none for other services or without
    // settings.
    std::optional<QString> _get_additional_start_args() const;
    std::optional<QIcon> icon() const override;
    QString page_name() const override;
    QString loading_msg() const override;
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> get_tab_name_right_click_actions() override;

    const QString svc_name;
    CloudNodePtr node;
    QString local_url;
    std::optional<QString> additional_start_args;
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    CreateTunnelForExtSvcThread *create_tunnel_for_ext_svc_thread = nullptr;

protected:
    // Starts the tunnel job once the page exists.
    void _create_actions() override;
};

}  // namespace vantrel
