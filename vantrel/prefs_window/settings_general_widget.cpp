#include "prefs_window/settings_general_widget.h"

namespace vantrel {

SettingsGeneralWidget::SettingsGeneralWidget(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QWidget(parent), runtimecontext(runtimecontext), core_conf(vantrelcore::core_conf_glbl)
{
    ui.setupUi(this);
    refresh_ui();
}

void SettingsGeneralWidget::refresh_ui()
{
    // An exact, case-sensitive match: "debug" or any other level name leaves the box clear. The
    // core reads only "DEBUG" or "INFO", so nothing else can reach this test.
    ui.debug_mode_check_box->setChecked(core_conf.switch_debug_mode() == QStringLiteral("DEBUG"));
}

void SettingsGeneralWidget::save()
{
    core_conf.set_switch_debug_mode(ui.debug_mode_check_box->isChecked());
}

}  // namespace vantrel
