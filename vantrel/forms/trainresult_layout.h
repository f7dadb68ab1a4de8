#pragma once
// The model result dialog's form: header, build summaries, the next-step choices with the
// Excel path row, the help button and OK and Cancel.

#include "ui_trainresult_layout.h"

namespace vantrel {

// setupUi names the window "model_result_dialog" whatever name it had before.
// The generated setupUi names each object before its other settings and sets the four focus
// pairs before the retranslation and the button-box wiring rather than last; none of those
// steps reads a name or the focus chain, so the finished tree is the same.
// The form compiler also keeps the two unnamed spacers as members (spacerItem below the second
// summary, spacerItem1 in the bottom row) where a hand-written form would make them local:
// nothing reads them, and their layouts own them either way.
class Ui_model_result_dialog : public ::Ui_model_result_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_model_result_dialog() : ::Ui_model_result_dialog() {}

    void setupUi(QDialog *model_result_dialog)
    {
        model_result_dialog->setObjectName(QString());
        ::Ui_model_result_dialog::setupUi(model_result_dialog);
    }
};

}  // namespace vantrel
