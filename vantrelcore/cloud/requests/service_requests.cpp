/*
 * Packs a service start request into named fields and unpacks it again, without checking that the
 * request's kind matches the record.
 */
#include "vantrelcore/cloud/requests/service_requests.h"

namespace vantrelcore {

NodeRequest StartKnownServiceRequest::to_request() const
{
    return {KIND,
            {{QStringLiteral("svc_name"), svc_name},
             {QStringLiteral("additional_start_args"), additional_start_args},
             {QStringLiteral("singleton_service_per_node"), singleton_service_per_node}}};
}

StartKnownServiceRequest StartKnownServiceRequest::from_request(const NodeRequest &request)
{
    StartKnownServiceRequest r;
    r.svc_name = request.fields.value(QStringLiteral("svc_name")).toString();
    r.additional_start_args = request.fields.value(QStringLiteral("additional_start_args")).toStringList();
    // The fallback counts only when the field is absent: such a request asks for the shared
    // instance, as the member's default does.
    r.singleton_service_per_node = request.fields.value(QStringLiteral("singleton_service_per_node"), true).toBool();
    return r;
}

}  // namespace vantrelcore
