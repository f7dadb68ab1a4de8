#pragma once
// The shared icons in their light set, for suites that check what icons show.

#include "glyphstore/icon_manager.h"

namespace testsupport {

// Loads the light icons into the shared icon manager, whatever the desktop's mode.
inline void use_light_icons()
{
    vantrel::icons_glbl.is_dark_mode = false;
    vantrel::icons_glbl.reset_icons();
}

}  // namespace testsupport
