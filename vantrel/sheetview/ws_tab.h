#pragma once
// WSTab: the worksheet tab, one page per loaded dataset. It owns the worksheet manager (shared
// with its jobs), the table model shown by its table view, the page layout and one slot per kind
// of background job. GUI thread; the jobs work on their own threads and report back here.

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "eventhub/event_types.h"
#include "sheetchrome/colab_task.h"
#include "sheetview/ws_tab_jobs.h"
#include "modeldialogs/cloud_worker_config_task.h"
#include "modeldialogs/save_mode.h"
#include "shared/app_def.h"
#include "tab/tab.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/steps/step.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

class QPoint;
class QThread;
class QModelIndex;

namespace vantrel {

class WSTabUI;
class StepsDialog;
class CloudWorkerConfigDialog;
class SaveDialog;
class PredictDialog;
class VTLTM;
class NumberFormatUtil;
class ModelStatusDialog;

struct WSTabArgs {
    int tab_id = -1;
    QString tab_name{};
    runtimecontext::AppState *runtimecontext = nullptr;
    ConnConfPtr conn_conf{};
    CloudNodePtr node{};
    EngConfPtr node_eng_conf{};
    SamplingSettingsPtr sampling_settings{};
    TabState state = TabState::UNKNOWN;
};

// Code, kind and table name are required by every caller (the tab manager names all four);
// they have defaults only because a record written with designated initialisers cannot make a
// member required. A none code or table name arrives as the empty text.
struct CustomCodeArgs {
    QString custom_code{};
    bool is_sql = false;
    QString sql_table_name{};
    bool run_on_node = false;
};

// What the save of a worksheet needs from the save dialog after its OK. Exactly one of the
// three mode flags is true.
struct SaveDialogOutcome {
    ConnConfPtr output_conn_conf{};
    bool save_mode = true;
    bool include_data = true;
    ConnConfPtr input_conn_conf{};
    bool export_data_mode = false;
    bool apply_steps_mode = false;
    // Passwords and keys go into the saved worksheet only when the user ticked it.
    bool include_secrets = false;
};

// The optional inputs of a worksheet save.
struct SaveWSOptions {
    bool include_data = true;
    bool include_secrets = false;
    // Save and Save As through the dialog: the tab is named after the file once it is written.
    bool rename_tab = false;
};

// The optional inputs of a reconfiguration.
struct ReconfigureOptions {
    bool requires_cloud_upload = false;
    bool replicate = false;
};

struct RunStepListOptions {
    bool is_undo_redo = false;
    bool reset_steps = false;
    std::optional<QString> success_msg{};
};

namespace ws_tab_errors {
// Joins that nest past any real chain of worksheets: a cycle. Its own namespace: the name is
// what the handler of uncaught errors shows. An engine error underneath, so that every caller
// that handles those handles this one too.
class SystemError : public vantrelcore::VTLError {
public:
    using vantrelcore::VTLError::VTLError;
};
}  // namespace ws_tab_errors

class WSTab : public Tab {
    Q_OBJECT

public:
    static inline const QString CLOUD_WORKER_CONFIG = QStringLiteral("cloud_worker_config");
    static inline const QString ACTIVITY = QStringLiteral("activity");

    // Throws std::invalid_argument without a connection configuration, or without a node for a
    // source other than a local file or in-memory data.
    explicit WSTab(const WSTabArgs &args);
    ~WSTab() override;

    // ---- Construction, state and the tab contract.
    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void save(const QString &mode = QStringLiteral("save")) override;
    void copy() override;
    std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>>
    get_tab_name_right_click_actions() override;
    void delete_() override;
    void gained_focus() override;
    bool ready() const override;
    void set_ready(bool is_ready) override;
    QString tab_name() const override;
    void set_tab_name(const QString &tab_name) override;
    std::optional<QIcon> icon() const override;
    bool has_changes() override;
    void reset_toolbar_actions() override;
    void remove_actions() override;
    void insert_actions() override;
    // Reads nothing of the tab, but the tab manager asks whichever tab is current, so it is a
    // virtual member rather than a static one (a static cannot be overridden per kind).
    QStringList get_mainframe_actions_to_hide() const override;
    static QString get_menu_name();

