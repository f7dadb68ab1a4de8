#pragma once
// The preview widget: the "Read all columns" check box, the column-selection label, the preview
// table and the read-only text box, in two nested vertical layouts.

#include "ui_peek_layout.h"

namespace vantrel {

// The generated form; setupUi gives the widget its name whatever name it had before (the form
// compiler would keep a name given earlier).
class Ui_PreviewWidgetBase : public ::Ui_PreviewWidgetBase {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_PreviewWidgetBase() : ::Ui_PreviewWidgetBase() {}

    void setupUi(QWidget *PreviewWidgetBase)
    {
        PreviewWidgetBase->setObjectName(QString());
        ::Ui_PreviewWidgetBase::setupUi(PreviewWidgetBase);
    }
};

using PeekLayout = Ui_PreviewWidgetBase;

}  // namespace vantrel
