#pragma once
// The cloud worker configuration dialog's form: title row, data source, sampling settings and
// cloud node boxes, the details toggle with the instance, capacity and worker groups, and the
// Reload, Replicate, OK and Cancel buttons. It connects nothing to its button box.

#include "ui_nodesetup_layout.h"

namespace vantrel {

// setupUi names the window "CloudWorkerConfigDialogBase" whatever name it had before.
class Ui_CloudWorkerConfigDialogBase : public ::Ui_CloudWorkerConfigDialogBase {
public:
    void setupUi(QDialog *CloudWorkerConfigDialogBase)
    {
        CloudWorkerConfigDialogBase->setObjectName(QString());
        ::Ui_CloudWorkerConfigDialogBase::setupUi(CloudWorkerConfigDialogBase);
    }
};

}  // namespace vantrel
