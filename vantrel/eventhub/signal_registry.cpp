/*
 * Passes application-wide events from the code that raises them to the handlers registered for
 * them, so neither side has to know the other. An emitter raises the matching underscored Qt
 * signal; a connector hands its handler to _connect, which ties it to the life and thread of a
 * context object and wraps it in a catch. What a handler throws goes to report_exception, which
 * calls the installed hook or, without one, writes to the log. The hook is one per process, shared
 * by every registry and guarded by a mutex. Handlers see only what is emitted after they connect.
 */
#include "eventhub/signal_registry.h"

#include "vantrelcore/core_def.h"
#include "vantrelcore/log_manager.h"

#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace vantrel {

namespace {

// Guards hook_slot. Being local to a function, the mutex is built at its first use, in a
// thread-safe way, so a call made while other global objects are still being built finds it ready.
QMutex &hook_mutex()
{
    static QMutex mutex;
    return mutex;
}

// The process-wide hook, empty until set_exception_hook fills it. It is returned by reference, so
// whoever reads or writes it must hold hook_mutex.
SignalRegistry::ExceptionHook &hook_slot()
{
    static SignalRegistry::ExceptionHook hook;
    return hook;
}

// The default report when no hook is installed, and the fallback when the hook itself throws. It
// may throw too, so report_exception calls it inside a try.
void log_handler_exception(std::exception_ptr error, const QString &event)
{
    // The two-argument arg fills both places in one pass: an error text that happens to contain %1
    // is left as it is, where chained calls could replace it.
    vantrelcore::log_manager_glbl.get_logger().error(
        QStringLiteral("Error occurred in a handler of the event %1:\n%2")
            .arg(event, vantrelcore::Err::describe(error)));
}

// None (a null text) reaches the handlers as the empty text.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Turns the wrapper that travelled in the signal back into the plain pointer handlers expect.
// Ownership does not move, and a null tab stays null.
template <class T>
T *unwrap(const EventRef<T> &ref)
{
    return ref.ptr;
}

}  // namespace

// A queued call stores copies of its arguments until the receiving thread runs it, which takes
// types known to Qt's meta-type system. A new kind of shared object carried by an event belongs in
// this list too. Copying a shared pointer here copies the pointer, so the object stays alive until
// the queued call is done.
SignalRegistry::SignalRegistry(QObject *parent) : QObject(parent)
{
    // Registered by name as well, so that queued calls and QVariant can resolve the types.
    qRegisterMetaType<FileTransferDefPtr>("vantrel::FileTransferDefPtr");
    qRegisterMetaType<ExploreTaskPtr>("vantrel::ExploreTaskPtr");
    qRegisterMetaType<ExploreResultPtr>("vantrel::ExploreResultPtr");
    // The wrapper is registered, not WSTab itself. The name is spelled with its namespaces, inside
    // the angle brackets as well, because a lookup by name compares text.
    qRegisterMetaType<EventRef<WSTab>>("vantrel::EventRef<vantrel::WSTab>");
    qRegisterMetaType<CloudNodePtr>("vantrel::CloudNodePtr");
    qRegisterMetaType<DataFramePtr>("vantrel::DataFramePtr");
    qRegisterMetaType<ConnConfPtr>("vantrel::ConnConfPtr");
    qRegisterMetaType<EngConfPtr>("vantrel::EngConfPtr");
    qRegisterMetaType<SamplingSettingsPtr>("vantrel::SamplingSettingsPtr");
    qRegisterMetaType<StepListPtr>("vantrel::StepListPtr");
    qRegisterMetaType<CloudRegionDefPtr>("vantrel::CloudRegionDefPtr");
}

// Replaces the hook for the whole process, not just for one registry; an empty function brings
// back plain logging.
void SignalRegistry::set_exception_hook(ExceptionHook hook)
{
    QMutexLocker lock(&hook_mutex());
    // The lock covers the swap, not a running hook: a report that copied the old hook just before
    // may still call it after this returns. Whatever the old hook refers to must therefore outlive
    // such a call.
    hook_slot() = std::move(hook);
}

