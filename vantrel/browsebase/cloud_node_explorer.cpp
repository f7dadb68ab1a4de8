// The folder tree and its listing through a worker.
#include "browsebase/cloud_node_explorer.h"

#include <QItemSelectionModel>
#include <algorithm>

#include "alertbox/msg_box.h"
#include "browsebase/get_navigate_tree_view_elements_thread.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"
#include "shared/app_def.h"

namespace vantrel {

CloudNodeExplorer::CloudNodeExplorer(const ExplorerArgs &args) : IExploreConnections(args) {}

// The view is a child of parent_widget, not of this object, so it can outlive the explorer, while
// _tree_model is destroyed together with it. The model is taken off the view first so that the
// view never refers to a destroyed one.
CloudNodeExplorer::~CloudNodeExplorer()
{
    if (navigate_tree_view)
        navigate_tree_view->setModel(nullptr);
}

// The pointer is only borrowed: the next _set_tree_model destroys the model behind it, so callers
// fetch it again rather than keep it.
VTLDirectoryTreeModel *CloudNodeExplorer::tree_model() const { return _tree_model.get(); }

// Swaps the model in a fixed order: the view moves to the new model while the old one is still
// alive, and the old one dies only at the final assignment. A null model empties the view.
void CloudNodeExplorer::_set_tree_model(std::unique_ptr<VTLDirectoryTreeModel> model)
{
    // Raised even when the tree is only cleared, so a top-level listing still under way no longer
    // matches and cannot refill it.
    ++_tree_generation;
    if (navigate_tree_view) {
        // QTreeView::setModel makes a new selection model but does not delete the previous one. It
        // is remembered here and deleted after the switch, or one would pile up with every
        // top-level listing.
        QItemSelectionModel *old_selection = navigate_tree_view->selectionModel();
        navigate_tree_view->setModel(model.get());
        delete old_selection;
    }
    _tree_model = std::move(model);
}

void CloudNodeExplorer::_clear_tree_model() { _set_tree_model(nullptr); }

void CloudNodeExplorer::_build_navigate_section(int layout_index)
{
    navigate_widget_box = new CollapsibleBox(parent_widget, QStringLiteral("Navigate"));
    navigate_tree_view = new QTreeView(parent_widget);
    navigate_tree_view->setObjectName(QStringLiteral("navigate_tree_view"));
    navigate_tree_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    navigate_tree_view->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The size hint follows the contents, and this keeps a short or empty tree from shrinking the
    // section below a usable height.
    navigate_tree_view->setMinimumHeight(AppDef::NAVIGATE_BOX_MIN_HEIGHT);
    navigate_v_layout = new QVBoxLayout();
    navigate_v_layout->setObjectName(QStringLiteral("navigate_v_layout"));
    navigate_v_layout->setContentsMargins(15, 5, 10, 0);
    navigate_v_layout->addWidget(navigate_tree_view);
    navigate_widget_box->setContentLayout(navigate_v_layout);
    parent_v_layout->insertWidget(layout_index, navigate_widget_box, 0, Qt::AlignTop);
    navigate_tree_view->setAutoScroll(false);
}

// Needs the view to be built already. The widths are a one-time fit to the rows present now, so
// rows that arrive later need another call.
void CloudNodeExplorer::_resize_columns_to_navigate_tree_view_contents()
{
    navigate_tree_view->resizeColumnToContents(VTLDirectoryTreeModel::COLUMN_INDEX_NAME);
    navigate_tree_view->resizeColumnToContents(VTLDirectoryTreeModel::COLUMN_INDEX_LAST_MODIFIED);
    navigate_tree_view->resizeColumnToContents(VTLDirectoryTreeModel::COLUMN_INDEX_SIZE);
}

// Every valid index of the tree carries a tree node. An index without one (an invalid index, as
// a view may hand out while its model is being replaced) is not asserted on: the handlers take
// it for no entry and leave the selection, the key and the tree as they were, rather than stop
// the application over a stray signal.
VTLDirectoryTreeElementPtr CloudNodeExplorer::_element_at(const QModelIndex &index)
{
    auto *node = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(index));
    return index.isValid() && node ? node->ref : nullptr;
}

