#pragma once
// The general page: the logging box with the debug level switch.

#include "ui_basics_layout.h"

namespace vantrel {
using ::Ui_SettingsGeneralWidget;
}
