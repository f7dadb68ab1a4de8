#pragma once
// The pick-values window: a list of checkable values above OK and Cancel.

#include "ui_valuechooser_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// The form compiler makes each sample row inside the list and sets its check state before its
// flags, where a hand-written form would append a parentless row after its flags; no signal is
// connected yet, so the list and its rows come out the same. For the same reason the order of
// the other settings does not show: the compiler names the list and caps its width after its
// rows are made, and names the button box before it sets its orientation and buttons; nothing
// reads a name or a size while the form is built.
class ValuechooserLayout : public Ui::ValuechooserLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    ValuechooserLayout() : Ui::ValuechooserLayout() {}

    void setupUi(QDialog *PickValuesDialog)
    {
        PickValuesDialog->setObjectName(QString());
        Ui::ValuechooserLayout::setupUi(PickValuesDialog);
    }
};

}  // namespace vantrel
