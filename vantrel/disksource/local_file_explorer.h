#pragma once
// LocalFileExplorer: the local disk as a folder tree in a "Navigate" section, listed one level at
// a time on the GUI thread without a cloud node; a click previews the file through a job (its
// first rows with the local engine), a double click asks for a quick load. At start-up it opens
// the folder data under samples under the application's home folder. GUI thread.

#include <QPointer>
#include <exception>

#include "browsebase/cloud_node_explorer.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/local_file_meta_tree.h"

namespace vantrel {

class LocalPreviewThread;

class LocalFileExplorer : public CloudNodeExplorer {
    Q_OBJECT
public:
    explicit LocalFileExplorer(const ExplorerArgs &args);

    void create_widgets_and_event_handlers() override;
    void _show_widget(bool show);
    void display() override;
    void hide() override;
    void display_default_data() override;
    void _set_default_key();
    bool _go_to_path(const QString &path);
    void _on_browse();
    void reload() override;

    void _on_tree_view_item_click(const QModelIndex &index);
    void _on_tree_view_item_double_click(const QModelIndex &index);
    // A LocalFileConnConf of the Explore tab's key; never an error.
    std::pair<ConnConfPtr, QString> get_conn_conf() override;
    // Lists synchronously (the default navigation relies on it); true when the level was placed.
    bool get_tree_view_elements(const std::optional<QString> &prefix = std::nullopt,
                                const std::optional<QString> &element_uuid = std::nullopt) override;
    void on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                     const QString &parent_element_uuid = QString()) override;
    void get_preview_data() override;
    void _on_local_preview_finished(LocalPreviewThread *thread);
    // Waits for the preview of the selected file, when it is still being read, and shows it.
    void _finish_preview_of_selection();
    void _create_folder(const QString &full_path) override;
    bool _delete_key(const QString &key, bool is_folder) override;
    // A failure of the disk: logged at error level with its cause, then said in an error box.
    void _report_disk_failure(const QString &msg, const std::exception &error);

    vantrelcore::LocalFile local_file;
    vantrelcore::LocalFileMetaTree local_file_meta_tree;

private:
    // The preview job started last, until it goes.
    QPointer<LocalPreviewThread> _pending_preview;
};

}  // namespace vantrel