    std::optional<vantrelcore::SamplingSettings> sampling_settings() const;
    void ws_changed();
    void show_tab_is_busy_msg(const QString &busy_msg);
    void hide_tab_is_busy_msg();
    void update_progress_bar(int percent, const QString &text);

    // ---- Column selection.
    void clear_selection();
    void save_selected_columns();
    int select_previously_selected_columns();
    virtual QStringList get_selected_columns(bool err_if_not_selected = true, bool visible_column_needed = true);
    void _handle_column_selection();
    void _highlight_selected_columns();

    // ---- Table model and widths.
    void _update_gridmodel();
    void store_column_widths();
    void restore_column_widths();
    void refresh_model_view();

    // ---- Undo and redo.
    void on_undo();
    void on_redo();
    void clear_undo_history();

    // ---- Loading and readiness.
    void load();
    bool _ws_ready_check();

    // ---- Step runs.
    // Both return false when the list was refused (a node-only step without a node): nothing
    // runs. Undo and redo need to know, to keep their history as it was.
    bool _run_step(const vantrelcore::Step &step, bool is_undo_redo = false,
                   const std::optional<QString> &success_msg = std::nullopt);
    bool _run_step_list(const QList<vantrelcore::Step> &step_list, const RunStepListOptions &options = {});
    void _start_get_df_thread(bool prev_req_had_node_only_step = false,
                              const std::optional<QString> &success_msg = std::nullopt);

    // ---- Saving and export.
    void save(SaveMode save_mode);
    QString _get_autosave_path();
    // Starts the save job and returns; _save_ws_finished takes its outcome over. Refused, with
    // a message, while another save runs.
    void _save_ws(const ConnConfPtr &conn_conf, const SaveWSOptions &options = {});
    void _on_save_dialog_ok(const SaveDialogOutcome &dialog);
    void _on_save_dialog_ok(SaveDialog &dialog);

    // ---- Commands that the tab manager calls; the other commands are reached through the actions.
    virtual void on_delete_column();
    virtual void apply_custom_code(const CustomCodeArgs &args);

    // Called once, after the event loop turned, when a load failed: the tab manager closes the
    // tab (set by the tab manager; a tab without it stays open and ready).
    std::function<void(WSTab *)> on_load_failed;

    // Asked before steps that carry code or SQL and come from a file run: true to run them.
    // The default lists them in a question box.
    std::function<bool(const QList<vantrelcore::Step> &)> confirm_file_steps;

    // ---- State (the attributes every part of the worksheet shares).
    WSTabUI *ui = nullptr;
    ConnConfPtr conn_conf;
    CloudNodePtr node;
    EngConfPtr node_eng_conf;
    std::shared_ptr<vantrelcore::LocalFileConnConf> save_conn_conf;
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    QList<vantrelcore::ColStats> col_stats_cache_list;
    // Counts the emptyings of the cache: a statistics job started before the last one computed
    // its figures on data a step has changed since.
    int col_stats_cache_generation = 0;
    QString last_hist_col_name;
    std::unique_ptr<NumberFormatUtil> number_format_util;
    QList<vantrelcore::Step> undo_step_list;
    // A change made in the steps dialog (steps removed or edited), with what it replaced: the
    // steps after the load, the column view state and the states kept before rebuilding steps.
    struct StepsEdit {
        QList<vantrelcore::Step> before;
        QList<vantrelcore::Step> after;
        vantrelcore::ColViewStatList col_view_before;
        QMap<int, vantrelcore::ColViewStatList> col_views_before_rebuild;
    };
    // The edit of the last step run, which the next undo takes back; and the edit an undo took
    // back, which a redo applies again once every undone step has been redone.
    std::optional<StepsEdit> last_steps_edit;
    std::optional<StepsEdit> undone_steps_edit;
    // Set before a run that starts again from the loaded data, for the run to adopt once it
    // has finished: the column view state that matches its steps.
    std::optional<vantrelcore::ColViewStatList> col_view_after_replay;
    // The column view state shown before each step run of this session began, by the place
    // of the run's first step after the load: an undo of that step puts a column it took away
    // back where it stood.
    QMap<int, vantrelcore::ColViewStatList> col_views_before_step;
    std::optional<QList<vantrelcore::Step>> initial_steps;
    std::optional<int> replacing_current_tab_id;
    bool replicate = false;

