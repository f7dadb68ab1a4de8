#pragma once
// The sort window: five rows of a column and an order above OK and Cancel.

#include "ui_ordering_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class OrderingLayout : public Ui::OrderingLayout {
public:
    void setupUi(QDialog *SortDialog)
    {
        SortDialog->setObjectName(QString());
        Ui::OrderingLayout::setupUi(SortDialog);
    }
};

}  // namespace vantrel
