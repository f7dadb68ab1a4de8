#include "prefs_window/settings_pages.h"

#include "alertbox/msg_box.h"

#include <QSpacerItem>

namespace vantrel {

namespace {

// The page's layout: the hosted widget above a spacer that takes the rest of the height.
template <class Widget>
Widget *host(SettingsTab *page, QVBoxLayout *&layout)
{
    layout = new QVBoxLayout;
    auto *widget = new Widget(page, page->runtimecontext);
    layout->addWidget(widget);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    page->setLayout(layout);
    return widget;
}

}  // namespace

SettingsMlflowTab::SettingsMlflowTab(QWidget *parent, runtimecontext::AppState *runtimecontext, UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _prepare_page(QStringLiteral("settings_mlflow_tab"));
    mlflow_conf_widget = host<SettingsMlflowWidget>(this, main_vertical_layout);
}

bool SettingsMlflowTab::verify()
{
    const std::optional<QString> fault = mlflow_conf_widget->verify();
    if (fault)
        MsgBox(this).error({.msg = *fault, .user_error = true});
    return !fault;
}

SettingsNetworkTab::SettingsNetworkTab(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _prepare_page(QStringLiteral("settings_network_tab"));
    network_widget = host<SettingsNetworkWidget>(this, main_vertical_layout);
}

bool SettingsNetworkTab::verify()
{
    const std::optional<QString> fault = network_widget->verify();
    if (fault)
        MsgBox(this).error({.msg = *fault, .user_error = true});
    return !fault;
}

SettingsGeneralTab::SettingsGeneralTab(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _prepare_page(QStringLiteral("settings_general_tab"));
    settings_general_widget = host<SettingsGeneralWidget>(this, main_vertical_layout);
}

}  // namespace vantrel
