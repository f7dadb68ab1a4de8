#pragma once
// The cloud user page: the account and user set-up boxes, and the box of the stored cloud users with the chosen one's details.

#include "ui_account_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier).
class Ui_SettingsCloudUserWidget : public ::Ui_SettingsCloudUserWidget {
public:
    void setupUi(QWidget *SettingsCloudUserWidget)
    {
        SettingsCloudUserWidget->setObjectName(QString());
        ::Ui_SettingsCloudUserWidget::setupUi(SettingsCloudUserWidget);
    }
};

}  // namespace vantrel
