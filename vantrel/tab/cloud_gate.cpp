/*
 * Decides whether a cloud command can go on, and if not, points the user to the settings. A caller
 * checks for a stored configuration first and makes the offer when there is none; neither function
 * keeps any state.
 */
#include "tab/cloud_gate.h"

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

bool default_cloud_conf_stored(runtimecontext::AppState *runtimecontext, vantrelcore::Logger &logger)
{
    // Whatever is thrown in here, the missing-manager error included, ends in the catch-all below,
    // so callers get a plain false and need no handler of their own.
    try {
        // A missing manager is a failure to look the configuration up, logged like any other.
        if (!runtimecontext || !runtimecontext->cloud_manager || !runtimecontext->cloud_manager->cloud_conf_manager)
            throw vantrelcore::VTLError(QStringLiteral("There is no cloud configuration manager"));
        return runtimecontext->cloud_manager->cloud_conf_manager->get_default_cloud_conf() != nullptr;
    } catch (...) {
        logger.warning(QStringLiteral("Could not get default cloud conf"), true);
        return false;
    }
}

bool offer_cloud_settings(MsgBox &alertbox, SignalRegistry *signals, const QString &msg)
{
    const auto answer = alertbox.question({.msg = msg,
                                           .title = QStringLiteral("Cloud required"),
                                           .buttons = MsgBox::Yes | MsgBox::No,
                                           .default_button = MsgBox::Yes,
                                           .custom_pixmap_resource = QStringLiteral(":/rc/img/toolbar/cloud.png")});
    // Any answer but Yes leaves the settings closed.
    if (answer == MsgBox::Yes && signals)
        signals->on_settings();
    // Opening the settings does not resume the command; the user has to start it again.
    return false;
}

}  // namespace vantrel