// Last station of an exception thrown by a handler; origin is the event's name when the call comes
// from _connect. It runs on the thread where the handler failed, so a hook must cope with being
// called from any thread that receives events, and from several at once.
void SignalRegistry::report_exception(const QString &origin, std::exception_ptr error)
{
    // The hook is copied under the lock and called after its release. QMutex is not recursive by
    // default, so a hook that called set_exception_hook, or reported another error, would
    // otherwise deadlock.
    ExceptionHook hook;
    {
        QMutexLocker lock(&hook_mutex());
        hook = hook_slot();
    }
    // The hook is the last stop: whatever it throws must not leave the handler's wrapper either.
    try {
        // The default logging sits inside the same try as the hook, so a failure of the log is
        // caught as well.
        if (hook)
            hook(error, origin);
        else
            log_handler_exception(error, origin);
    } catch (...) {
        // The handler's own error is logged before the hook's failure, so that the first cause is
        // kept even if the second message cannot be written.
        try {
            log_handler_exception(error, origin);
            vantrelcore::log_manager_glbl.get_logger().error(
                QStringLiteral("The exception hook failed:\n%1").arg(vantrelcore::Err::get_err_traceback()));
        } catch (...) {
            // Reached when logging throws too. Writing a fixed text to stderr needs neither the
            // logger nor a QString and throws nothing.
            std::fputs("The exception hook failed.\n", stderr);
        }
    }
}

// Common end of every connector. SignalArgs is deduced from the signal, so a handler that cannot
// take those arguments fails to compile. The wrapper keeps event as a bare pointer and reads it
// when a handler fails, perhaps much later: pass a string literal, not a temporary buffer.
template <class... SignalArgs, class Call>
void SignalRegistry::_connect(const char *event, void (SignalRegistry::*signal)(SignalArgs...),
                              const QObject *context, bool handler_set, Call call)
{
    // Emptiness comes in as a flag because call cannot always tell: the tab connectors pass a
    // lambda around the handler, which looks callable even when the handler inside is empty. If
    // both are missing, the warning names the context.
    if (!context || !handler_set) {
        // Without a context the handler would run on the emitting thread and outlive its owner.
        vantrelcore::log_manager_glbl.get_logger().warning(
            QStringLiteral("Handler of the event %1 not connected: %2")
                .arg(QString::fromLatin1(event),
                     context ? QStringLiteral("the handler is empty") : QStringLiteral("no receiving context")));
        // The caller gets no error back; the warning in the log is the one sign that the handler
        // will not run.
        return;
    }
    // Automatic connection: direct on the GUI thread, queued to the context's thread otherwise.
    QObject::connect(this, signal, context, [event, call = std::move(call)](SignalArgs... args) {
        // Qt does not support exceptions passing through its signal delivery. Uncaught, one would
        // reach the emitter on a direct call and keep the handlers connected later from running,
        // or reach the event loop on a queued one.
        try {
            call(args...);
        } catch (...) {
            // The exception is captured while still inside the catch, where it is the current one.
            // No registry is captured by the wrapper, as report_exception is static.
            report_exception(QString::fromLatin1(event), std::current_exception());
        }
    });
}

// ---- Emitters --------------------------------------------------------------------------------

void SignalRegistry::on_close_current_tab() { Q_EMIT _on_close_current_tab(); }

// As with the other emitters, handlers living on the calling thread have run when this returns, in
// the order they were connected; those on other threads run later, from their own event loop.
void SignalRegistry::on_display_tab(int tab_id) { Q_EMIT _on_display_tab(tab_id); }

void SignalRegistry::on_remove_tab(int tab_id) { Q_EMIT _on_remove_tab(tab_id); }

void SignalRegistry::on_mainframe_toggle_toolbar_action_visibility(bool is_visible)
{
    Q_EMIT _on_mainframe_toggle_toolbar_action_visibility(is_visible);
}

// The list is passed on unchanged: text() is not applied to its entries.
void SignalRegistry::on_mainframe_toggle_actions(const QStringList &actions_to_hide)
{
    Q_EMIT _on_mainframe_toggle_actions(actions_to_hide);
}

void SignalRegistry::on_file_transfer_request(const FileTransferDefPtr &file_transfer_def)
{
    Q_EMIT _on_file_transfer_request(file_transfer_def);
}

void SignalRegistry::on_start_explore_task(const ExploreTaskPtr &explore_task)
{
    Q_EMIT _on_start_explore_task(explore_task);
}

// Neither pointer is checked here, so a handler has to expect a null task or result.
void SignalRegistry::on_explore_task_finished(const ExploreTaskPtr &explore_task,
                                              const ExploreResultPtr &explore_result)
{
    Q_EMIT _on_explore_task_finished(explore_task, explore_result);
}

void SignalRegistry::on_cloud_nodes_changed() { Q_EMIT _on_cloud_nodes_changed(); }

// The tab is wrapped for its way through the signal; connect_to_on_create_chartpane unwraps it
// again before the handler sees it.
void SignalRegistry::on_create_chartpane(WSTab *parent_sheetview)
{
    Q_EMIT _on_create_chartpane(EventRef<WSTab>{parent_sheetview});
}

