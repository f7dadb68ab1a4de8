// Opening and loading, readiness, running step lists locally and on the node, their results,
// the table refresh and the node's worksheet state and data.
#include "sheetview/ws_tab.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "sheetchrome/ws_tab_ui.h"
#include "sheetview/ws_tab_jobs.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

using vantrelcore::OPResult;
using vantrelcore::Step;
using vantrelcore::StepType;

namespace {

std::optional<QList<OPResult>> as_optional(const std::optional<QList<OPResult>> &list) { return list; }

}  // namespace

// ---- Readiness.

// A running save keeps the tab busy on top of its state: a job that ends meanwhile leaves its
// readiness in the state, which holds again once the save has ended.
bool WSTab::ready() const { return state() == TabState::READY && !save_ws_thread; }

void WSTab::set_ready(bool is_ready)
{
    set_state(is_ready ? TabState::READY : TabState::PROCESSING);
    _apply_readiness();
}

void WSTab::_apply_readiness()
{
    set_actions_enabled(ready(), {CLOUD_WORKER_CONFIG, ACTIVITY});
    if (ui) {
        if (ui->action_filter_hist_show_low)
            ui->action_filter_hist_show_low->setEnabled(ready());
        if (ui->action_filter_hist_show_high)
            ui->action_filter_hist_show_high->setEnabled(ready());
    }
}

bool WSTab::_ws_ready_check()
{
    if (ready())
        return true;
    popup_error(QStringLiteral("Worksheet is busy.."), {.title = QStringLiteral("Busy"), .user_error = true});
    return false;
}

bool WSTab::_set_ready_unless_waiting(QThread *finished_job)
{
    // The tab stays busy until every job it waits for has ended; the node batch of a list that
    // also ran locally goes on in the background and is not waited for. A finish handler runs
    // right after its job's end, when the job itself may still count as running.
    const QList<QThread *> jobs{load_thread.data(), step_thread.data(), get_ws_state_thread.data(),
                                get_df_thread.data(), export_data_thread.data()};
    for (QThread *job : jobs)
        if (job && job != finished_job && job->isRunning())
            return false;
    // A node run the tab waits for is over only once its own handler has run: the job stops
    // counting as running before that, and readiness given back in between would be taken
    // away again by the handler's fetch of the node's data, leaving a moment in which a
    // command could start on data about to be replaced.
    if (_waiting_for_node_run && step_node_thread && step_node_thread != finished_job)
        return false;
    set_ready(true);
    return true;
}

// ---- Opening and loading.

bool WSTab::open(const std::optional<QVariantMap> &open_dict)
{
    if (open_dict) {
        if (open_dict->contains(QStringLiteral("initial_steps"))) {
            const StepListPtr steps = open_dict->value(QStringLiteral("initial_steps")).value<StepListPtr>();
            initial_steps = steps ? std::optional<QList<Step>>(*steps) : std::nullopt;
        }
        if (open_dict->contains(QStringLiteral("replacing_current_tab_id")))
            replacing_current_tab_id = open_dict->value(QStringLiteral("replacing_current_tab_id")).toInt();
        if (open_dict->contains(QStringLiteral("replicate")))
            replicate = open_dict->value(QStringLiteral("replicate")).toBool();
    }
    load();
    return true;
}

void WSTab::load()
{
    set_state(TabState::LOADING);
    auto *loader = new LoaderThread(mainframe(), runtimecontext, wsm, conn_conf, node_eng_conf,
                                    deferred_finish(QStringLiteral("Load complete"), QStringLiteral("Load failed")));
    bind_finish(this, loader, &WSTab::_load_finished);
    _replace_job(load_thread, loader);
    set_ready(false);
    loader->start();

    auto *busy = new BusyNotificationThread(mainframe(), runtimecontext,
                                            deferred_finish(QStringLiteral("Loading ") + conn_conf->friendly_desc()));
    bind_finish(this, busy, &WSTab::_busy_notification_check);
    _replace_job(busy_notification_thread, busy);
    busy->start();
}

void WSTab::_busy_notification_check(BusyNotificationThread *)
{
    // Only while the load itself is still under way: a command that made the tab busy after a
    // quick load must not bring the loading notice back.
    if (state() != TabState::READY && load_thread && busy_notification_thread)
        show_tab_is_busy_msg(busy_notification_thread->success_msg);
}

