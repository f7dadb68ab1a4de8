#pragma once
// The model-building dialog's form: target and model name, description, the advanced options
// (modeling type, algorithm limit, training rows, fairness columns, Excel and full models,
// experiment logging, explanations, GPU) with their help buttons, and OK and Cancel.

#include "ui_trainer_layout.h"

namespace vantrel {

// setupUi names the window "build_model_dialog" whatever name it had before.
// The generated setupUi orders a few statements its own way: it names nearly every object once
// it is made, before its size policy, sizes, texts and other settings rather than after them
// (nothing reads an object name while the form is built); it sets the focus order before the
// retranslation and the button-box connections (none of which touches focus); and it adds the
// two modeling types before the combo box's name, size policy and current text (setting the
// current text to the first item then selects what is already selected). The finished tree,
// its focus chain and its wiring are the same either way. The generator also keeps a pointer to
// each of the two spacers (spacerItem, spacerItem1); nothing reads them, the layouts that
// received them own them.
class Ui_build_model_dialog : public ::Ui_build_model_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser (the dialog's own member) would
    // otherwise leave unset.
    Ui_build_model_dialog() : ::Ui_build_model_dialog() {}

    void setupUi(QDialog *build_model_dialog)
    {
        build_model_dialog->setObjectName(QString());
        ::Ui_build_model_dialog::setupUi(build_model_dialog);
    }
};

}  // namespace vantrel