void SignalRegistry::on_create_scriptpane(WSTab *parent_sheetview, bool is_sql)
{
    Q_EMIT _on_create_scriptpane(EventRef<WSTab>{parent_sheetview}, is_sql);
}

// Both texts go through text(), so a caller with no table name can pass a null QString and
// handlers need to deal with the empty text alone.
void SignalRegistry::on_apply_code(int sheetview_id, int scriptpane_id, const QString &custom_code, bool is_sql,
                                   const QString &sql_table_name, bool run_on_node)
{
    Q_EMIT _on_apply_code(sheetview_id, scriptpane_id, text(custom_code), is_sql, text(sql_table_name),
                          run_on_node);
}

void SignalRegistry::on_create_reportpane(const CloudNodePtr &cloud_node, const QString &profile_name,
                                          const QString &profile_uuid)
{
    Q_EMIT _on_create_reportpane(cloud_node, text(profile_name), text(profile_uuid));
}

void SignalRegistry::on_display_in_memory_conn(const DataFramePtr &df, const QString &tab_name,
                                               const QString &activity_log)
{
    Q_EMIT _on_display_in_memory_conn(df, text(tab_name), text(activity_log));
}

void SignalRegistry::on_create_new_node() { Q_EMIT _on_create_new_node(); }

void SignalRegistry::on_selected_cloud_node_changed() { Q_EMIT _on_selected_cloud_node_changed(); }

void SignalRegistry::on_open_web_page(const QString &tab_name, const QString &web_url)
{
    Q_EMIT _on_open_web_page(text(tab_name), text(web_url));
}

void SignalRegistry::on_open_help(bool use_development_server) { Q_EMIT _on_open_help(use_development_server); }

void SignalRegistry::on_open_tutorial(bool use_development_server)
{
    Q_EMIT _on_open_tutorial(use_development_server);
}

void SignalRegistry::on_open_ext_svc_web_page(const QString &ext_svc_name, const QString &local_url,
                                              const CloudNodePtr &node, const QString &tab_name,
                                              const QString &tool_tip)
{
    Q_EMIT _on_open_ext_svc_web_page(text(ext_svc_name), text(local_url), node, text(tab_name), text(tool_tip));
}

// Carries no data: LocalFileExplorer sets its selected element before calling this, and a handler
// that needs the selection has to ask for it.
void SignalRegistry::on_quick_load() { Q_EMIT _on_quick_load(); }

void SignalRegistry::on_open_sheetview(const QString &file_path, const QString &tab_name, bool delete_after_open)
{
    Q_EMIT _on_open_sheetview(text(file_path), text(tab_name), delete_after_open);
}

// Nothing is replaced on the way: null initial_steps (no steps given) stays distinct from an empty
// list. A handler on another thread gets the same objects later, so the emitter should not change
// them after the call.
void SignalRegistry::on_replace_sheetview(int current_tab_id, const CloudNodePtr &node,
                                          const ConnConfPtr &conn_conf, const EngConfPtr &eng_conf,
                                          const SamplingSettingsPtr &sampling_settings,
                                          const StepListPtr &initial_steps, bool replicate)
{
    Q_EMIT _on_replace_sheetview(current_tab_id, node, conn_conf, eng_conf, sampling_settings, initial_steps,
                                 replicate);
}

// Two ids and two flags stand side by side, and the compiler accepts them swapped: keep the order
// replaced tab, new tab, success, replicate here and in the handlers.
void SignalRegistry::on_replace_sheetview_finished(int replacing_current_tab_id, int replacing_new_tab_id,
                                                   bool success, bool replicate)
{
    Q_EMIT _on_replace_sheetview_finished(replacing_current_tab_id, replacing_new_tab_id, success, replicate);
}

void SignalRegistry::on_open_sheetview_from_node(const CloudNodePtr &node, const QString &file_path,
                                                 const QString &tab_name, bool delete_after_open)
{
    Q_EMIT _on_open_sheetview_from_node(node, text(file_path), text(tab_name), delete_after_open);
}

void SignalRegistry::on_cloud_configuration_ready() { Q_EMIT _on_cloud_configuration_ready(); }

void SignalRegistry::on_explore_select_key(const QString &key) { Q_EMIT _on_explore_select_key(text(key)); }

void SignalRegistry::on_cloud_set_current_region(const CloudRegionDefPtr &cloud_region_def)
{
    Q_EMIT _on_cloud_set_current_region(cloud_region_def);
}

void SignalRegistry::on_show_status_bar(const QString &msg, int timeout_msec)
{
    Q_EMIT _on_show_status_bar(text(msg), timeout_msec);
}

