/*
 * Builds the cloud node page, binds its commands to actions and keeps the region selector and node
 * tree current. Opening the page connects the selector, then fills it; choosing a region stores it
 * in the shared configuration, fetches missing launch templates and asks for a node refresh. The
 * refresh runs as a job, and its finish handling rebuilds the tree, tells the rest of the program
 * and warns about low capacity, then may start the same job again until a deadline passes. The job
 * and the GUI thread share the cloud manager's node list, so node fields are copied here under the
 * manager's lock.
 */
#include "nodepane/cloud_tab.h"

#include "eventhub/signal_registry.h"
#include "glyphstore/icon_manager.h"
#include "hierarchy_models/vtl_cloud_node_tree_model.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"
#include "tab/tab_action.h"
#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/conf/core_conf.h"

#include <QHeaderView>
#include <QScopeGuard>

namespace vantrel {

using vantrelcore::CloudNode;

CloudTab::CloudTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext, TabState state)
    : Tab(tab_id, tab_name, runtimecontext, {}, state),
      api_manager(std::make_shared<vantrelcore::APIManager>(runtimecontext->cloud_manager)),
      core_conf(&vantrelcore::core_conf_glbl),
      user_node_conf(&vantrelcore::user_node_conf_glbl)
{
    // Both pointers are still null here. Their addresses are registered rather than their values,
    // so a job stored in them later can be reached through the registration.
    register_thread_member(QStringLiteral("node_logs_thread"), &node_logs_thread);
    register_thread_member(QStringLiteral("refresh_nodes_thread"), &refresh_nodes_thread);
}

// Defaulted here and not in the header because the header only forward-declares
// VTLCloudNodeTreeModel, and the unique_ptr holding the model needs the complete type to destroy
// it.
CloudTab::~CloudTab() = default;

std::shared_ptr<vantrelcore::CloudConf> CloudTab::_get_default_cloud_conf() const
{
    // A missing manager is a failure to read the configuration, raised like the engine's own
    // failures (the launch's cloud check catches them), never a null dereference.
    if (!runtimecontext || !runtimecontext->cloud_manager || !runtimecontext->cloud_manager->cloud_conf_manager)
        throw vantrelcore::VTLError(QStringLiteral("There is no cloud configuration manager"));
    // The result may be null, which is a different case from the exception above: callers test for
    // it and go without a refresh or a template fetch.
    return runtimecontext->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
}

void CloudTab::_create_actions()
{
    // The menu is created before the rows below, which name it as their parent.
    create_action(QStringLiteral("cloud_menu"), {.text = QStringLiteral("Cloud"), .icon = icons()->cloud_icon, .location = QStringLiteral("main_menu")});
    // One row per command, so that a new command needs only a table entry and a handler without
    // parameters. The texts go through fromLatin1, so they must stay within Latin-1.
    struct Row {
        const char *name;
        const char *text;
        QIcon icon;
        void (CloudTab::*handler)();
        const char *tooltip;
    };
    IconManager &i = *icons();
    const Row rows[] = {
        {"reload", "Reload", i.reload_icon(), &CloudTab::_on_reload, "Reload cloud nodes"},
        {"launch", "Launch New", i.launch_icon(), &CloudTab::on_launch, "Launch a new cloud node"},
        {"start", "Start", i.start_icon(), &CloudTab::_on_start, "Start selected cloud node"},
        {"stop", "Stop", i.stop_icon(), &CloudTab::_on_stop, "Stop the selected cloud node"},
        {"reboot", "Reboot", i.restart_icon(), &CloudTab::_on_reboot, "Reboot the selected cloud node OS"},
        {"reset", "Reset", i.reset_icon(), &CloudTab::_on_reset,
         "Reset the Vantrel AI Service on selected Cloud Node (faster than reboot)"},
        {"terminate", "Terminate", i.terminate_icon(), &CloudTab::_on_terminate, "Terminate the selected cloud node"},
        {"replicate", "Replicate", i.replicate_icon(), &CloudTab::_on_replicate, "Copy all user files of one cloud node to another"},
        {"ssh", "Terminal", i.ssh_icon(), &CloudTab::_on_ssh, "Open SSH terminal"},
        {"notebook", "Notebook", i.jupyter_icon(), &CloudTab::_on_notebook,
         "Start and connect Jupyter Lab Server and connect on Cloud Node\nConsumes ~100MB RAM"},
        {"mlflow", "MLflow", i.mlflow_icon(), &CloudTab::_on_mlflow, "Start and connect MLflow Web Server on Cloud Node\nConsumes ~200MB RAM"},
        {"airflow", "Airflow", i.airflow_icon(), &CloudTab::_on_airflow,
         "Start and connect Airflow Web Server on Cloud Node\nConsumes ~400MB RAM, *for development purposes only*"},
        {"node_log", "Node Log", i.node_log_icon(), &CloudTab::_on_node_log, "Display cloud node logs"},
    };
    for (const Row &row : rows) {
        // The member pointer is copied because the action outlives the local table; capturing the
        // row by reference would leave the action with a dangling reference. Calling through the
        // pointer still dispatches virtually, so an override of on_launch is honoured.
        const auto handler = row.handler;
        create_action(QString::fromLatin1(row.name), {.text = QString::fromLatin1(row.text),
                                                      .icon = row.icon,
                                                      .on_action = [this, handler] { (this->*handler)(); },
                                                      .tooltip = QString::fromLatin1(row.tooltip),
                                                      .menu_parent_name = QStringLiteral("cloud_menu")});
    }
}

