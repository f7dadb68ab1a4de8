#pragma once

#include "eventhub/event_types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vantrel {

// The one hub of the application-wide events; a QObject of the GUI thread, created by the
// application state. Each event has an emitter (on_<event>), callable from any thread, and a
// connector (connect_to_on_<event>) that ties a handler to a receiving context living on the
// GUI thread. From the GUI thread, handlers run at once in connection order; from another
// thread, the call is queued to the GUI thread. A handler never runs after its context is
// destroyed, and an exception thrown by a handler goes to the exception hook instead of
// stopping the other handlers or crossing the event loop.
class SignalRegistry : public QObject {
    Q_OBJECT

public:
    // Receives every exception thrown by a handler, with the name of the event it handled.
    // Runs on the thread of the handler (the GUI thread).
    using ExceptionHook = std::function<void(std::exception_ptr error, const QString &event)>;

    explicit SignalRegistry(QObject *parent = nullptr);

    // Process-wide. An empty hook restores the default, which logs the failure.
    static void set_exception_hook(ExceptionHook hook);
    // Hands an exception caught in some other handler (a menu action's slot, say) to the hook,
    // as the registry does for its own handlers; `origin` takes the place of the event name.
    // Never throws.
    static void report_exception(const QString &origin, std::exception_ptr error);

