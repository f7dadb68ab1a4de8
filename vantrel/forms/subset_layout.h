#pragma once
// The file preview form: a preview table, the file summary, the sampling row (technique, rows
// or percentage, what will be saved) and OK and Cancel. No dialog uses it yet.

#include "ui_subset_layout.h"

namespace vantrel {

// setupUi names the window "SamplingDialog" whatever name it had before.
class SubsetLayout : public Ui::SubsetLayout {
public:
    void setupUi(QDialog *SamplingDialog)
    {
        SamplingDialog->setObjectName(QString());
        Ui::SubsetLayout::setupUi(SamplingDialog);
    }
};

}  // namespace vantrel
