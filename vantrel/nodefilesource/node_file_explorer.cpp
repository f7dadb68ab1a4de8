// The Navigate section, following the chosen node, browsing and the tree's click handlers.
#include "nodefilesource/node_file_explorer.h"

#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

namespace {

// Folders pass whatever their key. For files the ending is compared with regard to case, so
// "a.csv" passes and "a.CSV" does not.
bool is_previewable(const VTLDirectoryTreeElement &element)
{
    return element.is_folder || element.key.endsWith(QStringLiteral(".csv")) ||
           element.key.endsWith(QStringLiteral(".parquet")) || element.key.endsWith(QStringLiteral(".part"));
}

}  // namespace

NodeFileExplorer::NodeFileExplorer(const ExplorerArgs &args) : CloudNodeExplorer(args)
{
    conn_type = vantrelcore::VTLConn::NODE_FILE;
    // Connected before the widgets exist, so a node change can arrive first; _on_browse therefore
    // creates them on demand.
    _connect_to_global_signals();
}

void NodeFileExplorer::_connect_to_global_signals()
{
    runtimecontext->signals->connect_to_on_selected_cloud_node_changed(this, [this] { _on_selected_cloud_node_changed(); });
}

void NodeFileExplorer::create_widgets_and_event_handlers()
{
    // A second run would build another section and connect the tree's signals again, so that one
    // click would run its handler twice.
    if (navigate_widget_box)
        return;
    // Has to come first: the lines below use the box and the tree view it creates.
    _build_navigate_section(0);
    _show_widget(false);
    connect(navigate_tree_view, &QTreeView::expanded, this, &NodeFileExplorer::_on_tree_view_expand);
    connect(navigate_tree_view, &QTreeView::clicked, this, &NodeFileExplorer::_on_tree_view_item_click);
    connect(navigate_tree_view, &QTreeView::doubleClicked, this, &NodeFileExplorer::_on_tree_view_item_double_click);
}

void NodeFileExplorer::_show_widget(bool show)
{
    if (!show) {
        navigate_widget_box->collapse_layout();
        navigate_widget_box->setVisible(false);
        return;
    }
    if (!navigate_tree_view->model()) {
        runtimecontext->signals->on_show_status_bar(QStringLiteral("Please select or create a new cloud node"));
        return;
    }
    navigate_widget_box->expand_layout();
    navigate_widget_box->setVisible(true);
}

void NodeFileExplorer::_on_selected_cloud_node_changed()
{
    // Done before the check for a node, so it also runs when the choice was cleared.
    update_node_instance_id_webs_client_dict();
    if (!runtimecontext->current_ready_node) {
        hide();
        return;
    }
    // Only the explorer in use lists the new node; otherwise a node change just hides this one.
    if (active_conn_explorer() == this)
        _on_browse();
    else
        hide();
}

void NodeFileExplorer::_on_browse()
{
    if (!_verify_cloud_node())
        return;
    if (!navigate_widget_box)
        create_widgets_and_event_handlers();
    get_tree_view_elements();
}

void NodeFileExplorer::_on_tree_view_item_click(const QModelIndex &index)
{
    const VTLDirectoryTreeElementPtr element = _select_tree_element(index);
    if (!element)
        return;
    // A click selects the element in any case; the preview also needs a mode that picks data.
    if (_picks_data() && is_previewable(*element))
        get_preview_data();
}

void NodeFileExplorer::_on_tree_view_item_double_click(const QModelIndex &index)
{
    // While a save target is being chosen, a double click must not start a quick load.
    if (explore_task && explore_task->mode == ExploreMode::SAVE)
        return;
    const VTLDirectoryTreeElementPtr element = _element_at(index);
    if (!element)
        return;
    // Set before the signal, which carries no element itself.
    selected_tree_element = element;
    // A folder opens or closes through the tree itself.
    if (!element->is_folder)
        runtimecontext->signals->on_quick_load();
}

}  // namespace vantrel