void WSTab::_load_finished(LoaderThread *job)
{
    const bool success = job->op_result.success;
    bool initial_run_started = false;
    {
        auto closing = qScopeGuard([&] {
            if (!(initial_run_started && !ready()))
                set_ready(true);
            hide_tab_is_busy_msg();
            load_thread.clear();
            job->deleteLater();
            reset_toolbar_actions();
        });
        notify_thread_result(job);
        if (success) {
            const vantrelcore::DataFramePtr df = wsm->df();
            if (df && df->row_count() > 0 && df->column_count() > 0) {
                _update_data_tab_with_loaded_data();
                initial_run_started = _run_initial_step_list();
            }
            _check_to_load_from_original_source();
            _send_replace_finished_signal(true);
            // The tab manager's handler of that event may close tabs.
            if (!deleted)
                _start_refresh_node_memory_stat_thread();
        }
    }
    if (!success) {
        // A source that cannot be read leaves no half-made tab: a replacing tab tells the tab
        // manager it failed, any other asks to be closed.
        if (replacing_current_tab_id) {
            _send_replace_finished_signal(false);
        } else if (on_load_failed) {
            QPointer<WSTab> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && !self->deleted && self->on_load_failed)
                    self->on_load_failed(self.data());
            });
        }
    }
}

bool WSTab::_run_initial_step_list()
{
    if (!initial_steps || initial_steps->isEmpty()) {
        initial_steps.reset();
        return false;
    }
    const QList<Step> steps = *initial_steps;
    initial_steps.reset();
    // The steps of a replacing tab may be those of a worksheet file that were never run on
    // this computer (its data came cached in the file): code, SQL or user functions among them
    // run only once the user agreed.
    if (!_confirm_steps_from_file(steps))
        return false;
    _run_step_list(steps, {.reset_steps = true});
    return true;
}

void WSTab::_check_to_load_from_original_source()
{
    if (!_has_loadable_original_conn_conf())
        return;
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("Displaying cached data inside the saved worksheet file.\n\nWould you like to load fresh "
                               "data from the below data source and re-apply steps?\n\n")
             + _original_conn_conf()->friendly_long_desc(),
         .title = QStringLiteral("Load data from its original source?"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes});
    // Reloading re-applies the file's steps to fresh data: code, SQL or user functions among
    // them come from the file and run only once the user agreed.
    if (answer == MsgBox::Yes && _confirm_steps_from_file(wsm->step_list()))
        _start_cloud_worker_config_task(LOAD_FROM_ORIGINAL_SOURCE_TASK);
}

void WSTab::_send_replace_finished_signal(bool success)
{
    if (!replacing_current_tab_id)
        return;
    const int current_tab_id = *replacing_current_tab_id;
    const bool was_replica = replicate;
    // Cleared before the event: whatever its handlers do, the tab is done with the replacement.
    replacing_current_tab_id.reset();
    replicate = false;
    signals()->on_replace_sheetview_finished(current_tab_id, tab_id, success, was_replica);
}

QByteArray WSTab::_code_step_key(const Step &step)
{
    return QJsonDocument(step.to_json()).toJson(QJsonDocument::Compact);
}

void WSTab::_remember_agreed_code_steps(const QList<Step> &step_list)
{
    if (!runtimecontext)
        return;
    for (const Step &step : step_list)
        if (step_carries_code(step))
            runtimecontext->agreed_code_steps.insert(_code_step_key(step));
}

bool WSTab::_confirm_steps_from_file(const QList<Step> &step_list)
{
    QStringList listed;
    for (const Step &step : step_list)
        if (step_carries_code(step) && !(runtimecontext && runtimecontext->agreed_code_steps.contains(_code_step_key(step))))
            listed << QStringLiteral("- ") + step.get_friendly_name();
    if (listed.isEmpty())
        return true;
    const auto agreed = [this, &step_list] {
        _remember_agreed_code_steps(step_list);
        return true;
    };
    if (confirm_file_steps)
        return confirm_file_steps(step_list) && agreed();
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("The steps below come from a file and run code, SQL or user-defined functions on "
                               "this computer:\n\n")
             + listed.join(QLatin1Char('\n')) + QStringLiteral("\n\nRun them?"),
         .title = QStringLiteral("Run code from file?"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::No});
    return answer == MsgBox::Yes && agreed();
}

