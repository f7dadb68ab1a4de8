#pragma once
// A general modal dialog around one plain-text editor with two spare push buttons and a button
// box. Whoever opens it sets the title, size, texts, highlighter and buttons and reads the text
// back after an accepted exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "freetext_layout/freetext_layout.h"

namespace vantrel {

class FlexEditDialog : public VTLDialog {
public:
    FlexEditDialog(QWidget *parent, runtimecontext::AppState *runtimecontext);

    FreetextLayout ui;
};

}  // namespace vantrel
