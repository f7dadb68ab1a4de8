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

std::pair<ConnConfPtr, QString> NodeFileExplorer::get_conn_conf()
{
    return {std::make_shared<vantrelcore::NodeFileConnConf>(get_explorer_selected_key()()), QString()};
}

void NodeFileExplorer::on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                                   const QString &parent_element_uuid)
{
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    // A folder's level for a folder no longer in the tree is dropped by the base.
    if (_place_tree_view_elements(elements, parent_element_uuid))
        _resize_columns_to_navigate_tree_view_contents();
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
    logger.info(QStringLiteral("Deleting ") + kind + QLatin1Char(' ') + key + QStringLiteral(" in node : ") + _node_name());
    const ConnConfPtr conn_conf = get_conn_conf().first;
    const vantrelcore::DeleteKeysRequest request{.keys = {key},
                                                 .delete_sub_keys = is_folder,
                                                 .conn_conf = vantrelcore::conn_conf_request_form(*conn_conf)};
    const auto webs_client = get_explore_webs_client();
    if (!webs_client)
        return false;
    vantrelcore::OPResult result;
    try {
        result = api_manager->get_response(request, *webs_client).op_result;
    } catch (const std::exception &error) {
        result = vantrelcore::OPResult::fail(QString::fromUtf8(error.what()));
    }
    if (!result.success) {
        logger.error(QStringLiteral("Couldn't delete ") + kind + QLatin1Char(' ') + key + QStringLiteral(" in node : ") +
                     _node_name() + QStringLiteral(". op_result.msg : ") + result.msg);
        alertbox->error({.msg = QStringLiteral("Couldn't delete : ") + key + QStringLiteral(". Check for details."),
                         .details = result.msg});
        return false;
    }
    logger.info(QStringLiteral("Deleted ") + kind + QLatin1Char(' ') + key + QStringLiteral(" in node : ") + _node_name());
    return true;
}

}  // namespace vantrel