void CloudNodeExplorer::_on_tree_view_expand(const QModelIndex &index)
{
    const VTLDirectoryTreeElementPtr element = _element_at(index);
    // The key goes out as the prefix to list, and the uuid comes back with the answer so that
    // _place_tree_view_elements can find this folder again.
    if (element && element->needs_load())
        get_tree_view_elements(element->key, element->uuid);
    // A listing started just above has not been placed yet, so this measures the rows the tree
    // holds at this moment.
    _resize_columns_to_navigate_tree_view_contents();
}

VTLDirectoryTreeElementPtr CloudNodeExplorer::_select_tree_element(const QModelIndex &index)
{
    const VTLDirectoryTreeElementPtr element = _element_at(index);
    if (!element)
        return nullptr;
    // Stored before the signal goes out, so a slot that runs directly and reads the selection
    // already sees the new entry.
    selected_tree_element = element;
    runtimecontext->signals->on_explore_select_key(element->key);
    if (preview_manager)
        preview_manager->hide_data();
    return element;
}

bool CloudNodeExplorer::_picks_data() const
{
    // False without a task as well as for SAVE.
    return explore_task && (explore_task->mode == ExploreMode::LOAD || explore_task->mode == ExploreMode::SELECT_PATH);
}

// The result tells only whether a job was started; whether the listing succeeded is known later,
// in _on_api_get_tree_view_elements. A bad connection configuration is shown to the user, while a
// missing or unready node is only logged.
bool CloudNodeExplorer::get_tree_view_elements(const std::optional<QString> &prefix,
                                               const std::optional<QString> &element_uuid)
{
    try {
        auto [conn_conf, err] = get_conn_conf();
        if (!err.isEmpty()) {
            alertbox->error(err);
            return false;
        }
        const auto webs_client = get_explore_webs_client(false);
        if (!webs_client || !webs_client->node || !webs_client->node->ready) {
            logger.debug(QStringLiteral("Node does not exist or not ready. Aborting to get object storage meta."));
            return false;
        }
        auto *thread = new GetNavigateTreeViewElementsThread(parent_widget, runtimecontext, webs_client, api_manager,
                                                             conn_conf, prefix, element_uuid);
        // A top-level listing makes every listing started before it stale.
        if (!element_uuid || element_uuid->isEmpty())
            ++_tree_generation;
        // Stamped after the possible raise, so the newest top-level listing carries the current
        // number. With the generation at 3, a top-level call raises it to 4 and carries 4; a
        // folder's call then carries 4 too and leaves it unchanged.
        thread->generation = _tree_generation;
        runtimecontext->thread_manager->start_dynamic_thread(
            thread,
            [this](QThread *finished) {
                // The cast holds because the finished thread is the one created above.
                _on_api_get_tree_view_elements(static_cast<GetNavigateTreeViewElementsThread *>(finished));
            },
            this);
        runtimecontext->signals->on_show_status_bar(QStringLiteral("Reading files list from cloud node.."));
        return true;
    } catch (const std::exception &) {
        // An absent prefix or uuid is logged as "None", which tells it apart from an empty one.
        logger.error(QStringLiteral("Exception occurred while getting object storage meta. prefix: ") +
                         prefix.value_or(QStringLiteral("None")) + QStringLiteral(" element_uuid: ") +
                         element_uuid.value_or(QStringLiteral("None")),
                     true);
        return false;
    }
}