    // Emitters, in the order of the signals below. Texts given as none (a null QString) are
    // sent as the empty text.
    void on_close_current_tab();
    void on_display_tab(int tab_id);
    void on_remove_tab(int tab_id);
    void on_mainframe_toggle_toolbar_action_visibility(bool is_visible);
    void on_mainframe_toggle_actions(const QStringList &actions_to_hide);
    void on_file_transfer_request(const FileTransferDefPtr &file_transfer_def);
    void on_start_explore_task(const ExploreTaskPtr &explore_task = nullptr);
    void on_explore_task_finished(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result);
    void on_cloud_nodes_changed();
    void on_create_chartpane(WSTab *parent_sheetview);
    void on_create_scriptpane(WSTab *parent_sheetview, bool is_sql = false);
    void on_apply_code(int sheetview_id, int scriptpane_id, const QString &custom_code, bool is_sql,
                       const QString &sql_table_name, bool run_on_node);
    void on_create_reportpane(const CloudNodePtr &cloud_node, const QString &profile_name,
                              const QString &profile_uuid);
    void on_display_in_memory_conn(const DataFramePtr &df, const QString &tab_name,
                                   const QString &activity_log = QString());
    void on_create_new_node();
    void on_selected_cloud_node_changed();
    void on_open_web_page(const QString &tab_name, const QString &web_url);
    void on_open_help(bool use_development_server = false);
    void on_open_tutorial(bool use_development_server = false);
    void on_open_ext_svc_web_page(const QString &ext_svc_name, const QString &local_url, const CloudNodePtr &node,
                                  const QString &tab_name, const QString &tool_tip = QString());
    void on_quick_load();
    void on_open_sheetview(const QString &file_path, const QString &tab_name = QString(),
                           bool delete_after_open = false);
    // Also emitted from the worksheet reconfiguration job's own thread.
    void on_replace_sheetview(int current_tab_id, const CloudNodePtr &node, const ConnConfPtr &conn_conf,
                              const EngConfPtr &eng_conf = nullptr,
                              const SamplingSettingsPtr &sampling_settings = nullptr,
                              const StepListPtr &initial_steps = nullptr, bool replicate = false);
    void on_replace_sheetview_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                       bool replicate);
    void on_open_sheetview_from_node(const CloudNodePtr &node, const QString &file_path,
                                     const QString &tab_name = QString(), bool delete_after_open = false);
    void on_cloud_configuration_ready();
    void on_explore_select_key(const QString &key);
    void on_cloud_set_current_region(const CloudRegionDefPtr &cloud_region_def);
    void on_show_status_bar(const QString &msg, int timeout_msec = -1);
    void on_settings(const QString &auto_config = QString());
    void on_rename_tab(int tab_id, const QString &new_name);

    // Connectors. `context` is the handler's owner (or another object of the GUI thread): the
    // connection ends when it is destroyed. Every call adds one connection. Each connector also
    // takes a member function of the owner: connect_to_on_display_tab(this, &TabManager::_on_display_tab).
    void connect_to_on_close_current_tab(const QObject *context, std::function<void()> handler);
    void connect_to_on_display_tab(const QObject *context, std::function<void(int)> handler);
    void connect_to_on_remove_tab(const QObject *context, std::function<void(int)> handler);
    void connect_to_on_mainframe_toggle_toolbar_action_visibility(const QObject *context,
                                                                  std::function<void(bool)> handler);
    void connect_to_on_mainframe_toggle_actions(const QObject *context,
                                                std::function<void(const QStringList &)> handler);
    void connect_to_on_file_transfer_request(const QObject *context,
                                             std::function<void(const FileTransferDefPtr &)> handler);
    void connect_to_on_start_explore_task(const QObject *context, std::function<void(const ExploreTaskPtr &)> handler);
    void connect_to_on_explore_task_finished(
        const QObject *context, std::function<void(const ExploreTaskPtr &, const ExploreResultPtr &)> handler);
    void connect_to_on_cloud_nodes_changed(const QObject *context, std::function<void()> handler);
    void connect_to_on_create_chartpane(const QObject *context, std::function<void(WSTab *)> handler);
    void connect_to_on_create_scriptpane(const QObject *context, std::function<void(WSTab *, bool)> handler);
    void connect_to_on_apply_code(
        const QObject *context,
        std::function<void(int, int, const QString &, bool, const QString &, bool)> handler);
    void connect_to_on_create_reportpane(
        const QObject *context, std::function<void(const CloudNodePtr &, const QString &, const QString &)> handler);
    void connect_to_on_display_in_memory_conn(
        const QObject *context, std::function<void(const DataFramePtr &, const QString &, const QString &)> handler);
    void connect_to_on_create_new_node(const QObject *context, std::function<void()> handler);
    void connect_to_on_selected_cloud_node_changed(const QObject *context, std::function<void()> handler);
    void connect_to_on_open_web_page(const QObject *context,
                                     std::function<void(const QString &, const QString &)> handler);
    void connect_to_on_open_help(const QObject *context, std::function<void(bool)> handler);
    void connect_to_on_open_tutorial(const QObject *context, std::function<void(bool)> handler);
    void connect_to_on_open_ext_svc_web_page(
        const QObject *context,
        std::function<void(const QString &, const QString &, const CloudNodePtr &, const QString &, const QString &)>
            handler);
    void connect_to_on_quick_load(const QObject *context, std::function<void()> handler);
    void connect_to_on_open_sheetview(const QObject *context,
                                      std::function<void(const QString &, const QString &, bool)> handler);
    void connect_on_replace_sheetview(
        const QObject *context,
        std::function<void(int, const CloudNodePtr &, const ConnConfPtr &, const EngConfPtr &,
                           const SamplingSettingsPtr &, const StepListPtr &, bool)>
            handler);
    void connect_to_on_replace_sheetview_finished(const QObject *context,
                                                  std::function<void(int, int, bool, bool)> handler);
    void connect_to_on_open_sheetview_from_node(
        const QObject *context,
        std::function<void(const CloudNodePtr &, const QString &, const QString &, bool)> handler);
    void connect_to_on_cloud_configuration_ready(const QObject *context, std::function<void()> handler);
    void connect_to_on_explore_select_key(const QObject *context, std::function<void(const QString &)> handler);
    void connect_to_on_cloud_set_current_region(const QObject *context,
                                                std::function<void(const CloudRegionDefPtr &)> handler);
    void connect_to_on_show_status_bar(const QObject *context, std::function<void(const QString &, int)> handler);
    void connect_to_on_settings(const QObject *context, std::function<void(const QString &)> handler);
    void connect_to_on_rename_tab(const QObject *context, std::function<void(int, const QString &)> handler);

    // The same connectors for a member function of the receiving object.
#define VANTREL_EVENTHUB_MEMBER_CONNECTOR(connector)                                 \
    template <class Owner, class Method>                                             \
        requires std::is_member_function_pointer_v<Method>                           \
    void connector(Owner *owner, Method method)                                      \
    {                                                                                \
        connector(static_cast<const QObject *>(owner), _bind(owner, method));        \
    }
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_close_current_tab)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_display_tab)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_remove_tab)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_mainframe_toggle_toolbar_action_visibility)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_mainframe_toggle_actions)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_file_transfer_request)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_start_explore_task)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_explore_task_finished)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_cloud_nodes_changed)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_create_chartpane)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_create_scriptpane)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_apply_code)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_create_reportpane)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_display_in_memory_conn)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_create_new_node)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_selected_cloud_node_changed)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_web_page)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_help)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_tutorial)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_ext_svc_web_page)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_quick_load)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_sheetview)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_on_replace_sheetview)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_replace_sheetview_finished)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_open_sheetview_from_node)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_cloud_configuration_ready)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_explore_select_key)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_cloud_set_current_region)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_show_status_bar)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_settings)
    VANTREL_EVENTHUB_MEMBER_CONNECTOR(connect_to_on_rename_tab)
