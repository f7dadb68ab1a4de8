#pragma once
// The general page: the logging box with the debug level switch.

#include "ui_basics_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier).
// The generated setupUi names each widget and layout right after making it, before its
// size policy, other properties and texts, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
class Ui_SettingsGeneralWidget : public ::Ui_SettingsGeneralWidget {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_SettingsGeneralWidget() : ::Ui_SettingsGeneralWidget() {}

    void setupUi(QWidget *SettingsGeneralWidget)
    {
        SettingsGeneralWidget->setObjectName(QString());
        ::Ui_SettingsGeneralWidget::setupUi(SettingsGeneralWidget);
    }
};

}  // namespace vantrel
