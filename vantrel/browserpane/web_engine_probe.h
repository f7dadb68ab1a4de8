#pragma once
// Whether web pages can be shown in an embedded browser: the web engine was built in and the
// probe says it can run here. Tests and platforms without a GPU path install their own probe.
// GUI thread.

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
};

}  // namespace vantrel
