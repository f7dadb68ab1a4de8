#pragma once
// The owner of every page of the main window's tab area: makes, names, focuses, closes, deletes
// and replaces tabs, keeps the Explore and Cloud tabs and the toolbar's node selector, routes
// the main window's file and edit commands to the current tab and handles 23 application
// events. One instance, made by the main window; GUI thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "pagekeeper/tab_factory.h"
#include "modeldialogs/save_mode.h"
#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/conn/vtl_conn.h"

class QAction;
class QMainWindow;
class QTabWidget;

namespace vantrelcore {
class Logger;
}

namespace vantrel {

class ClipboardTableThread;
class MsgBox;

// Failure kinds the tab manager raises; they reach the application's handler of uncaught errors.
class MemoryError : public std::runtime_error {
public:
    explicit MemoryError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
};
class SystemError : public std::runtime_error {
public:
    explicit SystemError(const QString &msg) : std::runtime_error(msg.toStdString()) {}
};
// Every numbered form of a tab name is taken.
class TabNameError : public std::out_of_range {
public:
    explicit TabNameError(const QString &msg) : std::out_of_range(msg.toStdString()) {}
};

struct AddTabOptions {
    std::optional<int> tab_index{};
    bool display_immediately = true;
};

struct CloseTabOptions {
    Tab *tab = nullptr;
    int tab_id = -1;
    int tab_holder_index = -1;
    bool ask_close_confirmation = true;
};

struct CreateSheetviewArgs {
    ConnConfPtr conn_conf{};
    QString tab_name = QStringLiteral("Sheet");
    CloudNodePtr node{};
    EngConfPtr eng_conf{};
    SamplingSettingsPtr sampling_settings{};
};

// A Qt object only so that it can be the receiving context of the signal connections it makes:
// they are cut when the manager goes, and their handlers run on the GUI thread.
class TabManager : public QObject {
    Q_OBJECT

public:
    explicit TabManager(runtimecontext::AppState *runtimecontext);
    ~TabManager() override;
    TabManager(const TabManager &) = delete;
    TabManager &operator=(const TabManager &) = delete;

    QMainWindow *mainframe() const;
    QTabWidget *tab_holder() const;

    // ---- Registry and lookups.
    Tab *get_tab(int tab_id) const;
    int get_tab_id(int tab_holder_index) const;
    int get_current_tab_id() const;
    Tab *get_current_tab() const;
    WSTab *get_current_sheetview() const;
    // Lists the tab (taking ownership of a tab not listed yet) and shows its page.
    void add_tab(Tab *tab, const AddTabOptions &options = {});
    void _display_tab(Tab *tab);
    std::optional<int> _get_tab_index_of(Tab *tab) const;
    void _on_display_tab(int tab_id);
    void _on_remove_tab(int tab_id);
    // How many listed tabs are live (placeholders of closed tabs not counted).
    int live_tab_count() const;

    // ---- Focus switching.
    void _on_tab_holder_changed();

    // ---- Names.
    static QString _increment_tab_name(const QString &tab_name);
    int _tab_name_count(const QString &tab_name) const;
    bool _tab_name_exists(const QString &tab_name) const;
    Tab *get_tab_by_name(const QString &tab_name) const;
    QString _get_session_unique_tab_name(const QString &tab_name) const;
    void _update_tab_name_to_be_session_unique(Tab *tab);
    QString generate_tab_name_from_file_path(const QString &file_path) const;
    void _on_rename_tab(int tab_id, const QString &new_name);

    // ---- Worksheets.
    // Null when the open-tab limit refuses (the message was shown). Not opened, listed or shown.
    std::unique_ptr<WSTab> create_sheetview(const CreateSheetviewArgs &args);
    void _on_open_sheetview(const QString &file_path, const QString &tab_name, bool delete_after_open);
    void _on_open_sheetview_from_node(const CloudNodePtr &node, const QString &file_path, const QString &tab_name,
                                      bool delete_after_open);
    void _display_in_memory_conn(const DataFramePtr &df, const QString &tab_name, const QString &activity_log);
    void _on_replace_sheetview(int current_tab_id, const CloudNodePtr &node, const ConnConfPtr &conn_conf,
                               const EngConfPtr &eng_conf = nullptr,
                               const SamplingSettingsPtr &sampling_settings = nullptr,
                               const StepListPtr &initial_steps = nullptr, bool replicate = false);
    void _on_replace_sheetview_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                        bool replicate);
    QStringList get_all_sheetview_names() const;
    QList<QStringList> get_all_sheetviews_column_names() const;
    QList<decltype(WSTab::wsm)> get_active_wsm_list() const;

    // ---- Closing.
    void close_tab(const CloseTabOptions &options = {});
    bool close_all_tabs_with_confirmation();
    void _close_all_tabs_without_confirmation();
    void remove_tab(Tab *tab = nullptr);
    void delete_tab(Tab *tab);
    void _replace_with_deleted_tab(Tab *tab);

    // ---- Explore tabs.
    void on_explore(const ExploreTaskPtr &explore_task = nullptr,
                    std::optional<vantrelcore::VTLConn> default_conn_type = vantrelcore::VTLConn::LOCAL_FILE);
    void _on_start_explore_task(const ExploreTaskPtr &explore_task = nullptr);
    void _on_explore_task_finished(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result);
    void _on_explore_primary(const ExploreTaskPtr &explore_task = nullptr,
                             std::optional<vantrelcore::VTLConn> default_conn_type = vantrelcore::VTLConn::LOCAL_FILE);
    void _on_explore_temp_mode(const ExploreTaskPtr &explore_task);
    void _prepare_explore_tab(const ExploreTaskPtr &explore_task);