    QPointer<LoaderThread> load_thread;
    QPointer<BusyNotificationThread> busy_notification_thread;
    QPointer<StepThread> step_thread;
    QPointer<StepOnNodeThread> step_node_thread;
    QPointer<GetDFThread> get_df_thread;
    QPointer<GetWSStateThread> get_ws_state_thread;
    QPointer<ExportDataThread> export_data_thread;
    QPointer<CleanUpThread> clean_up_thread;
    // The running Save or Save As; the tab is not ready while it is set.
    QPointer<SaveWSThread> save_ws_thread;
    // The auto-save copy being written, and whether a change came in meanwhile (one more write
    // follows then, so the copy ends with the latest state).
    QPointer<AutoSaveThread> auto_save_thread;
    bool auto_save_pending = false;
    QPointer<QuickStatThread> quick_stat_thread;
    QPointer<QuickPivotThread> quick_pivot_thread;
    QPointer<XLExportThread> xl_export_thread;
    QPointer<XLImportThread> xl_import_thread;

    int last_displayed_row = -1;
    bool building_model = false;
    int column_pressed = -1;
    int column_entered = -1;
    int column_clicked = -1;
    int column_right_clicked = -1;
    int previous_column_clicked = -1;
    bool drag_selecting = false;
    int table_cell_click_row_index = -1;
    int table_cell_click_column_index = -1;
    QPointer<VTLTM> gridmodel;
    int select_order_last_used = 0;
    QStringList arr_prev_selected_columns_ordered;
    // The renames the Rename command asked for and that its run has not yet ended: old and new
    // name, in order. Only these carry the saved selection over to the new name.
    QList<std::pair<QString, QString>> _command_renames;
    // Set by delete_(): the tab takes no job results any more.
    bool deleted = false;
    // Unsaved work since the last successful save (set by ws_changed).
    bool dirty = false;
    // A node-only request started the node job: the tab waits for it.
    bool _waiting_for_node_run = false;
    // A local step job runs whose completion handler has not run yet.
    bool _local_run_going = false;
    // The node refused steps while the local job of the same list still ran: once that job
    // has ended, the worksheet takes the node's steps and data (_resync_with_node).
    bool _resync_with_node_pending = false;
    // A node-only list went to the node job since the node's data was last asked for after a
    // node run (GUI thread only).
    bool _node_only_step_not_fetched = false;

    // The cloud worker configuration task that reloads the data from its original source.
    static constexpr CloudWorkerConfigTask LOAD_FROM_ORIGINAL_SOURCE_TASK = CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE;
    // The cloud worker configuration task that moves a local worksheet to a cloud node.
    static constexpr CloudWorkerConfigTask UPLOAD_TO_CLOUD_TASK = CloudWorkerConfigTask::UPLOAD_TO_CLOUD;
    // Steps that run code, SQL or user-defined functions on this computer.
    static bool step_carries_code(const vantrelcore::Step &step);

