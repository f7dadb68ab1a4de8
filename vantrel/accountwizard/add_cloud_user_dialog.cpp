#include "accountwizard/add_cloud_user_dialog.h"

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/user_manager.h"
#include "vantrelcore/docs/vtl_docs_page_url.h"
#include "vantrelcore/util.h"

#include <QCloseEvent>

namespace vantrel {

AddCloudUserDialog::AddCloudUserDialog(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       vantrelcore::CloudRegionDefPtr region, const std::optional<QString> &access_key,
                                       const std::optional<QString> &secret_key)
    : VTLDialog(parent, runtimecontext), region(std::move(region)), ui(std::make_unique<Ui_AddCloudUserDialog>())
{
    ui->setupUi(this);
    if (icons)
        setWindowIcon(icons->cloud_icon);
    _setup_ui();
    _create_event_handlers();
    save_user_info_thread = nullptr;
    create_user_thread = nullptr;
    if (access_key && !access_key->isEmpty())
        ui->aws_access_key_edit->setText(*access_key);
    if (secret_key && !secret_key->isEmpty())
        ui->aws_secret_key_edit->setText(*secret_key);
}

AddCloudUserDialog::~AddCloudUserDialog() = default;

void AddCloudUserDialog::_setup_ui()
{
    _initialize_ui_visibility();
    _load_regions();
    _initialize_local_profile();
    adjustSize();
}

void AddCloudUserDialog::_initialize_ui_visibility()
{
    _change_visibility_access_key_controls(false);
    _change_visibility_create_new_user_controls(false);
    _enable_mfa_check();
    _hide_process_message();
}

void AddCloudUserDialog::_load_regions()
{
    ui->cloud_region_combo->addItem(QStringLiteral("Please select"));
    for (const vantrelcore::CloudRegionDefPtr &def : vantrelcore::CloudRegions::region_list()) {
        if (!def || !_region_is_listed(*def))
            continue;
        ui->cloud_region_combo->addItem(def->long_name + QStringLiteral("  [") + def->name + QStringLiteral("] "),
                                        QVariant::fromValue(def));
    }
    if (!region)
        return;
    // Equal definitions count as the same region.
    for (int i = 1; i < ui->cloud_region_combo->count(); ++i) {
        const auto def = ui->cloud_region_combo->itemData(i).value<vantrelcore::CloudRegionDefPtr>();
        if (def && def->cloud == region->cloud && def->name == region->name) {
            ui->cloud_region_combo->setCurrentIndex(i);
            return;
        }
    }
}

bool AddCloudUserDialog::_region_is_listed(const vantrelcore::CloudRegionDef &region)
{
    return !region.cloud.toLower().startsWith(QStringLiteral("local"));
}

// The names come from the vendor's own credentials and config files, read directly: no client
// library is loaded, so listing cannot fail. A file that cannot be read offers no profile and
// the dialog asks for typed keys, which the user can always give.
QStringList AddCloudUserDialog::_get_aws_local_profiles()
{
    return vantrelcore::aws_profile_names();
}

void AddCloudUserDialog::_set_aws_local_profile_combobox_items(const QStringList &profiles)
{
    ui->aws_local_profile_combobox->clear();
    for (const QString &name : profiles)
        ui->aws_local_profile_combobox->addItem(name, name);
}

void AddCloudUserDialog::_initialize_local_profile()
{
    const QStringList names = _get_aws_local_profiles();
    if (!names.isEmpty()) {
        _set_aws_local_profile_combobox_items(names);
        return;
    }
    ui->aws_local_profile_label->setVisible(false);
    ui->aws_local_profile_combobox->setVisible(false);
    ui->i_will_enter_my_credentials_checkbox->setVisible(false);
    _change_visibility_access_key_controls(true);
}

void AddCloudUserDialog::_create_event_handlers()
{
    connect(ui->button_box, &QDialogButtonBox::accepted, this, &AddCloudUserDialog::_on_ok);
    connect(ui->button_box, &QDialogButtonBox::rejected, this, &AddCloudUserDialog::_on_cancel);
    connect(ui->create_new_user_checkbox, &QCheckBox::stateChanged, this, &AddCloudUserDialog::_create_new_user_checkbox_changed);
    connect(ui->i_will_enter_my_credentials_checkbox, &QCheckBox::stateChanged, this,
            &AddCloudUserDialog::_i_will_enter_my_credentials_checkbox_changed);
    connect(ui->enable_mfa_check, &QCheckBox::stateChanged, this, &AddCloudUserDialog::_enable_mfa_check);
    connect(ui->no_cloud_account_button, &QPushButton::clicked, this, &AddCloudUserDialog::_on_no_cloud_account_button);
}

void AddCloudUserDialog::_create_new_user_checkbox_changed()
{
    _change_visibility_create_new_user_controls(ui->create_new_user_checkbox->isChecked());
}

void AddCloudUserDialog::_i_will_enter_my_credentials_checkbox_changed()
{
    const bool manual = ui->i_will_enter_my_credentials_checkbox->isChecked();
    _change_visibility_access_key_controls(manual);
    _change_enabled_state_local_profile(!manual);
}

void AddCloudUserDialog::_enable_mfa_check()
{
    const bool mfa = ui->enable_mfa_check->isChecked();
    ui->mfa_label->setVisible(mfa);
    ui->mfe_edit->setVisible(mfa);
    if (!mfa)
        ui->mfe_edit->setText(QString());
}

void AddCloudUserDialog::_on_no_cloud_account_button()
{
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("If you do not have an Amazon Web Services (AWS) account you can create one for free.\n\n"
                               "Would you like to view the cloud setup guide?"),
         .title = QStringLiteral("Cloud account needed"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes,
         .custom_pixmap_resource = QStringLiteral(":/rc/img/toolbar/cloud.png")});
    if (answer == MsgBox::Yes)
        _open_setup_guide();
}

