#pragma once
// S3Explorer: objects of an S3 bucket, reached through the worker on the cloud node chosen in
// the toolbar. An "S3 Properties" section holds the cloud configuration chooser (or typed
// keys), the bucket list and Browse; a "Navigate" section shows the bucket as a folder tree
// listed one level at a time. A click previews data files and folders, a double click on a
// data file asks for a quick load. Typed secrets stay in their masked field and travel only
// inside the requests. GUI thread; bucket lists, listings and previews run as jobs.

#include <QPointer>

#include "browsebase/cloud_node_explorer.h"
#include "vantrelcore/cloud/cloud_conf.h"

namespace vantrelcore {
class CoreConf;
}

namespace vantrel {

class CollapsibleBox;
class ListBucketsThread;
class S3Widget;

class S3Explorer : public CloudNodeExplorer {
    Q_OBJECT
public:
    static inline const QString LOAD_BUCKETS = QStringLiteral("[Load Buckets]");
    static inline const QString PLEASE_SELECT_OR_TYPE = QStringLiteral("[Please select or type]");

    explicit S3Explorer(const ExplorerArgs &args);

    void create_widgets_and_event_handlers() override;
    void display() override;
    void hide() override;
    // Refills both combos when the widgets exist.
    void refresh_ui() override;
    void reload() override;

    // Bucket list (silent when show_error is false).
    void _load_buckets();
    void _on_load_buckets(bool show_error = false);
    void _on_load_buckets_finished(ListBucketsThread *thread);
    void _setup_bucket_combo();
    void _bucket_combo_changed();

    // Lists the root of the bucket named in the combo.
    void _on_browse();
    void _on_tree_view_item_click(const QModelIndex &index);
    void _on_tree_view_item_double_click(const QModelIndex &index);

    // The S3 configuration of the form and the selection, or an error text for the user.
    std::pair<ConnConfPtr, QString> get_conn_conf() override;
    void on_tree_view_elements_ready(const QList<VTLDirectoryTreeElementPtr> &elements,
                                     const QString &parent_element_uuid = QString()) override;
    // Asks the worker to create the folder and waits for its answer; failures are shown.
    void _create_folder(const QString &full_path) override;
    // Objects are not deleted from here: always false.
    bool _delete_key(const QString &key, bool is_folder) override;

    void _setup_ui();
    void _setup_cloud_config_combo();
    void _cloud_config_combo_changed();
    // The chosen stored configuration; null for typed credentials.
    vantrelcore::CloudConfPtr selected_cloud_config() const;
    void _change_access_keys_visible_state(bool visible);

    vantrelcore::CoreConf *core_conf = nullptr;
    QPointer<CollapsibleBox> widget_box;
    QPointer<S3Widget> widget;
    std::optional<QString> last_browsed_bucket;

private:
    void _connect_to_global_signals();
    void _on_selected_cloud_node_changed();
    // The region of the default stored configuration, if any.
    std::optional<QString> _default_region() const;

    // The newest bucket listing; older ones finishing later are dropped.
    quint64 _bucket_list_generation = 0;
};

}  // namespace vantrel
