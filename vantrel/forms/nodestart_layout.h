#pragma once
// The launch dialog's form: family and type lists with the type warning, the type's features,
// the advanced options toggle and section (node version with its warning, name, disk size,
// auto shut-down) and the OK and Cancel buttons. It connects only Cancel to reject.

#include "ui_nodestart_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
// The generated setupUi names each widget and layout right after making it, before its
// size policy, sizes, text and other properties, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
// The generator also keeps a pointer to each of the four unnamed spacers (spacerItem, the
// fixed gap beside the picture, spacerItem1 and spacerItem2, the two fixed gaps of the page,
// and spacerItem3, the stretch at the end of the shut-down row) where a hand-written form would
// leave them to locals; nothing reads them, the layouts that received them own them.
class Ui_CloudLaunchDialog : public ::Ui_CloudLaunchDialog {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_CloudLaunchDialog() : ::Ui_CloudLaunchDialog() {}

    void setupUi(QDialog *CloudLaunchDialog)
    {
        CloudLaunchDialog->setObjectName(QString());
        ::Ui_CloudLaunchDialog::setupUi(CloudLaunchDialog);
    }
};

}  // namespace vantrel