void SignalRegistry::on_settings(const QString &auto_config) { Q_EMIT _on_settings(text(auto_config)); }

void SignalRegistry::on_rename_tab(int tab_id, const QString &new_name)
{
    Q_EMIT _on_rename_tab(tab_id, text(new_name));
}

// ---- Connectors ------------------------------------------------------------------------------
// Each handler is moved into the wrapper; the few events that carry a tab unwrap its pointer.

#define VANTREL_CONNECT(event, signal)                                                        \
    const bool handler_set = bool(handler);                                                  \
    _connect(event, &SignalRegistry::signal, context, handler_set, std::move(handler))

void SignalRegistry::connect_to_on_close_current_tab(const QObject *context, std::function<void()> handler)
{
    // The macro relies on parameters named context and handler. It tests the handler in a
    // statement of its own because the order in which call arguments are evaluated is not fixed:
    // tested within the call, the handler might already have been moved from and look empty.
    VANTREL_CONNECT("close_current_tab", _on_close_current_tab);
}

void SignalRegistry::connect_to_on_display_tab(const QObject *context, std::function<void(int)> handler)
{
    VANTREL_CONNECT("display_tab", _on_display_tab);
}

void SignalRegistry::connect_to_on_remove_tab(const QObject *context, std::function<void(int)> handler)
{
    VANTREL_CONNECT("remove_tab", _on_remove_tab);
}

void SignalRegistry::connect_to_on_mainframe_toggle_toolbar_action_visibility(const QObject *context,
                                                                              std::function<void(bool)> handler)
{
    // The quoted name serves the log and the exception report; the connection itself is made
    // through the signal's member pointer.
    VANTREL_CONNECT("mainframe_toggle_toolbar_action_visibility", _on_mainframe_toggle_toolbar_action_visibility);
}

// The reference is good for the length of the call; a handler that needs the list later must copy
// it.
void SignalRegistry::connect_to_on_mainframe_toggle_actions(const QObject *context,
                                                            std::function<void(const QStringList &)> handler)
{
    VANTREL_CONNECT("mainframe_toggle_actions", _on_mainframe_toggle_actions);
}

void SignalRegistry::connect_to_on_file_transfer_request(const QObject *context,
                                                         std::function<void(const FileTransferDefPtr &)> handler)
{
    VANTREL_CONNECT("file_transfer_request", _on_file_transfer_request);
}

void SignalRegistry::connect_to_on_start_explore_task(const QObject *context,
                                                      std::function<void(const ExploreTaskPtr &)> handler)
{
    VANTREL_CONNECT("start_explore_task", _on_start_explore_task);
}

void SignalRegistry::connect_to_on_explore_task_finished(
    const QObject *context, std::function<void(const ExploreTaskPtr &, const ExploreResultPtr &)> handler)
{
    VANTREL_CONNECT("explore_task_finished", _on_explore_task_finished);
}

void SignalRegistry::connect_to_on_cloud_nodes_changed(const QObject *context, std::function<void()> handler)
{
    VANTREL_CONNECT("cloud_nodes_changed", _on_cloud_nodes_changed);
}

// Written out without the macro because the signal carries an EventRef while the handler takes a
// plain WSTab pointer.
void SignalRegistry::connect_to_on_create_chartpane(const QObject *context, std::function<void(WSTab *)> handler)
{
    // Tested before the handler moves into the lambda below, after which this parameter no longer
    // tells whether one was given.
    const bool handler_set = bool(handler);
    _connect("create_chartpane", &SignalRegistry::_on_create_chartpane, context, handler_set,
             [handler = std::move(handler)](EventRef<WSTab> tab) { handler(unwrap(tab)); });
}

void SignalRegistry::connect_to_on_create_scriptpane(const QObject *context,
                                                     std::function<void(WSTab *, bool)> handler)
{
    const bool handler_set = bool(handler);
    _connect("create_scriptpane", &SignalRegistry::_on_create_scriptpane, context, handler_set,
             [handler = std::move(handler)](EventRef<WSTab> tab, bool is_sql) { handler(unwrap(tab), is_sql); });
}

// The handler receives, in order, the sheet view's id, the script pane's id, the code, is_sql, the
// SQL table name and run_on_node.
void SignalRegistry::connect_to_on_apply_code(
    const QObject *context, std::function<void(int, int, const QString &, bool, const QString &, bool)> handler)
{
    VANTREL_CONNECT("apply_code", _on_apply_code);
}

void SignalRegistry::connect_to_on_create_reportpane(
    const QObject *context, std::function<void(const CloudNodePtr &, const QString &, const QString &)> handler)
{
    VANTREL_CONNECT("create_reportpane", _on_create_reportpane);
}

