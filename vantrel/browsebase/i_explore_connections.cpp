#include "browsebase/i_explore_connections.h"

#include <QWidget>

#include "alertbox/msg_box.h"
#include "browsebase/preview_thread.h"
#include "eventhub/signal_registry.h"
#include "foldbox/collapsible_box.h"
#include "peekpanel/preview_manager.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/io/csv_reader.h"
#include "vantrelcore/log_manager.h"

namespace vantrel {

IExploreConnections::IExploreConnections(const ExplorerArgs &args)
    : logger(vantrelcore::log_manager_glbl.get_logger()), parent_widget(args.parent_widget),
      parent_v_layout(args.parent_v_layout), preview_manager(args.preview_manager), api_manager(args.api_manager),
      runtimecontext(args.runtimecontext), explore_task(args.explore_task),
      alertbox(std::make_unique<MsgBox>(args.parent_widget))
{
}

IExploreConnections::~IExploreConnections()
{
    // The application state must not point at an explorer that is gone.
    if (runtimecontext) {
        if (runtimecontext->active_conn_explorer == this)
            runtimecontext->active_conn_explorer = nullptr;
        if (runtimecontext->active_conn_explorer_temp == this)
            runtimecontext->active_conn_explorer_temp = nullptr;
    }
}

QString IExploreConnections::get_name()
{
    if (!name)
        name = vantrelcore::VTLConnNames::get_name(*conn_type);
    return *name;
}

QIcon IExploreConnections::get_icon()
{
    if (!icon) {
        QIcon new_icon;
        new_icon.addFile(vantrelcore::VTLConnIcons::get_icon_path(*conn_type));
        icon = new_icon;
    }
    return *icon;
}

void IExploreConnections::update_node_instance_id_webs_client_dict()
{
    QStringList gone;
    for (auto it = node_instance_id_webs_client_dict.cbegin(); it != node_instance_id_webs_client_dict.cend(); ++it)
        if (!it.value() || !it.value()->node || !it.value()->node->ready)
            gone.append(it.key());
    for (const QString &instance_id : gone)
        node_instance_id_webs_client_dict.remove(instance_id);
}

std::pair<ConnConfPtr, QString> IExploreConnections::get_conn_conf() { return {nullptr, QString()}; }

bool IExploreConnections::_verify_cloud_node()
{
    if (runtimecontext->current_ready_node)
        return true;
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("You need a cloud node for this operation.\n\nWould you like to launch a new one?"),
         .title = QStringLiteral("Cloud node needed"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::Yes});
    if (answer == MsgBox::Yes)
        runtimecontext->signals->on_create_new_node();
    return false;
}

std::shared_ptr<vantrelcore::WebSocketClient> IExploreConnections::get_explore_webs_client(bool show_error)
{
    const std::shared_ptr<vantrelcore::CloudNode> node = runtimecontext->current_ready_node;
    if (!node) {
        if (show_error)
            alertbox->error({.msg = QStringLiteral("You must select a cloud node for this operation"), .user_error = true});
        return nullptr;
    }
    // The log names the explorer by its own class name, without the namespace.
    QString explorer_name = QString::fromLatin1(metaObject()->className());
    if (const qsizetype at = explorer_name.lastIndexOf(QLatin1String("::")); at >= 0)
        explorer_name = explorer_name.mid(at + 2);
    if (auto cached = node_instance_id_webs_client_dict.value(node->instance_id)) {
        // A client is reused while its node is the one chosen and still ready. Our clients carry
        // no socket object or "connected" flag to test: the socket belongs to the core's request
        // provider, and a request over a connection that has gone answers with a CONNECTION
        // failure, so the node's state is what tells a stale client.
        if (cached->node && cached->node->ready && cached->node == node) {
            logger.debug(QStringLiteral("Using existing worker for node : ") + node->instance_id +
                         QStringLiteral(" - worker_id: ") + cached->worker_id + QStringLiteral(" - explorer : ") +
                         explorer_name);
            return cached;
        }
        node_instance_id_webs_client_dict.remove(node->instance_id);
        if (cached->node)
            api_manager->kill_worker(*cached->node, cached->worker_id);
    }
    const auto created = api_manager->create_worker(node);
    if (created.op_result.error || !created.webs_client) {
        // A failed start may still name the worker it started: it is ended here.
        api_manager->end_worker_of_failed_start(*node, created.worker_id);
        if (show_error)
            alertbox->error({.msg = created.op_result.msg, .details = created.op_result.details});
        return nullptr;
    }
    logger.debug(QStringLiteral("New worker for node : ") + node->instance_id + QStringLiteral(" - worker_id: ") +
                 created.webs_client->worker_id + QStringLiteral(" - explorer : ") + explorer_name);
    node_instance_id_webs_client_dict.insert(node->instance_id, created.webs_client);
    return created.webs_client;
}

