#pragma once
// The about window: the product picture and title, the product's links and OK.

#include "ui_credits_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class Ui_about_dialog : public ::Ui_about_dialog {
public:
    void setupUi(QDialog *about_dialog)
    {
        about_dialog->setObjectName(QString());
        ::Ui_about_dialog::setupUi(about_dialog);
    }
};

}  // namespace vantrel