    // ---- Commands of the action table.
    void on_analyze();
    void on_data_prep();
    void on_graph();
    void on_code();
    void on_sql();
    void on_group_by();
    void on_quick_stats();
    void on_quick_pivot();
    void on_profile();
    void on_sort_column(bool quick_sort = false, bool quick_sort_is_ascending = true);
    void _on_sort_asc();
    void _on_sort_desc();
    void on_filter();
    void on_toggle_visible_column();
    void on_move_column_left();
    void on_move_column_right();
    void on_rename_column();
    void on_split_column();
    void on_convert_column_type();
    void on_handle_missing();
    void on_categorical_map();
    void on_one_hot();
    void on_join();
    // A change of the data's name asks nothing of the tab (its title follows the tab's own
    // name): this changes nothing.
    void _mark_data_tab_name_changed() {}
    void on_xl_prep();
    void on_formula();
    void _on_model();
    void on_predict();
    void on_steps();
    void on_activity_log();
    void on_activity(ColabTask task = ColabTask::VIEW_ALL, bool force_to_visible = false);
    void _start_activity_task(ColabTask task);
    void _refresh_activity_pane(std::optional<ColabTask> task = std::nullopt);
    void _on_cloud_worker_config_clicked();
    void _start_cloud_worker_config_task(CloudWorkerConfigTask task);
    void _on_cloud_reload();
    void on_export_code();
    void on_change_value();
    // With a column name: that column against the given value text, written as it stands
    // (the mini-histogram offer); without: the last clicked cell.
    void _quick_filter(const QString &operator_, const std::optional<QString> &col_name_to_use = std::nullopt,
                       const QVariant &value_to_use = {});
    std::pair<std::optional<QString>, QVariant> _get_selected_cell_info() const;
    // The six quick filters of the cell menu, on the last clicked cell.
    void _on_filter_to_remove();
    void _on_filter_to_show();
    void _on_filter_to_show_l();
    void _on_filter_to_show_le();
    void _on_filter_to_show_g();
    void _on_filter_to_show_ge();
    void _on_filter_hist_low();
    void _on_filter_hist_high();
    // Calls the receiver once, on the calling thread, with at most rows_to_return values.
    void unique_value_provider(const QString &col_name, int rows_to_return,
                               const std::function<void(const QVariantList &)> &unique_value_receiver);
    std::pair<QStringList, QStringList> _get_old_and_new_rename_col_names();
    // The typed replacement of a value change, read by the column's type.
    static QVariant _new_value_for_column(const QString &text, const QString &type_name);
    // The type choice a column of the named type starts on: 0 text, 1 integer, 2 decimal,
    // 3 date-time, 4 boolean.
    static int _current_type_choice(const QString &type_name);
    // True for the type names the pivot, group-by and statistics treat as numbers.
    static bool is_numeric_type_name(const QString &type_name);
    QStringList _numeric_columns() const;

    // The worksheet managers of every open worksheet tab, the current one included.
    static QList<std::shared_ptr<vantrelcore::WorksheetManager>> active_wsm_list();

    // ---- Quick statistics and pivots, copy, custom code and steps, the spreadsheet round trip.
    void _quick_stat_finished();
    void _quick_pivot_finished();
    void _copy_df();
    void _update_engine_conf_to_sql_compatible_if_needed();
    void _on_steps_dialog_ok(StepsDialog &dialog);
    void _handle_dp_file(const QString &dp_content, const QString &dp_error_and_warning = {});
    void _xl_export_finished();
    // "Export completed": `what` is completed; Yes opens the file with the desktop's program.
    void _offer_to_open_in_excel(const QString &what, const QString &path);
    void _xl_import_finished();
    bool verify_cloud_is_active();
    bool _ask_for_uploading_file_to_cloud_node();
    // True when the worksheet has a node; otherwise offers to move it to one and returns false
    // (the command is not resumed after the move).
    bool _node_or_offer_upload();
    void _start_reconfigure_worksheet_thread(const ConnConfPtr &conn_conf,
                                             const vantrelcore::SamplingSettings &sampling_settings,
                                             const CloudNodePtr &node = nullptr,
                                             const std::optional<QList<vantrelcore::Step>> &existing_steps = std::nullopt,
                                             const ReconfigureOptions &options = {});

