// Browsing a bucket, the tree's handlers, listings into the tree, the S3 configuration of the
// form and the selection, and new folders.
#include "bucketsource/s3_explorer.h"

#include "alertbox/msg_box.h"
#include "bucketsource/s3_widget.h"
#include "commonwidgets/vtl_status_bar.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

namespace {

// The comparison is case-sensitive and looks at the end of the key alone: "in/a.csv" is a data
// file, "in/a.CSV" and "in/a.csv.gz" are not.
bool is_data_file(const QString &key)
{
    return key.endsWith(QStringLiteral(".csv")) || key.endsWith(QStringLiteral(".parquet")) ||
           key.endsWith(QStringLiteral(".part"));
}

// A missing text becomes an invalid QVariant, which stays distinct from an empty string in the
// configuration's values.
QVariant text_or_null(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

// Checks the node first, then the bucket name, then asks for the listing; each failed step ends
// the call with last_browsed_bucket unchanged.
void S3Explorer::_on_browse()
{
    if (!_verify_cloud_node())
        return;
    if (preview_manager)
        preview_manager->hide();
    const QString bucket = widget->ui->bucket_combo->currentText();
    if (bucket.isEmpty() || bucket == PLEASE_SELECT_OR_TYPE || bucket == LOAD_BUCKETS) {
        alertbox->error({.msg = QStringLiteral("Please select or type a bucket to browse"),
                         .title = QStringLiteral("No bucket selected"),
                         .user_error = true});
        return;
    }
    // The bucket is not passed along: get_conn_conf() reads it from the combo. The empty argument
    // stands for the root level.
    if (!get_tree_view_elements(QString()))
        return;
    navigate_widget_box->expand_layout();
    // Recorded after the listing was accepted, because _bucket_combo_changed skips browsing when
    // the combo's text equals this value. Set earlier, a failed attempt would count as browsed.
    last_browsed_bucket = bucket;
}

void S3Explorer::on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                             const QString &parent_element_uuid)
{
    // A folder's level for a folder no longer in the tree (another bucket was chosen) is dropped.
    if (navigate_tree_view && _place_tree_view_elements(elements, parent_element_uuid))
        _resize_columns_to_navigate_tree_view_contents();
}

void S3Explorer::_on_tree_view_item_click(const QModelIndex &index)
{
    const VTLDirectoryTreeElementPtr element = _select_tree_element(index);
    if (!element)
        return;
    // Cleared before the new choice is looked at, so a click on a file of another type leaves no
    // keys from the click before.
    widget->s3_keys.clear();
    if (!element->is_folder && is_data_file(element->key))
        widget->s3_keys = {element->key};
    // A folder is selected by its own key, which must end in '/' to pass the check in
    // get_conn_conf().
    if (widget->s3_keys.isEmpty() && element->is_folder)
        widget->s3_keys = {element->key};
    // The keys stay selected even when no preview follows, so a later get_conn_conf() call still
    // sees them.
    if (!_picks_data() || widget->s3_keys.isEmpty())
        return;
    if (runtimecontext->statusbar)
        runtimecontext->statusbar->showMessage(QStringLiteral("Getting preview..."), 5000);
    if (preview_manager)
        preview_manager->display_start();
    get_preview_data();
}

void S3Explorer::_on_tree_view_item_double_click(const QModelIndex &index)
{
    // Leaves before the selection is touched: while saving, a double click must neither change the
    // chosen element nor start a load.
    if (explore_task && explore_task->mode == ExploreMode::SAVE)
        return;
    const VTLDirectoryTreeElementPtr element = _element_at(index);
    if (!element)
        return;
    selected_tree_element = element;
    widget->s3_keys.clear();
    if (element->is_folder || !is_data_file(element->key))
        return;
    // Set before the signal goes out, since get_conn_conf() takes the keys to load from here.
    widget->s3_keys = {element->key};
    runtimecontext->signals->on_quick_load();
}

// Returns either a configuration with an empty text or a null pointer with the text to show, so
// callers test the text before using the pointer. Credentials come from one of three places: the
// node's instance profile, the typed fields or the stored configuration. The region and the keys
// are worked out afterwards, the same way for all three.
std::pair<ConnConfPtr, QString> S3Explorer::get_conn_conf()
{
    if (!widget)
        return {nullptr, QStringLiteral("Conn Conf is not ready")};
    std::optional<QString> access_key;
    std::optional<QString> secret_key;
    std::optional<QString> session_token;
    std::optional<QString> region;
    const vantrelcore::CloudConfPtr cloud_config = selected_cloud_config();
    const auto node = runtimecontext->current_ready_node;
    // Both profile names must be filled in and equal. Two empty names would compare equal too, but
    // they mean no shared profile, so keys are still needed.
    const bool node_profile_reaches_s3 = node && !node->instance_profile_name.isEmpty() && cloud_config &&
                                         !cloud_config->instance_profile_name.isEmpty() &&
                                         node->instance_profile_name == cloud_config->instance_profile_name;
    if (node_profile_reaches_s3) {
        // The worker reaches S3 with the node's own instance profile: no keys travel.
    } else if (!cloud_config) {
        const QString typed_access_key = widget->ui->aws_access_key_edit->text();
        if (typed_access_key.isEmpty())
            return {nullptr, QStringLiteral("Please select or enter AWS access key id")};
        const QString typed_secret_key = widget->ui->aws_secret_key_edit->text();
        if (typed_secret_key.isEmpty())
            return {nullptr, QStringLiteral("Please select or enter AWS secret access key")};
        access_key = typed_access_key;
        secret_key = typed_secret_key;
    } else {
        // cloud_auth can be dereferenced because _setup_cloud_config_combo leaves configurations
        // without it out of the combo.
        const vantrelcore::CloudAuth auth = cloud_config->cloud_auth->with_profile_keys();
        access_key = auth.access_key;
        secret_key = auth.secret_key;
        // An empty token is turned into none, so that the request carries a null value instead of
        // an empty session token.
        session_token = auth.session_token.isEmpty() ? std::nullopt : std::optional(auth.session_token);
        region = cloud_config->cloud_region_name();
    }
    // Typed keys and the instance profile bring no region of their own, and a stored configuration
    // may have none; all of these fall back to the default configuration's region, which may be
    // missing as well.
    if (!region)
        region = _default_region();

    // Stays empty when nothing is selected, as for a plain bucket listing. Otherwise one
    // unsuitable key rejects the whole selection: "in/a.csv" and "in/" pass, "in/notes.txt"
    // returns the error.
    std::optional<QStringList> keys;
    if (!widget->s3_keys.isEmpty()) {
        keys = widget->s3_keys;
        for (const QString &key : *keys)
            if (!is_data_file(key) && !key.endsWith(QLatin1Char('/')))
                return {nullptr, QStringLiteral("Please select ['.csv', '.parquet', '.part'] files or a directory only")};
    }
    // While saving, the target key replaces whatever is selected in the tree. This comes after the
    // check above, so the target's ending is not tested here. The first call yields a callable,
    // the second the key.
    if (explore_task && explore_task->mode == ExploreMode::SAVE)
        keys = QStringList{get_explorer_selected_key()()};

    // The bucket is the combo's text as it stands. When buckets are being listed that can be
    // "[Load Buckets]" itself, so the configuration is built without validation.
    const vantrelcore::ConnConfArgs args{
        .values = {{QStringLiteral("aws_region"), text_or_null(region)},
                   {QStringLiteral("aws_access_key_id"), text_or_null(access_key)},
                   {QStringLiteral("aws_secret_access_key"), text_or_null(secret_key)},
                   {QStringLiteral("aws_session_token"), text_or_null(session_token)},
                   {QStringLiteral("s3_bucket"), widget->ui->bucket_combo->currentText()},
                   {QStringLiteral("s3_keys"), keys ? QVariant(*keys) : QVariant()}},
        .bypass_validation = true};
    return {std::make_shared<vantrelcore::S3ConnConf>(args), QString()};
}

void S3Explorer::_create_folder(const QString &full_path)
{
    auto [conn_conf, err] = get_conn_conf();
    // Without a usable configuration the worker could not reach the bucket: say so and stop.
    if (!err.isEmpty()) {
        alertbox->error({.msg = err, .title = QStringLiteral("Create new folder"), .user_error = true});
        return;
    }
    _create_folder_on_node(*conn_conf, full_path);
}

bool S3Explorer::_delete_key(const QString &, bool) { return false; }

}  // namespace vantrel
