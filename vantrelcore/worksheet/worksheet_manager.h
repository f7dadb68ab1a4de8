#pragma once
// WorksheetManager: one per worksheet tab, shared (std::shared_ptr) with the tab's jobs. It
// loads a source into its Worksheet, runs step lists on the local sample, saves and exports.
// Thread-safe: any thread may call it. One lock guards the worksheet's fields and is held
// only to read or swap them; frames are immutable, so data work and file I/O run outside
// it. Step runs and loads are serialised among themselves so that no change is lost.

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/cloud_node.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/frame/progress_control.h"
#include "vantrelcore/io/read_report.h"
#include "vantrelcore/io/row_sampling.h"
#include "vantrelcore/sampling/eng_conf.h"
#include "vantrelcore/stats/col_stats.h"
#include "vantrelcore/worksheet/worksheet.h"

#include <QFile>
#include <QMutex>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace vantrelcore {

struct WorksheetManagerArgs {
    std::shared_ptr<CloudNode> node{};
    std::optional<SamplingSettings> sampling_settings{};
    // The cloud manager the node requests look nodes up in; none outside the application.
    std::shared_ptr<CloudManager> cloud_manager{};
};

// The spreadsheet-preparation export: a sample of the data plus a sheet of ".dp" commands.
struct XLExportArgs {
    QString export_file_path{};
    // "ALL", "TOP", "RANDOM" or "BOTTOM", in any letter case.
    QString sampling_method = QStringLiteral("all");
    std::optional<qint64> sample_size = 50000;
    bool for_xl_prep = true;
};

// How a worksheet file is opened.
struct LoadOptions {
    // A file saved without data is rebuilt by replaying its steps. Steps that carry code, SQL or
    // user-defined functions (steps_needing_confirmation) run only when the caller has shown
    // them to the user and the user agreed; otherwise the replay stops before the first of them.
    bool run_confirmed_code_steps = false;
    // Cancel and progress of the load: the source's read and the replay.
    ProgressControl control{};
};

// What a save writes besides the document.
struct SaveOptions {
    bool include_data = true;
    // Secrets of the source connection are left out unless the user chose to keep them.
    bool include_secrets = false;
};

class WorksheetManager {
public:
    explicit WorksheetManager(const WorksheetManagerArgs &args = {});
    ~WorksheetManager();
    WorksheetManager(const WorksheetManager &) = delete;
    WorksheetManager &operator=(const WorksheetManager &) = delete;

    // The worksheet; the same object for the manager's whole life. Its fields are changed
    // only through the manager; read them directly only while no job of the tab runs, or use
    // the snapshot accessors below.
    const std::shared_ptr<Worksheet> ws;
    std::shared_ptr<CloudNode> node;
    // Written by the tab.
    QString tab_name;
    // The client of the node workers, and the connection to this worksheet's own worker on
    // the node: none until a load on the node has started the worker. Set by load() while
    // the tab is busy; read by the tab's jobs afterwards.
    const std::shared_ptr<APIManager> api_manager;
    std::shared_ptr<WebSocketClient> webs_client;
    // Set by a node's worker: the steps marked to run on the node run in this manager.
    std::atomic<bool> runs_on_node{false};
    // Set by a node's worker before its steps run: reads the right data of a JOIN step from the
    // step's connection (a node file); see join_right_df().
    std::function<DataFramePtr(const Step &)> join_right_source;
    // Set by a node's worker before its steps run: scores the data with a NODE_PREDICT step's model.
    std::function<DataFramePtr(const DataFrame &, const Step &)> node_predict;
    // Set by a node's worker: opens a local file the manager reads (a file source, a worksheet
    // file and its original source, a LOAD step's file), which is then read through the opened
    // descriptor and never reopened by name; throws when the file may not be read. The file's
    // own name still picks the reader and names the file in messages.
    std::function<std::shared_ptr<QFile>(const QString &path)> open_file;

