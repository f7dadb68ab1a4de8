#pragma once
// ExploreTab: the data-source browser page. On the left the connection types, on the right the
// explorer of the chosen type with the shared preview, below them the selected key with OK and
// Cancel. It serves one explore task at a time and ends it with one result; it also offers the
// file commands of the file-store explorers (copy, paste, delete, new folder, upload, download,
// scripts and drivers on a node). GUI thread.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

#include "browsebase/explore_task.h"
#include "browsebase/i_explore_connections.h"
#include "browsepane/explore_list_widget.h"
#include "peekpanel/preview_manager.h"
#include "tab/tab.h"

namespace vantrel {

class RunScriptThread;

class ExploreTab : public Tab {
    Q_OBJECT
public:
    static inline const QString ACTION_NAME_RELOAD = QStringLiteral("reload");
    static inline const QString ACTION_NAME_UPLOAD = QStringLiteral("upload");
    static inline const QString ACTION_NAME_DOWNLOAD = QStringLiteral("download");
    static inline const QString ACTION_NAME_RUN_SCRIPT = QStringLiteral("run_script");
    static inline const QString ACTION_NAME_NEW_FOLDER = QStringLiteral("new_folder");
    static inline const QString ACTION_NAME_INSTALL_DRIVER = QStringLiteral("install_driver");
    static inline const QString ACTION_NAME_COPY = QStringLiteral("copy");
    static inline const QString ACTION_NAME_PASTE = QStringLiteral("paste");
    static inline const QString ACTION_NAME_DELETE = QStringLiteral("delete");
    static inline const QString NODE_HOME_FOLDER = QStringLiteral("/home/ubuntu/");

    // One entry of the connection-type list: how to build its explorer.
    struct ExplorerType {
        QString class_name;
        std::function<std::unique_ptr<IExploreConnections>(const ExplorerArgs &)> create;
    };
    // The explorers of the connection types, in the order of the list.
    static QList<ExplorerType> default_explorer_types();

    // A task must be given: its temporary flag chooses the application-state slots.
    ExploreTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
               ExploreTaskPtr explore_task = nullptr, TabState state = TabState::UNKNOWN);
    ~ExploreTab() override;

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    // The window's commands hidden while the tab has focus. The list needs no tab; the tab
    // manager asks for it through the instance, so the class-level form has a name of its own.
    static QStringList mainframe_actions_to_hide();
    QStringList get_mainframe_actions_to_hide() const override { return mainframe_actions_to_hide(); }
    void gained_focus() override;
    void lost_focus() override;
    void reset_toolbar_actions() override;
    void copy() override;
    void paste() override;

    // The explorer of the connection type shown (the slot of this tab's kind of task).
    IExploreConnections *active_conn_explorer() const;
    void set_active_conn_explorer(IExploreConnections *explorer);
    // Enables OK; the preview panel calls it after each preview.
    void on_preview_ready();
    void setup_visibility() {}
    void create_event_handlers();
    void _connect_to_global_signals();

    // Connection types and switching.
    void _create_connection_explorers();
    void _populate_connection_explorer_list_items(
        const std::optional<QList<vantrelcore::VTLConn>> &enabled_conn_type_list = std::nullopt,
        const std::optional<QList<vantrelcore::VTLConn>> &disabled_conn_type_list = std::nullopt);
    void update_explore_task(const ExploreTaskPtr &explore_task);
    void _select_default_conn_type();
    void _on_current_conn_type_changed();
    void _change_actions_and_widgets_visibility();

    // Ending a task.
    void _on_ok();
    void _on_ok_load();
    void _on_ok_save();
    void _warn_user_if_incompatible_engine_selected(const ConnConfPtr &conn_conf, std::optional<vantrelcore::VTLEng> eng_type);
    CloudNodePtr _get_node_for_explore_task(const ConnConfPtr &conn_conf) const;
    void _on_cancel();
    void _explore_task_finished();
    void _on_explore_select_key(const QString &key);
    QString _get_selected_key() const;
    void _on_reload();