    // ---- The cloud gate, the cloud worker configuration and the reconfiguration.
    bool _is_cloud_active();
    void _on_cloud_worker_config_ok(CloudWorkerConfigDialog &cloud_worker_config_dlg);
    // conn_conf none: the original connection configuration.
    void _reconfigure_worksheet(const CloudNodePtr &node, const vantrelcore::SamplingSettings &sampling_settings,
                                const ConnConfPtr &conn_conf = nullptr, const ReconfigureOptions &options = {});
    void _reconfigure_worksheet_thread_finished(ReconfigureWorksheetThread *job);
    // The recorded steps after a leading load step; none when there are none.
    std::optional<QList<vantrelcore::Step>> _get_existing_steps() const;

    // ---- Node memory and disk warnings.
    void _start_refresh_node_memory_stat_thread();
    // Handed the job that ended, like every finish handler here: it frees only its own slot and
    // deletes only itself, so a refresh started since keeps running in the slot.
    void _refresh_node_memory_stat_thread_finished(RefreshMemoryStatThread *job);
    void _warn_user_if_there_is_low_capacity();

    // ---- Profiling.
    void _start_creating_profile_thread_finished(CreateProfileThread *job);

    // ---- Code export and the Airflow page.
    void _on_export_code_finished(ExportCodeThread *job);
    void _display_exported_code(ExportCodeThread *job);
    void _on_open_node_file_with_notebook(const QString &path, bool use_simple_mode = true);
    // The run order of the worksheets joined into ws_uuid, with worksheet ids. Static: it
    // works on the list it is given and on nothing of this tab. Throws
    // ws_tab_errors::SystemError when joins nest deeper than 500 (a cycle).
    static QString _generate_dag_flow(const QList<std::shared_ptr<vantrelcore::WorksheetManager>> &wsm_list,
                                      const QString &ws_uuid, bool parent = true, int iter_count = 0);
    // The worksheets named in the flow (in order of first appearance) and the flow with
    // code-friendly names.
    static std::pair<QList<std::shared_ptr<vantrelcore::WorksheetManager>>, QString>
    _get_final_dag_flow_details(const QList<std::shared_ptr<vantrelcore::WorksheetManager>> &active_wsm_list,
                                const QString &dag_flow_with_uuids);
    void _open_airflow(const QString &dag_id);
    // The end of an Airflow wait; the tab may be gone by then.
    static void _is_airflow_dag_active_finished(const QPointer<WSTab> &tab,
                                                const std::weak_ptr<vantrelcore::WorksheetManager> &wsm,
                                                IsAirflowDagActiveThread *job);
    // The export name after "*" removal (the fallback when nothing is left); throws
    // VTLUserError when it cannot name the folder of the generated code or, for an export that
    // makes a pipeline (`pipeline_id`), the pipeline.
    static QString _checked_export_name(const QString &typed, const QString &fallback, bool pipeline_id);

    // ---- Prediction, the MLflow models page and the Excel model.
    void _on_predict_dialog_ok(PredictDialog &dialog);
    void _open_mlflow_ui();
    void _export_model_to_xl(const QString &model_conf_path, const QString &xl_path, qint64 num_rows);
    void _xl_model_finished(XLModelThread *job);
    // Downloads the Excel model of a model folder on the node into a temporary folder of its
    // own; _xl_model_download_finished moves it to local_xl_path. A download still running is
    // asked to stop and its result dropped.
    void _start_xl_model_download(const QString &node_model_dir, const QString &local_xl_path);
    void _xl_model_download_finished(DownloadFilesThread *job);
    QPointer<XLModelThread> xl_model_thread;
    QPointer<DownloadFilesThread> download_files_thread;

