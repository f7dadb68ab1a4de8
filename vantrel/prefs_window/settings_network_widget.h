#pragma once
// The body of the "Network" page: custom VPC and subnet, the network proxy (host, port, user,
// password typed twice, custom SSH option, SSL bypass). Filled from the core configuration
// when built; save() assigns the form back and applies the proxy. GUI thread.

#include "forms/proxy_layout.h"
#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QWidget>

#include <optional>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

// A typed value the page cannot take. The handler of uncaught errors shows it by its type
// name, so people read "ValueError" and the reason, not an internal class name.
class ValueError : public vantrelcore::VTLUserError {
public:
    using VTLUserError::VTLUserError;
};

class SettingsNetworkWidget : public QWidget {
public:
    static inline const QString PASSWORD_MISMATCH_MSG =
        QStringLiteral("Your network proxy passwords do not match. Please enter again");
    static inline const QString BAD_PORT_MSG = QStringLiteral("The proxy port must be a number from 1 to 65535");

    SettingsNetworkWidget(QWidget *parent, runtimecontext::AppState *runtimecontext);

    void refresh_ui();
    // Why the form cannot be saved (the two passwords differ, or the port is neither empty nor a
    // number from 1 to 65535); none when it can.
    std::optional<QString> verify() const;
    // Assigns the form, writes the configuration and applies the proxy; raises ValueError with
    // verify()'s text, before assigning anything, when the form cannot be saved: a mismatched
    // password is never half-saved and applied.
    void save();
    // Follows the typed proxy host: an emptied host or a dotted numeric address unticks "Bypass
    // SSL verification"; a host name leaves the box as the user set it.
    void _on_proxy_host_edit();

    runtimecontext::AppState *runtimecontext = nullptr;
    vantrelcore::CoreConf &core_conf;
    Ui_SettingsNetworkWidget ui;
};

}  // namespace vantrel
