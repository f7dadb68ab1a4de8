#pragma once
// The code export window: data platform and code template choices, export name and options.
// The generated class also keeps pointers to its spacer items, as uic writes every form; the
// owner reaches only the widgets and layouts.

#include "ui_scriptout_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
class ScriptoutLayout : public Ui::ScriptoutLayout {
public:
    void setupUi(QDialog *CodeExportDialog)
    {
        CodeExportDialog->setObjectName(QString());
        Ui::ScriptoutLayout::setupUi(CodeExportDialog);
    }
};

}  // namespace vantrel
