#pragma once
// The code export window: data platform and code template choices, export name and options.
// The generated class also keeps pointers to its spacer items, as uic writes every form; the
// owner reaches only the widgets and layouts.

#include "ui_scriptout_layout.h"

namespace vantrel {
using ScriptoutLayout = Ui::ScriptoutLayout;
}