bool WSTab::step_carries_code(const Step &step)
{
    return step.step_type == StepType::RUN_CODE || step.step_type == StepType::NODE_RUN_SQL
        || !step.param(vantrelcore::StepParam::UDF_DEF_CODE_LIST).toList().isEmpty();
}

// ---- Running step lists.

bool WSTab::_run_step(const Step &step, bool is_undo_redo, const std::optional<QString> &success_msg)
{
    return _run_step_list({step}, {.is_undo_redo = is_undo_redo, .reset_steps = false, .success_msg = success_msg});
}

bool WSTab::_run_step_list(const QList<Step> &step_list, const RunStepListOptions &options)
{
    const std::optional<vantrelcore::SamplingSettings> settings = sampling_settings();
    const bool node_only = (settings && settings->run_steps_only_on_cloud)
        || vantrelcore::WorksheetManager::has_node_only_step(step_list);
    if (node_only && !wsm->node) {
        popup_error(QStringLiteral("This advanced step can only run on a cloud node.\nPlease start a new cloud node or "
                                   "use an existing one to run this step."),
                    {.title = QStringLiteral("Node only step")});
        return false;
    }
    // What runs here ran with the user's consent: handed on to another tab, it is not asked about.
    _remember_agreed_code_steps(step_list);
    if (!options.is_undo_redo)
        clear_undo_history();
    save_selected_columns();
    // The widths the user has now go into the state remembered for the run.
    store_column_widths();
    _remember_col_view(step_list, options);
    clear_col_stats_cache();
    _hide_col_stats();

    // The worksheet's steps before this request: what a node that missed a batch must replay.
    QList<Step> recorded_steps;
    if (wsm->node) {
        recorded_steps = wsm->step_list();
        recorded_steps.removeIf([](const Step &s) { return vantrelcore::is_load_step(s.step_type); });
    }
    if (!node_only) {
        logger.debug(QStringLiteral("Does not have node only step. Running local only"));
        auto *job = new StepThread(mainframe(), runtimecontext, wsm, step_list, options.reset_steps,
                                   deferred_finish(options.success_msg.value_or(QString())));
        bind_finish(this, job, &WSTab::_run_step_finished);
        _replace_job(step_thread, job);
        set_ready(false);
        _local_run_going = true;
        job->start();
    }
    if (!wsm->node)
        return true;
    logger.debug(QStringLiteral("Has node, syncing step. Has node only step:")
                 + (node_only ? QStringLiteral("True") : QStringLiteral("False")));
    if (!step_node_thread) {
        auto *job = new StepOnNodeThread(mainframe(), runtimecontext, wsm,
                                         deferred_finish(options.success_msg.value_or(QString()),
                                                         QStringLiteral("Could not run steps on cloud node")));
        bind_finish(this, job, &WSTab::_run_step_node_finished);
        step_node_thread = job;
    }
    step_node_thread->add_request(step_list, options.reset_steps, node_only, recorded_steps);
    if (node_only)
        _node_only_step_not_fetched = true;
    if (!step_node_thread->isRunning()) {
        if (node_only) {
            _waiting_for_node_run = true;
            set_ready(false);
        }
        step_node_thread->start();
    }
    return true;
}

void WSTab::_run_step_finished(StepThread *job)
{
    _local_run_going = false;
    _set_ready_unless_waiting(job);
    if (job->op_result_list)
        _follow_renames(job->step_list, *job->op_result_list);
    _reset_col_view_stat_if_needed(job->step_list);
    if (col_view_after_replay) {
        wsm->set_col_view_stat_list(*col_view_after_replay);
        col_view_after_replay.reset();
    }
    _update_tab();
    // The table refresh leaves the state READY; a tab that still waits for a node run or
    // another job stays busy, or ready() would let a command in while its actions are off.
    if (!_set_ready_unless_waiting(job))
        set_ready(false);
    _display_step_op_result(as_optional(job->op_result_list));
    ws_changed();
    if (_resync_with_node_pending) {
        _resync_with_node_pending = false;
        _resync_with_node();
    }
}

