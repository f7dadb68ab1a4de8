#pragma once
// The S3 form: the cloud configuration chooser, the access key pair, the bucket combo and the
// Browse button, in one grid inside the form's vertical layout.

#include "ui_bucket_layout.h"

namespace vantrel {

// The generated form; setupUi gives the form's widget its name whatever name it had before
// (the form compiler would keep a name given earlier). The form compiler also keeps the grid's
// spacer as a member (horizontalSpacer) where a hand-written form would make it local: nothing
// reads it, and the grid owns it either way.
class Ui_S3WidgetBase : public ::Ui_S3WidgetBase {
public:
    void setupUi(QWidget *S3WidgetBase)
    {
        S3WidgetBase->setObjectName(QString());
        ::Ui_S3WidgetBase::setupUi(S3WidgetBase);
    }
};

}  // namespace vantrel
