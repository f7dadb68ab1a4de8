#pragma once
// The save dialog's form: operation, advanced included-data options, supporting files, data
// source and destination rows, the save-secrets tick, notices and OK and Cancel.

#include "ui_persist_layout.h"

namespace vantrel {

// setupUi names the window "SaveDialog" whatever name it had before.
class PersistLayout : public Ui::PersistLayout {
public:
    void setupUi(QDialog *SaveDialog)
    {
        SaveDialog->setObjectName(QString());
        Ui::PersistLayout::setupUi(SaveDialog);
    }
};

}  // namespace vantrel
