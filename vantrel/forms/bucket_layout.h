#pragma once
// The S3 form: the cloud configuration chooser, the access key pair, the bucket combo and the
// Browse button, in one grid inside the form's vertical layout.

#include "ui_bucket_layout.h"

namespace vantrel {

// The generated form; setupUi gives the form's widget its name whatever name it had before
// (the form compiler would keep a name given earlier). uic names each object as soon as it is
// made, before its size policy and texts, and adds the bucket combo's two items (the empty one
// and "Click load, or type bucket address") before it makes the combo editable and sets its
// current text, where a hand-written build would make it editable, empty its text and then
// append empty items named by index: nothing reads a name or the combo while the form is built,
// and either way the combo ends editable on item 0 with an empty text, so the form stays as the
// form compiler writes it. The form compiler also keeps the grid's
// spacer as a member (horizontalSpacer) where a hand-written form would make it local: nothing
// reads it, and the grid owns it either way.
class Ui_S3WidgetBase : public ::Ui_S3WidgetBase {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_S3WidgetBase() : ::Ui_S3WidgetBase() {}

    void setupUi(QWidget *S3WidgetBase)
    {
        S3WidgetBase->setObjectName(QString());
        ::Ui_S3WidgetBase::setupUi(S3WidgetBase);
    }
};

}  // namespace vantrel