QStringList CloudTab::mainframe_actions_to_hide()
{
    return {QStringLiteral("copy"),   QStringLiteral("save"),        QStringLiteral("save_as"),    QStringLiteral("save_toolbar"),
            QStringLiteral("rename"), QStringLiteral("export_data"), QStringLiteral("apply_steps")};
}

// Offers only reload and launch on the tab's name. The names compared are those given in
// _create_actions, so renaming an action there silently drops it from this menu; an action without
// a popup form is skipped.
std::pair<std::optional<QStringList>, std::optional<QList<QAction *>>> CloudTab::get_tab_name_right_click_actions()
{
    QList<QAction *> actions;
    for (const auto &tab_action : tab_action_list)
        if ((tab_action->name == QStringLiteral("reload") || tab_action->name == QStringLiteral("launch")) && tab_action->popup_action)
            actions << tab_action->popup_action;
    return {std::nullopt, actions};
}

void CloudTab::_create_widgets()
{
    _create_ui_elements();
    tab_widget->setLayout(primary_v_layout);
}

void CloudTab::_create_ui_elements()
{
    primary_v_layout = new QVBoxLayout(tab_widget);
    primary_v_layout->setObjectName(QStringLiteral("primary_v_layout"));
    // Created without a parent: addLayout below hands it to the primary layout, while the widgets
    // placed in it already belong to tab_widget.
    horizontal_layout = new QHBoxLayout();
    horizontal_layout->setObjectName(QStringLiteral("horizontal_layout"));
    header_label = new QLabel(tab_widget);
    header_label->setObjectName(QStringLiteral("header_label"));
    change_font_size(header_label, {.increment_size = 2});
    header_label->setText(QStringLiteral("Vantrel AI Cloud Nodes"));
    horizontal_layout->addWidget(header_label);
    // The expanding spacer takes up the free width, which keeps the title at the left and the
    // region label and selector at the right.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontal_layout->addItem(horizontalSpacer);
    region_label = new QLabel(QStringLiteral("AWS Cloud Region"), tab_widget);
    region_label->setObjectName(QStringLiteral("region_label"));
    horizontal_layout->addWidget(region_label);
    cloud_region_combo = new QComboBox(tab_widget);
    // The object name differs from the member's name, so a lookup or style rule by object name has
    // to use this one.
    cloud_region_combo->setObjectName(QStringLiteral("aws_region_combobox"));
    QSizePolicy combo_policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    combo_policy.setHorizontalStretch(0);
    combo_policy.setVerticalStretch(0);
    // The new policy replaces the old one as a whole, so the selector's own height-for-width
    // setting is carried over.
    combo_policy.setHeightForWidth(cloud_region_combo->sizePolicy().hasHeightForWidth());
    cloud_region_combo->setSizePolicy(combo_policy);
    horizontal_layout->addWidget(cloud_region_combo);
    primary_v_layout->addLayout(horizontal_layout);
    nodes_tree_view = new QTreeView(tab_widget);
    nodes_tree_view->setObjectName(QStringLiteral("nodes_tree_view"));
    change_font_size(nodes_tree_view, {.increment_size = 1});
    primary_v_layout->addWidget(nodes_tree_view);
}

