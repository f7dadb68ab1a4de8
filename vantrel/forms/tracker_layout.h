#pragma once
// The MLflow page: the shared tracking database connection text and the artifact store address, with a note.

#include "ui_tracker_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the header's spacer as a
// member (horizontalSpacer) where a hand-written form would make it local: nothing reads it,
// and the header's layout owns it either way.
class Ui_SettingsMlflowConfWidget : public ::Ui_SettingsMlflowConfWidget {
public:
    void setupUi(QWidget *SettingsMlflowConfWidget)
    {
        SettingsMlflowConfWidget->setObjectName(QString());
        ::Ui_SettingsMlflowConfWidget::setupUi(SettingsMlflowConfWidget);
    }
};

}  // namespace vantrel