    // The open cloud worker configuration dialog; none while it is closed.
    QPointer<CloudWorkerConfigDialog> cloud_worker_config_prepdialogs;
    // The same slot under the short name the cloud commands know it by.
    QPointer<CloudWorkerConfigDialog> &cloud_worker_config_dlg = cloud_worker_config_prepdialogs;
    // The sampling settings as that dialog first showed them: a change is a change the user
    // made there, not the panel's own rounding of the values it shows.
    std::optional<vantrelcore::SamplingSettings> _shown_sampling_settings;
    QPointer<ReconfigureWorksheetThread> reconfigure_worksheet_thread;
    QPointer<RefreshMemoryStatThread> refresh_memory_stat_thread;
    QPointer<CreateProfileThread> create_profile_thread;
    QPointer<ExportCodeThread> export_code_thread;
    // Not ended with the tab: the Airflow page opens after the wait, also when the tab is gone.
    // The latest wait, until it has ended and its end has been handled: the end is handed the
    // wait that ended (a second export must not open its pipeline for the first), and that wait
    // is then deleted, so this reads null afterwards instead of keeping a finished job alive.
    QPointer<IsAirflowDagActiveThread> is_airflow_dag_active;
    // The address of Airflow on the node, run on the wait's thread: by default the local end of
    // the tunnel to the node's Airflow (opened when needed). Tests put in their own.
    std::function<std::optional<QString>(const CloudNodePtr &)> airflow_address_resolver;

    // ---- Model builds: the start, following the build on its node, its results.
    bool _model_start_questions();
    // (build summary, build log) of the current or last build, for the build status dialog.
    std::pair<QString, QString> _get_current_model_build_status() const;
    void _on_create_and_check_model_thread_finished(CreateAndCheckModelThread *job);
    void _on_model_registered(RegisterModelThread *job);
    void _open_model_dir_in_jupyter(bool show_notebook = true);
    // The address of a built model's notebook (or, without show_notebook, of its build log) in
    // the node's Jupyter, "{port}" standing for the tunnel's port; none for names that climb out.
    static std::optional<QString> model_dir_jupyter_url(const vantrelcore::ModelConfig &model_config, bool show_notebook);
    // Every end of a build: the tab ready and idle again, the bar hidden, the status dialog closed.
    void _end_model_build();
    // Each poll is a new job that carries on from the one that finished.
    void _start_model_status_check(CreateAndCheckModelThread *previous);
    void _register_model_build_jobs();

    QPointer<CreateAndCheckModelThread> create_and_check_model_thread;
    QPointer<RegisterModelThread> register_model_thread;
    QPointer<ModelStatusDialog> model_build_status_prepdialogs;
    // The same slot under the short name the model commands know it by.
    QPointer<ModelStatusDialog> &model_build_status_dlg = model_build_status_prepdialogs;
    std::optional<QDateTime> model_build_start_time;
    // Set when a build's first job starts, before the node has accepted it.
    bool model_build_starting = false;
    // The wait of each status poll; tests shorten it.
    int model_poll_wait_msec = AppDef::CHECK_IF_MODEL_COMPLETED_SEC * 1000;

    // ---- Column statistics panel.
    void clear_col_stats_cache();
    void _handle_col_stats_change();
    bool display_col_stats(const std::optional<QString> &col_name = std::nullopt);
    void _hide_col_stats();
    void _start_col_stats_thread(const QString &selected_column_name);
    void _col_stats_thread_finished(ColStatsThread *col_stats_thread);
    void _display_status_bar_stats(qint64 total_rows, double mean, double std_var);
    // True while a column's statistics are on screen.
    bool col_stats_shown = false;

    ConnConfPtr _original_conn_conf() const;
    bool _has_loadable_original_conn_conf() const;

protected:
    void _create_actions() override;
    void _create_widgets() override;

    // ---- Table view events.
    void _on_table_section_pressed(int item);
    void _on_table_section_clicked(int item);
    void _on_table_section_entered(int item);
    void _on_table_section_right_clicked(const QPoint &event);
    void _on_table_vertical_scrolled(int value);
    void _on_table_row_pressed(int item);
    void _on_table_cell_clicked(const QModelIndex &item);
    void _on_table_cell_right_clicked(const QPoint &event);
    void _popup_cell_popup();
    void _reset_cell();

    void _on_comment_entry();
    void _on_clean_up_thread_finished();
    void _reset_tab_name_with_edited_info();
    void _update_data_tab_with_loaded_data();
    void _update_tab();

