#pragma once
// The cloud gate shared by the tabs whose commands need the cloud: whether a default cloud
// configuration is stored, and the question that offers the settings when none is.

#include <QString>

namespace vantrelcore {
class Logger;
}
namespace runtimecontext {
class AppState;
}

namespace vantrel {

class MsgBox;
class SignalRegistry;

// True when a default cloud configuration is stored. A failure to read it is logged and
// counts as none.
bool default_cloud_conf_stored(runtimecontext::AppState *runtimecontext, vantrelcore::Logger &logger);

// Asks `msg` ("Cloud required", Yes by default, with the cloud picture); Yes opens the
// settings through `signals` when there is a registry. Always false: the command that asked
// does not go on.
bool offer_cloud_settings(MsgBox &alertbox, SignalRegistry *signals, const QString &msg);

}  // namespace vantrel
