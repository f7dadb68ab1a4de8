#pragma once
// The spreadsheet round-trip window: export with sampling, the editing hints and import, in
// three framed steps above Cancel.

#include "ui_spreadsheet_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class SpreadsheetLayout : public Ui::SpreadsheetLayout {
public:
    void setupUi(QDialog *XLPrepDialog)
    {
        XLPrepDialog->setObjectName(QString());
        Ui::SpreadsheetLayout::setupUi(XLPrepDialog);
    }
};

}  // namespace vantrel
