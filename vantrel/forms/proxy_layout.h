#pragma once
// The network page: its header, the custom VPC and subnet, and the network proxy box with its tab order.

#include "ui_proxy_layout.h"

namespace vantrel {

// The generated form; setupUi gives the page its name whatever name it had before (the form
// compiler would keep a name given earlier). The compiler also keeps the header's spacer as a
// member (horizontalSpacer) where a hand-written form would make it local: nothing reads it,
// and the header's layout owns it either way.
// The generated setupUi names each widget and layout right after making it, before its
// size policy, other properties and texts, where a hand-written form would name it last;
// nothing reads a name while the tree is built, so the finished tree is the same.
// It also sets the eight steps of the focus order before retranslateUi and the connection of
// slots by name rather than after them; neither of those touches focus, so Tab still goes
// down the page from the VPC field to the SSL check box.
class Ui_SettingsNetworkWidget : public ::Ui_SettingsNetworkWidget {
public:
    // The compiler leaves the member references uninitialised; value-initialising the generated
    // part makes every one of them null until setupUi sets it, so a read before then finds nothing.
    Ui_SettingsNetworkWidget() : ::Ui_SettingsNetworkWidget() {}

    void setupUi(QWidget *SettingsNetworkWidget)
    {
        SettingsNetworkWidget->setObjectName(QString());
        ::Ui_SettingsNetworkWidget::setupUi(SettingsNetworkWidget);
    }
};

}  // namespace vantrel
