// The connection-type list, the explorers behind it and switching between them.
#include "browsepane/explore_tab.h"

#include <QListWidgetItem>

#include "disksource/local_file_explorer.h"
#include "nodefilesource/node_file_explorer.h"
#include "bucketsource/s3_explorer.h"
#include "sqlsources/db_explorers.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"

namespace vantrel {

using vantrelcore::VTLConn;

namespace {

// Pairs a class name with a factory for E. The lambda captures nothing and runs only when create
// is called, so listing a type builds no explorer. E must be constructible from ExplorerArgs, and
// a pointer to it must convert to IExploreConnections.
template <typename E>
ExploreTab::ExplorerType explorer_type(const QString &class_name)
{
    return {class_name, [](const ExplorerArgs &args) -> std::unique_ptr<IExploreConnections> {
                return std::make_unique<E>(args);
            }};
}

}  // namespace

QList<ExploreTab::ExplorerType> ExploreTab::default_explorer_types()
{
    // In the order of the list on screen: local files, node files, S3, then the databases.
    return {
        {QStringLiteral("LocalFileExplorer"),
         [](const ExplorerArgs &args) -> std::unique_ptr<IExploreConnections> {
             return std::make_unique<LocalFileExplorer>(args);
         }},
        explorer_type<NodeFileExplorer>(QStringLiteral("NodeFileExplorer")),
        explorer_type<S3Explorer>(QStringLiteral("S3Explorer")),
        explorer_type<RedshiftExplorer>(QStringLiteral("RedshiftExplorer")),
        explorer_type<SnowflakeExplorer>(QStringLiteral("SnowflakeExplorer")),
        explorer_type<PostgreSQLExplorer>(QStringLiteral("PostgreSQLExplorer")),
        explorer_type<MYSQLExplorer>(QStringLiteral("MYSQLExplorer")),
        explorer_type<SqLiteExplorer>(QStringLiteral("SqLiteExplorer")),
        explorer_type<AthenaExplorer>(QStringLiteral("AthenaExplorer")),
        explorer_type<HiveHadoopExplorer>(QStringLiteral("HiveHadoopExplorer")),
        explorer_type<MSSQLExplorer>(QStringLiteral("MSSQLExplorer")),
        explorer_type<OracleExplorer>(QStringLiteral("OracleExplorer")),
        explorer_type<ElasticSearchExplorer>(QStringLiteral("ElasticSearchExplorer")),
        explorer_type<AWSElasticSearchExplorer>(QStringLiteral("AWSElasticSearchExplorer")),
        explorer_type<CustomExplorer>(QStringLiteral("CustomExplorer")),
    };
}

// Builds one explorer per entry of connection_explorer_types, in that order, and then fills the
// list on screen. A factory without a usable result ends the whole run with an exception: the
// explorers added before it stay in connection_explorers, and the list on screen is not refilled.
void ExploreTab::_create_connection_explorers()
{
    connection_explorers.clear();
    for (const ExplorerType &type : connection_explorer_types) {
        std::unique_ptr<IExploreConnections> explorer = type.create({.parent_widget = tab_widget,
                                                                     .parent_v_layout = primary_v_layout,
                                                                     .preview_manager = preview_manager.get(),
                                                                     .api_manager = api_manager,
                                                                     .runtimecontext = runtimecontext,
                                                                     .explore_task = explore_task});
        // A class outside the explorer contract cannot be listed in C++; a factory that builds no
        // explorer is its stand-in, and the error names it by the class name it was listed under.
        if (!explorer)
            throw vantrelcore::VTLError(type.class_name + QStringLiteral(" doesn't implement IExploreConnections"));
        // Checked before the explorer joins the list, so that the list never holds an explorer
        // no entry could lead back to, even when a caller survives the error.
        if (!explorer->conn_type)
            throw vantrelcore::VTLError(
                QStringLiteral("All non-ABC IExploreConnections child classes need to define conn_type. Not defined for ") +
                type.class_name);
        connection_explorers.push_back(std::move(explorer));
    }
    _populate_connection_explorer_list_items();
}

// Rebuilds the rows from connection_explorers under two optional filters. An absent list filters
// nothing, while an enabled list that is present but empty hides every type. The disabled list
// wins: enabled {S3, LOCAL_FILE} with disabled {S3} leaves only LOCAL_FILE.
void ExploreTab::_populate_connection_explorer_list_items(
    const std::optional<QList<VTLConn>> &enabled_conn_type_list,
    const std::optional<QList<VTLConn>> &disabled_conn_type_list)
{
    // Clearing also drops the current item, so _select_default_conn_type can choose again
    // afterwards, even in LOAD mode.
    conn_type_list_widget->clear();
    for (const auto &explorer : connection_explorers) {
        // Dereferenced without a test because _create_connection_explorers refuses an explorer
        // that has no conn_type.
        const VTLConn type = *explorer->conn_type;
        if (enabled_conn_type_list && !enabled_conn_type_list->contains(type))
            continue;
        if (disabled_conn_type_list && disabled_conn_type_list->contains(type))
            continue;
        auto *item = new QListWidgetItem(conn_type_list_widget);
        item->setText(explorer->get_name());
        item->setToolTip(explorer->get_name());
        // The type stored here links a row to its explorer. Row numbers cannot, because filtering
        // shifts them: with the first explorer left out, row 0 shows the second.
        item->setData(Qt::UserRole, QVariant::fromValue(type));
        item->setIcon(explorer->get_icon());
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// Switches the tab and its explorers to another task, which must not be null since its fields are
// read here. No row is chosen at this point; gained_focus does that through
// _select_default_conn_type.
void ExploreTab::update_explore_task(const ExploreTaskPtr &task)
{
    explore_task = task;
    for (const auto &explorer : connection_explorers)
        explorer->update_explore_task(task);
    button_box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("  ") + task->ok_button_text + QStringLiteral("  "));
    _populate_connection_explorer_list_items(task->enabled_conn_type_list, task->disabled_conn_type_list);
}

void ExploreTab::_select_default_conn_type()
{
    if (!explore_task || conn_type_list_widget->count() < 1)
        return;
    // In LOAD mode a choice already made is kept; in the other modes the task's default replaces
    // it.
    if (conn_type_list_widget->currentItem() && explore_task->mode == ExploreMode::LOAD)
        return;
    if (!explore_task->default_conn_type)
        return;
    // A default type that the filters left out matches no row, and the current item then stays as
    // it is.
    for (int row = 0; row < conn_type_list_widget->count(); ++row) {
        QListWidgetItem *item = conn_type_list_widget->item(row);
        if (item->data(Qt::UserRole).value<VTLConn>() == *explore_task->default_conn_type) {
            conn_type_list_widget->setCurrentItem(item);
            return;
        }
    }
}

void ExploreTab::_on_current_conn_type_changed()
{
    signals()->on_explore_select_key(QString());
    QListWidgetItem *current = conn_type_list_widget->currentItem();
    if (!current)
        return;
    const VTLConn chosen = current->data(Qt::UserRole).value<VTLConn>();
    // Each explorer is hidden first, the chosen one included, and only a match is shown again, so
    // the switch needs no record of the previous explorer.
    for (const auto &explorer : connection_explorers) {
        explorer->hide();
        if (explorer->conn_type == chosen) {
            explorer->create_widgets_and_event_handlers();
            explorer->display();
            // The pointer is only lent: connection_explorers keeps ownership, so it is valid until
            // that list is cleared.
            set_active_conn_explorer(explorer.get());
        }
    }
    _change_actions_and_widgets_visibility();
    // The cast also gives null when no explorer is active, so the cloud check runs then too, as it
    // does for the database types.
    if (!qobject_cast<LocalFileExplorer *>(active_conn_explorer()))
        _verify_cloud_is_active();
}

}  // namespace vantrel
