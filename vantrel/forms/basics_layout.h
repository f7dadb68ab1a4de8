#pragma once
// The general page: the logging box with the debug level switch.

#include "ui_basics_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier).
class Ui_SettingsGeneralWidget : public ::Ui_SettingsGeneralWidget {
public:
    void setupUi(QWidget *SettingsGeneralWidget)
    {
        SettingsGeneralWidget->setObjectName(QString());
        ::Ui_SettingsGeneralWidget::setupUi(SettingsGeneralWidget);
    }
};

}  // namespace vantrel
