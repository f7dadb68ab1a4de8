#pragma once
// The launch dialog's form: family and type lists with the type warning, the type's features,
// the advanced options toggle and section (node version with its warning, name, disk size,
// auto shut-down) and the OK and Cancel buttons. It connects only Cancel to reject.

#include "ui_nodestart_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
class Ui_CloudLaunchDialog : public ::Ui_CloudLaunchDialog {
public:
    void setupUi(QDialog *CloudLaunchDialog)
    {
        CloudLaunchDialog->setObjectName(QString());
        ::Ui_CloudLaunchDialog::setupUi(CloudLaunchDialog);
    }
};

}  // namespace vantrel
