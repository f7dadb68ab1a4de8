#pragma once
// The cloud user dialog's form: the AWS header, the grid of region, profile, key, new-user and
// MFA fields, the status line and the bottom row with "No cloud account?" and OK and Cancel.
// It connects nothing to its button box.

#include "ui_accountwizard_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the two spacers as members
// (horizontalSpacer_2 in the header, horizontalSpacer in the bottom row) where a hand-written
// form would not store them: nothing reads them, and their layouts own them either way.
// The generated setupUi also names each widget and layout right after making it, before its
// properties and text, and sets the Tab order before retranslateUi and connectSlotsByName
// where a hand-written form would name last and set the order after both calls. Nothing reads
// a name while the tree is built, retranslateUi sets nothing and no slot of the dialog follows
// the by-name pattern, so the finished dialog, its focus chain included, is the same.
class Ui_AddCloudUserDialog : public ::Ui_AddCloudUserDialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_AddCloudUserDialog() : ::Ui_AddCloudUserDialog() {}

    void setupUi(QDialog *AddCloudUserDialog)
    {
        AddCloudUserDialog->setObjectName(QString());
        ::Ui_AddCloudUserDialog::setupUi(AddCloudUserDialog);
    }
};

}  // namespace vantrel