void WSTab::_run_step_node_finished(StepOnNodeThread *job)
{
    logger.debug(QStringLiteral("Finished running step on node"));
    const bool waited = _waiting_for_node_run;
    _waiting_for_node_run = false;
    // A node's success carries no text of its own: the command's success text is what it says.
    notify_thread_result(job, {.intro_msg = _success_intro(job)});
    if (!job->op_result.success) {
        // The job sends the whole list with the next request, so that the node catches up.
        // Readiness comes back only when the tab was waiting for this run: a local run or
        // another job still going keeps the tab busy.
        if (waited)
            _set_ready_unless_waiting(job);
        // The node answered that it did not run the steps it was to add (it refused them, or
        // one failed on the data): the local run must not keep them either, or every later
        // step would fail on the node the same way. Any other failure (a node that could not
        // be reached, a cancel, a failure of the job itself) and a list that was to replace
        // the steps (undo, an edited list) leave the worksheet as it is.
        const auto code = job->op_result.error_code;
        bool replaced_list = false;
        {
            QMutexLocker lock(&job->step_mutex);
            replaced_list = job->sent_requested_reset;
        }
        if (!replaced_list
            && (code == vantrelcore::OPResultErrorCode::USER_ERROR || code == vantrelcore::OPResultErrorCode::INVALID_INPUT)) {
            if (_local_run_going)
                _resync_with_node_pending = true;
            else
                _resync_with_node();
        }
        if (!_node_job_has_work(job) && !job->isRunning())
            _node_only_step_not_fetched = false;
        return;
    }
    // The job's flag is that of the last list handed to it. A node-only list that joined the
    // running job leaves the tab ready, so an ordinary list may follow it before the run ends
    // and clear the flag; the tab's own record keeps the node's data from going unfetched.
    if (job->has_node_only_step || _node_only_step_not_fetched) {
        logger.debug(QStringLiteral("Has node only step, checking ws state to sync df"));
        auto *state_job = new GetWSStateThread(
            mainframe(), runtimecontext, wsm,
            {.wait_until_free = true, .prev_req_had_node_only_step = true, .refresh_df_when_ready = true},
            deferred_finish(QString(), QStringLiteral("Could not get worksheet state from cloud node")));
        bind_finish(this, state_job, &WSTab::_get_ws_state_finished);
        _replace_job(get_ws_state_thread, state_job);
        set_ready(false);
        state_job->start();
    } else if (waited) {
        // The tab stays busy while it waits for a node-only run, also when a later list
        // without node-only steps joined the job meanwhile; no state job follows that list, so
        // the end of this run is what makes the tab ready.
        _set_ready_unless_waiting(job);
    }
    const bool pending = _node_job_has_work(job);
    if (!pending && !job->isRunning())
        _node_only_step_not_fetched = false;
    if (pending && !job->isRunning())
        job->start();
}

bool WSTab::_node_job_has_work(StepOnNodeThread *job)
{
    // A pending reset counts as work even without steps: undoing the only step sends an empty
    // list that tells the node to start again from its loaded data, and left unsent the node
    // would go on exporting and building from the undone steps.
    QMutexLocker lock(&job->step_mutex);
    return !job->step_list.isEmpty() || job->reset_steps;
}

QString WSTab::_success_intro(const VTLThread *job)
{
    return job->op_result.success && job->op_result.msg.isEmpty() ? job->success_msg : QString();
}

void WSTab::_resync_with_node()
{
    logger.debug(QStringLiteral("The node did not run the steps, taking its steps and data"));
    auto *state_job = new GetWSStateThread(
        mainframe(), runtimecontext, wsm,
        {.wait_until_free = true, .prev_req_had_node_only_step = false, .refresh_df_when_ready = true},
        deferred_finish(QString(), QStringLiteral("Could not get worksheet state from cloud node")));
    bind_finish(this, state_job, &WSTab::_get_ws_state_finished);
    _replace_job(get_ws_state_thread, state_job);
    set_ready(false);
    state_job->start();
}

// ---- Results and the table refresh.

