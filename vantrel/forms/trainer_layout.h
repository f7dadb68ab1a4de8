#pragma once
// The model-building dialog's form: target and model name, description, the advanced options
// (modeling type, algorithm limit, training rows, fairness columns, Excel and full models,
// experiment logging, explanations, GPU) with their help buttons, and OK and Cancel.

#include "ui_trainer_layout.h"

namespace vantrel {

// setupUi names the window "build_model_dialog" whatever name it had before.
class Ui_build_model_dialog : public ::Ui_build_model_dialog {
public:
    void setupUi(QDialog *build_model_dialog)
    {
        build_model_dialog->setObjectName(QString());
        ::Ui_build_model_dialog::setupUi(build_model_dialog);
    }
};

}  // namespace vantrel
