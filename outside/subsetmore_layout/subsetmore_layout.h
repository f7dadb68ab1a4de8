#pragma once
// The advanced sampling settings dialog: technique, rows in the application and on the node,
// percentage, engine, the run-steps-only-on-cloud flag, total rows and source size.

#include "ui_subsetmore_layout.h"
