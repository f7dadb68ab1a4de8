/*
 * Lays out the cloud page and passes events between its user widget and the rest of the settings.
 * Saving goes down to the widget first and then out to the installed hooks; a changed user list
 * comes back up through a callback to on_ui_changed.
 */
#include "prefs_window/settings_cloud_tab.h"

#include "prefs_window/settings_hooks.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/util.h"

namespace vantrel {

namespace {

// The preferences are refreshed a little after a save, once the stored default has settled.
constexpr int REFRESH_WAIT_SECS = 5;

}  // namespace

SettingsCloudTab::SettingsCloudTab(QWidget *parent, runtimecontext::AppState *runtimecontext, CloudRegionDefPtr region,
                                   UiChanged on_ui_changed)
    : SettingsTab(parent, runtimecontext), region(std::move(region)), on_ui_changed(std::move(on_ui_changed))
{
    // Must precede the connect below, since help_button is null until the widgets exist.
    _create_widgets();
    adjustSize();
    connect(help_button, &QPushButton::clicked, this, [] { _on_help(); });
}

void SettingsCloudTab::on_save()
{
    // Saved first so that the refresh follows the stored default. If save throws, no refresh is
    // requested; if it returns early with nothing picked, the refresh is still requested.
    cloud_user_widget->save();
    SettingsHooks::installed().refresh_async(runtimecontext, REFRESH_WAIT_SECS);
}

void SettingsCloudTab::_on_help()
{
    vantrelcore::OSHelper::open_url(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION());
}

void SettingsCloudTab::_create_widgets()
{
    _prepare_page(QStringLiteral("settings_nodepane"));
    main_vertical_layout = new QVBoxLayout;
    cloud_user_widget = new SettingsCloudUserWidget(this, runtimecontext, region, [this] { _cloud_user_list_changed(); });
    main_vertical_layout->addWidget(cloud_user_widget, 0, Qt::AlignTop);
    help_button = new QPushButton(this);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // setSizePolicy replaces the whole policy, so the button's own height-for-width flag is copied
    // over.
    policy.setHeightForWidth(help_button->sizePolicy().hasHeightForWidth());
    help_button->setSizePolicy(policy);
    help_button->setText(QStringLiteral(" View detailed setup guide "));
    help_button->setObjectName(QStringLiteral("help_button"));
    main_vertical_layout->addWidget(help_button, 0, Qt::AlignBottom);
    setLayout(main_vertical_layout);
}

void SettingsCloudTab::_cloud_user_list_changed()
{
    logger.debug(QStringLiteral("Cloud user changed. refreshing..."));
    // Calling an empty std::function throws, so a page made without a callback skips it.
    if (on_ui_changed)
        on_ui_changed();
}

}  // namespace vantrel