// The order matters. The selector is connected before it is filled, so that choosing the
// configured region while loading already runs _region_changed. The last refresh serves the case
// where loading chose no region; if loading has already started a job, this request finds it busy
// and adds nothing.
bool CloudTab::open(const std::optional<QVariantMap> &)
{
    _create_event_handlers();
    _connect_to_global_signals();
    _load_regions();
    _refresh_nodes_async();
    return true;
}

void CloudTab::_create_event_handlers()
{
    // Qt emits this signal only when the index really changes, so setting the region that is
    // already shown starts neither a fetch nor a refresh.
    connect(cloud_region_combo, &QComboBox::currentIndexChanged, this, [this] { _region_changed(); });
}

void CloudTab::_connect_to_global_signals()
{
    if (!signals())
        return;
    signals()->connect_to_on_cloud_configuration_ready(this, [this] { _on_cloud_configuration_ready(); });
    signals()->connect_to_on_cloud_set_current_region(this, [this](const CloudRegionDefPtr &region) { _set_current_region(region); });
}

// Repeats the loading part of open() without connecting anything again, since a second connection
// would run each handler twice.
void CloudTab::_on_cloud_configuration_ready()
{
    _load_regions();
    _refresh_nodes_async();
}

// ---- Regions.

void CloudTab::_load_regions()
{
    // Read before the selector is cleared, because the definition is kept as the entry's data. On
    // the first fill this is null.
    const CloudRegionDefPtr selected = selected_cloud_region_def();
    {
        // A repeated fill starts afresh; the region shown before is chosen again below.
        const QSignalBlocker blocker(cloud_region_combo);
        cloud_region_combo->clear();
        // This entry must stay at index 0 and carry no data: _set_current_region starts its search
        // at 1, _region_changed ignores index 0, and selected_cloud_region_def returns null for
        // it.
        cloud_region_combo->addItem(QStringLiteral("Please select"));
        for (const CloudRegionDefPtr &def : vantrelcore::CloudRegions::region_list()) {
            if (!def || !_region_is_listed(*def))
                continue;
            // A region with the long name "US East (Ohio)" and the name "us-east-2" reads "US East
            // (Ohio)  [us-east-2] ". The definition travels with the entry, so the text never has
            // to be parsed back.
            cloud_region_combo->addItem(def->long_name + QStringLiteral("  [") + def->name + QStringLiteral("] "),
                                        QVariant::fromValue(def));
        }
        // Still under the signal blocker, so putting the earlier choice back does not count as a
        // change of region.
        if (selected)
            _set_current_region(selected);
    }
    // The blocker is gone by now, so a configured region that differs from the one shown is
    // selected with its signal and handled like a choice by the user. A configured region that is
    // not in the list leaves the earlier choice standing, and a missing configuration returns the
    // selector to "Please select".
    const auto conf = _get_default_cloud_conf();
    _set_current_region(conf ? _get_default_cloud_conf()->cloud_region_def : nullptr);
    logger.debug(QStringLiteral("Loading regions finished"));
}

// The test is on the beginning of the name: "Local" and "LOCAL-2" are both left out, while a name
// with "local" further on is listed.
bool CloudTab::_region_is_listed(const vantrelcore::CloudRegionDef &region)
{
    // No local cloud is offered, whatever the letter case of its name.
    return !region.cloud.toLower().startsWith(QStringLiteral("local"));
}

// Null selects the placeholder. A region that is not listed changes nothing, so callers cannot
// take the call as proof that the region is now selected.
void CloudTab::_set_current_region(const CloudRegionDefPtr &cloud_region_def)
{
    if (!cloud_region_def) {
        cloud_region_combo->setCurrentIndex(0);
        return;
    }
    // A region is found by value, not by object: the settings dialog hands over a definition of
    // its own, read back from the saved configuration. Only an equal definition is chosen.
    for (int i = 1; i < cloud_region_combo->count(); ++i) {
        const auto def = cloud_region_combo->itemData(i).value<CloudRegionDefPtr>();
        if (def && *def == *cloud_region_def) {
            cloud_region_combo->setCurrentIndex(i);
            return;
        }
    }
}

