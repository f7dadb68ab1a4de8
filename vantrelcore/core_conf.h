#pragma once
// The engine's configuration module: the logger now, the user's settings later.
#include "vantrelcore/log_manager.h"