    // ---- Snapshots taken under the lock (any thread).
    DataFramePtr df() const;
    // The data as loaded (none when the worksheet keeps none) and the worksheet's id: a load
    // on the worksheet's own job replaces both.
    DataFramePtr original_df() const;
    QString ws_uuid() const;
    QList<Step> step_list() const;
    std::optional<Step> export_data_step() const;
    ColViewStatList col_view_stat_list() const;
    SamplingSettings sampling_settings() const;
    void set_sampling_settings(const SamplingSettings &settings);

    // ---- Loading. Reads the source with the worksheet's sampling (the connection's own
    // sampling fields win when set); the worksheet then holds the sample, a LOAD step and a
    // fresh column view state. A worksheet file brings back its saved steps, view, activity
    // and data; one saved without data is rebuilt by replaying its steps. On failure the
    // worksheet stays as it was, except when a replay stops part way (a step failed, or it
    // needed a confirmation it did not have): then the result is a failure saying so and
    // the worksheet holds the data and the steps that ran.
    // With a cloud node the worksheet is first loaded by its worker on the node (started
    // when there is none yet); a source this computer cannot read takes its sample from the
    // worker's answer. A node that cannot be reached fails the load.
    OPResult load(const ConnConfPtr &conn_conf, const EngConfPtr &node_eng_conf = {}, const LoadOptions &options = {});
    // The steps of the list that carry code, SQL or user-defined functions.
    static QList<Step> steps_needing_confirmation(const QList<Step> &step_list);
    // The steps that opening the worksheet file at path would replay and that need the
    // user's confirmation first (none when the file holds its data). Throws VTLError when
    // the file cannot be read.
    static QList<Step> file_steps_needing_confirmation(const QString &path);

    // ---- Steps. One result per step attempted; the run stops at the first failure and the
    // steps that succeeded are kept. With reset_steps the list replaces the recorded steps
    // after LOAD and is applied to the loaded data (undo and redo use this).
    QList<OPResult> run_step_list(const QList<Step> &step_list, bool reset_steps = false);
    // Sends the list to the worksheet's worker on the node; the worker's outcome. Without a
    // node or a worker there is nothing to run on: a failed result saying so. May throw when
    // the connection does.
    OPResult run_step_list_on_node(const QList<Step> &step_list, bool reset_steps = false);
    static bool has_node_only_step(const QList<Step> &step_list);

    // ---- Column view state.
    // Keeps the state of columns that still exist (by name) and adds new columns at the end.
    void refresh_col_view_stat();
    // A fresh state: frame order, nothing hidden or selected.
    void reset_col_view_stat_list();
    void set_col_view_stat_list(const ColViewStatList &list);
    // The state shown before each column-rebuilding step (Worksheet::col_views_before_rebuild).
    QMap<int, ColViewStatList> col_views_before_rebuild() const;
    void set_col_views_before_rebuild(const QMap<int, ColViewStatList> &views);

    void update_df(DataFramePtr df);
    // new_step_list holds the steps after LOAD; the LOAD step stays.
    void update_steps(const QList<Step> &new_step_list);
    // Throws VTLError for a malformed dictionary.
    static QList<Step> get_steps_from_dict(const QVariantList &step_dict_list);

    // ---- Files.
    // Writes the worksheet file at conn_conf's file_path (a LocalFileConnConf). With data,
    // the loaded and current data go in, sampled as conn_conf's sampling_method and
    // sample_size say. Written atomically: a failure leaves any previous file intact.
    OPResult save_ws(const ConnConfPtr &conn_conf, bool include_data, bool include_secrets = false);
    // The auto-save copy: the same file, by default without data.
    OPResult save_ws_simple(const ConnConfPtr &conn_conf, bool include_data = false);

