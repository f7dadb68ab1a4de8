#pragma once
// The code export window: data platform and code template choices, export name and options.
// The generated class also keeps pointers to its spacer items, as uic writes every form; the
// owner reaches only the widgets and layouts. uic also names each object as soon as it is made,
// before its size policy, texts and icon rather than after them: nothing reads an object name
// while the form is built, so the finished form is the same, and the form stays as the form
// compiler writes it.

#include "ui_scriptout_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before (the form
// compiler would keep a name given earlier).
class ScriptoutLayout : public Ui::ScriptoutLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    ScriptoutLayout() : Ui::ScriptoutLayout() {}

    void setupUi(QDialog *CodeExportDialog)
    {
        CodeExportDialog->setObjectName(QString());
        Ui::ScriptoutLayout::setupUi(CodeExportDialog);
    }
};

}  // namespace vantrel
