#pragma once
// The cloud user dialog's form: the AWS header, the grid of region, profile, key, new-user and
// MFA fields, the status line and the bottom row with "No cloud account?" and OK and Cancel.
// It connects nothing to its button box.

#include "ui_accountwizard_layout.h"
