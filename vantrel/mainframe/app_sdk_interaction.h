#pragma once
// The core engine's way to ask the user a yes-or-no question: a message box without parent.
// GUI thread (the box is modal).

#include "vantrelcore/sdk_interaction.h"

namespace vantrel {

class AppSdkInteraction : public vantrelcore::SdkInteraction {
public:
    // True exactly when the user pressed Yes; Enter presses Yes when default_yes is set,
    // No otherwise. No, Escape and a box that could not be shown all answer false.
    bool yes_no_question(const QString &msg, bool default_yes = true) override;
};

}  // namespace vantrel
