#pragma once
// The network page: its header, the custom VPC and subnet, and the network proxy box with its tab order.

#include "ui_proxy_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the header's spacer as a
// member (horizontalSpacer) where a hand-written form would make it local: nothing reads it,
// and the header's layout owns it either way.
class Ui_SettingsNetworkWidget : public ::Ui_SettingsNetworkWidget {
public:
    void setupUi(QWidget *SettingsNetworkWidget)
    {
        SettingsNetworkWidget->setObjectName(QString());
        ::Ui_SettingsNetworkWidget::setupUi(SettingsNetworkWidget);
    }
};

}  // namespace vantrel
