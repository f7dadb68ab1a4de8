#pragma once
// The join window: left and right worksheets with their key columns, the join style, the
// advanced options, a notes area, a help button and OK and Cancel.

#include "ui_merge_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// The form compiler keeps the six spacers as members (horizontalSpacer, horizontalSpacer_2,
// verticalSpacer to verticalSpacer_4) where a hand-written form would make them local:
// nothing reads them, and the layouts own them either way.
class Ui_join_dialog : public ::Ui_join_dialog {
public:
    void setupUi(QDialog *join_dialog)
    {
        join_dialog->setObjectName(QString());
        ::Ui_join_dialog::setupUi(join_dialog);
    }
};

}  // namespace vantrel
