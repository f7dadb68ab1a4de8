#pragma once
// The tunnel job of a node service page: has the tunnel manager start (or find) the service on
// the node and answers the local port of its tunnel. Created and finished on the GUI thread;
// _run() on the job's own thread.

#include <memory>
#include <optional>

#include "commonwidgets/vtl_thread.h"

namespace vantrelcore {
class APIManager;
class CloudNode;
}  // namespace vantrelcore

namespace vantrel {

class CreateTunnelForExtSvcThread : public VTLThread {
public:
    CreateTunnelForExtSvcThread(QObject *parent, runtimecontext::AppState *runtimecontext, const QString &svc_name,
                                std::shared_ptr<vantrelcore::CloudNode> node,
                                std::shared_ptr<vantrelcore::APIManager> api_manager,
                                const std::optional<QString> &additional_start_args = std::nullopt,
                                std::function<void()> on_finished = {}, const QString &success_msg = {},
                                const QString &error_msg = {});

    const QString svc_name;
    const std::shared_ptr<vantrelcore::CloudNode> node;
    const std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::optional<int> local_port;
    const std::optional<QString> additional_start_args;

protected:
    void _run() override;
};

}  // namespace vantrel
