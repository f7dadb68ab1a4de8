#pragma once
// The model build status dialog's form: Summary and Details pages of read-only text above
// Abort, Save log, Show all logs in notebook and OK.

#include "ui_trainprogress_layout.h"

namespace vantrel {

// setupUi names the window "model_status_dialog" whatever name it had before.
// The generated setupUi opens the Summary page after wiring Ok rather than before; no signal
// fires in between, so the dialog starts on the same page with the same connections.
// The form compiler keeps the button row's spacer as a member (spacerItem) where a hand-written
// form would not keep it: nothing reads it, and button_box_hl owns it either way.
class Ui_model_status_dialog : public ::Ui_model_status_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_model_status_dialog() : ::Ui_model_status_dialog() {}

    void setupUi(QDialog *model_status_dialog)
    {
        model_status_dialog->setObjectName(QString());
        ::Ui_model_status_dialog::setupUi(model_status_dialog);
    }
};

}  // namespace vantrel
