#pragma once
// The save dialog's form: operation, advanced included-data options, supporting files, data
// source and destination rows, the save-secrets tick, notices and OK and Cancel.

#include "ui_persist_layout.h"

namespace vantrel {

// setupUi names the window "SaveDialog" whatever name it had before. The form is generated from
// persist_layout.ui, and the generator keeps a pointer to each spacer too (spacerItem to
// spacerItem3); nothing reads them, the layouts own the spacers.
// The generator names each object as soon as it is made, before its size policy, texts and
// other settings rather than after them, and widgets of the same size policy share one policy
// value, given each widget's own height-for-width flag just before it is set. Nothing reads an
// object name or a setting while the form is built, so the finished form is the same.
// The generator also orders the combo items its own way: it appends each item with its text
// rather than empty and then named by index, and it sets the current text of
// include_data_sampling_combo after the items exist rather than before. Nothing is connected to
// the combos yet, and either way item 0, "Include All", is current, so the finished form is the
// same.
class PersistLayout : public Ui::PersistLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    PersistLayout() : Ui::PersistLayout() {}

    void setupUi(QDialog *SaveDialog)
    {
        SaveDialog->setObjectName(QString());
        Ui::PersistLayout::setupUi(SaveDialog);
    }
};

}  // namespace vantrel
