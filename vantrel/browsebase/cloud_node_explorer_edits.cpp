// Deleting and creating entries of the folder tree, and preview row counts on it.
#include "browsebase/cloud_node_explorer.h"

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

namespace {

// Why a typed folder name cannot be used; empty when it can. The name is joined to the parent
// path and sent to the storage as it stands, so a separator or ".." would make the folder
// somewhere else than under the parent the dialog names, and an empty name would make nothing.
QString folder_name_error(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please enter a folder name.");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return QStringLiteral("A folder name must not contain \"/\", \"\\\" or \"..\".");
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("A folder name must not contain control characters.");
    return {};
}

}  // namespace

void CloudNodeExplorer::on_delete()
{
    if (!_tree_model || !navigate_tree_view)
        return;
    const QModelIndex current = navigate_tree_view->currentIndex();
    auto *node = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(current));
    if (!current.isValid() || !node || !node->ref)
        return;
    const VTLDirectoryTreeElementPtr element = node->ref;
    // The "Loading..." placeholder and keyless rows stand for nothing on the storage.
    if (element->key.trimmed().isEmpty()) {
        alertbox->error({.msg = QStringLiteral("Please select a file or folder to delete."), .user_error = true});
        return;
    }
    QString msg = QStringLiteral("Are you sure to delete\n");
    if (element->is_folder)
        msg += QStringLiteral("all files and folders under:\n");
    msg += element->key;
    // Deleting a folder with everything under it is not the default answer.
    const auto answer = alertbox->question({.msg = msg,
                                            .title = QStringLiteral("Confirm delete"),
                                            .buttons = MsgBox::Yes | MsgBox::No,
                                            .default_button = element->is_folder ? MsgBox::No : MsgBox::Yes});
    if (answer != MsgBox::Yes) {
        logger.debug(QStringLiteral("None Selected"));
        return;
    }
    logger.debug(QStringLiteral("Yes Selected"));
    if (!_delete_key(element->key, element->is_folder))
        return;
    logger.debug(QStringLiteral("Delete successful. Refreshing"));
    // The row of the deleted element, found again: listings may have changed the tree meanwhile.
    if (!_tree_model)
        return;
    const QModelIndex row = _tree_model->find_by_uuid(element->uuid);
    if (row.isValid())
        _tree_model->delete_node(row);
}

void CloudNodeExplorer::on_new_folder()
{
    if (!_tree_model || !navigate_tree_view)
        return;
    // Without a usable place (an S3 bucket with its credentials, say) a folder cannot be made:
    // say why before the user types a name that would go nowhere.
    if (auto [conn_conf, err] = get_conn_conf(); !err.isEmpty()) {
        alertbox->error({.msg = err});
        return;
    }
    QString root_path;
    if (!_tree_model->root_elements.isEmpty())
        root_path = _tree_model->root_elements.first()->prefix;
    bool folder_in_root = true;
    const VTLDirectoryTreeElementPtr parent_element = selected_tree_element;
    if (parent_element && parent_element->is_folder) {
        root_path = parent_element->key;
        folder_in_root = false;
    }
    if (!root_path.isEmpty() && !root_path.endsWith(QLatin1Char('/')))
        root_path += QLatin1Char('/');
    bool ok = false;
    const QString name = Prompt::getText(parent_widget, QStringLiteral("Create new folder"),
                                         QStringLiteral("Create New Folder under : \n ") + root_path, QLineEdit::Normal,
                                         QStringLiteral("New_Folder"), &ok);
    if (!ok)
        return;
    if (const QString error = folder_name_error(name); !error.isEmpty()) {
        alertbox->error({.msg = error, .title = QStringLiteral("Create new folder"), .user_error = true});
        return;
    }
    _create_folder(root_path + name);
    if (folder_in_root)
        get_tree_view_elements(root_path);
    else
        get_tree_view_elements(root_path, parent_element->uuid);
}

void CloudNodeExplorer::_create_folder_on_node(const vantrelcore::ConnConf &conn_conf, const QString &full_path)
{
    const vantrelcore::CreateFolderRequest request{.full_path = full_path,
                                                   .conn_conf = vantrelcore::conn_conf_request_form(conn_conf)};
    const auto webs_client = get_explore_webs_client();
    if (!webs_client)
        return;
    vantrelcore::OPResult result;
    // A request that breaks on its way counts as a folder not made, and is said like one.
    try {
        result = api_manager->get_response(request, *webs_client).op_result;
    } catch (const std::exception &error) {
        result = vantrelcore::OPResult::fail(QString::fromUtf8(error.what()));
    }
    logger.debug(result.full_text());
    // A folder the node did not make is said: the listing that follows would only leave it out,
    // and the user would take the silence for success.
    if (!result.success)
        alertbox->error({.msg = QStringLiteral("Couldn't create folder : ") + full_path + QStringLiteral(". Check for details."),
                         .details = result.full_text()});
}

void CloudNodeExplorer::_set_estimated_total_rows_for_key(const QString &key, std::optional<int64_t> total_rows)
{
    if (!_tree_model)
        return;
    const QModelIndex index = _tree_model->find_by_key(key);
    auto *node = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(index));
    if (!index.isValid() || !node)
        return;
    node->ref->total_rows = total_rows;
    _tree_model->reset_data();
}

void CloudNodeExplorer::on_preview_ready(const QString &key, std::optional<int64_t> total_rows)
{
    _set_estimated_total_rows_for_key(key, total_rows);
    if (navigate_tree_view && navigate_tree_view->currentIndex().isValid())
        navigate_tree_view->scrollTo(navigate_tree_view->currentIndex());
}

}  // namespace vantrel
