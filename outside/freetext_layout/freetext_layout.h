#pragma once
// The free-text window: one plain-text editor, two spare push buttons and OK and Cancel.

#include "ui_freetext_layout.h"

using FreetextLayout = Ui::FreetextLayout;
