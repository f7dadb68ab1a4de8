#pragma once
// The settings window: a tab holder above Save and Cancel, which reach the dialog's own accept and reject.

#include "ui_prefs_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
// The generated setupUi names each widget and layout right after making it, before its
// size policy, other properties and texts, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
// The compiler adds each placeholder page with an empty title and then sets "Tab 1" or
// "Tab 2" where a hand-written form would pass the title to addTab; nothing runs in between,
// so each page stands in the tab widget with its title all the same.
class Ui_SettingsDialog : public ::Ui_SettingsDialog {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_SettingsDialog() : ::Ui_SettingsDialog() {}

    void setupUi(QDialog *SettingsDialog)
    {
        SettingsDialog->setObjectName(QString());
        ::Ui_SettingsDialog::setupUi(SettingsDialog);
    }
};

}  // namespace vantrel
