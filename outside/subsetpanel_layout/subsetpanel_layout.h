#pragma once
// The sampling settings panel: technique, rows and percentage read into the application, the
// advanced-settings button and its one-line summary.

#include "ui_subsetpanel_layout.h"
