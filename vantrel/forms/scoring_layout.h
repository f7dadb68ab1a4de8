#pragma once
// The predict dialog's form: model location and path rows with the path picker and Load, the
// model details frame with the feature grid, Open Model Worksheet, and OK and Cancel.

#include "ui_scoring_layout.h"

namespace vantrel {

// setupUi names the window "PredictDialog" whatever name it had before.
class ScoringLayout : public Ui::ScoringLayout {
public:
    void setupUi(QDialog *PredictDialog)
    {
        PredictDialog->setObjectName(QString());
        Ui::ScoringLayout::setupUi(PredictDialog);
    }
};

}  // namespace vantrel
