#pragma once
// The steps window: the list of steps above the remove, edit and command-text buttons and
// OK and Cancel.

#include "ui_recipe_layout.h"

namespace vantrel {

// The generated form; setupUi gives the window its name whatever name it had before.
// uic names each object as soon as it is made, before its focus policy, tips, texts, icon and
// buttons rather than after them, and builds each icon with addFile rather than from a pixmap it
// loaded first: nothing reads an object name while the form is built, and both kinds of icon
// show the same picture, so the finished form is the same, and the form stays as the form
// compiler writes it.
class RecipeLayout : public Ui::RecipeLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    RecipeLayout() : Ui::RecipeLayout() {}

    void setupUi(QDialog *StepsDialog)
    {
        StepsDialog->setObjectName(QString());
        Ui::RecipeLayout::setupUi(StepsDialog);
    }
};

}  // namespace vantrel