void AddCloudUserDialog::_open_setup_guide()
{
    vantrelcore::OSHelper::open_url(vantrelcore::VTLDocsPageUrl::CLOUD_ACTIVATION());
}

void AddCloudUserDialog::_change_visibility_access_key_controls(bool visible)
{
    ui->aws_access_key_edit->setVisible(visible);
    ui->aws_access_key_label->setVisible(visible);
    ui->aws_secret_key_edit->setVisible(visible);
    ui->aws_secret_key_label->setVisible(visible);
}

void AddCloudUserDialog::_change_visibility_create_new_user_controls(bool visible)
{
    ui->username_edit->setVisible(visible);
    ui->username_label->setVisible(visible);
    ui->email_edit->setVisible(visible);
    ui->email_label->setVisible(visible);
    ui->is_vtl_admin_check->setVisible(visible);
}

void AddCloudUserDialog::_change_enabled_state_local_profile(bool enabled)
{
    ui->aws_local_profile_combobox->setEnabled(enabled);
    ui->aws_local_profile_label->setEnabled(enabled);
}

void AddCloudUserDialog::_change_enabled_state_button_box(bool enabled)
{
    ui->button_box->setEnabled(enabled);
}

void AddCloudUserDialog::_show_process_message(const QString &message)
{
    ui->process_status_label->setText(message);
    ui->process_status_label->show();
}

void AddCloudUserDialog::_hide_process_message()
{
    ui->process_status_label->hide();
}

void AddCloudUserDialog::_set_control_in_valid(QWidget *widget)
{
    // The animator's own display time (3000 ms) applies. Tests check that the mark goes and the
    // field's look comes back, not how long it stayed: that would depend on the machine's speed.
    widget_animator->set_animation_to_widget(widget, QStringLiteral("border: 1px solid red"));
}

vantrelcore::CloudRegionDefPtr AddCloudUserDialog::_selected_cloud_region_def() const
{
    return ui->cloud_region_combo->currentData().value<vantrelcore::CloudRegionDefPtr>();
}

// While a job runs, Escape and the window's close button leave the dialog open: closed, the
// dialog could no longer show the job's failure or its question, and the user would not learn
// whether a default cloud user was stored. The buttons are off meanwhile, so Cancel cannot either.
void AddCloudUserDialog::reject()
{
    // While a job runs the dialog stays open: the job's finish handler still runs here and may
    // ask a question about its failure, which must not pop up over a dialog the user already
    // left, and the caller's exec() must report the job's outcome, not an early rejection.
    if (_working)
        return;
    VTLDialog::reject();
}

void AddCloudUserDialog::closeEvent(QCloseEvent *event)
{
    if (_working) {
        event->ignore();
        return;
    }
    VTLDialog::closeEvent(event);
}

}  // namespace vantrel
