#include "browserpane/web_engine_probe.h"

#include <QCoreApplication>

#include "vantrelcore/os_command.h"

namespace vantrel {

namespace {

std::function<bool()> &probe_slot()
{
    static std::function<bool()> probe;
    return probe;
}

bool switched_off() { return qEnvironmentVariableIntValue("VANTREL_NO_WEBENGINE") != 0; }

// Read by the engine when it starts: set at all, the engine runs without its sandbox.
const char *const SANDBOX_SWITCH = "QTWEBENGINE_DISABLE_SANDBOX";

}  // namespace

bool WebEngineProbe::built_in()
{
#ifdef VANTREL_WEBENGINE
    return true;
#else
    return false;
#endif
}

bool WebEngineProbe::available()
{
    if (!built_in())
        return false;
    if (probe_slot())
        return probe_slot()();
    // The engine needs the shared OpenGL contexts from before the application object was made
    // (the program's start sets them); without them it counts as absent.
    return !switched_off() && QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

QString WebEngineProbe::unavailable_reason()
{
    if (!built_in())
        return QStringLiteral("This program was built without its embedded browser.");
    if (available())
        return {};
    if (!probe_slot() && switched_off())
        return QStringLiteral("The embedded browser is switched off (VANTREL_NO_WEBENGINE=1).");
    return QStringLiteral("The embedded browser cannot run here.");
}

bool WebEngineProbe::prepare_engine_start()
{
    if (!built_in() || !vantrelcore::OSCommand::is_effective_user_root())
        return false;
    if (!qEnvironmentVariableIsSet(SANDBOX_SWITCH))
        qputenv(SANDBOX_SWITCH, "1");
    return true;
}

void WebEngineProbe::set_probe(std::function<bool()> probe) { probe_slot() = std::move(probe); }

}  // namespace vantrel
