#pragma once
// CloudNodeExplorer: the explorer of a folder tree (local disk, node files, S3). It lists one
// folder level at a time through a worker on the current node, puts the entries into its tree
// (folders first, an unlisted folder with a "Loading..." child), creates and deletes entries and
// shows preview row counts on the tree. GUI thread; listings run as jobs.

#include <QPointer>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

#include "browsebase/i_explore_connections.h"
#include "hierarchy_models/vtl_directory_tree_model.h"
#include "vantrelcore/storage_meta.h"

namespace vantrel {

class CollapsibleBox;
class GetNavigateTreeViewElementsThread;

class CloudNodeExplorer : public IExploreConnections {
    Q_OBJECT
public:
    explicit CloudNodeExplorer(const ExplorerArgs &args);
    ~CloudNodeExplorer() override;

    void refresh_ui() override {}
    void reload() override {}
    void show_ui() override {}
    void display_default_data() override {}

    // Puts one listed level into the tree: the new top level without a parent uuid, otherwise
    // the children of that folder (a level for a folder no longer in the tree is dropped).
    virtual void on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                             const QString &parent_element_uuid = QString()) = 0;
    virtual void _create_folder(const QString &full_path) = 0;
    // True only when the storage deleted the key; reports its own failures.
    virtual bool _delete_key(const QString &key, bool is_folder) = 0;

    void on_preview_ready(const QString &key, std::optional<int64_t> total_rows) override;
    void on_delete() override;
    void on_new_folder();
    // Starts the listing of one level; true when it was started.
    virtual bool get_tree_view_elements(const std::optional<QString> &prefix = std::nullopt,
                                        const std::optional<QString> &element_uuid = std::nullopt);
    void _on_api_get_tree_view_elements(GetNavigateTreeViewElementsThread *thread);
    // Folders first (each group in the order given), an unlisted folder with a placeholder child.
    // It sorts its own copy of the records: no caller reads them afterwards, and a caller's list
    // keeps the order it had.
    static QList<VTLDirectoryTreeElementPtr> _convert_to_tree_element_list(
        QList<vantrelcore::ObjectStorageMeta> cloud_node_file_meta_list);
    void _set_estimated_total_rows_for_key(const QString &key, std::optional<int64_t> total_rows);

    // The tree's model, or null before the first top-level listing.
    VTLDirectoryTreeModel *tree_model() const;
    // Fits the name, last-modified and size columns to their contents.
    void _resize_columns_to_navigate_tree_view_contents();

    QPointer<QTreeView> navigate_tree_view;
    // The "Navigate" section and its content layout; null until the widgets are built.
    QPointer<CollapsibleBox> navigate_widget_box;
    QPointer<QVBoxLayout> navigate_v_layout;

protected:
    // Builds the "Navigate" section around a new tree view and inserts it into the explorer
    // area at that index (top-aligned, no stretch). The caller decides what it shows and
    // connects the tree's signals.
    void _build_navigate_section(int layout_index);
    // Has the worker on the current node create the folder and waits for its answer; no worker
    // or a failure is shown to the user.
    void _create_folder_on_node(const vantrelcore::ConnConf &conn_conf, const QString &full_path);
    // The common part of on_tree_view_elements_ready: a new model for the top level, otherwise
    // the folder's children; false when the folder is no longer in the tree.
    bool _place_tree_view_elements(const QList<VTLDirectoryTreeElementPtr> &elements,
                                   const QString &parent_element_uuid);
    // Takes the model away (the tree is emptied); listings started before are dropped.
    void _clear_tree_model();
    // The tree's entry at an index, or null.
    static VTLDirectoryTreeElementPtr _element_at(const QModelIndex &index);
    // An expanded folder that was never listed is listed now.
    void _on_tree_view_expand(const QModelIndex &index);
    // Makes the clicked entry the selected one, announces its key and hides the preview shown
    // before; null when the index holds no entry.
    VTLDirectoryTreeElementPtr _select_tree_element(const QModelIndex &index);
    // True when the task picks data to read (load or select a path), so a click previews.
    bool _picks_data() const;

    std::unique_ptr<VTLDirectoryTreeModel> _tree_model;
    // Raised with every new top-level listing and every model change; a top-level listing that
    // finishes under another generation, or any listing for another node, is dropped (a folder's
    // level goes in as long as its folder is in the tree).
    quint64 _tree_generation = 0;

private:
    void _set_tree_model(std::unique_ptr<VTLDirectoryTreeModel> model);
};

}  // namespace vantrel
