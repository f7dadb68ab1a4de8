#pragma once
// The network page: its header, the custom VPC and subnet, and the network proxy box with its tab order.

#include "ui_proxy_layout.h"

namespace vantrel {
using ::Ui_SettingsNetworkWidget;
}
