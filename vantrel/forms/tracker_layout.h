#pragma once
// The MLflow page: the shared tracking database connection text and the artifact store address, with a note.

#include "ui_tracker_layout.h"

namespace vantrel {
using ::Ui_SettingsMlflowConfWidget;
}
