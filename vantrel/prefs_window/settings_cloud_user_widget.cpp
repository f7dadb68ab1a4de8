#include "prefs_window/settings_cloud_user_widget.h"

#include "eventhub/signal_registry.h"
#include "prefs_window/settings_hooks.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace vantrel {

SettingsCloudUserWidget::SettingsCloudUserWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                                 CloudRegionDefPtr region, std::function<void()> cloud_user_list_changed)
    : QWidget(parent),
      logger(vantrelcore::log_manager_glbl.get_logger()),
      runtimecontext(runtimecontext),
      region(std::move(region)),
      cloud_user_list_changed(std::move(cloud_user_list_changed)),
      core_conf(vantrelcore::core_conf_glbl)
{
    ui.setupUi(this);
    const QString guide = vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION();
    if (!guide.isEmpty())
        ui.create_aws_acct_desc->setText(
            ui.create_aws_acct_desc->text().replace(FORM_GUIDE_URL, QString(guide).toHtmlEscaped()));
    connect(ui.config_combobox, &QComboBox::currentIndexChanged, this, [this] { _selected_cloud_config_changed(); });
    connect(ui.create_user_button, &QPushButton::clicked, this, [this] { show_add_cloud_user_dialog(); });
    refresh_ui();
}

vantrelcore::CloudConfManager &SettingsCloudUserWidget::_conf_manager() const
{
    if (!runtimecontext || !runtimecontext->cloud_manager || !runtimecontext->cloud_manager->cloud_conf_manager)
        throw vantrelcore::VTLError(QStringLiteral("The cloud configurations cannot be read."));
    return *runtimecontext->cloud_manager->cloud_conf_manager;
}

vantrelcore::CloudConfPtr SettingsCloudUserWidget::_get_default_cloud_conf() const
{
    return _conf_manager().get_default_cloud_conf();
}

void SettingsCloudUserWidget::save()
{
    const std::optional<int> index = _get_selected_cloud_user_list_index();
    // Nothing picked (the new-user view, where the selector was never filled) or the create-new
    // entry (current only while there is no default): there is no configuration to make the
    // default, so the stored index and the current region stay as they are.
    if (!index || *index < 0)
        return;
    core_conf.cloud.default_config_index = *index;
    const vantrelcore::CloudConfPtr conf = _get_default_cloud_conf();
    if (conf && runtimecontext && runtimecontext->signals)
        runtimecontext->signals->on_cloud_set_current_region(conf->cloud_region_def);
}

void SettingsCloudUserWidget::refresh_ui()
{
    if (!core_conf.cloud_config_list.isEmpty())
        _prepare_ui_for_existing_user();
    else
        _prepare_ui_for_new_user();
}

void SettingsCloudUserWidget::show_add_cloud_user_dialog(CloudRegionDefPtr region, std::optional<QString> access_key,
                                                         std::optional<QString> secret_key)
{
    const std::unique_ptr<QDialog> dialog = SettingsHooks::installed().create_add_cloud_user_dialog(
        {.parent = this,
         .runtimecontext = runtimecontext,
         .region = region ? std::move(region) : this->region,
         .access_key = std::move(access_key),
         .secret_key = std::move(secret_key)});
    if (dialog->exec() == 0)
        return;
    const vantrelcore::CloudConfPtr conf = _get_default_cloud_conf();
    logger.debug(QStringLiteral("User Saved : ") + (conf ? conf->user_name : QString()));
    refresh_ui();
    if (cloud_user_list_changed)
        cloud_user_list_changed();
}

QString SettingsCloudUserWidget::shortened_key(const QString &key)
{
    if (key.size() <= 6)
        return {};
    return key.left(3) + QStringLiteral("...") + key.right(3);
}

void SettingsCloudUserWidget::_prepare_ui_for_new_user()
{
    _set_new_user_controls_visible(true);
    _set_existing_user_controls_visible(false);
}

void SettingsCloudUserWidget::_prepare_ui_for_existing_user()
{
    _populate_cloud_config_combobox();
    _set_new_user_controls_visible(false);
    _set_existing_user_controls_visible(true);
}

