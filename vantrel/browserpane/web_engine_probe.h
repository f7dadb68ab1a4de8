#pragma once
// Whether web pages can be shown in an embedded browser: the web engine was built in and the
// probe says it can run here. Tests and platforms without a GPU path install their own probe.
// GUI thread.
//
// The engine's libraries are linked in when the program is built with them (VANTREL_WEBENGINE),
// not loaded when the first web page tab is made: its classes are C++ and could only be reached
// at run time through a plugin of our own, and the setup installs the engine with the rest of Qt.
// What is decided at run time is whether it is used: each tab asks the probe once, when it is
// built, and the engine itself (its browser process) starts only when the first view is made, so
// a run that shows no page never starts it, and a run where it cannot work sends every page to
// the system's browser. A build without the engine runs the same way, with the probe saying no.

#include <QString>

#include <functional>

namespace vantrel {

class WebEngineProbe {
public:
    // True when a web page tab may build its browser view.
    static bool available();
    // Whether the program was built with the web engine at all.
    static bool built_in();
    // Replaces the probe; an empty function restores the default: built in, not switched off
    // with VANTREL_NO_WEBENGINE=1, and the application made with shared OpenGL contexts.
    static void set_probe(std::function<bool()> probe);

    // Why pages go to the system's browser instead of a tab (not built in, switched off, or
    // the engine cannot run here); empty when the embedded browser is available.
    static QString unavailable_reason();

    // The engine's sandbox cannot work for root, and the engine then ends the whole program
    // at its start. When the effective user is root, the sandbox is switched off for this
    // process (QTWEBENGINE_DISABLE_SANDBOX) before anything starts the engine: the program's
    // start calls this before the application object exists, and every browser view again
    // before it is made. Returns whether the engine runs without its sandbox because of root.
    static bool prepare_engine_start();
};

}  // namespace vantrel
