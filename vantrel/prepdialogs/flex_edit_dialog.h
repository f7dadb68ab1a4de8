#pragma once
// A general modal dialog around one plain-text editor with two spare push buttons and a button
// box. Whoever opens it sets the title, size, texts, highlighter and buttons and reads the text
// back after an accepted exec(). GUI thread.

#include "commonwidgets/vtl_dialog.h"
#include "freetext_layout/freetext_layout.h"

class QSyntaxHighlighter;

namespace vantrel {

class FlexEditDialog : public VTLDialog {
public:
    FlexEditDialog(QWidget *parent, runtimecontext::AppState *runtimecontext);

    FreetextLayout ui;
    // The highlighter that colours the editor's text, when the opener set one; the editor's
    // document owns it.
    QSyntaxHighlighter *highlighter = nullptr;
};

}  // namespace vantrel
