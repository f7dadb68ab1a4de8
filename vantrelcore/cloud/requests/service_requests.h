#pragma once
// The request that has a node's worker start (or find running) one of the known web services
// of the node: Jupyter Lab, MLflow or Airflow. The worker starts the service's program from an
// argument list, bound to the node's loopback address, and answers with its port; a service
// that is not installed on the node says so.

#include "vantrelcore/cloud/node_request.h"

#include <QStringList>

namespace vantrelcore {

struct StartKnownServiceRequest {
    static inline const QString KIND = QStringLiteral("StartKnownServiceRequest");
    // "jupyter_lab", "mlflow" or "airflow".
    QString svc_name;
    // Extra start arguments, one list entry per argument.
    QStringList additional_start_args;
    // An already running instance of the service on the node is used again.
    bool singleton_service_per_node = true;

    NodeRequest to_request() const;
    static StartKnownServiceRequest from_request(const NodeRequest &request);
};

// The answer's field holding the service's port on the node.
inline const QString START_KNOWN_SERVICE_PORT = QStringLiteral("remote_port");

}  // namespace vantrelcore
