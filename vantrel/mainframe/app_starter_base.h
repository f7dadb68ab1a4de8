#pragma once
// What the main window calls of the application starter that made it: the desktop's
// dark-mode detection and the two themes. The starter implements it; tests give their own.

namespace vantrel {

class AppStarterBase {
public:
    virtual ~AppStarterBase() = default;

    // Whether the desktop is dark now. Called on the dark-mode change thread, so it touches
    // no widget; it catches its own failures and then answers with its fallback.
    virtual bool detect_dark_mode() const = 0;
    // Apply the dark or the light palette and style sheet to the application (GUI thread).
    // They may raise; the main window catches and reports.
    virtual void set_dark_theme() = 0;
    virtual void set_light_theme() = 0;
};

}  // namespace vantrel
