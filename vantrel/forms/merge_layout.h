#pragma once
// The join window: left and right worksheets with their key columns, the join style, the
// advanced options, a notes area, a help button and OK and Cancel.
// uic names each object as soon as it is made, before its size policy, sizes, font and text
// rather than after them, and gives the join style box its five items with their texts as it
// adds them, before the box's size policy, layout direction and name, rather than adding empty
// items and setting their texts by index: nothing reads an object name or an item while the
// form is built and nothing is connected to the box yet, so the finished form is the same (five
// items, "Left (Default)" current), and the form stays as the form compiler writes it.

#include "ui_merge_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// The form compiler keeps the six spacers as members (horizontalSpacer, horizontalSpacer_2,
// verticalSpacer to verticalSpacer_4) where a hand-written form would make them local:
// nothing reads them, and the layouts own them either way.
class Ui_join_dialog : public ::Ui_join_dialog {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_join_dialog() : ::Ui_join_dialog() {}

    void setupUi(QDialog *join_dialog)
    {
        join_dialog->setObjectName(QString());
        ::Ui_join_dialog::setupUi(join_dialog);
    }
};

}  // namespace vantrel
