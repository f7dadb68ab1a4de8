#include "browserpane/web_engine_probe.h"

#include <QCoreApplication>

namespace vantrel {

namespace {

std::function<bool()> &probe_slot()
{
    static std::function<bool()> probe;
    return probe;
}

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
    return qEnvironmentVariableIntValue("VANTREL_NO_WEBENGINE") == 0 &&
           QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebEngineProbe::set_probe(std::function<bool()> probe) { probe_slot() = std::move(probe); }

}  // namespace vantrel