void SignalRegistry::connect_to_on_display_in_memory_conn(
    const QObject *context, std::function<void(const DataFramePtr &, const QString &, const QString &)> handler)
{
    VANTREL_CONNECT("display_in_memory_conn", _on_display_in_memory_conn);
}

void SignalRegistry::connect_to_on_create_new_node(const QObject *context, std::function<void()> handler)
{
    VANTREL_CONNECT("create_new_node", _on_create_new_node);
}

void SignalRegistry::connect_to_on_selected_cloud_node_changed(const QObject *context,
                                                               std::function<void()> handler)
{
    VANTREL_CONNECT("selected_cloud_node_changed", _on_selected_cloud_node_changed);
}

void SignalRegistry::connect_to_on_open_web_page(const QObject *context,
                                                 std::function<void(const QString &, const QString &)> handler)
{
    VANTREL_CONNECT("open_web_page", _on_open_web_page);
}

void SignalRegistry::connect_to_on_open_help(const QObject *context, std::function<void(bool)> handler)
{
    VANTREL_CONNECT("open_help", _on_open_help);
}

void SignalRegistry::connect_to_on_open_tutorial(const QObject *context, std::function<void(bool)> handler)
{
    VANTREL_CONNECT("open_tutorial", _on_open_tutorial);
}

// The texts around the node are, in order, service name, local address, tab name and tool tip;
// none arrives null, while the node may.
void SignalRegistry::connect_to_on_open_ext_svc_web_page(
    const QObject *context,
    std::function<void(const QString &, const QString &, const CloudNodePtr &, const QString &, const QString &)>
        handler)
{
    VANTREL_CONNECT("open_ext_svc_web_page", _on_open_ext_svc_web_page);
}

void SignalRegistry::connect_to_on_quick_load(const QObject *context, std::function<void()> handler)
{
    VANTREL_CONNECT("quick_load", _on_quick_load);
}

void SignalRegistry::connect_to_on_open_sheetview(const QObject *context,
                                                  std::function<void(const QString &, const QString &, bool)> handler)
{
    VANTREL_CONNECT("open_sheetview", _on_open_sheetview);
}

// The leading int is the id of the current tab and the closing bool is replicate. Each of the five
// pointers between them can be null.
void SignalRegistry::connect_on_replace_sheetview(
    const QObject *context,
    std::function<void(int, const CloudNodePtr &, const ConnConfPtr &, const EngConfPtr &,
                       const SamplingSettingsPtr &, const StepListPtr &, bool)>
        handler)
{
    VANTREL_CONNECT("replace_sheetview", _on_replace_sheetview);
}

void SignalRegistry::connect_to_on_replace_sheetview_finished(const QObject *context,
                                                              std::function<void(int, int, bool, bool)> handler)
{
    VANTREL_CONNECT("replace_sheetview_finished", _on_replace_sheetview_finished);
}

void SignalRegistry::connect_to_on_open_sheetview_from_node(
    const QObject *context, std::function<void(const CloudNodePtr &, const QString &, const QString &, bool)> handler)
{
    VANTREL_CONNECT("open_sheetview_from_node", _on_open_sheetview_from_node);
}

void SignalRegistry::connect_to_on_cloud_configuration_ready(const QObject *context, std::function<void()> handler)
{
    VANTREL_CONNECT("cloud_configuration_ready", _on_cloud_configuration_ready);
}

void SignalRegistry::connect_to_on_explore_select_key(const QObject *context,
                                                      std::function<void(const QString &)> handler)
{
    VANTREL_CONNECT("explore_select_key", _on_explore_select_key);
}

void SignalRegistry::connect_to_on_cloud_set_current_region(const QObject *context,
                                                            std::function<void(const CloudRegionDefPtr &)> handler)
{
    VANTREL_CONNECT("cloud_set_current_region", _on_cloud_set_current_region);
}

// The int is the timeout in milliseconds, handed over exactly as the emitter got it.
void SignalRegistry::connect_to_on_show_status_bar(const QObject *context,
                                                   std::function<void(const QString &, int)> handler)
{
    VANTREL_CONNECT("show_status_bar", _on_show_status_bar);
}

void SignalRegistry::connect_to_on_settings(const QObject *context, std::function<void(const QString &)> handler)
{
    VANTREL_CONNECT("settings", _on_settings);
}

void SignalRegistry::connect_to_on_rename_tab(const QObject *context,
                                              std::function<void(int, const QString &)> handler)
{
    VANTREL_CONNECT("rename_tab", _on_rename_tab);
}

#undef VANTREL_CONNECT

}  // namespace vantrel
