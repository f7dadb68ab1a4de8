#pragma once
// The cloud user dialog: the user picks a local AWS profile or types a key pair, a default
// region, optionally a new minimum-privileged user and an MFA device; OK checks the form and
// runs the save or create job, whose success accepts the dialog. While a job runs the buttons
// are disabled and Escape and the close button are ignored. GUI thread.

#include "forms/accountwizard_layout.h"
#include "accountwizard/create_user_thread.h"
#include "accountwizard/save_user_info_thread.h"
#include "commonwidgets/vtl_dialog.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <memory>
#include <optional>

namespace vantrel {

class AddCloudUserDialog : public VTLDialog {
public:
    static inline const QString PROFILE_NOT_USABLE_MSG = QStringLiteral("The selected AWS profile could not be used.");

    AddCloudUserDialog(QWidget *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                       const std::optional<QString> &access_key = std::nullopt,
                       const std::optional<QString> &secret_key = std::nullopt);
    ~AddCloudUserDialog() override;

    // The names of this user's AWS credential profiles; empty when there is none.
    static QStringList _get_aws_local_profiles();

    vantrelcore::CloudRegionDefPtr region;
    std::unique_ptr<Ui_AddCloudUserDialog> ui;
    SaveUserInfoThread *save_user_info_thread = nullptr;
    CreateUserThread *create_user_thread = nullptr;

    // A job runs: the dialog cannot be left.
    bool is_working() const { return _working; }

    void reject() override;

    void _setup_ui();
    void _initialize_ui_visibility();
    void _load_regions();
    // Whether the region list offers the region: every cloud but a local one, whatever the
    // letter case of its name.
    static bool _region_is_listed(const vantrelcore::CloudRegionDef &region);
    void _initialize_local_profile();
    void _set_aws_local_profile_combobox_items(const QStringList &profiles);
    void _create_event_handlers();
    void _create_new_user_checkbox_changed();
    void _i_will_enter_my_credentials_checkbox_changed();
    void _enable_mfa_check();
    void _on_no_cloud_account_button();
    void _change_visibility_access_key_controls(bool visible);
    void _change_visibility_create_new_user_controls(bool visible);
    void _change_enabled_state_local_profile(bool enabled);
    void _change_enabled_state_button_box(bool enabled);
    void _show_process_message(const QString &message);
    void _hide_process_message();
    vantrelcore::CloudRegionDefPtr _selected_cloud_region_def() const;

    // Validation, saving and results.
    void _on_ok();
    void _on_cancel();
    bool _validate();
    bool _uses_local_profile() const;
    vantrelcore::CloudAuthPtr _get_selected_cloud_auth() const;
    void _start_save_user_info_thread();
    void _start_create_user_thread();
    // Back to editing after a job could not start, with the reason told.
    void _job_not_started(const QString &msg, const QString &details = {});
    void _user_info_save_finished();
    void _create_user_thread_finished();
    void _open_setup_guide();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Marks a field red for the animator's display time; only the dialog's own checks mark.
    void _set_control_in_valid(QWidget *widget);

    bool _working = false;
};

}  // namespace vantrel
