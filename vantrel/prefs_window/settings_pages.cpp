#include "prefs_window/settings_pages.h"

#include <QSpacerItem>

#include <memory>

namespace vantrel {

namespace {

// The page's layout: the hosted widget above a spacer that takes the rest of the height.
template <class Widget>
Widget *host(SettingsTab *page, QVBoxLayout *&layout)
{
    // Nothing is caught here: an error from the widget's constructor leaves the page's
    // constructor as it is and the dialog goes on without the page. The widgets fill themselves
    // from values the core configuration has already parsed, so no stored value makes them
    // raise; the dialog's own hook stands in for such an error in its tests.
    auto owned = std::make_unique<QVBoxLayout>();
    auto *widget = new Widget(page, page->runtimecontext);
    layout = owned.release();
    layout->addWidget(widget);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    page->setLayout(layout);
    return widget;
}

}  // namespace

SettingsMlflowTab::SettingsMlflowTab(QWidget *parent, runtimecontext::AppState *runtimecontext, UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _create_widgets();
}

void SettingsMlflowTab::_create_widgets()
{
    _prepare_page(QStringLiteral("settings_mlflow_tab"));
    mlflow_conf_widget = host<SettingsMlflowWidget>(this, main_vertical_layout);
}

SettingsNetworkTab::SettingsNetworkTab(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _create_widgets();
}

void SettingsNetworkTab::_create_widgets()
{
    _prepare_page(QStringLiteral("settings_network_tab"));
    network_widget = host<SettingsNetworkWidget>(this, main_vertical_layout);
}

SettingsGeneralTab::SettingsGeneralTab(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), on_ui_changed(std::move(on_ui_changed))
{
    _create_widgets();
}

void SettingsGeneralTab::_create_widgets()
{
    _prepare_page(QStringLiteral("settings_general_tab"));
    settings_general_widget = host<SettingsGeneralWidget>(this, main_vertical_layout);
}

}  // namespace vantrel