// Null has two causes: the selector does not exist yet, or the placeholder is selected and its
// empty data converts to a null pointer.
CloudRegionDefPtr CloudTab::selected_cloud_region_def() const
{
    return cloud_region_combo ? cloud_region_combo->currentData().value<CloudRegionDefPtr>() : nullptr;
}

void CloudTab::_region_changed()
{
    // Going back to the placeholder keeps the last stored region and the nodes already shown.
    if (cloud_region_combo->currentIndex() == 0)
        return;
    core_conf->cloud_config_region = selected_cloud_region_def();
    // Templates are kept per region, so coming back to a region fetched before needs no new
    // request. An empty list counts as missing and is fetched again.
    const auto templates = instance_templates_holder.get(selected_cloud_region_def());
    if (!templates || templates->isEmpty())
        _start_get_instance_templates_thread();
    _refresh_nodes_async();
}

// ---- Templates.

void CloudTab::_start_get_instance_templates_thread()
{
    const auto conf = _get_default_cloud_conf();
    if (!conf)
        return;
    // The job gets the region selected now. The user may pick another while it runs, which is why
    // the result is later filed under the job's own region and not under the selector's.
    auto *job = new GetInstanceTemplatesThread(tab_widget, runtimecontext, selected_cloud_region_def(), conf->cloud_auth,
                                               !core_conf->development_settings.use_development_ami);
    // Launching is switched off before the job starts, and the finish handler switches it back on
    // whether the fetch succeeded or not.
    _disable_launch_action();
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _get_instance_templates_thread_finished(static_cast<GetInstanceTemplatesThread *>(thread)); },
        this);
}

void CloudTab::_get_instance_templates_thread_finished(GetInstanceTemplatesThread *thread)
{
    // Done first and without looking at the result, so that a failed fetch cannot leave the launch
    // entry disabled.
    _enable_launch_action();
    if (thread && thread->instance_templates)
        instance_templates_holder.add(thread->region, *thread->instance_templates);
    // A failed fetch is not reported when it ends (the launch entry simply comes back on); its
    // cause is kept for one reason only: a later launch that finds no templates says in its
    // box's details why the list is missing, instead of guessing at the connection.
    if (thread)
        _templates_failure = thread->op_result.success ? QString() : thread->op_result.full_text();
}

void CloudTab::_disable_launch_action()
{
    for (const auto &tab_action : tab_action_list)
        if (tab_action->name == QStringLiteral("launch") && tab_action->toolbar_action)
            tab_action->toolbar_action->setEnabled(false);
}

void CloudTab::_enable_launch_action()
{
    for (const auto &tab_action : tab_action_list)
        if (tab_action->name == QStringLiteral("launch") && tab_action->toolbar_action)
            tab_action->toolbar_action->setEnabled(true);
}

// ---- Node list.

namespace {

// Kept as a function-local static, so it is built on first use and shared by all tabs. An empty
// function means the system clock, and setting an empty clock restores it.
CloudTab::Clock &clock_storage()
{
    static CloudTab::Clock clock;
    return clock;
}

}  // namespace

void CloudTab::set_clock(Clock clock)
{
    clock_storage() = std::move(clock);
}

QDateTime CloudTab::now()
{
    return clock_storage() ? clock_storage()() : QDateTime::currentDateTime();
}

void CloudTab::delete_()
{
    // Set before the base closes the tab, so that a refresh job ending during or after that call
    // already finds the flag and is neither reported nor repeated.
    _closing = true;
    Tab::delete_();
}

bool CloudTab::_refresh_busy() const
{
    // A job that has ended stays in refresh_nodes_thread until its finish handling is over.
    return _refresh_handling || refresh_nodes_thread;
}