namespace {

// Steps whose result has columns of its own: the column view state starts afresh after them.
bool rebuilds_columns(const Step &step)
{
    return step.step_type == StepType::GROUP_BY || step.step_type == StepType::RUN_CODE
        || step.step_type == StepType::NODE_RUN_SQL;
}

// The node worker's issues as one result: each message on a line after "- ", their details
// below, a failure when any of them failed.
OPResult joined_issues(const QList<OPResult> &issues)
{
    bool failed = false;
    QString message;
    QString details;
    for (const OPResult &issue : issues) {
        failed = failed || !issue.success;
        if (!issue.msg.isEmpty())
            message += QStringLiteral("- ") + issue.msg + QLatin1Char('\n');
        if (!issue.details.isEmpty())
            details += issue.details + QLatin1Char('\n');
    }
    return OPResult({.msg = message,
                     .details = details,
                     .status = failed ? OPResult::STATUS_ERROR : OPResult::STATUS_SUCCESS});
}

// `now` with every column of `before` that it lacks put back after the nearest column that
// stood to its left in `before` and is still shown (first when none is); entries in view
// order, numbered afresh. Only names and view places count: the engine's refresh matches
// the entries to the data's columns by name.
vantrelcore::ColViewStatList with_columns_back(const vantrelcore::ColViewStatList &now, const vantrelcore::ColViewStatList &before)
{
    const auto in_view_order = [](vantrelcore::ColViewStatList list) {
        std::stable_sort(list.begin(), list.end(),
                         [](const vantrelcore::ColViewStat &a, const vantrelcore::ColViewStat &b) { return a.view_index < b.view_index; });
        return list;
    };
    vantrelcore::ColViewStatList order = in_view_order(now);
    const vantrelcore::ColViewStatList old_order = in_view_order(before);
    const auto place_of = [&order](const QString &name) -> qsizetype {
        for (qsizetype i = 0; i < order.size(); ++i)
            if (order[i].col_name == name)
                return i;
        return -1;
    };
    for (qsizetype k = 0; k < old_order.size(); ++k) {
        if (place_of(old_order[k].col_name) >= 0)
            continue;
        qsizetype at = 0;
        for (qsizetype left = k - 1; left >= 0; --left)
            if (const qsizetype p = place_of(old_order[left].col_name); p >= 0) {
                at = p + 1;
                break;
            }
        vantrelcore::ColViewStat back = old_order[k];
        back.is_selected = false;
        back.select_order = -1;
        order.insert(at, back);
    }
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i].view_index = int(i);
    return order;
}

QList<Step> steps_after_load(const QList<Step> &steps)
{
    QList<Step> out;
    for (const Step &step : steps)
        if (!vantrelcore::is_load_step(step.step_type))
            out << step;
    return out;
}

}  // namespace

void WSTab::_reset_col_view_stat_if_needed(const QList<Step> &step_list)
{
    if (std::any_of(step_list.begin(), step_list.end(), rebuilds_columns))
        wsm->reset_col_view_stat_list();
}

void WSTab::_remember_col_view(const QList<Step> &step_list, const RunStepListOptions &options)
{
    if (options.reset_steps) {
        _plan_replay_col_view(step_list);
        return;
    }
    col_view_after_replay.reset();
    const int before = int(steps_after_load(wsm->step_list()).size());
    col_views_before_step.erase(col_views_before_step.lowerBound(before), col_views_before_step.end());
    col_views_before_step.insert(before, wsm->col_view_stat_list());
    // Steps appended here replace whatever followed this position before an undo.
    QMap<int, vantrelcore::ColViewStatList> views = wsm->col_views_before_rebuild();
    views.erase(views.lowerBound(before), views.end());
    for (qsizetype i = 0; i < step_list.size(); ++i) {
        if (rebuilds_columns(step_list[i])) {
            // Only the first is known now: what a later one replaces has not been shown yet.
            if (i == 0)
                views.insert(before, wsm->col_view_stat_list());
            break;
        }
    }
    wsm->set_col_views_before_rebuild(views);
}