void CloudNodeExplorer::_on_api_get_tree_view_elements(GetNavigateTreeViewElementsThread *thread)
{
    // Without a response there is nothing to place or report, so the tree stays as it is.
    if (!thread || !thread->response)
        return;
    const vantrelcore::GetObjectStorageMetaResponse &response = *thread->response;
    if (!response.op_result.success) {
        // The result's messages, then its own text: a worker that failed before it collected
        // any message says why only there.
        logger.warning(QStringLiteral("get_tree_view_elements error ") + response.op_result.msgs.join(QStringLiteral("; ")) +
                       QLatin1Char(' ') + response.op_result.msg);
        runtimecontext->signals->on_show_status_bar(
            QStringLiteral("Could not read tree elements. Please check the app log for more info if the problem persists."),
            3000);
        return;
    }
    if (!thread->response_is_listing) {
        // In debug mode a wrong answer is a fault to look at: it goes to the handler of
        // unexpected errors instead of the log.
        if (vantrelcore::CoreDef::DEBUG)
            throw vantrelcore::VTLError(QStringLiteral("A listing request was answered with a record of another kind"));
        logger.debug(QStringLiteral("response is None or not isinstance(response, GetObjectStorageMetaResponse)"));
        return;
    }
    // A listing of another node, or a top-level one overtaken by a newer listing of the tree, is
    // dropped. A folder's own level still counts while its folder is in the tree: a newer
    // top-level listing that fails must not leave the folder on its placeholder.
    const auto node = runtimecontext->current_ready_node;
    const bool top_level = !thread->element_uuid || thread->element_uuid->isEmpty();
    // Say two top-level listings start as generations 5 and 6: the answer for 5 is dropped
    // whenever it arrives. The answer for 6 matches, and placing its model raises the generation
    // to 7. A folder's answer stamped 5 still passes here, and _place_tree_view_elements then
    // decides by looking up its uuid.
    if (!node || node->instance_id != thread->node_instance_id || (top_level && thread->generation != _tree_generation)) {
        logger.debug(QStringLiteral("Dropping a listing that no longer matches the tree"));
        return;
    }
    const QList<VTLDirectoryTreeElementPtr> elements = _convert_to_tree_element_list(response.meta_list);
    // An absent uuid becomes an empty string, which stands for the top level just as in the test
    // above.
    on_tree_view_elements_ready(elements, thread->element_uuid.value_or(QString()));
    show_ui();
}

QList<VTLDirectoryTreeElementPtr> CloudNodeExplorer::_convert_to_tree_element_list(
    QList<vantrelcore::ObjectStorageMeta> cloud_node_file_meta_list)
{
    // The comparison is true only for a folder against a file, so two entries of the same kind
    // count as equal and the stable sort keeps their order: b.txt, docs, a.txt, img becomes docs,
    // img, b.txt, a.txt.
    std::stable_sort(cloud_node_file_meta_list.begin(), cloud_node_file_meta_list.end(),
                     [](const auto &a, const auto &b) { return a.is_folder && !b.is_folder; });
    QList<VTLDirectoryTreeElementPtr> elements;
    elements.reserve(cloud_node_file_meta_list.size());
    for (const vantrelcore::ObjectStorageMeta &meta : cloud_node_file_meta_list) {
        QList<VTLDirectoryTreeElementPtr> sub_elements;
        // False for files too. A loaded folder converts its children by recursion, so each nested
        // level is sorted as well; if it is empty it gets no placeholder, because it is known to
        // have no entries.
        const bool loaded = meta.is_folder && meta.children_loaded == vantrelcore::StorageMetaChildrenLoadStatus::LOADED;
        if (loaded)
            sub_elements = _convert_to_tree_element_list(meta.children);
        else if (meta.is_folder)
            sub_elements.append(VTLDirectoryTreeElement::dummy_element());
        elements.append(std::make_shared<VTLDirectoryTreeElement>(meta.name, meta.key, meta.prefix, meta.size,
                                                                  meta.is_folder, meta.last_modified, sub_elements,
                                                                  loaded));
    }
    return elements;
}

bool CloudNodeExplorer::_place_tree_view_elements(const QList<VTLDirectoryTreeElementPtr> &elements,
                                                  const QString &parent_element_uuid)
{
    if (parent_element_uuid.isEmpty()) {
        _set_tree_model(VTLDirectoryTreeModel::create(elements));
        return true;
    }
    // A folder's level needs a tree to go into; after the tree was cleared there is none, and the
    // level is dropped.
    if (!_tree_model)
        return false;
    const QModelIndex parent_index = _tree_model->find_by_uuid(parent_element_uuid);
    auto *parent_node = static_cast<VTLDirectoryTreeNode *>(TreeModel::get_node(parent_index));
    if (!parent_index.isValid() || !parent_node) {
        logger.debug(QStringLiteral("Dropping a listing of a folder that is no longer in the tree"));
        return false;
    }
    // Set even when the level is empty, so an empty folder counts as listed. It comes before the
    // refresh, so whatever reacts to the new rows already finds the folder marked.
    parent_node->ref->children_loaded = true;
    _tree_model->refresh_children(parent_index, elements);
    return true;
}

}  // namespace vantrel
