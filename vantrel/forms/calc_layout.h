#pragma once
// The formula builder window: search, user-defined function editor, function tree,
// parameter grid, final formula and buttons.

#include "ui_calc_layout.h"

namespace vantrel {
using CalcLayout = Ui::CalcLayout;
}
