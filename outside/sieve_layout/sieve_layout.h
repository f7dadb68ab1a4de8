#pragma once
// The filter window: column, condition and value of one condition with its pick and add
// buttons, the filter text, a tips button and OK and Cancel. OK is left to the dialog, which
// decides whether the window closes.

#include "ui_sieve_layout.h"

using SieveLayout = Ui::SieveLayout;
