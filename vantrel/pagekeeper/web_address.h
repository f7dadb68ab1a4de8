#pragma once
// Checks of web addresses before they reach a web page tab or the system's browser. Pure
// functions; any thread.

#include <QString>

namespace vantrel {

class WebAddress {
public:
    // An http or https address with a host.
    static bool is_web_url(const QString &url);
    // An http or https address on this computer's loopback host (localhost, 127.x.x.x, ::1).
    // A "{port}" placeholder, filled in once a tunnel is up, is allowed as the port.
    static bool is_loopback_service_url(const QString &url);
};

}  // namespace vantrel
