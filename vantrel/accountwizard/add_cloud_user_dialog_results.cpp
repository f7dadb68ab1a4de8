// OK and Cancel of the cloud user dialog: validation, the credentials, the two jobs and their
// results.
#include "accountwizard/add_cloud_user_dialog.h"

#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"

#include <QLineEdit>
#include <QScopeGuard>

namespace vantrel {

// Validates first, then locks the buttons and shows the status text before a job is started. That
// order matters: when a job cannot start, _job_not_started runs inside the start call and undoes
// both, so locking afterwards would leave the dialog stuck with dead buttons.
void AddCloudUserDialog::_on_ok()
{
    if (!_validate())
        return;
    _change_enabled_state_button_box(false);
    if (ui->create_new_user_checkbox->isChecked()) {
        _show_process_message(QStringLiteral("Creating new user and saving your settings.."));
        _start_create_user_thread();
    } else {
        _show_process_message(QStringLiteral("Saving your settings.."));
        _start_save_user_info_thread();
    }
}

// Goes through close() and so through closeEvent, which ignores the request while _working is set.
void AddCloudUserDialog::_on_cancel()
{
    close();
}

// The combo holds items only if profiles were found at construction. With two profiles and the box
// unticked this is true; with no profiles it is false whatever the checkbox says, and the typed
// key pair counts.
bool AddCloudUserDialog::_uses_local_profile() const
{
    return ui->aws_local_profile_combobox->count() > 0 && !ui->i_will_enter_my_credentials_checkbox->isChecked();
}

// Checks the fields without stopping at the first empty one, so a single press of OK marks every
// missing entry. Only fields that the current choices call for are required.
bool AddCloudUserDialog::_validate()
{
    bool is_valid = true;
    const auto require = [this, &is_valid](QLineEdit *edit) {
        if (edit->text().isEmpty()) {
            _set_control_in_valid(edit);
            is_valid = false;
        }
    };
    if (!_uses_local_profile()) {
        require(ui->aws_access_key_edit);
        require(ui->aws_secret_key_edit);
    }
    if (ui->create_new_user_checkbox->isChecked()) {
        require(ui->username_edit);
        require(ui->email_edit);
    }
    if (ui->enable_mfa_check->isChecked())
        require(ui->mfe_edit);
    // The first combo entry, "Please select", carries no data, so at index 0 the lookup gives a
    // null pointer and the form is refused even if every text field is filled.
    if (!_selected_cloud_region_def()) {
        _set_control_in_valid(ui->cloud_region_combo);
        return false;
    }
    return is_valid;
}

// Returns null only on the profile path, when the profile gives no configuration or one that is
// not ready. Both start methods must test for that before they build a job.
vantrelcore::CloudAuthPtr AddCloudUserDialog::_get_selected_cloud_auth() const
{
    if (_uses_local_profile()) {
        const QString profile = ui->aws_local_profile_combobox->currentText();
        const vantrelcore::CloudConfPtr cloud_conf = runtimecontext->cloud_manager->cloud_conf_manager->from_profile(profile);
        return cloud_conf && cloud_conf->is_ready ? cloud_conf->cloud_auth : nullptr;
    }
    // Our core's AWS credentials record is its one credentials type (AWSCloudAuth and CloudAuth
    // name the same class); its key pair fields are access_key and secret_key, holding the AWS
    // access key id and secret access key. Nothing else is set, so it names no profile.
    auto auth = std::make_shared<vantrelcore::AWSCloudAuth>();
    auth->access_key = ui->aws_access_key_edit->text();
    auth->secret_key = ui->aws_secret_key_edit->text();
    return auth;
}

// Also called after a throw from start(), when _working is already true; left set, it would keep
// reject() and closeEvent() from letting the user out.
void AddCloudUserDialog::_job_not_started(const QString &msg, const QString &details)
{
    _working = false;
    _hide_process_message();
    _change_enabled_state_button_box(true);
    alertbox->error({.msg = msg, .details = details, .user_error = true});
}

void AddCloudUserDialog::_start_save_user_info_thread()
{
    const vantrelcore::CloudAuthPtr cloud_auth = _get_selected_cloud_auth();
    if (!cloud_auth)
        return _job_not_started(PROFILE_NOT_USABLE_MSG);
    try {
        // The widgets are read here, before the job starts. Unticking the MFA box empties
        // mfe_edit, so the job then receives an empty string and not a leftover entry.
        save_user_info_thread = new SaveUserInfoThread(this, runtimecontext, _selected_cloud_region_def(), cloud_auth,
                                                       ui->mfe_edit->text(), [this] { _user_info_save_finished(); });
        // Set before start(), so that the finish handler's reset to false cannot be overwritten by
        // a late true here.
        _working = true;
        save_user_info_thread->start();
    } catch (const std::exception &error) {
        // If start() threw, the member already points at the new job; it is cleared so that it
        // does not pass for a running one.
        save_user_info_thread = nullptr;
        _job_not_started(QStringLiteral("Your settings could not be saved."), QString::fromUtf8(error.what()));
    }
}

// Same sequence as the save job, with the chosen credentials used to create the new user. The job
// keeps its own copies of the name, email and admin flag, so it needs no widget while it runs.
void AddCloudUserDialog::_start_create_user_thread()
{
    const vantrelcore::CloudAuthPtr cloud_auth = _get_selected_cloud_auth();
    if (!cloud_auth)
        return _job_not_started(PROFILE_NOT_USABLE_MSG);
    try {
        create_user_thread = new CreateUserThread(this, runtimecontext, _selected_cloud_region_def(), cloud_auth,
                                                  ui->username_edit->text(), ui->email_edit->text(),
                                                  ui->is_vtl_admin_check->isChecked(), [this] { _create_user_thread_finished(); });
        _working = true;
        create_user_thread->start();
    } catch (const std::exception &error) {
        _job_not_started(QStringLiteral("The new user could not be created."), QString::fromUtf8(error.what()));
    }
}

// Called through the callback given to the save job. Success accepts the dialog; failure leaves it
// open with the entries intact, so the user can correct them and press OK again.
void AddCloudUserDialog::_user_info_save_finished()
{
    logger.debug(QStringLiteral("User info thread finished."));
    // The guard below captures this pointer and releases the job on every return path, after any
    // question box has been answered. deleteLater postpones the deletion to the event loop, since
    // the job may still be in the middle of calling this handler.
    SaveUserInfoThread *job = save_user_info_thread;
    // However this ends, the dialog holds no save job afterwards.
    const auto clear_job = qScopeGuard([this, job] {
        save_user_info_thread = nullptr;
        if (job)
            job->deleteLater();
    });
    // Must precede accept() and close(), because closeEvent ignores the request while this is
    // true.
    _working = false;
    if (!job)
        return;
    const vantrelcore::OPResult op_result = job->op_result;
    _hide_process_message();
    _change_enabled_state_button_box(true);
    if (op_result.success) {
        logger.debug(QStringLiteral("User info saved successfully."));
        accept();
        close();
        return;
    }
    std::optional<QMessageBox::StandardButton> answer;
    // A permission failure gets its own wording; any other error code takes the general text. Both
    // put the job's message in the details and offer the setup guide.
    if (op_result.error_code == vantrelcore::OPResultErrorCode::ACCESS_DENIED) {
        answer = alertbox->question({.msg = QStringLiteral("Your AWS user does not have permission to access IAM user information. \n"
                                                           "Please click details for more information\n\n"
                                                           "Would you like to open a browser tab to view our setup guide page?"),
                                     .details = op_result.msg,
                                     .title = QStringLiteral("AWS Unauthorised Operation"),
                                     .buttons = MsgBox::Yes | MsgBox::No,
                                     .default_button = MsgBox::Yes});
    } else {
        answer = alertbox->question({.msg = QStringLiteral("AWS user info could not be saved.\n"
                                                           "Please click details for more information.\n\n"
                                                           "Would you like to open a browser tab to view our setup guide page?"),
                                     .details = op_result.msg,
                                     .title = QStringLiteral("AWS Error"),
                                     .buttons = MsgBox::Yes | MsgBox::No,
                                     .default_button = MsgBox::Yes});
    }
    if (answer == MsgBox::Yes)
        _open_setup_guide();
}

// Counterpart for the create job: unlocks the dialog first, then accepts on success or shows an
// error and stays open.
void AddCloudUserDialog::_create_user_thread_finished()
{
    logger.debug(QStringLiteral("User create finished"));
    _working = false;
    _change_enabled_state_button_box(true);
    _hide_process_message();
    if (!create_user_thread)
        return;
    // The result is that of the last step the job reached: if creating the user worked but making
    // its key pair failed, the key pair's failure is what is shown.
    if (create_user_thread->op_result.success) {
        accept();
        close();
        return;
    }
    // The details are the result's messages. Our user manager reports a failure in its message
    // alone and leaves the list empty; without the message the box would then give the user
    // nothing to check.
    alertbox->error({.msg = QStringLiteral("We couldn't create a user for you. \n Please check details"),
                     .details = create_user_thread->op_result.msgs.isEmpty() ? create_user_thread->op_result.msg
                                                                             : create_user_thread->op_result.msgs.join(QLatin1Char('\n'))});
}

}  // namespace vantrel
