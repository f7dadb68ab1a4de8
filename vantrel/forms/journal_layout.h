#pragma once
// The log window: a plain-text area above OK and Save.

#include "ui_journal_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class JournalLayout : public Ui::JournalLayout {
public:
    void setupUi(QDialog *ActivityLogDialog)
    {
        ActivityLogDialog->setObjectName(QString());
        Ui::JournalLayout::setupUi(ActivityLogDialog);
    }
};

}  // namespace vantrel