    // ---- Cloud tab and node selector.
    void on_cloud();
    void _prepare_nodepane(bool show_immediately = true);
    void _display_singleton_tab(Tab *tab);
    void _on_create_new_node();
    void _prepare_cloud_node_select_tool_bar();
    void _prepare_cloud_node_select_tool_bar_visibility();
    void _on_cloud_nodes_changed();

    // ---- Graph, profile and code tabs.
    void create_chartpane(WSTab *parent_sheetview);
    void create_reportpane(const CloudNodePtr &cloud_node, const QString &tab_name, const QString &profile_uuid);
    void create_scriptpane(WSTab *parent_sheetview, bool is_sql = false);
    QString _generate_scriptpane_name(const QString &parent_tab_name, bool is_sql) const;
    void _on_apply_code(int sheetview_id, int scriptpane_id, const QString &custom_code, bool is_sql,
                        const QString &sql_table_name, bool run_on_node);

    // ---- Web page, service, documentation, tutorial and file transfer tabs.
    void _on_open_web_page(const QString &tab_name, const QString &web_url);
    void _on_open_ext_svc_web_page(const QString &ext_svc_name, const QString &local_url, const CloudNodePtr &node,
                                   const QString &tab_name, const QString &tool_tip = {});
    void _on_open_help(bool use_development_server = false);
    void _on_open_tutorial(bool use_development_server = false);
    void _on_file_transfer_request(const FileTransferDefPtr &file_transfer_def);

    // ---- Main-window commands.
    void on_save(SaveMode save_mode = SaveMode::SAVE);
    void on_copy();
    // Reads the clipboard text into a table in a job (ClipboardTableThread); the table, or
    // what was wrong with the text, arrives in _on_clipboard_table.
    void on_paste();
    // The table in the clipboard's tab-separated text: null when the text is blank or has no
    // data row; columns with no value at all, then rows with no value at all, are dropped. A
    // text that is no table throws vantrelcore::DataReadError, which names the line and the
    // problem. It takes the text rather than reading the clipboard, which only the GUI thread
    // may do: the paste job calls it on its own thread.
    static DataFramePtr _create_df_from_clipboard(const QString &clipboard_text);
    void _on_clipboard_table(ClipboardTableThread *job);
    void on_delete_key_pressed();
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
    get_get_tab_name_right_click_actions(int tab_holder_index);
    void on_settings(const QString &auto_config = {});
    void show_status_bar(const QString &msg, std::optional<int> timeout_msec = std::nullopt);
    // How long a status message stays: the given time, or 90 ms per character without one.
    static int status_timeout_msec(const QString &msg, std::optional<int> timeout_msec);

    vantrelcore::Logger &logger;
    runtimecontext::AppState *const runtimecontext;
    // Client of the cloud nodes over the application's cloud manager; the toolbar's node
    // selector is given its cloud manager.
    std::shared_ptr<vantrelcore::APIManager> api_manager;
    std::unique_ptr<MsgBox> alertbox;
    // Every tab ever listed, in order; the tab manager owns them. A closed tab's entry becomes
    // its DeletedTab placeholder.
    QList<Tab *> tab_list;
    int last_tab_id = 1;
    int active_tab_id = -1;
    int previous_tab_id = -1;
    ExploreTab *single_explore_tab = nullptr;
    ExploreTab *single_explore_temp_tab = nullptr;
    CloudTab *single_nodepane = nullptr;
    QPointer<CloudNodeSelect> single_cloud_node_select;
    QPointer<QAction> single_cloud_node_select_action;
    // How tabs are built; starts as the installed factory.
    TabFactory tab_factory;

private:
    void _connect_actions();
    void _connect_to_global_signals();
    // The open-tab limit: false (after the message) when no further tab may be made.
    bool _check_open_tab_limit();
    // open(); true: add_tab; false: the tab is discarded. Returns the listed tab or null.
    // A failing open() gets the same clean-up, then its error goes on to the caller.
    Tab *_open_and_add(std::unique_ptr<Tab> tab);
    // open(open_dict) on a tab not listed yet. true: the tab is handed back for listing; false:
    // it is discarded and null comes back. A failing open() gets the same clean-up, then its
    // error goes on to the caller.
    template <class T>
    std::unique_ptr<T> _open_unlisted(std::unique_ptr<T> tab, const std::optional<QVariantMap> &open_dict = std::nullopt)
    {
        if (_open_or_discard(tab.get(), open_dict))
            return tab;
        // Discarded: it goes by itself once control is back in the event loop.
        (void)tab.release();
        return nullptr;
    }
    bool _open_or_discard(Tab *tab, const std::optional<QVariantMap> &open_dict);
    // A tab that never got listed: its commands out of the main window, its delete(), then it goes.
    void _discard_unlisted(Tab *tab);
    // Destroys a tab that is not (or no longer) listed, once control is back in the event loop.
    static void _dispose(Tab *tab);
    Tab *_find_doc_tab(bool help) const;
    void _open_doc_tab(bool help, bool use_development_server);
    void _remove_delete_after_open_file(Tab *tab);

    // The temporary task the temporary Explore tab serves until it ends.
    ExploreTaskPtr _pending_temp_task;
    // Local files to remove once their worksheet tab goes (opened with delete_after_open).
    QHash<Tab *, QString> _delete_after_open_files;
};

}  // namespace vantrel
