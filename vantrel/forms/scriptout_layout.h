#pragma once
// The code export window: data platform and code template choices, export name and options.

#include "ui_scriptout_layout.h"

namespace vantrel {
using ScriptoutLayout = Ui::ScriptoutLayout;
}
