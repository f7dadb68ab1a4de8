#pragma once
// The preview widget: the "Read all columns" check box, the column-selection label, the preview
// table and the read-only text box, in two nested vertical layouts.

#include "ui_peek_layout.h"

namespace vantrel {
using PeekLayout = Ui::PreviewWidgetBase;
}
