#pragma once
// The settings window: a tab holder above Save and Cancel, which reach the dialog's own accept and reject.

#include "ui_prefs_layout.h"

namespace vantrel {
using ::Ui_SettingsDialog;
}
