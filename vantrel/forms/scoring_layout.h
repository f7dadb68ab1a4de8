#pragma once
// The predict dialog's form: model location and path rows with the path picker and Load, the
// model details frame with the feature grid, Open Model Worksheet, and OK and Cancel.

#include "ui_scoring_layout.h"

namespace vantrel {

// The form compiler's class, so that the form stays a .ui file Designer can edit; setupUi names
// the window "PredictDialog" whatever name it had before. The form compiler keeps the five
// spacers as members (spacerItem to spacerItem4) where a hand-written form would leave them to
// their layouts: nothing reads them, and the layouts own them either way.
class ScoringLayout : public Ui::ScoringLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    ScoringLayout() : Ui::ScoringLayout() {}

    void setupUi(QDialog *PredictDialog)
    {
        PredictDialog->setObjectName(QString());
        Ui::ScoringLayout::setupUi(PredictDialog);
    }
};

}  // namespace vantrel
