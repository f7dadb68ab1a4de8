#pragma once
// The model search dialog's form: name filter with Search, the four-column results tree, the
// MLflow UI and help buttons, the version to use and OK and Cancel.

#include "ui_modelfinder_layout.h"

namespace vantrel {

// setupUi names the window "search_models_dialog" whatever name it had before.
class Ui_search_models_dialog : public ::Ui_search_models_dialog {
public:
    void setupUi(QDialog *search_models_dialog)
    {
        search_models_dialog->setObjectName(QString());
        ::Ui_search_models_dialog::setupUi(search_models_dialog);
    }
};

}  // namespace vantrel
