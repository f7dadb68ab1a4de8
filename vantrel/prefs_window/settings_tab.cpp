/*
 * Gives settings pages their shared logger and context pointer, and a size policy that grows both
 * ways.
 */
#include "prefs_window/settings_tab.h"

#include <QSizePolicy>

namespace vantrel {

SettingsTab::SettingsTab(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : QWidget(parent), logger(vantrelcore::log_manager_glbl.get_logger()), runtimecontext(runtimecontext)
{
}

void SettingsTab::_prepare_page(const QString &object_name)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // setSizePolicy() replaces the whole policy, so the height-for-width flag is carried over.
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setObjectName(object_name);
}

}  // namespace vantrel
