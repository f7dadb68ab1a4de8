#pragma once
// The file preview form: a preview table, the file summary, the sampling row (technique, rows
// or percentage, what will be saved) and OK and Cancel. No dialog uses it yet.
// The form stays as the form compiler writes it: uic names each object as soon as it is made,
// before its size policy and texts, and gives the technique combo its "Load All" item before it
// sets the current text. Nothing reads a name or the combo while the form is built, so the
// finished form is the same: the one item, at index 0, is current.
// The form compiler also keeps the two spacers of the sampling row as members (spacerItem, the
// fixed one, and spacerItem1, the expanding one) where a hand-written form would leave them to
// their layout: nothing reads them, and horizontalLayout_2 owns them either way.

#include "ui_subset_layout.h"

namespace vantrel {

// setupUi names the window "SamplingDialog" whatever name it had before.
class SubsetLayout : public Ui::SubsetLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    SubsetLayout() : Ui::SubsetLayout() {}

    void setupUi(QDialog *SamplingDialog)
    {
        SamplingDialog->setObjectName(QString());
        Ui::SubsetLayout::setupUi(SamplingDialog);
    }
};

}  // namespace vantrel
