// The tunnel manager's known node services: started on the node by its worker, reached
// through a tunnel on the loopback host.
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/service_requests.h"
#include "vantrelcore/core_def.h"

#include <QProcess>

namespace vantrelcore {

// Runs in two phases: a short-lived worker asks the node to start the service and reports its
// port, then that port is matched to a local one through the tunnel registry. The result is empty
// only when the node gives no usable port; the other failures throw.
std::optional<int> TCPTunnelManager::get_or_start_known_service(const QString &svc_name,
                                                                const std::shared_ptr<CloudNode> &node,
                                                                const std::shared_ptr<APIManager> &api_manager,
                                                                bool auto_start_after_failure,
                                                                bool singleton_service_per_node,
                                                                const std::optional<QString> &additional_start_args)
{
    Q_UNUSED(auto_start_after_failure);
    if (!node || !api_manager)
        throw VTLError(QStringLiteral("No cloud node to start %1 on").arg(svc_name));
    StartKnownServiceRequest request;
    request.svc_name = svc_name;
    // Splits on blanks but keeps quoted parts whole: --dir "my data" becomes two arguments, --dir
    // and my data.
    request.additional_start_args = additional_start_args ? QProcess::splitCommand(*additional_start_args) : QStringList();
    request.singleton_service_per_node = singleton_service_per_node;
    const APIManager::CreateWorkerResult worker = api_manager->create_worker(node);
    if (!worker.op_result.success || !worker.webs_client)
        throw VTLError(QStringLiteral("Could not reach the cloud node: ") + worker.op_result.msg);
    const NodeResponse response = api_manager->get_response(request, *worker.webs_client);
    // The worker is ended before the response is judged, so a refused start does not leave it
    // running.
    api_manager->kill_worker(*node, worker.worker_id);
    if (!response.op_result.success)
        throw VTLError(response.op_result.msg);
    // toInt() gives 0 for a value that is not a number, which the next check treats as no port.
    const int remote_port = response.value(START_KNOWN_SERVICE_PORT).toInt();
    if (remote_port <= 0)
        return std::nullopt;
    // get_local_port() answers 0 for an unknown tunnel, so the condition fails and a new one is
    // registered below; a known one is reused.
    if (const int known = get_local_port(node->uuid, remote_port))
        return known;
    // The local test node serves on this computer's loopback address: its port is the local end.
    if (!LocalTestCloudNode::is_local(*node))
        throw VTLError(QStringLiteral("Tunnels to remote cloud nodes are not available in this installation"));
    // Local and remote port are the same number here, and the close operation is empty because no
    // forwarding was set up that would have to end.
    add_tcp_tunnel({node->uuid, remote_port, remote_port, [] {}, node->instance_id});
    return remote_port;
}

}  // namespace vantrelcore
