#pragma once
// The cloud worker configuration dialog's form: title row, data source, sampling settings and
// cloud node boxes, the details toggle with the instance, capacity and worker groups, and the
// Reload, Replicate, OK and Cancel buttons. It connects nothing to its button box.
// The generated class also keeps pointers to its two spacer items, as uic writes every form; the
// dialog reaches only the widgets and layouts. uic also names each object as soon as it is made,
// before its size policy, texts and icon rather than after them: nothing reads an object name
// while the form is built, so the finished form is the same, and the form stays as the form
// compiler writes it.

#include "ui_nodesetup_layout.h"

namespace vantrel {

// setupUi names the window "CloudWorkerConfigDialogBase" whatever name it had before.
class Ui_CloudWorkerConfigDialogBase : public ::Ui_CloudWorkerConfigDialogBase {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    Ui_CloudWorkerConfigDialogBase() : ::Ui_CloudWorkerConfigDialogBase() {}

    void setupUi(QDialog *CloudWorkerConfigDialogBase)
    {
        CloudWorkerConfigDialogBase->setObjectName(QString());
        ::Ui_CloudWorkerConfigDialogBase::setupUi(CloudWorkerConfigDialogBase);
    }
};

}  // namespace vantrel
