#pragma once
// The sort window: five rows of a column and an order above OK and Cancel.
// uic names each object as soon as it is made, before its size policy and text rather than
// after them, and gives each order box its three items with their texts as it adds them, before
// the box's size policy and name, rather than adding empty items and setting their texts by
// index: nothing reads an object name or an item while the form is built, so the finished form
// is the same (three items, the empty one current), and the form stays as the form compiler
// writes it.

#include "ui_ordering_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class OrderingLayout : public Ui::OrderingLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    OrderingLayout() : Ui::OrderingLayout() {}

    void setupUi(QDialog *SortDialog)
    {
        SortDialog->setObjectName(QString());
        Ui::OrderingLayout::setupUi(SortDialog);
    }
};

}  // namespace vantrel
