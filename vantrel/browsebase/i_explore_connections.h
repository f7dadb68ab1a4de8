#pragma once
// IExploreConnections: the contract of every data-source explorer of the Explore tab. It holds
// the explorer's connection type, the widgets and services it is given, its message box and one
// worker client per cloud node, tells which explorer is active and where the selected key comes
// from, and previews a selection through a worker. GUI thread; its jobs report back on it.

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "browsebase/explore_task.h"
#include "hierarchy_models/vtl_directory_tree_element.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conn/vtl_conn.h"

class QVBoxLayout;
class QWidget;

namespace vantrelcore {
class Logger;
}
namespace runtimecontext {
class AppState;
}

namespace vantrel {

class MsgBox;
class PreviewManager;
class PreviewThread;

// The six things every explorer is built with, all of them required. They travel as one bundle
// because the Explore tab hands the very same six to every explorer it makes, and each explorer
// only passes them on to this base; one struct keeps that list in one place.
struct ExplorerArgs {
    QWidget *parent_widget = nullptr;
    QVBoxLayout *parent_v_layout = nullptr;
    PreviewManager *preview_manager = nullptr;
    std::shared_ptr<vantrelcore::APIManager> api_manager{};
    runtimecontext::AppState *runtimecontext = nullptr;
    ExploreTaskPtr explore_task{};
};

class IExploreConnections : public QObject {
    Q_OBJECT
public:
    explicit IExploreConnections(const ExplorerArgs &args);
    ~IExploreConnections() override;

    // The display name and icon of the connection type, asked once.
    QString get_name();
    QIcon get_icon();
    // Forgets the cached clients of nodes that are no longer ready (their workers are not ended).
    void update_node_instance_id_webs_client_dict();

    virtual void create_widgets_and_event_handlers() = 0;
    virtual void display() = 0;
    virtual void hide() = 0;
    virtual void refresh_ui() = 0;
    virtual void reload() = 0;
    virtual void show_ui() = 0;
    virtual void display_default_data() = 0;
    virtual void on_preview_ready(const QString &key, std::optional<int64_t> total_rows) = 0;
    virtual void on_delete() = 0;
    // The configuration of the current selection or form, or an error text (shown by the
    // explorer, or to be shown by the caller).
    virtual std::pair<ConnConfPtr, QString> get_conn_conf();

    // True when a cloud node is chosen; otherwise offers to launch one and returns false.
    bool _verify_cloud_node();
    // This explorer's worker client on the current node, started when needed; none without a
    // node or when the worker does not start (shown unless show_error is false).
    std::shared_ptr<vantrelcore::WebSocketClient> get_explore_webs_client(bool show_error = true);
    // Asks the worker for a sample of the selection; the answer arrives in
    // _on_api_get_preview_data. A newer request makes the answer of an older one stale.
    virtual void get_preview_data();
    void _on_api_get_preview_data(PreviewThread *thread);

    // The explorer the Explore tab shows, from the slot of this explorer's kind of task.
    IExploreConnections *active_conn_explorer() const;
    // The Explore tab's operation that returns the text of its key field (an empty operation
    // when none is installed).
    std::function<QString()> get_explorer_selected_key() const;
    void update_explore_task(ExploreTaskPtr explore_task);

    static void change_font_size(QWidget *widget, std::optional<int> increment_size = std::nullopt,
                                 std::optional<int> decrement_size = std::nullopt,
                                 std::optional<bool> is_bold = std::nullopt);

    vantrelcore::Logger &logger;
    std::optional<vantrelcore::VTLConn> conn_type;
    std::optional<QString> name;
    std::optional<QIcon> icon;
    QPointer<QWidget> parent_widget;
    QVBoxLayout *parent_v_layout = nullptr;
    PreviewManager *preview_manager = nullptr;
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    runtimecontext::AppState *runtimecontext = nullptr;
    ExploreTaskPtr explore_task;
    std::unique_ptr<MsgBox> alertbox;
    QHash<QString, std::shared_ptr<vantrelcore::WebSocketClient>> node_instance_id_webs_client_dict;
    VTLDirectoryTreeElementPtr selected_tree_element;

protected:
    // A text from the preview's worker with the configuration's secrets masked.
    static QString _masked(const PreviewThread *thread, const QString &text);
    // The generation of the last preview asked for.
    quint64 _preview_generation = 0;
};

}  // namespace vantrel
