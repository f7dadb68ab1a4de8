#pragma once
// The body of the "Other" page: the detailed (debug) logging switch. GUI thread.

#include "forms/basics_layout.h"
#include "vantrelcore/core_conf.h"

#include <QWidget>

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class SettingsGeneralWidget : public QWidget {
public:
    SettingsGeneralWidget(QWidget *parent, runtimecontext::AppState *runtimecontext);

    // Ticked exactly while the core reads "DEBUG".
    void refresh_ui();
    void save();

    runtimecontext::AppState *runtimecontext = nullptr;
    vantrelcore::CoreConf &core_conf;
    Ui_SettingsGeneralWidget ui;
};

}  // namespace vantrel
