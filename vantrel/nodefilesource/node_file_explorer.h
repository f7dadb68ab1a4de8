#pragma once
// NodeFileExplorer: the files of the cloud node chosen in the toolbar as a folder tree in a
// "Navigate" section, listed one level at a time by the node's worker when a folder is first
// opened. A click hands the key to the Explore tab and previews data files and folders; a double
// click on a file asks for a quick load. The top level's entries are the tree's root rows. It
// follows the chosen node, lists a folder again after a transfer into it, and creates folders
// and deletes entries through the worker. GUI thread; listings and previews run as jobs.

#include "browsebase/cloud_node_explorer.h"
#include "eventhub/event_types.h"

namespace vantrel {

class NodeFileExplorer : public CloudNodeExplorer {
    Q_OBJECT
public:
    explicit NodeFileExplorer(const ExplorerArgs &args);

    void create_widgets_and_event_handlers() override;
    // Shows the section when a listing is in the tree, otherwise a status-bar hint; hides it.
    void _show_widget(bool show);
    void display() override;
    void hide() override;
    void reload() override;
    void show_ui() override;
    // Lists the node's top level (after asking for a node when none is chosen).
    void _on_browse();
    void _reset_ui();

    void _on_tree_view_item_click(const QModelIndex &index);
    void _on_tree_view_item_double_click(const QModelIndex &index);

    // A NodeFileConnConf of the Explore tab's key; never an error.
    std::pair<ConnConfPtr, QString> get_conn_conf() override;
    void on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                     const QString &parent_element_uuid = QString()) override;
    // Asks the worker to create the folder and waits for its answer; a failure is shown.
    void _create_folder(const QString &full_path) override;
    // Asks the worker to delete the key (a folder with everything under it) and waits; a
    // failure is shown and answered false.
    bool _delete_key(const QString &key, bool is_folder) override;

    // The names among `names` of files that the node folder `folder_key` holds, asked of the
    // node now; none when it cannot be listed.
    QStringList existing_file_names(const QString &folder_key, const QStringList &names);

private:
    void _connect_to_global_signals();
    void _on_selected_cloud_node_changed();
    QString _node_name() const;
};

}  // namespace vantrel
