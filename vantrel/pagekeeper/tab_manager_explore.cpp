// The Explore tabs and the explore cycle, the Cloud tab, the fixed places of these singleton
// tabs, and the toolbar's cloud node selector.
#include "pagekeeper/tab_manager.h"

#include <QAction>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolBar>

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "vantrelcore/conn/file_conn_conf.h"

namespace vantrel {

// ---- Explore tabs.

void TabManager::on_explore(const ExploreTaskPtr &explore_task, std::optional<vantrelcore::VTLConn> default_conn_type)
{
    // A null task takes the primary route, which makes one up; default_conn_type matters only
    // there.
    if (explore_task && explore_task->temporary_task)
        _on_explore_temp_mode(explore_task);
    else
        _on_explore_primary(explore_task, default_conn_type);
}

void TabManager::_on_start_explore_task(const ExploreTaskPtr &explore_task) { on_explore(explore_task); }

void TabManager::_on_explore_primary(const ExploreTaskPtr &given_task,
                                     std::optional<vantrelcore::VTLConn> default_conn_type)
{
    ExploreTaskPtr explore_task = given_task;
    if (!explore_task)
        explore_task = ExploreTask::make({.mode = ExploreMode::LOAD, .default_conn_type = default_conn_type});
    // Creates the tab if there is none yet; it stays null when the tab fails to open, hence the
    // check that follows.
    _prepare_explore_tab(explore_task);
    if (!single_explore_tab)
        return;
    // Clears the answer to the previous task, which would otherwise stand beside the new one in
    // the reused tab.
    single_explore_tab->explore_result = nullptr;
    // A tab that was just created already holds this task, so only a reused tab is updated.
    if (single_explore_tab->explore_task != explore_task)
        single_explore_tab->update_explore_task(explore_task);
    _display_singleton_tab(single_explore_tab);
}

// Temporary tasks share one tab and one pending slot, so a new task first ends the one still
// waiting, then takes over both. The order matters: cancel the old task, record the new one, then
// update and show the tab.
void TabManager::_on_explore_temp_mode(const ExploreTaskPtr &explore_task)
{
    _prepare_explore_tab(explore_task);
    if (!single_explore_temp_tab)
        return;
    // A task that is still waiting when another takes its place ends cancelled, so that its
    // requester (a hidden dialog) does not wait for ever.
    if (_pending_temp_task && _pending_temp_task != explore_task) {
        // The slot is emptied before the handler runs, so code called from the handler does not
        // find the replaced task still pending and cancel it a second time.
        const ExploreTaskPtr replaced = std::exchange(_pending_temp_task, nullptr);
        const ExploreResultPtr cancelled = ExploreResult::make({.cancelled = true});
        // The tab still holds that task until it is handed the new one: give it its answer, or
        // the tab would end the task once more when it loses the focus (the dialogs' handlers
        // show their own tab) and the requester would hear twice.
        if (single_explore_temp_tab->explore_task == replaced)
            single_explore_temp_tab->explore_result = cancelled;
        if (replaced->task_complete_handler)
            replaced->task_complete_handler(replaced, cancelled);
        // The handler may run any code, including code that removes this tab, so the pointer is
        // checked again before use.
        if (!single_explore_temp_tab)
            return;
    }
    _pending_temp_task = explore_task;
    single_explore_temp_tab->explore_result = nullptr;
    if (single_explore_temp_tab->explore_task != explore_task)
        single_explore_temp_tab->update_explore_task(explore_task);
    // The reused tab still bears the previous task's name.
    single_explore_temp_tab->set_tab_name(explore_task->tab_name);
    _display_singleton_tab(single_explore_temp_tab);
}

// Makes sure that the tab for this kind of task exists, without making it current. The caller must
// check the matching pointer afterwards, as it is null when open() failed. An existing tab is left
// as it is, still holding its old task.
void TabManager::_prepare_explore_tab(const ExploreTaskPtr &explore_task)
{
    _prepare_nodepane(false);
    if (explore_task->temporary_task) {
        if (single_explore_temp_tab)
            return;
        ++last_tab_id;
        auto tab = tab_factory.create_explore_tab({.tab_id = last_tab_id,
                                                   .tab_name = explore_task->tab_name,
                                                   .runtimecontext = runtimecontext,
                                                   .explore_task = explore_task});
        // The tab is listed only after open() succeeds; a failed one is released to
        // _discard_unlisted instead, as it never went through add_tab.
        if (tab->open()) {
            single_explore_temp_tab = tab.release();
            add_tab(single_explore_temp_tab);
        } else {
            _discard_unlisted(tab.release());
            single_explore_temp_tab = nullptr;
        }
    } else {
        if (single_explore_tab)
            return;
        ++last_tab_id;
        // The primary Explore tab has a fixed id, whereas a temporary one takes the next number
        // from last_tab_id.
        auto tab = tab_factory.create_explore_tab({.tab_id = AppDef::TAB_ID_EXPLORE,
                                                   .tab_name = QStringLiteral("Explore"),
                                                   .runtimecontext = runtimecontext,
                                                   .explore_task = explore_task});
        if (tab->open()) {
            single_explore_tab = tab.release();
            add_tab(single_explore_tab);
        } else {
            _discard_unlisted(tab.release());
            single_explore_tab = nullptr;
        }
    }
}

// Ends a task in a fixed order: show the result, take out the explore tabs that are done, then
// tell the requester. A result that is not cancelled must carry a connection configuration. A
// cancelled one opens nothing but still reaches the handler.
void TabManager::_on_explore_task_finished(const ExploreTaskPtr &explore_task, const ExploreResultPtr &explore_result)
{
    if (!explore_task || !explore_result)
        throw SystemError(QStringLiteral("An explore task ended without its task or result"));
    if (!explore_result->cancelled) {
        if (!explore_result->conn_conf)
            throw SystemError(QStringLiteral("An explore result must carry a connection configuration"));
        // A task that names a tab gets that tab displayed; otherwise a new worksheet is made from
        // the result.
        if (explore_task->tab_id) {
            _on_display_tab(*explore_task->tab_id);
        } else {
            const ConnConfPtr &conn_conf = explore_result->conn_conf;
            QString tab_name;
            if (auto *local_file = dynamic_cast<vantrelcore::LocalFileConnConf *>(conn_conf.get()))
                tab_name = generate_tab_name_from_file_path(local_file->file_path());
            else
                tab_name = _get_session_unique_tab_name(conn_conf->friendly_desc());
            if (auto tab = create_sheetview({.conn_conf = conn_conf,
                                             .tab_name = tab_name,
                                             .node = explore_result->node,
                                             .eng_conf = explore_result->eng_conf,
                                             .sampling_settings = explore_result->sampling_settings}))
                _open_and_add(std::move(tab));
        }
    }
    // Without an Explore tab there is no page to take out: remove_tab without a tab would take
    // the current page out instead, which is another tab's.
    if (explore_result->cancelled && !explore_task->temporary_task && single_explore_tab)
        remove_tab(single_explore_tab);
    // Compared first, so that the end of another task does not clear a temporary task that is
    // still waiting.
    if (_pending_temp_task == explore_task)
        _pending_temp_task = nullptr;
    if (single_explore_temp_tab)
        remove_tab(single_explore_temp_tab);
    // Called last because the handler may start another exploration; a temporary tab that it
    // opened would be taken out again by the removal above.
    if (explore_task->task_complete_handler)
        explore_task->task_complete_handler(explore_task, explore_result);
}

// ---- Cloud tab and the singleton places.

void TabManager::on_cloud()
{
    _prepare_nodepane();
    if (!single_nodepane)
        return;
    _display_singleton_tab(single_nodepane);
}

// Creates the Cloud tab once; later calls return at once, whatever show_immediately says. With
// false, the tab is opened and listed but its page is closed straight away, which lets the Explore
// tabs prepare it without bringing it into view.
void TabManager::_prepare_nodepane(bool show_immediately)
{
    if (single_nodepane)
        return;
    ++last_tab_id;
    auto tab = tab_factory.create_nodepane({.tab_id = AppDef::TAB_ID_CLOUD,
                                            .tab_name = QStringLiteral("Cloud Nodes"),
                                            .runtimecontext = runtimecontext,
                                            .state = TabState::READY});
    if (tab->open()) {
        CloudTab *listed = tab.release();
        add_tab(listed);
        // Set after add_tab, so code that runs during the adding still sees no Cloud tab.
        single_nodepane = listed;
        if (!show_immediately)
            close_tab({.tab = single_nodepane});
    } else {
        _discard_unlisted(tab.release());
        single_nodepane = nullptr;
    }
}

// Puts a hidden tab's page back in its fixed place, then makes it current; a page already in the
// holder is only made current. Explore goes to index 0, Cloud directly after it, and a temporary
// Explore tab at the end.
void TabManager::_display_singleton_tab(Tab *tab)
{
    QTabWidget *holder = tab_holder();
    if (tab->is_hidden_tab) {
        // Cleared before the page goes in, because adding a page to an empty QTabWidget changes
        // the current page and signals it at once.
        tab->is_hidden_tab = false;
        if (auto *explore_tab = qobject_cast<ExploreTab *>(tab)) {
            const bool temporary = explore_tab->explore_task && explore_tab->explore_task->temporary_task;
            if (temporary)
                holder->addTab(tab->tab_widget, runtimecontext->icons->explore_icon, tab->tab_name());
            else
                holder->insertTab(0, tab->tab_widget, runtimecontext->icons->explore_icon, tab->tab_name());
        } else if (qobject_cast<CloudTab *>(tab)) {
            // With Explore showing at 0, Cloud goes to 1; without it, to 0. If Explore returns
            // later, its insertion at 0 pushes Cloud to 1, so the order holds either way.
            const int index = (single_explore_tab && !single_explore_tab->is_hidden_tab) ? 1 : 0;
            holder->insertTab(index, tab->tab_widget, runtimecontext->icons->cloud_icon, tab->tab_name());
        } else {
            throw SystemError(QStringLiteral("Unknown singleton tab type"));
        }
    }
    holder->setCurrentWidget(tab->tab_widget);
}

void TabManager::_on_create_new_node()
{
    on_cloud();
    // on_cloud() leaves this null when the Cloud tab could not be opened.
    if (single_nodepane)
        single_nodepane->on_launch();
}

void TabManager::_prepare_cloud_node_select_tool_bar()
{
    if (!single_cloud_node_select) {
        single_cloud_node_select =
            tab_factory.create_cloud_node_select(mainframe(), api_manager->cloud_manager, runtimecontext);
        // The action is kept because a widget in a QToolBar is shown and hidden through its
        // action, not through the widget itself.
        single_cloud_node_select_action = runtimecontext->toolbar->addWidget(single_cloud_node_select);
        single_cloud_node_select->refresh_cloud_nodes();
    }
    _prepare_cloud_node_select_tool_bar_visibility();
}

void TabManager::_prepare_cloud_node_select_tool_bar_visibility()
{
    if (!single_cloud_node_select_action)
        return;
    // Covers both the primary and the temporary Explore tab, as they share a class. With no
    // current tab the cast gives null and the selector is hidden.
    single_cloud_node_select_action->setVisible(qobject_cast<ExploreTab *>(get_current_tab()) != nullptr);
}

void TabManager::_on_cloud_nodes_changed()
{
    // Before the selector exists there is nothing to update: it loads the nodes itself when it is
    // created.
    if (single_cloud_node_select)
        single_cloud_node_select->refresh_cloud_nodes();
}

}  // namespace vantrel