void IExploreConnections::get_preview_data()
{
    try {
        auto [conn_conf, err] = get_conn_conf();
        if (!err.isEmpty()) {
            alertbox->error(err);
            return;
        }
        if (!conn_conf)
            return;
        if (auto *s3 = dynamic_cast<vantrelcore::S3ConnConf *>(conn_conf.get()); s3 && s3->s3_keys().isEmpty())
            return;
        if (conn_conf->sampling_method.isEmpty())
            conn_conf->sampling_method = QStringLiteral("TOP");
        if (!conn_conf->sample_size || *conn_conf->sample_size == 0)
            conn_conf->sample_size = 1000;
        const auto webs_client = get_explore_webs_client();
        if (!webs_client)
            return;
        std::optional<QString> selected_key;
        if (selected_tree_element)
            selected_key = selected_tree_element->key;
        auto *thread = new PreviewThread(parent_widget, runtimecontext, api_manager, webs_client, conn_conf, selected_key);
        thread->generation = ++_preview_generation;
        runtimecontext->thread_manager->start_dynamic_thread(
            thread, [this](QThread *finished) { _on_api_get_preview_data(static_cast<PreviewThread *>(finished)); },
            this);
    } catch (const std::exception &) {
        logger.error(QStringLiteral("Exception occurred while getting preview data"), true);
    }
}

QString IExploreConnections::_masked(const PreviewThread *thread, const QString &text)
{
    // A worker may quote the connection settings back in its error.
    return thread && thread->conn_conf ? thread->conn_conf->mask_secrets_in(text) : text;
}

void IExploreConnections::_on_api_get_preview_data(PreviewThread *thread)
{
    if (!runtimecontext->active_tab_is_explore) {
        logger.debug(QStringLiteral("Active tab is not Explorer Tab. Preview will not be shown"));
        return;
    }
    if (active_conn_explorer() != this) {
        logger.debug(QStringLiteral("Active connection explorer changed. Preview will not be shown"));
        return;
    }
    // Only the last preview asked for is shown: answers can arrive out of order, and an older
    // one arriving last would leave the panel showing an item the user has since clicked away
    // from (its sampling settings would then load the wrong data).
    if (!thread || thread->generation != _preview_generation) {
        logger.debug(QStringLiteral("A newer preview was asked for. Preview will not be shown"));
        return;
    }
    if (!thread->preview_response) {
        // A request that failed on the way (the node gone, the connection dropped) is told like a
        // failure the worker reported: a click that shows nothing at all reads as a hang.
        if (thread->op_result.error)
            alertbox->error({.msg = QStringLiteral("Explore preview error. Please try again.\n\nIf the problem persists "
                                                   "please consider rebooting your cloud node."),
                             .details = _masked(thread, thread->op_result.full_text())});
        return;
    }
    const vantrelcore::PreviewResponse &response = *thread->preview_response;
    if (!response.op_result.success) {
        logger.debug(QStringLiteral("Preview error ") + _masked(thread, response.op_result.msg) + QLatin1Char('\n') +
                     _masked(thread, response.op_result.details));
        const QStringList msgs = response.op_result.msgs.isEmpty() ? QStringList{response.op_result.full_text()}
                                                                  : response.op_result.msgs;
        alertbox->error({.msg = QStringLiteral("Explore preview error. Please try again.\n\nIf the problem persists "
                                               "please consider rebooting your cloud node."),
                         .details = _masked(thread, msgs.join(QLatin1Char('\n')))});
        return;
    }
    if (!response.csv_str || response.csv_str->size() <= 3)
        return;
    // An explorer made without a preview section has nowhere to show the rows: the preview
    // fails quietly, as the local disk's does, and the row keeps its count.
    if (!preview_manager) {
        logger.debug(QStringLiteral("Could not preview ") + thread->selected_key.value_or(QString()) +
                     QStringLiteral("\nThere is no preview section to show it in."));
        return;
    }
    // Text that cannot be read as CSV, or a failing preview panel, raises out of this handler to
    // the application's handler of unexpected errors (its notify), which reports it; a test
    // application has no such handler, so this path is not exercised by the explorer's tests.
    const vantrelcore::DataFramePtr df = vantrelcore::CsvReader::read_bytes(response.csv_str->toUtf8());
    if (response.selection_stats) {
        const vantrelcore::SelectionStats &stats = *response.selection_stats;
        preview_manager->display(QString(), df, stats.total_size_in_bytes, stats.sample_rows, stats.total_rows);
        if (thread->selected_key)
            on_preview_ready(*thread->selected_key, stats.total_rows);
    } else {
        preview_manager->display_simple(QString(), df);
    }
}

IExploreConnections *IExploreConnections::active_conn_explorer() const
{
    if (explore_task && explore_task->temporary_task)
        return runtimecontext->active_conn_explorer_temp;
    return runtimecontext->active_conn_explorer;
}

std::function<QString()> IExploreConnections::get_explorer_selected_key() const
{
    std::function<QString()> key = explore_task && explore_task->temporary_task
                                       ? runtimecontext->get_explorer_selected_key_temp
                                       : runtimecontext->get_explorer_selected_key;
    if (!key)
        return [] { return QString(); };
    return key;
}

void IExploreConnections::update_explore_task(ExploreTaskPtr task) { explore_task = std::move(task); }

void IExploreConnections::change_font_size(QWidget *widget, std::optional<int> increment_size,
                                           std::optional<int> decrement_size, std::optional<bool> is_bold)
{
    CollapsibleBox::change_font_size(widget, increment_size, decrement_size, is_bold);
}

}  // namespace vantrel