void CloudTab::_refresh_nodes_async(std::optional<int> auto_refresh_seconds, std::optional<int> initial_sleep)
{
    // A node command that ends after the tab was closed asks for a refresh too: nothing lists
    // for a tab that is gone.
    if (_closing)
        return;
    std::optional<QDateTime> deadline;
    // The deadline is a point in time, not a number of rounds: 60 seconds asked for at 12:00:00
    // give 12:01:00, however long each listing takes.
    if (auto_refresh_seconds)
        deadline = now().addSecs(*auto_refresh_seconds);
    // No second job is started beside a running one. A request with a deadline replaces the
    // current deadline, even with an earlier one; a request without a deadline leaves the job as
    // it is.
    if (_refresh_busy()) {
        if (deadline && refresh_nodes_thread)
            refresh_nodes_thread->auto_refresh_until = deadline;
        return;
    }
    const auto conf = _get_default_cloud_conf();
    if (!conf)
        return;
    auto *job = new RefreshNodesThread(tab_widget, runtimecontext, api_manager, selected_cloud_region_def(), conf->cloud_auth,
                                       conf->user_name, deadline, initial_sleep, {}, {}, QStringLiteral("Could not refresh cloud nodes"));
    // The finish handling works on the job that finished.
    QPointer<RefreshNodesThread> finished_job(job);
    // The connection outlives a single run, so a restarted job comes back to the same handler. The
    // QPointer turns null if the job is deleted before the handler runs, which the handler checks
    // first.
    connect(job, &QThread::finished, this, [this, finished_job] { _on_refresh_nodes_finished(finished_job); });
    // Stored before the start, so the tab counts as busy from the first moment of the run.
    refresh_nodes_thread = job;
    job->start();
}

// Ends one round and decides on the next. With a deadline of 12:01:00, a round handled by 12:00:58
// starts the job again; if that round is handled at 12:01:05, the job is released and refreshing
// ends.
void CloudTab::_on_refresh_nodes_finished(RefreshNodesThread *thread)
{
    if (!thread)
        return;
    _refresh_handling = true;
    bool restarted = false;
    // The guard covers every way out, including the early return and an exception. A restarted job
    // stays in refresh_nodes_thread; otherwise the member is cleared and the job deleted through
    // the event loop, because this code still uses it.
    const auto done = qScopeGuard([this, thread, &restarted] {
        _refresh_handling = false;
        if (!restarted && refresh_nodes_thread == thread) {
            refresh_nodes_thread = nullptr;
            thread->deleteLater();
        }
    });
    // The tab is closed: its stopped job reports nothing and an auto-refresh window ends here,
    // else the closed tab would go on listing nodes and showing boxes until its deadline.
    if (_closing)
        return;
    notify_thread_result(thread);
    _cloud_nodes_changed();
    // Checked only after the reports and boxes above, so that a deadline moved while a box was
    // open counts, and time spent in a box counts against the window.
    if (thread->auto_refresh_until && *thread->auto_refresh_until > now() && refresh_nodes_thread == thread) {
        // The first round may start at once, but repeated rounds need a pause or they would follow
        // each other without a break. A pause the caller asked for is kept.
        if (thread->initial_sleep.value_or(0) == 0)
            thread->initial_sleep = 10;
        // The same object runs again, so the last round's result is cleared; otherwise an old
        // failure could be reported as the new round's.
        thread->op_result = vantrelcore::OPResult();
        restarted = true;
        thread->start();
    }
}

// The warnings come last because their boxes hold up whatever follows: by then the tree is current
// and the other listeners have been told.
void CloudTab::_cloud_nodes_changed()
{
    _refresh_nodes_tree_view();
    if (signals())
        signals()->on_cloud_nodes_changed();
    _warn_user_if_there_is_low_capacity();
}

