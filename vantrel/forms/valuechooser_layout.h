#pragma once
// The pick-values window: a list of checkable values above OK and Cancel.

#include "ui_valuechooser_layout.h"

namespace vantrel {
using ValuechooserLayout = Ui::ValuechooserLayout;
}
