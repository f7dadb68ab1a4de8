#pragma once
// The steps window: the list of steps above the remove, edit and command-text buttons and
// OK and Cancel.

#include "ui_recipe_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
class RecipeLayout : public Ui::RecipeLayout {
public:
    void setupUi(QDialog *StepsDialog)
    {
        StepsDialog->setObjectName(QString());
        Ui::RecipeLayout::setupUi(StepsDialog);
    }
};

}  // namespace vantrel
