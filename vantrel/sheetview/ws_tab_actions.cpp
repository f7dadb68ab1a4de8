// The worksheet's action table (toolbar, menus, drop-downs and the cell menu), the toolbar reset
// and the small handlers bound to the activity views and the cloud worker tasks.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include "glyphstore/icon_manager.h"
#include "sheetchrome/ws_tab_ui.h"
#include "vantrelcore/conn/conn_conf.h"

namespace vantrel {

namespace {

// Builds a worksheet tab's commands from one table and adjusts them as the tab's state changes.
// Each Row is plain data that _create_actions turns into a TabActionOptions and hands to
// create_action under the row's name. That name is the link to later code: reset_toolbar_actions
// finds entries by it and shows or hides the cloud ones according to node and to where the
// worksheet's data was first loaded from. The focus and insert/remove methods extend the Tab base,
// which runs first in each of them, with the page's own widgets. Rows are filled by position, so
// field order here must match the order of values in the table.
struct Row {
    // Identifies the action and is also what child rows put in their parent fields.
    // reset_toolbar_actions compares against these strings, so renaming a row without changing
    // that method leaves the entry's visibility untouched, with no compile error.
    const char *name;
    const char *text;
    // An icon is stored as a function rather than a QIcon, so the table can be built without an
    // icon manager; the lookup happens in the loop of _create_actions.
    std::function<QIcon(IconManager &)> icon;
    // Empty for rows that only group others, such as "advanced_main" and "cell_popup"; on_action
    // is then left unset.
    std::function<void(WSTab *)> handler;
    // Must not be null: unlike the optional texts, it is converted directly and not through opt.
    const char *location;
    // The three parent fields are independent, so one command can hang under different entries in
    // each place. "undo" sits under "steps_main" in the menu and under "steps" on the toolbar. All
    // three have the same type, so swapping two of them still compiles and silently moves the
    // command.
    const char *menu_parent;
    const char *toolbar_parent;
    const char *popup_parent;
    // Set on the toolbar entries that other rows name as toolbar_parent, for example "steps",
    // which holds "undo", "redo" and "activity_log". A new toolbar parent needs it as well.
    bool drop_down;
    const char *shortcut;
    const char *tooltip;
};

// Keeps "not given" apart from "given but empty": a null pointer becomes nullopt, while "" would
// become an engaged optional holding an empty string. Converting null directly would give a
// QString and lose that difference.
std::optional<QString> opt(const char *text)
{
    // Must come before the conversion, because QString::fromUtf8 accepts null and returns a null
    // QString, which would count as a value.
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// Adapts an IconManager method that takes no arguments into the icon function a Row stores. Only
// the member pointer is captured, so the manager is supplied at call time and none is kept here.
std::function<QIcon(IconManager &)> m(QIcon (IconManager::*icon)())
{
    return [icon](IconManager &manager) { return (manager.*icon)(); };
}

// cloud_icon is a data member, not a method, so it does not fit the parameter type of m; this
// function reads it and has the signature Row::icon expects.
QIcon attr_cloud_icon(IconManager &manager) { return manager.cloud_icon; }

// Wraps a callable taking a WSTab pointer into the handler type of Row and drops whatever it
// returns. The callable is copied into the wrapper, so a temporary lambda can be passed. The
// wrapper is not mutable, so the callable has to be invocable as const.
template <class F>
std::function<void(WSTab *)> call(F f)
{
    return [f](WSTab *tab) { f(tab); };
}

}  // namespace

// Works in two passes: first the whole table is built, then each row is translated into options
// and registered in table order. The handlers are written as lambdas inside this member function,
// which gives them the same access to WSTab members as the method itself.
void WSTab::_create_actions()
{
    using I = IconManager;
    // The three values used for Row::location. "both" goes with commands offered in the menu and
    // on the toolbar, "main_menu" with menu-only rows such as "sort_asc", and "popup" with the
    // cell menu.
    const char *both = "both";
    const char *main_menu = "main_menu";
    const char *popup = "popup";
    // Lets several rows share one method, differing only in the task passed. The task is captured
    // by value because the handler runs long after this helper has returned.
    const auto activity = [](ColabTask task) { return call([task](WSTab *t) { t->_start_activity_task(task); }); };
    // Same pattern for the cloud worker tasks. "refresh_from_cloud" does not use it, since that
    // row calls _on_cloud_reload directly.
    const auto worker = [](CloudWorkerConfigTask task) { return call([task](WSTab *t) { t->_start_cloud_worker_config_task(task); }); };
    // Every parent appears above the rows that name it, so by the time a child is registered its
    // parent already has been; keep that order when adding rows. "analyze" and "data_prep" serve
    // as both menu and toolbar parent, whereas Steps, Activity and Cloud Worker pair a menu-only
    // "_main" row with a clickable toolbar row. Group By is listed twice under two names, because
    // one row can name only one menu parent.
    const std::vector<Row> rows{
        // Analyze.
        {"analyze", "Analyze", m(&I::analyze_icon), call([](WSTab *t) { t->on_analyze(); }), both, nullptr, nullptr,
         nullptr, true, nullptr, "Statistical Analysis"},
        {"profile", "Profile", m(&I::profile_icon), call([](WSTab *t) { t->on_profile(); }), both, "analyze", "analyze",
         nullptr, false, nullptr, "Advanced Data Profiling"},
        {"graph", "Graph", m(&I::graph_icon), call([](WSTab *t) { t->on_graph(); }), both, "analyze", "analyze", nullptr,
         false, nullptr, nullptr},
        {"groupby_columns_analyze", "Group By", m(&I::groupby_columns_icon), call([](WSTab *t) { t->on_group_by(); }),
         both, "analyze", "analyze", nullptr, false, nullptr, "Group By (Summarize)"},
        {"stats", "Quick Stats", m(&I::quick_stats_icon), call([](WSTab *t) { t->on_quick_stats(); }), both, "analyze",
         "analyze", nullptr, false, nullptr, "Quick Statistics"},
        {"pivot", "Quick Pivot", m(&I::quick_pivot_icon), call([](WSTab *t) { t->on_quick_pivot(); }), both, "analyze",
         "analyze", nullptr, false, nullptr, "Quick Pivot Table to groupby and summarize"},
        // Prepare. Its entry opens a menu and carries no key: each of the worksheet's thirteen
        // keys runs a command through that command's menu entry, and none is spent on opening a
        // menu (which the Analyze entry has no key for either).
        {"data_prep", "Prepare", m(&I::data_prep_icon), call([](WSTab *t) { t->on_data_prep(); }), both, nullptr,
         nullptr, nullptr, true, nullptr, "Data preparation and cleaning menu"},
        {"sort_column", "Sort", m(&I::sort_column_icon), call([](WSTab *t) { t->on_sort_column(); }), both, "data_prep",
         "data_prep", nullptr, false, nullptr, nullptr},
        {"sort_asc", "Sort Ascending", m(&I::sort_asc_icon), call([](WSTab *t) { t->_on_sort_asc(); }), main_menu,
         "data_prep", nullptr, nullptr, false, "Ctrl+Down", nullptr},
        {"sort_desc", "Sort Descending", m(&I::sort_desc_icon), call([](WSTab *t) { t->_on_sort_desc(); }), main_menu,
         "data_prep", nullptr, nullptr, false, "Ctrl+Up", nullptr},
        {"filter_column", "Filter", m(&I::filter_column_icon), call([](WSTab *t) { t->on_filter(); }), both,
         "data_prep", "data_prep", nullptr, false, "Ctrl+F", nullptr},
        {"toggle_visible_column", "Show / Hide", m(&I::toggle_visible_column_icon),
         call([](WSTab *t) { t->on_toggle_visible_column(); }), both, "data_prep", "data_prep", nullptr, false,
         nullptr, "Show / Hide Columns"},
        {"move_left_column", "Move Left", m(&I::move_left_column_icon), call([](WSTab *t) { t->on_move_column_left(); }),
         both, "data_prep", "data_prep", nullptr, false, "Ctrl+Left", "Move selected column(s) to left"},
        {"move_right_column", "Move Right", m(&I::move_right_column_icon),
         call([](WSTab *t) { t->on_move_column_right(); }), both, "data_prep", "data_prep", nullptr, false,
         "Ctrl+Right", "Move selected column(s) to right"},
        {"delete_column", "Delete", m(&I::delete_columns_icon), call([](WSTab *t) { t->on_delete_column(); }), both,
         "data_prep", "data_prep", nullptr, false, nullptr, "Delete selected column"},
        {"rename_column", "Rename", m(&I::rename_columns_icon), call([](WSTab *t) { t->on_rename_column(); }), both,
         "data_prep", "data_prep", nullptr, false, "Ctrl+R", "Rename selected column"},
        {"split_column", "Split", m(&I::split_column_icon), call([](WSTab *t) { t->on_split_column(); }), both,
         "data_prep", "data_prep", nullptr, false, nullptr, "Split Column using a certain character or text"},
        {"convert_column_type", "Convert", m(&I::convert_column_type_icon),
         call([](WSTab *t) { t->on_convert_column_type(); }), both, "data_prep", "data_prep", nullptr, false, nullptr,
         "Convert Data Type"},
        {"missing", "Missing", m(&I::missing_icon), call([](WSTab *t) { t->on_handle_missing(); }), both, "data_prep",
         "data_prep", nullptr, false, nullptr, "Handle missing values"},
        {"groupby_columns_data_prep", "Group By", m(&I::groupby_columns_icon), call([](WSTab *t) { t->on_group_by(); }),
         both, "data_prep", "data_prep", nullptr, false, nullptr, "Group By (Summarize)"},
        {"categorical_map", "Categorical", m(&I::categorical_map_icon), call([](WSTab *t) { t->on_categorical_map(); }),
         both, "data_prep", "data_prep", nullptr, false, nullptr, "Map categorical values to index"},
        {"one_hot", "One Hot", m(&I::one_hot_icon), call([](WSTab *t) { t->on_one_hot(); }), both, "data_prep",
         "data_prep", nullptr, false, nullptr, "One Hot Encoding for Categorical Columns"},
        {"join", "Join", m(&I::join_icon), call([](WSTab *t) { t->on_join(); }), both, "data_prep", "data_prep", nullptr,
         false, nullptr, "Join two Worksheets"},
        {"xl_prep", "Excel Prep", m(&I::xl_prep_icon), call([](WSTab *t) { t->on_xl_prep(); }), both, "data_prep",
         nullptr, nullptr, false, nullptr, "Data preparation using Excel"},
        // Advanced.
        {"advanced_main", "Advanced", m(&I::analyze_icon), nullptr, main_menu, nullptr, nullptr, nullptr, false, nullptr,
         nullptr},
        {"formula", "Formula", m(&I::formula_icon), call([](WSTab *t) { t->on_formula(); }), both, "advanced_main",
         nullptr, nullptr, false, "Ctrl+X", "Add a Formula"},
        {"sql", "Query", m(&I::sql_icon), call([](WSTab *t) { t->on_sql(); }), both, "advanced_main", nullptr, nullptr,
         false, nullptr, "Run SQL query"},
        {"code", "Code", m(&I::code_icon), call([](WSTab *t) { t->on_code(); }), both, "advanced_main", nullptr, nullptr,
         false, nullptr, "Run custom Python code"},
        {"model", "Model", m(&I::model_icon), call([](WSTab *t) { t->_on_model(); }), both, "advanced_main", nullptr,
         nullptr, false, "Ctrl+M", "Create AI/ML models to predict the unknown"},
        {"predict", "Predict", m(&I::predict_icon), call([](WSTab *t) { t->on_predict(); }), both, "advanced_main",
         nullptr, nullptr, false, "Ctrl+P", "Predict the unknown using AI/ML models"},
        // Steps.
        {"steps_main", "Steps", m(&I::steps_icon), nullptr, main_menu, nullptr, nullptr, nullptr, false, nullptr,
         nullptr},
        {"steps", "Steps", m(&I::steps_icon), call([](WSTab *t) { t->on_steps(); }), both, "steps_main", nullptr, nullptr,
         true, nullptr, "View and update all the steps executed so far"},
        {"undo", "Undo", m(&I::undo_icon), call([](WSTab *t) { t->on_undo(); }), both, "steps_main", "steps", nullptr,
         false, "Ctrl+Z", "Undo last step"},
        {"redo", "Redo", m(&I::redo_icon), call([](WSTab *t) { t->on_redo(); }), both, "steps_main", "steps", nullptr,
         false, "Ctrl+Y", "Redo last step that was undone"},
        {"activity_log", "Logs", m(&I::activity_log_icon), call([](WSTab *t) { t->on_activity_log(); }), both,
         "steps_main", "steps", nullptr, false, nullptr, nullptr},
        // Activity.
        {"activity_main", "Activity", m(&I::activity_icon), nullptr, main_menu, nullptr, nullptr, nullptr, false, nullptr,
         nullptr},
        {"activity", "Activity", m(&I::activity_icon), call([](WSTab *t) { t->on_activity(); }), both, "activity_main",
         nullptr, nullptr, true, "Ctrl+A", "Open / close activity pane to view system logs and messages from all users"},
        {"view_user_comments_only", "View user comments only", m(&I::filter_to_show_icon),
         activity(ColabTask::VIEW_COMMENTS), both, "activity_main", "activity", nullptr, false, nullptr,
         "View user comments only, eliminating system activities"},
        {"view_system_activities_only", "View system activities only", m(&I::filter_to_show_icon),
         activity(ColabTask::VIEW_SYS_ALL_ACTIVITY), both, "activity_main", "activity", nullptr, false, nullptr,
         "View system activities only, eliminating user comments"},
        {"view_system_activity_errors_only", "View system activity errors only", m(&I::filter_to_remove_icon),
         activity(ColabTask::VIEW_SYS_ERR_ACTIVITY), both, "activity_main", "activity", nullptr, false, nullptr,
         "View system activities which are about errors only, eliminating all other activities"},
        {"view_all_activity_popup", "View all activities", m(&I::activity_icon), activity(ColabTask::VIEW_ALL), both,
         "activity_main", "activity", nullptr, false, nullptr, "View all activities without any filtering"},
        // Cloud worker.
        {"cloud_worker_config_main", "Cloud Worker", m(&I::cloud_worker_config_icon), nullptr, main_menu, nullptr,
         nullptr, nullptr, false, nullptr, nullptr},
        {"cloud_worker_config", "Worker", m(&I::cloud_worker_config_icon),
         call([](WSTab *t) { t->_on_cloud_worker_config_clicked(); }), both, "cloud_worker_config_main", nullptr,
         nullptr, true, nullptr, "View and configure cloud node worker and sampling settings"},
        {"upload_to_cloud", "Upload To Cloud", m(&I::upload_icon), worker(CloudWorkerConfigTask::UPLOAD_TO_CLOUD), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "Upload your local data to cloud and start using cloud features"},
        {"load_from_original", "Load fresh data", m(&I::cloud_data_icon), worker(CloudWorkerConfigTask::LOAD_FROM_ORIGINAL_SOURCE), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "Load fresh data from its original source and re-apply steps"},
        {"refresh_from_cloud", "Reload", m(&I::reload_icon), call([](WSTab *t) { t->_on_cloud_reload(); }), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, "F5",
         "Get fresh data from cloud node using sampling settings"},
        {"replicate", "Replicate", m(&I::replicate_icon), worker(CloudWorkerConfigTask::REPLICATE), both, "cloud_worker_config_main",
         "cloud_worker_config", nullptr, false, nullptr,
         "Replicate this tab using the same or different cloud node and sampling settings"},
        {"change_data_source", "Change Data Source", m(&I::cloud_data_icon), worker(CloudWorkerConfigTask::CHANGE_DATA_SOURCE), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "Change data source to read new data"},
        {"change_sampling_settings", "Change Sampling", m(&I::sample_icon), worker(CloudWorkerConfigTask::CHANGE_SAMPLING_SETTINGS), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "Change sampling settings to reload fresh data and re-execute steps"},
        {"change_engine", "Change Data Engine", m(&I::engine_icon), worker(CloudWorkerConfigTask::CHANGE_ENGINE), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "Change data processing engine to reload fresh data and re-execute steps"},
        {"change_node", "Change Cloud Node", attr_cloud_icon, worker(CloudWorkerConfigTask::CHANGE_NODE), both, "cloud_worker_config_main",
         "cloud_worker_config", nullptr, false, nullptr, "Change cloud node to reload fresh data and re-execute steps"},
        {"view_node_details", "View Cloud Node Details", attr_cloud_icon, worker(CloudWorkerConfigTask::VIEW_NODE_DETAILS), both,
         "cloud_worker_config_main", "cloud_worker_config", nullptr, false, nullptr,
         "View cloud node instance, capacity and worker information"},
        // Deployment.
        {"export_code", "Deploy", m(&I::deploy_icon), call([](WSTab *t) { t->on_export_code(); }), both, "steps_main",
         nullptr, nullptr, false, nullptr, "Export code to run on another system and deploy to production"},
        // The cell menu.
        {"cell_popup", nullptr, nullptr, nullptr, popup, nullptr, nullptr, nullptr, false, nullptr, nullptr},
        {"change_value", "Change Values", m(&I::change_value_icon), call([](WSTab *t) { t->on_change_value(); }), popup,
         nullptr, nullptr, "cell_popup", false, nullptr, "Change this value to a new one for ALL cells in this column"},
        {"filter_to_remove", "Filter to remove cell value", m(&I::filter_to_remove_icon),
         call([](WSTab *t) { t->_on_filter_to_remove(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter and remove all rows with this value"},
        {"filter_to_show", "Filter to keep cell value", m(&I::filter_to_show_icon),
         call([](WSTab *t) { t->_on_filter_to_show(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter to remove other values, and only show only this value"},
        {"filter_to_show_l", "Filter to keep <", m(&I::filter_to_show_icon),
         call([](WSTab *t) { t->_on_filter_to_show_l(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter and only show rows less than this value"},
        {"filter_to_show_le", "Filter to keep <=", m(&I::filter_to_show_icon),
         call([](WSTab *t) { t->_on_filter_to_show_le(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter and only show rows less than or equal to this value"},
        {"filter_to_show_g", "Filter to keep >", m(&I::filter_to_show_icon),
         call([](WSTab *t) { t->_on_filter_to_show_g(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter and only show rows greater than this value"},
        {"filter_to_show_ge", "Filter to keep >=", m(&I::filter_to_show_icon),
         call([](WSTab *t) { t->_on_filter_to_show_ge(); }), popup, nullptr, nullptr, "cell_popup", false,
         nullptr, "Filter and only show rows greater than or equal to this value"},
        {"filter_in_popup", "Filter menu", m(&I::filter_column_icon), call([](WSTab *t) { t->on_filter(); }), popup,
         nullptr, nullptr, "cell_popup", false, nullptr, "Open filter menu"},
    };
    // May be null, in which case the actions are still created, only without icons.
    IconManager *icon_manager = icons();
    for (const Row &row : rows) {
        TabActionOptions options;
        options.text = opt(row.text);
        // Both tests are needed: calling an empty std::function throws, and the manager is
        // dereferenced. "cell_popup" is a row with no icon function.
        if (row.icon && icon_manager)
            options.icon = row.icon(*icon_manager);
        // The handler is copied into the closure because rows is local and is destroyed when this
        // method returns, while the action can fire later. The tab is captured as a raw pointer,
        // so the action must not be triggered after the tab is gone.
        if (row.handler)
            options.on_action = [this, handler = row.handler] { handler(this); };
        options.location = QString::fromUtf8(row.location);
        options.tooltip = opt(row.tooltip);
        options.shortcut = opt(row.shortcut);
        options.menu_parent_name = opt(row.menu_parent);
        options.toolbar_parent_name = opt(row.toolbar_parent);
        options.popup_parent_name = opt(row.popup_parent);
        options.add_drop_down_menu_to_toolbar = row.drop_down;
        // Registers the row under its name; a fresh options object per iteration keeps values from
        // one row from leaking into the next.
        create_action(QString::fromUtf8(row.name), options);
    }
}

// Decides which cloud entries make sense now. With a node, the seven node entries show and both
// "upload_to_cloud" and "load_from_original" are hidden. Without one, the seven are hidden and
// exactly one of the other two shows, depending on whether a loadable original source exists.
void WSTab::reset_toolbar_actions()
{
    // Runs first so that the visibility and icon set below have the last word over what the base
    // does.
    Tab::reset_toolbar_actions();
    const bool has_loadable = _has_loadable_original_conn_conf();
    const bool no_node = !node;
    // upload and load_original both require the absence of a node and test has_loadable in
    // opposite ways, so they can never both be true.
    const bool upload = no_node && !has_loadable;
    const bool load_original = no_node && has_loadable;
    // Static, so the list is built once and shared by all tabs; it holds only names, no per-tab
    // state. A new row that needs a node has to be added here as well as to the table.
    static const QStringList node_entries{
        QStringLiteral("refresh_from_cloud"), QStringLiteral("replicate"),     QStringLiteral("change_data_source"),
        QStringLiteral("change_node"),        QStringLiteral("change_engine"), QStringLiteral("change_sampling_settings"),
        QStringLiteral("view_node_details")};
    // Entries matching no branch keep what the base reset gave them. A cloud entry without a
    // popup_action is also left alone, as its condition fails and the later names do not match.
    // The activity icon is replaced only when the worksheet has comments by others and an icon
    // manager exists.
    for (const auto &action : tab_action_list) {
        const QString &name = action->name;
        if (name == QLatin1String("upload_to_cloud") && action->popup_action)
            action->popup_action->setVisible(upload);
        else if (name == QLatin1String("load_from_original") && action->popup_action)
            action->popup_action->setVisible(load_original);
        else if (node_entries.contains(name) && action->popup_action)
            action->popup_action->setVisible(!no_node);
        else if (name == ACTIVITY && wsm && wsm->has_others_comment_in_activities() && icons())
            change_action_icon(ACTIVITY, icons()->activity_icon_with_comment());
    }
}

// The first half lists actions by name. The second is an absent optional rather than an empty
// list, meaning that no ready-made QAction objects are supplied.
std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> WSTab::get_tab_name_right_click_actions()
{
    return {QStringList{QStringLiteral("save"), QStringLiteral("save_as"), QStringLiteral("rename")}, std::nullopt};
}

// An empty list: this tab asks for none of the main frame's actions to be hidden.
QStringList WSTab::get_mainframe_actions_to_hide() const { return {}; }

// Can run again for the same page, so everything connected here must tolerate repetition. The base
// part is done even when ui does not exist yet.
void WSTab::insert_actions()
{
    Tab::insert_actions();
    if (!ui)
        return;
    // Comes before the connections below, which test the page's filter actions for null and skip
    // whichever is absent.
    ui->insert_actions();
    // The page keeps its filter offers across visits: one connection each.
    if (ui->action_filter_hist_show_low)
        connect(ui->action_filter_hist_show_low, &QAction::triggered, this, &WSTab::_on_filter_hist_low,
                Qt::UniqueConnection);
    // Qt::UniqueConnection makes a repeated connect fail instead of adding a second one, so one
    // click runs the slot once. Qt supports this only for member function slots; a lambda here
    // would lose that protection.
    if (ui->action_filter_hist_show_high)
        connect(ui->action_filter_hist_show_high, &QAction::triggered, this, &WSTab::_on_filter_hist_high,
                Qt::UniqueConnection);
}

// Counterpart of insert_actions. It does not disconnect the two filter actions, which is why the
// connections there have to be unique.
void WSTab::remove_actions()
{
    Tab::remove_actions();
    if (ui)
        ui->remove_actions();
}

// Restores the signs of a running model build when the user comes back to the tab. When
// building_model is false, the "model" action and the progress bar stay as the base call left
// them.
void WSTab::gained_focus()
{
    Tab::gained_focus();
    if (building_model) {
        set_action_enabled(QStringLiteral("model"), true);
        ui->progress_bar->setVisible(true);
    }
}

// Finds where the data first came from: the load step's configuration wins, and the tab's own
// conn_conf is the fallback when there is no wsm or the step has none. The result can be null, so
// callers must check it.
ConnConfPtr WSTab::_original_conn_conf() const
{
    if (wsm)
        if (ConnConfPtr load_conf = wsm->ws->load_step_conn_conf())
            return load_conf;
    return conn_conf;
}

// Tells whether fresh data could be fetched from a source other than the tab's current one. For
// example, if conn_conf is a LOCAL_FILE and the load step holds a different configuration of a
// type that is neither LOCAL_FILE nor IN_MEMORY, the result is true, and a tab without a node then
// offers "load_from_original" instead of "upload_to_cloud".
bool WSTab::_has_loadable_original_conn_conf() const
{
    // When no load step configuration exists this is conn_conf itself, so the pointer comparison
    // below already answers false. The null checks come before the dereferences in that condition
    // and must stay there.
    const ConnConfPtr original = _original_conn_conf();
    // The load step keeps its own copy of the source: the same source is not another one. The
    // configurations' own equality tells sources apart; the sampling written into a copy and
    // the worksheet it belongs to do not make it another source.
    if (!original || original == conn_conf || (conn_conf && *original == *conn_conf))
        return false;
    // Even a different source does not count if it is a local file or in-memory data; those lead
    // to the upload entry instead. Reading conn_type here relies on the null check above.
    return original->conn_type != vantrelcore::VTLConn::LOCAL_FILE
        && original->conn_type != vantrelcore::VTLConn::IN_MEMORY;
}

}  // namespace vantrel
