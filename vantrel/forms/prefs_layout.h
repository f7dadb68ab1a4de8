#pragma once
// The settings window: a tab holder above Save and Cancel, which reach the dialog's own accept and reject.

#include "ui_prefs_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
class Ui_SettingsDialog : public ::Ui_SettingsDialog {
public:
    void setupUi(QDialog *SettingsDialog)
    {
        SettingsDialog->setObjectName(QString());
        ::Ui_SettingsDialog::setupUi(SettingsDialog);
    }
};

}  // namespace vantrel
