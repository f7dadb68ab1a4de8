#pragma once
// The MLflow page: the shared tracking database connection text and the artifact store address, with a note.

#include "ui_tracker_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the header's spacer as a
// member (horizontalSpacer) where a hand-written form would make it local: nothing reads it,
// and the header's layout owns it either way.
// The generated setupUi names each widget and layout right after making it, before its
// size policy, other properties and texts, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
class Ui_SettingsMlflowConfWidget : public ::Ui_SettingsMlflowConfWidget {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_SettingsMlflowConfWidget() : ::Ui_SettingsMlflowConfWidget() {}

    void setupUi(QWidget *SettingsMlflowConfWidget)
    {
        SettingsMlflowConfWidget->setObjectName(QString());
        ::Ui_SettingsMlflowConfWidget::setupUi(SettingsMlflowConfWidget);
    }
};

}  // namespace vantrel
