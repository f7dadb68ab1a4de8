#pragma once
// The cloud user page: the account and user set-up boxes, and the box of the stored cloud users with the chosen one's details.

#include "ui_account_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the two header spacers as
// members (horizontalSpacer, horizontalSpacer_2) where a hand-written form would make them
// local: nothing reads them, and their header layouts own them either way.
// The generated setupUi names each widget and layout right after making it, before its
// size policy, other properties and texts, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
// The set-up button's icon gets its picture through QIcon::addFile (Normal, Off) where a
// hand-written form would add the loaded pixmap: the icon loads the same resource when it is
// drawn, so the button shows the same picture, and a missing one leaves it empty either way.
class Ui_SettingsCloudUserWidget : public ::Ui_SettingsCloudUserWidget {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_SettingsCloudUserWidget() : ::Ui_SettingsCloudUserWidget() {}

    void setupUi(QWidget *SettingsCloudUserWidget)
    {
        SettingsCloudUserWidget->setObjectName(QString());
        ::Ui_SettingsCloudUserWidget::setupUi(SettingsCloudUserWidget);
    }
};

}  // namespace vantrel