void CloudTab::_warn_user_if_there_is_low_capacity()
{
    // Works on a snapshot of the list, so the loop is not disturbed if the list changes while a
    // box is open.
    for (const auto &node : api_manager->cloud_manager->snapshot()) {
        QString name;
        std::optional<double> disk;
        std::optional<double> memory;
        {
            // Held only while the fields are copied. Keeping the lock while a box waits for the
            // user would block a job that needs it.
            QMutexLocker lock(&api_manager->cloud_manager->lock());
            if (!node || !node->ready)
                continue;
            name = node->name;
            disk = node->disk_free_percentage;
            memory = node->free_mem_percentage;
        }
        // A value that was not reported gives no warning, and one exactly at the level does. Disk
        // and memory are tested separately, so one node can cause two boxes.
        if (disk && *disk <= vantrelcore::CoreDef::LOW_DISK_WARNING_LEVEL_PERCENTAGE)
            alertbox->warning(QStringLiteral("Your cloud node : ") + name + QStringLiteral(" is running low on disk space. \n") +
                              QStringLiteral("Please free up some space to work with node as expected."));
        // The percentage as the node reported it, every digit kept, in plain decimal form.
        if (memory && *memory <= vantrelcore::CoreDef::LOW_MEMORY_WARNING_LEVEL_PERCENTAGE)
            alertbox->warning(QStringLiteral("Your cloud node : ") + name + QStringLiteral(" is running low on memory (% ") +
                              QString::number(*memory, 'f', QLocale::FloatingPointShortest) + QStringLiteral(") \n") +
                              QStringLiteral("Please consider launching a new cloud node with more memory capacity"));
    }
}

void CloudTab::_refresh_nodes_tree_view()
{
    QList<VTLCloudNodeTreeElementPtr> elements;
    {
        // The rows receive copies of the fields, so painting the tree later needs no lock and
        // cannot meet a node that is half rewritten.
        QMutexLocker lock(&api_manager->cloud_manager->lock());
        for (const auto &node : std::as_const(api_manager->cloud_manager->node_list)) {
            // The engine's list may hold empty entries: they are no node, so they get no row,
            // and the listed nodes around them still get theirs (a row leads to its node by
            // instance id, not by its place in the list).
            if (!node)
                continue;
            elements << std::make_shared<VTLCloudNodeTreeElement>(VTLCloudNodeTreeElementArgs{
                .state = node->state,
                .ready = node->ready,
                .name = node->name,
                .instance_id = node->instance_id,
                .tree_type = node->instance_type_def.instance_type,
                .cpu_cores = node->instance_type_def.cpu_cores,
                .gpu_cores = node->instance_type_def.gpu_cores,
                .total_memory_gb = node->instance_type_def.memory_gb,
                .free_memory_gb = node->free_mem_gb,
                .free_memory_percentage = node->free_mem_percentage,
                .disk_total = node->disk_total,
                .disk_free = node->disk_free,
                .disk_free_percentage = node->disk_free_percentage,
                .workers = node->workers_count,
            });
        }
    }
    std::unique_ptr<VTLCloudNodeTreeModel> model = VTLCloudNodeTreeModel::create(elements);
    nodes_tree_view->setModel(model.get());
    // The previous model goes once the view shows the new one.
    _model = std::move(model);
    // An empty list still replaces the model above, so nodes that are gone leave the tree; only
    // the column sizing is skipped.
    if (elements.isEmpty())
        return;
    // The last column is left out because a tree view's header stretches it over the remaining
    // width by default.
    for (int column = 0; column < VTLCloudNodeTreeModel::COLUMN_COUNT - 1; ++column) {
        nodes_tree_view->resizeColumnToContents(column);
        const int width = nodes_tree_view->columnWidth(column);
        // The padding grows with the column up to a cap. With a percentage of 20 and a cap of 30,
        // for example, a width of 100 becomes 120, while 200 would earn 40 but gets 30 and becomes
        // 230.
        const int margin = std::min(width * AppDef::NODEPANE_COLUMN_PADDING_PERCENT / 100, AppDef::NODEPANE_COLUMN_MAX_PADDING);
        nodes_tree_view->setColumnWidth(column, width + margin);
    }
}

std::shared_ptr<CloudNode> CloudTab::_get_selected_node() const
{
    const QModelIndex index = nodes_tree_view->currentIndex();
    if (!index.isValid() || !_model)
        return nullptr;
    // The index points into the current model's own nodes, so it may be used only while that model
    // lives and must not be kept across a refresh.
    const auto *node = static_cast<const VTLCloudNodeTreeNode *>(index.internalPointer());
    if (!node || !node->ref)
        return nullptr;
    // The row holds a copy from the last refresh, so the node itself is looked up again by its
    // instance id. Callers must be ready for null, as when nothing is selected.
    return api_manager->cloud_manager->find_node_by_instance_id(node->ref->instance_id);
}

}  // namespace vantrel
