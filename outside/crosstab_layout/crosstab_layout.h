#pragma once
// The quick pivot window: group-by levels, column label, summary column and method.

#include "ui_crosstab_layout.h"

namespace vantrel {
using CrosstabLayout = Ui::CrosstabLayout;
}
