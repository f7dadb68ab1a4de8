#pragma once
// The log window: a plain-text area above OK and Save. uic names each object as soon as it is
// made, before its scroll-bar policy or buttons rather than after them: nothing reads an object
// name while the form is built, so the finished form is the same, and the form stays as the form
// compiler writes it.

#include "ui_journal_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class JournalLayout : public Ui::JournalLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    JournalLayout() : Ui::JournalLayout() {}

    void setupUi(QDialog *ActivityLogDialog)
    {
        ActivityLogDialog->setObjectName(QString());
        Ui::JournalLayout::setupUi(ActivityLogDialog);
    }
};

}  // namespace vantrel