#undef VANTREL_EVENTHUB_MEMBER_CONNECTOR

    // The signals are internal: other code emits and connects only through the members above.
Q_SIGNALS:
    void _on_close_current_tab();
    void _on_display_tab(int tab_id);
    void _on_remove_tab(int tab_id);
    void _on_mainframe_toggle_toolbar_action_visibility(bool is_visible);
    void _on_mainframe_toggle_actions(const QStringList &actions_to_hide);
    void _on_file_transfer_request(const vantrel::FileTransferDefPtr &file_transfer_def);
    void _on_start_explore_task(const vantrel::ExploreTaskPtr &explore_task);
    void _on_explore_task_finished(const vantrel::ExploreTaskPtr &explore_task,
                                   const vantrel::ExploreResultPtr &explore_result);
    void _on_cloud_nodes_changed();
    void _on_create_chartpane(vantrel::EventRef<vantrel::WSTab> parent_sheetview);
    void _on_create_scriptpane(vantrel::EventRef<vantrel::WSTab> parent_sheetview, bool is_sql);
    void _on_apply_code(int sheetview_id, int scriptpane_id, const QString &custom_code, bool is_sql,
                        const QString &sql_table_name, bool run_on_node);
    void _on_create_reportpane(const vantrel::CloudNodePtr &cloud_node, const QString &profile_name,
                               const QString &profile_uuid);
    void _on_display_in_memory_conn(const vantrel::DataFramePtr &df, const QString &tab_name,
                                    const QString &activity_log);
    void _on_create_new_node();
    void _on_selected_cloud_node_changed();
    void _on_open_web_page(const QString &tab_name, const QString &web_url);
    void _on_open_help(bool use_development_server);
    void _on_open_tutorial(bool use_development_server);
    void _on_open_ext_svc_web_page(const QString &ext_svc_name, const QString &local_url,
                                   const vantrel::CloudNodePtr &node, const QString &tab_name,
                                   const QString &tool_tip);
    void _on_quick_load();
    void _on_open_sheetview(const QString &file_path, const QString &tab_name, bool delete_after_open);
    void _on_replace_sheetview(int current_tab_id, const vantrel::CloudNodePtr &node,
                               const vantrel::ConnConfPtr &conn_conf, const vantrel::EngConfPtr &eng_conf,
                               const vantrel::SamplingSettingsPtr &sampling_settings,
                               const vantrel::StepListPtr &initial_steps, bool replicate);
    void _on_replace_sheetview_finished(int replacing_current_tab_id, int replacing_new_tab_id, bool success,
                                        bool replicate);
    void _on_open_sheetview_from_node(const vantrel::CloudNodePtr &node, const QString &file_path,
                                      const QString &tab_name, bool delete_after_open);
    void _on_cloud_configuration_ready();
    void _on_explore_select_key(const QString &key);
    void _on_cloud_set_current_region(const vantrel::CloudRegionDefPtr &cloud_region_def);
    void _on_show_status_bar(const QString &msg, int timeout_msec);
    void _on_settings(const QString &auto_config);
    void _on_rename_tab(int tab_id, const QString &new_name);

private:
    template <class Owner, class Method>
    static auto _bind(Owner *owner, Method method)
    {
        static_assert(std::is_base_of_v<QObject, Owner>, "the owner of a handler must be a QObject");
        return [owner, method](auto &&...args) { std::invoke(method, owner, std::forward<decltype(args)>(args)...); };
    }

    // Connects one wrapped handler: it runs in the context's thread, never after the context
    // is gone, and hands any exception to the hook.
    template <class... SignalArgs, class Call>
    void _connect(const char *event, void (SignalRegistry::*signal)(SignalArgs...), const QObject *context,
                  bool handler_set, Call call);
};

}  // namespace vantrel
