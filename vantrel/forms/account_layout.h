#pragma once
// The cloud user page: the account and user set-up boxes, and the box of the stored cloud users with the chosen one's details.

#include "ui_account_layout.h"

namespace vantrel {
using ::Ui_SettingsCloudUserWidget;
}