void SettingsCloudUserWidget::_set_new_user_controls_visible(bool visible)
{
    ui.create_aws_acct_group_box->setVisible(visible);
    ui.new_user_group_box->setVisible(visible);
}

void SettingsCloudUserWidget::_set_existing_user_controls_visible(bool visible)
{
    ui.existing_user_group_box->setVisible(visible);
}

void SettingsCloudUserWidget::_populate_cloud_config_combobox()
{
    ui.config_combobox->clear();
    std::optional<int> default_position;
    const QList<vantrelcore::CloudConfPtr> confs = _conf_manager().get_cloud_config_list();
    for (int i = 0; i < confs.size(); ++i) {
        QString text = confs.at(i)->user_name + QLatin1Char('-') + confs.at(i)->account_id;
        if (core_conf.cloud.default_config_index == i) {
            text += DEFAULT_MARKER;
            default_position = i;
        }
        ui.config_combobox->addItem(text, i);
    }
    ui.config_combobox->addItem(CREATE_NEW_TEXT, -1);
    // Position 0 became current by itself when the first item was added.
    if (default_position && *default_position > 0)
        ui.config_combobox->setCurrentIndex(*default_position);
}

void SettingsCloudUserWidget::_selected_cloud_config_changed()
{
    const std::optional<int> index = _get_selected_cloud_user_list_index();
    if (!index)
        return;
    if (*index == -1) {
        _set_cloud_combo_default_index();
        show_add_cloud_user_dialog();
        return;
    }
    _show_cloud_conf_details(*index);
}

void SettingsCloudUserWidget::_set_cloud_combo_default_index()
{
    const int index = core_conf.cloud.default_config_index;
    if (index < 0)
        return;
    {
        // The blocker hands the selector back with its signals as it found them (live on every
        // path that gets here), also when setting the index throws; forcing them on instead
        // would undo a caller's own blocking.
        const QSignalBlocker blocker(ui.config_combobox);
        ui.config_combobox->setCurrentIndex(index);
    }
    // The labels follow the configuration the selector went back to: left alone they would
    // describe one configuration while the selector names another, and Save stores the latter.
    if (index < core_conf.cloud_config_list.size())
        _show_cloud_conf_details(index);
}

std::optional<int> SettingsCloudUserWidget::_get_selected_cloud_user_list_index() const
{
    if (ui.config_combobox->currentIndex() < 0)
        return std::nullopt;
    const QVariant data = ui.config_combobox->currentData();
    // Every entry the selector adds carries an integer; anything else is a fault that must stop
    // here in every build, or its data would read as 0 and name the first configuration.
    if (data.typeId() != QMetaType::Int)
        throw vantrelcore::VTLError(QStringLiteral("The chosen cloud configuration entry carries no list index."));
    return data.toInt();
}

void SettingsCloudUserWidget::_show_cloud_conf_details(int list_index)
{
    // Any index the stored list does not hold stops here, a negative one too: read unchecked it
    // would fall outside the list (the create-new entry's -1 never reaches this point).
    if (list_index < 0 || list_index >= core_conf.cloud_config_list.size())
        throw vantrelcore::VTLError(QStringLiteral("The chosen cloud configuration is not stored."));
    const vantrelcore::CloudConfPtr conf = _conf_manager().from_conf_dict(core_conf.cloud_config_list.at(list_index));
    ui.profile_value_label->setText(conf->profile);
    ui.account_id_value_label->setText(conf->account_id);
    ui.username_value_label->setText(conf->user_name);
    ui.access_key_value_label->setText(shortened_key(conf->access_key));
    // No part of the secret key is ever shown: where the access key would show its shortened
    // text the secret shows a mask, and a secret too short to shorten leaves the label empty.
    ui.secret_key_value_label->setText(shortened_key(conf->secret_key).isEmpty() ? QString() : SECRET_SHOWN);
    // The MFA device label is left as the form made it (empty): the selector never writes it.
}

}  // namespace vantrel
