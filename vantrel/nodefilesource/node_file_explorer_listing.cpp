// Listings into the tree, showing and hiding, the selection's configuration, and folder creation
// and deletion on the node.
#include "nodefilesource/node_file_explorer.h"

#include "alertbox/msg_box.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/requests/explore_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

namespace {

// A missing value reads "None" in the deletion's log lines and box, so that a line still shows
// which value was missing instead of running two words together.
QString text_or_none(const QString &text)
{
    return text.isNull() ? QStringLiteral("None") : text;
}

}  // namespace

std::pair<ConnConfPtr, QString> NodeFileExplorer::get_conn_conf()
{
    return {std::make_shared<vantrelcore::NodeFileConnConf>(get_explorer_selected_key()()), QString()};
}

void NodeFileExplorer::on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                                   const QString &parent_element_uuid)
{
    // Listings are started once the section exists; a caller that hands a level in before that
    // gets the section built rather than a tree view that is not there yet.
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    // A root listing (no parent uuid) becomes a new model whose root rows are the elements
    // themselves: an empty node shows only the header. A folder's level for a folder no longer
    // in the tree is dropped by the base.
    if (_place_tree_view_elements(elements, parent_element_uuid))
        _resize_columns_to_navigate_tree_view_contents();
}

QStringList NodeFileExplorer::existing_file_names(const QString &folder_key, const QStringList &names)
{
    const auto webs_client = get_explore_webs_client();
    if (!webs_client)
        return {};
    const ConnConfPtr conn_conf = get_conn_conf().first;
    const vantrelcore::GetObjectStorageMetaRequest request{.conn_conf = vantrelcore::conn_conf_request_form(*conn_conf),
                                                           .prefix = folder_key,
                                                           .max_size = 100000};
    vantrelcore::GetObjectStorageMetaResponse listing;
    try {
        listing = vantrelcore::GetObjectStorageMetaResponse::from_response(api_manager->get_response(request, *webs_client));
    } catch (const std::exception &error) {
        logger.warning(QStringLiteral("Could not list ") + folder_key + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return {};
    }
    QStringList existing;
    for (const vantrelcore::ObjectStorageMeta &meta : std::as_const(listing.meta_list))
        if (!meta.is_folder && names.contains(meta.name))
            existing << meta.name;
    return existing;
}

void NodeFileExplorer::display()
{
    logger.debug(QStringLiteral("Explore opening for tab: ") +
                 (explore_task && explore_task->tab_id ? QString::number(*explore_task->tab_id) : QStringLiteral("None")));
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    _show_widget(true);
    if (!runtimecontext->current_ready_node) {
        _reset_ui();
        return;
    }
    if (!navigate_tree_view->model())
        _on_browse();
}

void NodeFileExplorer::hide()
{
    if (preview_manager)
        preview_manager->hide();
    if (navigate_widget_box)
        _show_widget(false);
}

void NodeFileExplorer::_reset_ui()
{
    logger.debug(QStringLiteral("Resetting UI started"));
    _clear_tree_model();
    logger.debug(QStringLiteral("Resetting UI finished"));
}

void NodeFileExplorer::reload() { _on_browse(); }

void NodeFileExplorer::show_ui()
{
    if (active_conn_explorer() == this && navigate_widget_box)
        _show_widget(true);
}

QString NodeFileExplorer::_node_name() const
{
    return runtimecontext->current_ready_node ? runtimecontext->current_ready_node->name : QStringLiteral("None");
}

void NodeFileExplorer::_create_folder(const QString &full_path)
{
    const ConnConfPtr conn_conf = get_conn_conf().first;
    _create_folder_on_node(*conn_conf, full_path);
}

bool NodeFileExplorer::_delete_key(const QString &key, bool is_folder)
{
    const QString kind = is_folder ? QStringLiteral("folder") : QStringLiteral("file");
    const QString shown_key = text_or_none(key);
    const auto in_node = [this] { return QStringLiteral(" in node : ") + text_or_none(_node_name()); };
    logger.info(QStringLiteral("Deleting ") + kind + QLatin1Char(' ') + shown_key + in_node());
    const ConnConfPtr conn_conf = get_conn_conf().first;
    const vantrelcore::DeleteKeysRequest request{.keys = {key},
                                                 .delete_sub_keys = is_folder,
                                                 .conn_conf = vantrelcore::conn_conf_request_form(*conn_conf)};
    const auto webs_client = get_explore_webs_client();
    if (!webs_client)
        return false;
    vantrelcore::OPResult result;
    // A request that breaks on its way is reported like a refusal by the node: the entry stays
    // and the user is told, instead of the failure escaping the Delete command.
    try {
        result = api_manager->get_response(request, *webs_client).op_result;
    } catch (const std::exception &error) {
        result = vantrelcore::OPResult::fail(QString::fromUtf8(error.what()));
    }
    if (!result.success) {
        logger.error(QStringLiteral("Couldn't delete ") + kind + QLatin1Char(' ') + shown_key + in_node() +
                     QStringLiteral(". op_result.msg : ") + text_or_none(result.msg));
        alertbox->error({.msg = QStringLiteral("Couldn't delete : ") + shown_key + QStringLiteral(". Check for details."),
                         .details = result.msg});
        return false;
    }
    logger.info(QStringLiteral("Deleted ") + kind + QLatin1Char(' ') + shown_key + in_node());
    return true;
}

}  // namespace vantrel