    // Data exports of the current data; throw VTLError (or DataWriteError) on failure.
    // The CSV file holds the values as the table shows them (CsvWriteOptions::as_shown), its
    // columns in column_order when that names every column of the data, else in the order of
    // the column view state.
    void export_to_csv(const QString &path, const QStringList &column_order = {}) const;
    // The data's columns in the order the table shows them; empty when the column view state
    // does not describe the current data.
    QStringList shown_column_order() const;
    void export_to_json(const QString &path) const;
    void export_to_xl(const QString &path, bool for_xl_prep = false) const;
    // The spreadsheet-preparation workbook; failures come back as the result.
    OPResult export_to_xl(const XLExportArgs &args) const;
    // Reads an edited preparation workbook back: (".dp" text, errors and warnings, result).
    std::tuple<QString, QString, OPResult> import_from_xl(const QString &import_file_path) const;

    // ---- Work of the worksheet's worker on the node; failed results without a worker.
    // A data profile of the node's data, stored on the node under profile_uuid.
    OPResult create_profile(const std::shared_ptr<WebSocketClient> &webs_client, const QString &profile_uuid,
                            const QString &profile_title, bool compare_to_original = false);
    // A built model as a spreadsheet on the node: (its node path, result).
    std::pair<QString, OPResult> export_to_xl_model(const QString &model_conf_path, const QString &xl_path, qint64 num_rows);

    // ---- Statistics of the current data.
    // None when the column is neither numeric nor boolean; an unknown column raises
    // ColumnNotFoundError.
    std::optional<ColStats> get_col_stats(const QString &col_name) const;
    QVariantList get_unique_values(const QString &col_name, qsizetype rows_to_return = -1) const;
    qint64 get_unique_values_count(const QString &col_name) const;

    // ---- Activity log.
    void add_sys_log_success(const QString &text);
    void add_sys_log_err(const QString &text);
    void add_comment(const QString &text);
    QList<ActivityLog> activity_log_list() const;
    // True when a comment in the log comes from another user than the current one.
    bool has_others_comment_in_activities() const;

    // The worksheet's name as a Python identifier: letters, digits and underscores, not
    // starting with a digit, never empty.
    QString get_code_friendly_ws_name() const;

    // ".dp" command text to steps, and the text of errors and warnings (empty when none).
    static std::pair<QList<Step>, QString> process_dp_commands(const QString &dp_content);

    // Lets go of the data (frames, steps, view state). The manager stays usable.
    void delete_();

    // The data a live worksheet was loaded with (its current data when it keeps no original
    // data), by its id; nullptr when no such worksheet is alive.
    static DataFramePtr find_ws_loaded_df(const QString &ws_uuid);
    // The right data of a JOIN step, as the step describes it, so that its first run and every
    // replay join the same rows: the data its in-memory connection holds; else what `source`
    // reads from the step's connection (a node's files), when given; else the data the live
    // worksheet named by RIGHT_WS_UUID was loaded with. Later steps of that worksheet (a
    // filter, say) never change what the join reads. nullptr when none of these is at hand.
    static DataFramePtr join_right_df(const Step &step, const std::function<DataFramePtr(const Step &)> &source = {});

private:
    OPResult _load_local(const ConnConfPtr &conn_conf, const LoadOptions &options);
    // Reads a source as SourceLoader::load does, a local file through open_file when set;
    // `size` gets the file's size.
    DataFramePtr _read_source(const ConnConf &conf, const RowSampling &sampling, ReadReport *report, const ProgressControl &control,
                              qint64 *size = nullptr) const;
    // Loads on the worker (started when needed); node_df is the worker's sample, fetched from it when
    // the load answers without data and this computer cannot read the source.
    OPResult _load_on_node(const ConnConfPtr &conn_conf, const EngConfPtr &node_eng_conf, DataFramePtr &node_df,
                           std::optional<qint64> &total_rows);
    OPResult _no_worker_result(const QString &what) const;
    static bool needs_confirmation(const Step &step);
    DataFramePtr _run_base(bool reset_steps) const;
    void _add_log(const QString &type, const QString &text);
    void _rebuild_col_view_locked(bool keep_existing);

    mutable QMutex _mutex;
    // Serialises loads and step runs (never held by saves).
    QMutex _run_mutex;
};

}  // namespace vantrelcore
