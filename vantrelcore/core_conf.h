#pragma once
// The engine's configuration module: the logger and the user's settings (core_conf_glbl).
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/log_manager.h"
