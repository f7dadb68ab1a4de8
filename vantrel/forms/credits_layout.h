#pragma once
// The about window: the product picture and title, the product's links and OK.

#include "ui_credits_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// uic names each object as soon as it is made, before its margins, size policy, font, text and
// link flags rather than after them: nothing reads an object name while the form is built, so
// the finished form is the same, and the form stays as the form compiler writes it.
// The form compiler keeps the two vertical spacers as members (verticalSpacer,
// verticalSpacer_2) where a hand-written form would make them local: nothing reads them, and
// the layout owns them either way.
class Ui_about_dialog : public ::Ui_about_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_about_dialog() : ::Ui_about_dialog() {}

    void setupUi(QDialog *about_dialog)
    {
        about_dialog->setObjectName(QString());
        ::Ui_about_dialog::setupUi(about_dialog);
    }
};

}  // namespace vantrel