void WSTab::_plan_replay_col_view(const QList<Step> &new_steps)
{
    const QList<Step> old_list = steps_after_load(wsm->step_list());
    const QList<Step> new_list = steps_after_load(new_steps);
    const QMap<int, vantrelcore::ColViewStatList> old_views = wsm->col_views_before_rebuild();
    // The states kept before each step hold only while the steps before them stay as they were.
    const bool keeps_a_prefix =
        new_list.size() <= old_list.size() && std::equal(new_list.begin(), new_list.end(), old_list.begin());
    if (!keeps_a_prefix)
        col_views_before_step.clear();
    // Each step of the new list that the old one already had, in order: where it was.
    QList<qsizetype> was_at(new_list.size(), -1);
    qsizetype from = 0;
    for (qsizetype i = 0; i < new_list.size(); ++i)
        for (qsizetype m = from; m < old_list.size(); ++m)
            if (old_list[m] == new_list[i]) {
                was_at[i] = m;
                from = m + 1;
                break;
            }
    QMap<int, vantrelcore::ColViewStatList> views;
    qsizetype last_rebuild = -1;
    for (qsizetype i = 0; i < new_list.size(); ++i) {
        if (!rebuilds_columns(new_list[i]))
            continue;
        last_rebuild = i;
        if (was_at[i] >= 0 && old_views.contains(int(was_at[i])))
            views.insert(int(i), old_views.value(int(was_at[i])));
    }
    wsm->set_col_views_before_rebuild(views);
    // A rebuilding step that is new (or changed) decides the columns afresh.
    if (last_rebuild >= 0 && was_at[last_rebuild] < 0) {
        col_view_after_replay.reset();
        return;
    }
    // The first rebuilding step taken away after the last one kept: its columns go, and the
    // state shown before it comes back; unknown (a file of an earlier version), the data's
    // own order.
    for (qsizetype j = last_rebuild >= 0 ? was_at[last_rebuild] + 1 : 0; j < old_list.size(); ++j)
        if (rebuilds_columns(old_list[j])) {
            col_view_after_replay = old_views.value(int(j));
            return;
        }
    // The columns come from the same steps as now: the user's arrangement stays. When the
    // run drops the steps from some place on, a column they took away comes back where it
    // stood before them.
    vantrelcore::ColViewStatList view = wsm->col_view_stat_list();
    const qsizetype kept = new_list.size();
    if (keeps_a_prefix && kept < old_list.size()) {
        if (const auto it = col_views_before_step.constFind(int(kept)); it != col_views_before_step.constEnd())
            view = with_columns_back(view, *it);
    }
    col_views_before_step.erase(col_views_before_step.lowerBound(int(kept) + 1), col_views_before_step.end());
    col_view_after_replay = view;
}

// Cached statistics of a renamed column take the new name. The remembered selection is restored
// strictly by name, so a column renamed by any other step run (a replay, a redo, an edited step
// list) is not selected again, like any other column whose name is gone; the Rename command's own
// renames are the exception: the user renamed the columns they had picked, and they stay picked
// under their new names.
void WSTab::_follow_renames(const QList<Step> &step_list, const QList<OPResult> &results)
{
    const QList<std::pair<QString, QString>> command_renames = std::exchange(_command_renames, {});
    for (int i = 0; i < step_list.size() && i < results.size(); ++i) {
        const Step &step = step_list[i];
        if (step.step_type != StepType::RENAME_COLUMN || !results[i].success)
            continue;
        const QString from = step.param(vantrelcore::StepParam::FROM_COLUMN_NAME).toString();
        const QString to = step.param(vantrelcore::StepParam::TO_COLUMN_NAME).toString();
        if (command_renames.contains(std::pair<QString, QString>{from, to}))
            for (QString &name : arr_prev_selected_columns_ordered)
                if (name == from) {
                    name = to;
                    break;
                }
        for (vantrelcore::ColStats &stats : col_stats_cache_list)
            if (stats.col_name == from) {
                stats.col_name = to;
                break;
            }
    }
}

void WSTab::_update_tab()
{
    auto to_ready = qScopeGuard([this] { set_state(TabState::READY); });
    wsm->refresh_col_view_stat();
    _update_gridmodel();
    restore_column_widths();
    const int restored = select_previously_selected_columns();
    if (restored >= 1)
        _handle_column_selection();
    if (restored == 1)
        display_col_stats();
}