    // ---- Load completion.
    void _load_finished(LoaderThread *job);
    void _busy_notification_check(BusyNotificationThread *job);
    void _check_to_load_from_original_source();
    // True when it started a run that keeps the tab busy.
    bool _run_initial_step_list();
    void _send_replace_finished_signal(bool success);
    // True when the user agreed to run the steps that carry code, or when every such step ran
    // or was agreed to before in this session; asks once for the others.
    bool _confirm_steps_from_file(const QList<vantrelcore::Step> &step_list);
    void _remember_agreed_code_steps(const QList<vantrelcore::Step> &step_list);
    static QByteArray _code_step_key(const vantrelcore::Step &step);

    // ---- Step completion and node state.
    void _reset_col_view_stat_if_needed(const QList<vantrelcore::Step> &step_list);
    // Before a run: remembers the column view state that a rebuilding step among `step_list`
    // replaces.
    void _remember_col_view(const QList<vantrelcore::Step> &step_list, const RunStepListOptions &options);
    // Before a run from the loaded data: the column view state it is to end with, and the
    // remembered states moved to the places their steps take in the new list.
    void _plan_replay_col_view(const QList<vantrelcore::Step> &new_steps);
    // What an edit to `after` replaces, taken now (the column widths stored first).
    StepsEdit _steps_edit_to(const QList<vantrelcore::Step> &after);
    // Renames that ran: the statistics cache follows them, and the remembered selection follows
    // those the Rename command asked for.
    void _follow_renames(const QList<vantrelcore::Step> &step_list, const QList<vantrelcore::OPResult> &results);
    void _display_step_op_result(const std::optional<QList<vantrelcore::OPResult>> &op_result_list);
    void _run_step_finished(StepThread *job);
    void _run_step_node_finished(StepOnNodeThread *job);
    // After the node refused steps that the local run took: the worksheet goes back to the
    // steps the node holds, with the node's data, so that the refused steps leave no trace.
    void _resync_with_node();
    // What introduces a job's success that came without a text of its own: the job's success
    // text; none otherwise.
    static QString _success_intro(const VTLThread *job);
    void _get_ws_state_finished(GetWSStateThread *job);
    void _get_df_finished(GetDFThread *job);
    // Makes the tab ready unless it waits for another job; true when it did.
    bool _set_ready_unless_waiting(QThread *finished_job);
    // Whether the node job has a batch to send: pending steps or a pending reset.
    static bool _node_job_has_work(StepOnNodeThread *job);

    // ---- Saving.
    void _auto_save_ws();
    void _auto_save_finished(AutoSaveThread *job);
    // Lets the running auto-save end and drops the pending one: an explicit save or closing the
    // tab removes the copy, and no write may land after that.
    void _wait_for_auto_save();
    // True, after telling the user, while a save job runs: a second writer of the file never starts.
    bool _refuse_while_saving();
    // `auto_save_path`: the copy of the identity the worksheet had before the save.
    void _save_ws_finished(SaveWSThread *job, const QString &auto_save_path, bool rename_tab);
    // Enables the actions as the tab's readiness says.
    void _apply_readiness();
    void _on_export_data_finished(ExportDataThread *job);

    // A finished job's slot is given a new job: the old one goes once it has ended.
    template <class T>
    void _replace_job(QPointer<T> &slot, T *job);
    void _stop_jobs();

private:
    // The sort key of the selection read-out: the order in which a column was picked.
    static int _col_select_order_sorter(const vantrelcore::ColViewStat &col_view_stat);
    void _move_selected_columns(int direction);
    void _set_column_selected(vantrelcore::ColViewStat &stat, bool selected);
};

template <class T>
void WSTab::_replace_job(QPointer<T> &slot, T *job)
{
    if (T *old = slot.data(); old && old != job) {
        if (old->isRunning())
            connect(old, &QThread::finished, old, &QObject::deleteLater);
        else
            old->deleteLater();
    }
    slot = job;
}

}  // namespace vantrel
