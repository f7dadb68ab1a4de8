#pragma once
// Waits a short time on the GUI thread while the user interface stays responsive.

namespace vantrel {

class DelayUITool {
public:
    // Processes pending events until `secs` have passed or 31 rounds have run; handlers
    // of pending events run inside the call. Never raises.
    static void delay_ui(double secs);
};

}  // namespace vantrel