void WSTab::_display_step_op_result(const std::optional<QList<OPResult>> &op_result_list)
{
    if (!op_result_list)
        return;
    if (op_result_list->size() == 1) {
        notify_op_result(op_result_list->first());
        return;
    }
    QString failures;
    for (const OPResult &result : *op_result_list)
        if (!result.success)
            failures += QStringLiteral("- ") + result.msg + QLatin1Char('\n');
    if (!failures.isEmpty())
        popup_error(QStringLiteral("Some of the steps failed. \n\nPlease see details below, or check activity log for "
                                   "additional info."),
                    {.details = failures});
    else
        show_status_bar(QStringLiteral("Steps completed successfully"));
}

// ---- The node's worksheet state and data.

void WSTab::_get_ws_state_finished(GetWSStateThread *job)
{
    QString intro = QStringLiteral("Cloud Node worker had the below issues.");
    if (job->op_result.success) {
        logger.debug(QStringLiteral("Node ws is ready"));
        const QString success_text =
            job->prev_req_had_node_only_step.value_or(false) ? QStringLiteral("Completed running steps on cloud node")
                                                             : QString();
        if (job->refresh_df_when_ready) {
            logger.debug(QStringLiteral("Refreshing df as requested"));
            _start_get_df_thread(job->prev_req_had_node_only_step.value_or(false), success_text);
        } else {
            _set_ready_unless_waiting(job);
            // The node's state answer carries no text of its own: the job's success text (after
            // a data export, its completion notice) is what the user is shown.
            if (job->async_op_issue_list.isEmpty())
                notify_thread_result(job, {.force_popup = true,
                                           .intro_msg = job->op_result.msg.isEmpty() ? job->success_msg : QString()});
            else
                intro = QStringLiteral("Cloud Node worker had the below issues during data export operation:");
        }
    } else {
        _set_ready_unless_waiting(job);
        notify_thread_result(job);
    }
    if (job->async_op_issue_list.isEmpty())
        return;
    const NotifyOptions issue_box{.force_popup = true, .intro_msg = intro};
    if (job->async_op_issue_list.size() == 2) {
        // The list report gives each of two results a box of its own; the worker's issues
        // belong in one box under one introduction, listed as a longer list is.
        notify_op_result(joined_issues(job->async_op_issue_list), issue_box);
        return;
    }
    notify_op_result_list(job->async_op_issue_list, issue_box);
}

void WSTab::_start_get_df_thread(bool prev_req_had_node_only_step, const std::optional<QString> &success_msg)
{
    std::optional<qint64> sample_size;
    QString technique;
    // Only a tab without a worksheet manager has no sampling settings, and such a tab never
    // fetches; every fetch asks with the worksheet's own. The empty values stay for that case.
    if (const auto settings = sampling_settings()) {
        sample_size = settings->sample_size_app;
        technique = settings->sampling_technique;
    }
    auto *job = new GetDFThread(
        mainframe(), runtimecontext, wsm,
        {.prev_req_had_node_only_step = prev_req_had_node_only_step, .sample_size_app = sample_size,
         .sampling_method = technique},
        deferred_finish(success_msg.value_or(QString()), QStringLiteral("Could not load data frame from cloud node")));
    bind_finish(this, job, &WSTab::_get_df_finished);
    _replace_job(get_df_thread, job);
    job->start();
}

void WSTab::_get_df_finished(GetDFThread *job)
{
    _set_ready_unless_waiting(job);
    if (!job->op_result.success) {
        // The table keeps what it showed; the user learns that the node's data did not arrive.
        notify_thread_result(job);
        return;
    }
    // The node sends the data without a text of its own: the job's success text (after a
    // node-only step, "Completed running steps on cloud node") is what the user is shown.
    notify_thread_result(job, {.intro_msg = _success_intro(job)});
    logger.debug(QStringLiteral("Received DF from node, updating tab"));
    _update_tab();
    // The table refresh leaves the state READY; a tab that still waits for another job (a
    // reload asked for while this fetch ran) stays busy, or ready() would let a command in
    // while its actions are off.
    if (!_set_ready_unless_waiting(job))
        set_ready(false);
    wsm->add_sys_log_success(QStringLiteral("Finished running step on cloud node"));
    ws_changed();
    if (job->prev_req_had_node_only_step.value_or(false))
        wsm->reset_col_view_stat_list();
}

}  // namespace vantrel
