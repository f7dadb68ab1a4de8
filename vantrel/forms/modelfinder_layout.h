#pragma once
// The model search dialog's form: name filter with Search, the four-column results tree, the
// MLflow UI and help buttons, the version to use and OK and Cancel.

#include "ui_modelfinder_layout.h"

namespace vantrel {

// setupUi names the window "search_models_dialog" whatever name it had before.
// The generated setupUi fills the results tree's header labels and its two sample items before
// it names the tree and sets its size-adjust policy and stretch flag; the tree is complete before
// it is placed either way, and nothing can see it in between. The generator also keeps a pointer
// to the bottom row's spacer (spacerItem); nothing reads it, the layout that received it owns it.
class Ui_search_models_dialog : public ::Ui_search_models_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser (the dialog's own member) would
    // otherwise leave unset.
    Ui_search_models_dialog() : ::Ui_search_models_dialog() {}

    void setupUi(QDialog *search_models_dialog)
    {
        search_models_dialog->setObjectName(QString());
        ::Ui_search_models_dialog::setupUi(search_models_dialog);
    }
};

}  // namespace vantrel