    // Quick load, notebooks and configuration files.
    void _on_quick_load();
    static bool _can_be_opened_with_notebook(const QString &file_path);
    void _on_open_node_file_with_notebook(const QString &path);
    bool _handle_auto_config(const QString &file_path);

    // Cloud checks and file commands.
    bool _is_cloud_active() const;
    bool _verify_cloud_is_active();
    bool _verify_cloud_node();
    void _on_copy();
    bool _set_source_with_selection();
    void _on_paste();
    void _on_delete();
    void _on_upload();
    void _on_download();
    void _on_new_folder();
    void _on_run_script();
    void _on_install_driver();
    void _run_script_finished(RunScriptThread *thread);
    void _start_script(const QString &script_path, bool run_as_sudo, const QString &success_msg,
                       const QString &error_msg);

    // Show and hide the commands, tool bar and Explore menu together.
    void _show_reload_action();
    void _hide_reload_action();
    void _show_upload_action();
    void _hide_upload_action();
    void _show_download_action();
    void _hide_download_action();
    void _show_copy_and_paste_actions();
    void _hide_copy_and_paste_actions();
    void _show_run_script_icon();
    void _hide_run_script_icon();
    void _show_new_folder_icon();
    void _hide_new_folder_icon();
    void _show_install_driver_icon();
    void _hide_install_driver_icon();
    void _show_delete_icon();
    void _hide_delete_icon();

    QPointer<QHBoxLayout> primary_h_layout;
    QPointer<ExploreListWidget> conn_type_list_widget;
    QPointer<QVBoxLayout> primary_v_layout;
    QPointer<QVBoxLayout> secondary_v_layout;
    QPointer<QHBoxLayout> h_layout_inside_secondary_v_layout;
    QPointer<QLineEdit> selected_key_line_edit;
    QPointer<QDialogButtonBox> button_box;
    QPointer<QVBoxLayout> container_v_layout;
    QPointer<QLabel> toolbar_title;
    QPointer<QAction> toolbar_title_action;

    ExploreTaskPtr explore_task;
    ExploreResultPtr explore_result;
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    // The copy source: set as a whole by a successful Copy or Download.
    ConnConfPtr source_conn_conf;
    CloudNodePtr source_node;
    QStringList source_path_list;
    QString source_path_to_cut;
    std::unique_ptr<PreviewManager> preview_manager;
    QList<ExplorerType> connection_explorer_types;
    std::vector<std::unique_ptr<IExploreConnections>> connection_explorers;
    QPointer<RunScriptThread> run_script_thread;

protected:
    void _create_widgets() override;
    void _create_actions() override;
    // Ctrl+N inside the page creates a folder, also where the main window uses the key.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // For an upload into a node folder: false when files of the chosen names are there already
    // and the user does not want them replaced.
    bool _confirm_replacing_node_files(IExploreConnections *explorer, const QString &target_dir, const QStringList &paths);
    void _set_action_visible(const QString &name, bool visible);
    // True for the Ctrl+N override or key press while New Folder is shown and enabled.
    bool _new_folder_key(QEvent *event) const;
    // The Open action of the main window's tool bar, before which the task's title stands.
    QAction *_toolbar_open_action() const;
    // Asks before handing a file the application cannot read to the desktop; programs and
    // scripts are never handed over. `confirm` shows the "Opening file" box afterwards.
    void _open_with_os(const QString &file_path, bool confirm);
    // Routes a selection that is not loaded as data (notebooks, unreadable local files,
    // configuration files); true when it was routed.
    bool _route_selection(const ConnConfPtr &conn_conf, bool from_ok);
    // The explorer's configuration without an error, or null (the explorer has spoken).
    ConnConfPtr _usable_conn_conf(IExploreConnections *explorer, bool report_error);
};

}  // namespace vantrel
