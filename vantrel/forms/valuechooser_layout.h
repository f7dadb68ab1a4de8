#pragma once
// The pick-values window: a list of checkable values above OK and Cancel.

#include "ui_valuechooser_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class ValuechooserLayout : public Ui::ValuechooserLayout {
public:
    void setupUi(QDialog *PickValuesDialog)
    {
        PickValuesDialog->setObjectName(QString());
        Ui::ValuechooserLayout::setupUi(PickValuesDialog);
    }
};

}  // namespace vantrel
