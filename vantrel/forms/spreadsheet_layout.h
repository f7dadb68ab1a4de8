#pragma once
// The spreadsheet round-trip window: export with sampling, the editing hints and import, in
// three framed steps above Cancel.

#include "ui_spreadsheet_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// uic names each object as soon as it is made, before its size policy, tips, texts and icon,
// sets a layout's spacing and name before its margins, and adds the "Save All" item before it
// sets the combo box's current text rather than after: nothing reads an object name or the
// current text while the form is built, so the finished form is the same (one item, current),
// and the form stays as the form compiler writes it.
// The form compiler keeps the seven spacers as members (verticalSpacer to verticalSpacer_4,
// horizontalSpacer to horizontalSpacer_3) where a hand-written form would make them local:
// nothing reads them, and the layouts own them either way.
class SpreadsheetLayout : public Ui::SpreadsheetLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    SpreadsheetLayout() : Ui::SpreadsheetLayout() {}

    void setupUi(QDialog *XLPrepDialog)
    {
        XLPrepDialog->setObjectName(QString());
        Ui::SpreadsheetLayout::setupUi(XLPrepDialog);
    }
};

}  // namespace vantrel
