/*
 * Obtains a local port for a named service on a node through the tunnel manager that the
 * application state holds, with the request fixed in the constructor and the answer left in
 * local_port, which stays empty until the manager has returned.
 */
#include "browserpane/create_tunnel_for_ext_svc_thread.h"

#include "runtimecontext/app_state.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

namespace vantrel {

CreateTunnelForExtSvcThread::CreateTunnelForExtSvcThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                                         const QString &svc_name,
                                                         std::shared_ptr<vantrelcore::CloudNode> node,
                                                         std::shared_ptr<vantrelcore::APIManager> api_manager,
                                                         const std::optional<QString> &additional_start_args,
                                                         std::function<void()> on_finished,
                                                         const QString &success_msg, const QString &error_msg)
    : VTLThread(parent, runtimecontext, std::move(on_finished), success_msg, error_msg),
      svc_name(svc_name),
      node(std::move(node)),
      api_manager(std::move(api_manager)),
      additional_start_args(additional_start_args)
{
}

void CreateTunnelForExtSvcThread::_run()
{
    // Without a tunnel manager the job ends in an exception here, before local_port is assigned,
    // so a reader must be ready to find it empty.
    if (!runtimecontext->tcp_tunnel_manager)
        throw vantrelcore::VTLError(QStringLiteral("No tunnels can be made in this installation"));
    local_port = runtimecontext->tcp_tunnel_manager->get_or_start_known_service(
        svc_name, node, api_manager, false, true, additional_start_args);
}

}  // namespace vantrel
