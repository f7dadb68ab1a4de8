// The Cloud Nodes tab's node commands: start, reboot, reset, stop, terminate, reload, logs,
// replication, the SSH terminal and the node service pages.
#include "nodepane/cloud_tab.h"

#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "prepdialogs/activity_log_dialog.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_conf.h"
#include "vantrelcore/cloud/instance_files_manager.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/util.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>

namespace vantrel {

using vantrelcore::CloudNode;
using vantrelcore::NodeState;

namespace {

CloudTab::DetachedStarter &detached_starter()
{
    static CloudTab::DetachedStarter starter;
    return starter;
}

// Marks the node not ready (and, unless told otherwise, without workers) under the list's lock.
void mark_not_ready(vantrelcore::CloudManager &manager, CloudNode &node, bool clear_workers)
{
    QMutexLocker lock(&manager.lock());
    node.ready = false;
    if (clear_workers)
        node.worker_id_list.clear();
}

}  // namespace

void CloudTab::set_detached_starter(DetachedStarter starter)
{
    detached_starter() = std::move(starter);
}

vantrelcore::CloudNode CloudTab::_fields_of(const CloudNode &node) const
{
    QMutexLocker lock(&api_manager->cloud_manager->lock());
    return node;
}

// ---- Start, reboot, reset.

void CloudTab::_on_start_or_reboot(bool reboot)
{
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a cloud node to ") +
                              (reboot ? QStringLiteral("reboot") : QStringLiteral("start")) + QLatin1Char('.'));
        return;
    }
    if (reboot) {
        mark_not_ready(*api_manager->cloud_manager, *node, true);
        if (signals())
            signals()->on_cloud_nodes_changed();
    }
    const CloudNode seen = _fields_of(*node);
    const QString instance_id = seen.instance_id;
    const auto conf = _get_default_cloud_conf();
    const auto region = selected_cloud_region_def();
    show_status_bar((reboot ? QStringLiteral("Rebooting ") : QStringLiteral("Starting ")) + seen.name);
    const bool wait = _wait_until_vendor_ready(seen.instance_type_def.gpu_cores);
    auto *job = new StartNodeThread(tab_widget, runtimecontext, api_manager, region, conf ? conf->cloud_auth : nullptr, instance_id,
                                    conf ? conf->user_name : QString(), seen.name, wait, reboot, {}, {},
                                    QStringLiteral("Could not ") + (reboot ? QStringLiteral("reboot") : QStringLiteral("start")) +
                                        QStringLiteral(" node"));
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_start_node_finished(static_cast<StartNodeThread *>(thread)); }, this);
}

bool CloudTab::_wait_until_vendor_ready(int gpu_cores) const
{
    if (core_conf->cloud.always_wait_until_cloud_vendor_ready) {
        logger.debug(QStringLiteral("cloud__always_wait_until_cloud_vendor_ready=True"));
        return true;
    }
    if (core_conf->cloud.never_wait_until_cloud_vendor_ready) {
        logger.debug(QStringLiteral("cloud__never_wait_until_cloud_vendor_ready=True"));
        return false;
    }
    if (gpu_cores > 0) {
        logger.debug(QStringLiteral("Will wait for cloud vendor ready since this is GPU instance"));
        return true;
    }
    return false;
}

void CloudTab::_on_start_node_finished(StartNodeThread *start_node_thread)
{
    notify_thread_result(start_node_thread);
    if (!start_node_thread->op_result.success) {
        // A reboot marked the node not ready before the job ran; without a fresh list the tree,
        // the node selector and the commands would go on treating it so until a manual reload.
        _refresh_nodes_async();
        return;
    }
    _cloud_nodes_changed();
    const auto conf = _get_default_cloud_conf();
    start_wait_node_until_ready_thread(start_node_thread->region, start_node_thread->cloud_auth, start_node_thread->instance_id,
                                       conf ? conf->user_name : QString(), start_node_thread->node_name,
                                       vantrelcore::CoreDef::STARTING_NODE_INITIAL_SLEEP_SEC);
}

void CloudTab::_on_reset()
{
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a cloud node to reset"));
        return;
    }
    if (!_fields_of(*node).ready) {
        alertbox->information(QStringLiteral("Cloud node is not in ready state. Please wait until it is ready or reboot instead"));
        return;
    }
    show_status_bar(QStringLiteral("Resetting cloud node service .."));
    mark_not_ready(*api_manager->cloud_manager, *node, false);
    if (signals())
        signals()->on_cloud_nodes_changed();
    // The restart talks to the node: it runs as a job, never on this thread. The job gets its
    // own copy of the node, which no refresh rewrites while it is read there.
    auto *job = new RestartNodeServiceThread(tab_widget, runtimecontext, api_manager, std::make_shared<CloudNode>(_fields_of(*node)), {}, {},
                                             QStringLiteral("Could not reset cloud node service"));
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_reset_finished(static_cast<RestartNodeServiceThread *>(thread)); }, this);
}

void CloudTab::_on_reset_finished(RestartNodeServiceThread *thread)
{
    if (!thread->op_result.success) {
        popup_error(QStringLiteral("Could not reset cloud node service"), {.details = thread->op_result.details});
        // The reset marked the node not ready; a fresh list shows what the node really is.
        _refresh_nodes_async();
        return;
    }
    _cloud_nodes_changed();
    const auto conf = _get_default_cloud_conf();
    // The node's own region (of the job's own copy of the node); a node that carries none is
    // waited for in the tab's region, the one its list was read for, rather than in no region.
    const CloudNode &seen = *thread->node;
    start_wait_node_until_ready_thread(seen.region ? seen.region : selected_cloud_region_def(), conf ? conf->cloud_auth : nullptr,
                                       seen.instance_id, conf ? conf->user_name : QString(), seen.name, 0);
}

// ---- Stop, terminate, reload.

QString CloudTab::dev_instance_file_path(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("dev/pyroot/dply/shell_scripts/vantrelnode_instance.txt"));
}

void CloudTab::_clean_dev_instance_info()
{
    const QString path = dev_instance_file_path(QDir::homePath());
    const QFileInfo info(path);
    // Emptied only when it is a regular file: never through a link, never created.
    if (!info.exists() || info.isSymLink())
        return;
    // A folder or a pipe there cannot be emptied: said as for a file that refuses, without
    // opening it (a pipe opened for writing would hold the window until something reads it).
    if (!info.isFile())
        throw vantrelcore::VTLError(QStringLiteral("Could not empty %1: it is not a file").arg(path));
    // A file that is there but cannot be emptied is an error for the handler of uncaught
    // errors; the stop or terminate job has been started by then.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw vantrelcore::VTLError(QStringLiteral("Could not empty %1: %2").arg(path, file.errorString()));
    file.close();
}

void CloudTab::_start_stop_or_terminate(const std::shared_ptr<CloudNode> &node, bool terminate)
{
    mark_not_ready(*api_manager->cloud_manager, *node, true);
    if (signals())
        signals()->on_cloud_nodes_changed();
    const CloudNode seen = _fields_of(*node);
    const QString instance_id = seen.instance_id;
    const auto conf = _get_default_cloud_conf();
    const auto region = selected_cloud_region_def();
    show_status_bar((terminate ? QStringLiteral("Terminating ") : QStringLiteral("Stopping ")) + seen.name);
    const vantrelcore::CloudAuthPtr auth = conf ? conf->cloud_auth : nullptr;
    const QString username = conf ? conf->user_name : QString();
    VTLThread *job = nullptr;
    if (terminate)
        job = new TerminateNodeThread(tab_widget, runtimecontext, api_manager, region, auth, instance_id, username, {}, {},
                                      QStringLiteral("Could not terminate cloud node"));
    else
        job = new StopNodeThread(tab_widget, runtimecontext, api_manager, region, auth, instance_id, username, {}, {},
                                 QStringLiteral("Could not stop cloud node"));
    runtimecontext->thread_manager->start_dynamic_thread(
        job,
        [this, terminate](QThread *thread) {
            if (terminate)
                _on_terminate_node_finished(static_cast<TerminateNodeThread *>(thread));
            else
                _on_stop_node_finished(static_cast<StopNodeThread *>(thread));
        },
        this);
    // Whatever the job's outcome.
    _clean_dev_instance_info();
}

void CloudTab::_on_stop()
{
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a cloud node to stop."));
        return;
    }
    const CloudNode seen = _fields_of(*node);
    if (seen.instance_type_def.local_ssd > 0) {
        const auto answer = alertbox->question(
            {.msg = QStringLiteral("This cloud node has ") + QString::number(seen.instance_type_def.local_ssd) +
                    QStringLiteral("GB SSD temporary storage.\n\nStopping the node will most likely remove all data in your temp "
                                   "folders. Your data in default (persistent EBS) drive will not be lost.\n\nWould you like to stop "
                                   "this cloud node?"),
             .title = QStringLiteral("Stopping cloud node with local SSD"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::No});
        if (answer != MsgBox::Yes)
            return;
    }
    _start_stop_or_terminate(node, false);
}

void CloudTab::_on_stop_node_finished(StopNodeThread *stop_node_thread)
{
    notify_thread_result(stop_node_thread);
    _cloud_nodes_changed();
    _refresh_nodes_async(90, 3);
}

void CloudTab::_on_terminate()
{
    // A node that is already terminated counts as none chosen.
    const auto node = _get_selected_node();
    const std::optional<CloudNode> seen = node ? std::optional<CloudNode>(_fields_of(*node)) : std::nullopt;
    if (!seen || seen->state == NodeState::TERMINATED) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a node to terminate."));
        return;
    }
    // The local test node only ends its worker: its folder and files stay.
    const QString consequence =
        vantrelcore::LocalTestCloudNode::is_local(*seen)
            ? QStringLiteral("[ The node's worker is ended; its folder and the files in it are kept ]\n\nFolder: ") +
                  vantrelcore::LocalTestCloudNode::node_home() + QStringLiteral("\nName: ")
            : QStringLiteral("[ You will lose the data stored on this cloud node ]\n\nName: ");
    const auto answer = alertbox->question({.msg = consequence +
                                                   seen->name + QStringLiteral("\nInstance-id: ") + seen->instance_id +
                                                   QStringLiteral("\n\nWould you like to terminate this cloud node?"),
                                            .title = QStringLiteral("Terminating cloud node"),
                                            .buttons = MsgBox::Yes | MsgBox::No,
                                            .default_button = MsgBox::No});
    if (answer != MsgBox::Yes)
        return;
    _start_stop_or_terminate(node, true);
}

void CloudTab::_on_terminate_node_finished(TerminateNodeThread *terminate_node_thread)
{
    notify_thread_result(terminate_node_thread);
    _cloud_nodes_changed();
    _refresh_nodes_async(90, 3);
}

void CloudTab::_on_reload()
{
    _refresh_nodes_async();
}

// ---- Logs.

void CloudTab::_on_node_log()
{
    if (node_logs_thread) {
        alertbox->error(QStringLiteral("View log is busy.\nAlready working on reading node logs.."));
        return;
    }
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a cloud node to view its log."));
        return;
    }
    const CloudNode seen = _fields_of(*node);
    if (!seen.ready) {
        alertbox->error({.msg = QStringLiteral("Cloud node is not ready.\nPlease select a cloud node which is in ready state to view its logs."),
                         .user_error = true});
        return;
    }
    show_status_bar(QStringLiteral("Loading logs of ") + seen.name);
    node_logs_thread = new NodeLogsThread(tab_widget, runtimecontext, api_manager, node, [this] { _on_node_log_finished(); }, {},
                                          QStringLiteral("Could not complete loading cloud node logs"));
    node_logs_thread->start();
}

void CloudTab::_on_node_log_finished()
{
    NodeLogsThread *job = node_logs_thread;
    const auto idle_again = qScopeGuard([this, job] {
        node_logs_thread = nullptr;
        if (job)
            job->deleteLater();
    });
    if (!job) {
        logger.error(QStringLiteral("no node_logs_thread"));
        return;
    }
    notify_thread_result(job);
    show_status_bar(QStringLiteral("Completed loading cloud node logs"));
    // A failed answer still shows what the node said, in place of the log; a request that
    // raised has no text at all, and its failure was reported just above.
    if (!job->node_logs)
        return;
    const QString logs = *job->node_logs;
    ActivityLogDialog dialog(tab_widget, runtimecontext, logs, QStringLiteral("Cloud node Log"));
    dialog.setObjectName(QStringLiteral("node_log_dialog"));
    if (dialog.exec() != QDialog::Accepted || !dialog.save_clicked)
        return;
    QString selected_filter;
    QString path = Prompt::getSaveFileName(nullptr, QString(), QString(), QStringLiteral("Log File (*.log)"), &selected_filter);
    if (path.isEmpty())
        return;
    // The node's text is handed to the desktop's default program afterwards: under a name of
    // another kind (".html", ".sh" ...) that program could run or render it rather than show
    // it, so the log suffix is made sure of before anything is written.
    if (!path.endsWith(QStringLiteral(".log"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".log");
        // The save dialog asked before replacing the file the user named, not this one: a file
        // of the suffixed name is replaced only when the user says so.
        if (QFileInfo::exists(path)) {
            const auto answer = alertbox->question({.msg = path + QStringLiteral(" already exists.\nDo you want to replace it?"),
                                                    .buttons = MsgBox::Yes | MsgBox::No,
                                                    .default_button = MsgBox::No});
            if (answer != MsgBox::Yes)
                return;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(logs.toUtf8()) < 0 || !vantrelcore::SaveFileUtil::commit(file))
        throw vantrelcore::VTLError(QStringLiteral("Could not write the log to %1: %2").arg(path, file.errorString()));
    try {
        vantrelcore::OSHelper::open_file(path);
    } catch (const std::exception &) {
        // Opening the saved log is a convenience; the file is written either way.
    }
    alertbox->information(QStringLiteral("Cloud node log saved to ") + path + QStringLiteral("\n\nOpening file."));
}

// ---- Replication.

void CloudTab::_on_replicate()
{
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Cloud node is not selected, please select a cloud node to replicate"));
        return;
    }
    if (_fields_of(*node).state != NodeState::RUNNING) {
        const auto answer = alertbox->question(
            {.msg = QStringLiteral("You can only replicate the files of a running cloud node. \n\nIf the node does start after you try "
                                   "rebooting a few times you can still manually copy your files. \nWould you like to open a guide "
                                   "explaining how this is done?"),
             .title = QStringLiteral("Cloud node is not running"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::Yes});
        if (answer == MsgBox::Yes)
            vantrelcore::OSHelper::open_url(
                QStringLiteral("https://docs.aws.amazon.com/AWSEC2/latest/UserGuide/ebs-attaching-volume.html"));
        return;
    }
    const auto target = _select_target_node_for_replication(node);
    if (!target)
        return;
    show_status_bar(QStringLiteral("Replicating ..."));
    auto *job = new ReplicateNodeThread(tab_widget, runtimecontext, api_manager, node, target);
    runtimecontext->thread_manager->start_dynamic_thread(
        job, [this](QThread *thread) { _on_replicate_node_finished(static_cast<ReplicateNodeThread *>(thread)); }, this);
}

std::shared_ptr<CloudNode> CloudTab::_select_target_node_for_replication(const std::shared_ptr<CloudNode> &source_node)
{
    QStringList texts;
    // The candidates' instance ids, read with their texts under the lock.
    QStringList instance_ids;
    for (const auto &node : api_manager->cloud_manager->snapshot()) {
        QMutexLocker lock(&api_manager->cloud_manager->lock());
        if (node && node->ready && node != source_node) {
            texts << node->name + QStringLiteral(" (") + node->instance_id + QLatin1Char(')');
            instance_ids << node->instance_id;
        }
    }
    if (texts.isEmpty()) {
        alertbox->warning({.msg = QStringLiteral("To replicate a cloud node to another, you must have at least 2 cloud nodes. \nPlease launch another."),
                           .title = QStringLiteral("Please launch another cloud node")});
        return nullptr;
    }
    bool ok = false;
    const QString chosen = Prompt::getItem(tab_widget, QStringLiteral("Select target cloud node for replication"),
                                           QStringLiteral("Source Cloud Node : ") + _fields_of(*source_node).name +
                                               QStringLiteral(" \nTarget Cloud Node : "),
                                           texts, 0, false, &ok);
    if (!ok)
        return nullptr;
    // The entry's position names the node: a name may itself hold "(".
    const qsizetype index = texts.indexOf(chosen);
    if (index < 0)
        return nullptr;
    return runtimecontext->cloud_manager->find_node_by_instance_id(instance_ids.at(index));
}

void CloudTab::_on_replicate_node_finished(ReplicateNodeThread *thread)
{
    if (!thread->replicate_result) {
        alertbox->error(QStringLiteral("Replication unsuccessful."));
        return;
    }
    const vantrelcore::OPResult &result = *thread->replicate_result;
    // An answer that settled nothing (neither error nor success) is no success to announce;
    // without messages of its own (a copy that raised) the details are the result's text.
    if (result.error || !result.success) {
        alertbox->error({.msg = QStringLiteral("Replication finished with errors. Check the details..."),
                         .details = result.msgs.isEmpty() ? result.full_text() : result.msgs.join(QLatin1Char('\n'))});
        return;
    }
    alertbox->information(QStringLiteral("Replicating finished successfully"));
}

// ---- Terminal and service pages.

std::pair<QString, QStringList> CloudTab::terminal_command(const QString &os_name, const QString &command_file)
{
    if (os_name == QStringLiteral("windows")) {
        // Both cmd instances read the path as part of their command line, and an argument list
        // does not stop that: "&", "|", "<", ">" and "^" there would end the path and start
        // another command, and "%" would expand variables. Such a path is refused rather than
        // run as something else.
        static const QRegularExpression interpreted(QStringLiteral("[&|<>^%]"));
        if (command_file.contains(interpreted))
            throw vantrelcore::VTLError(QStringLiteral("The terminal cannot run the connection file, its path holds a character that "
                                                       "the command interpreter reads as a command: %1")
                                            .arg(command_file));
        return {QStringLiteral("cmd"), {QStringLiteral("/c"), QStringLiteral("start"), QStringLiteral("cmd"), QStringLiteral("/k"), command_file}};
    }
    if (os_name == QStringLiteral("mac"))
        return {QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Terminal"), command_file}};
    // The window goes on with an interactive shell once the session ends. The script is fixed:
    // the file reaches it as its first argument, never as part of its text.
    if (os_name == QStringLiteral("linux"))
        return {QStringLiteral("gnome-terminal"),
                {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), QStringLiteral("\"$1\"; exec bash"),
                 QStringLiteral("bash"), command_file}};
    throw cloud_tab_errors::SystemError(QStringLiteral("Don't know how to open ssh terminal for your OS"));
}

void CloudTab::_on_ssh()
{
    const auto node = _get_selected_node();
    if (!node) {
        alertbox->information(QStringLiteral("Node is not selected, please select a node to use ssh connection."));
        return;
    }
    const CloudNode seen = _fields_of(*node);
    const QString path = vantrelcore::InstanceFilesManager().save_ssh_connection_file(seen.uuid, seen.dns_address);
    const QString os_name = vantrelcore::OSHelper::is_windows() ? QStringLiteral("windows")
                            : vantrelcore::OSHelper::is_mac()   ? QStringLiteral("mac")
                            : vantrelcore::OSHelper::is_linux() ? QStringLiteral("linux")
                                                                : QStringLiteral("other");
    const auto [program, arguments] = terminal_command(os_name, path);
    // The file is made executable and started with an argument list rather than through a
    // command line for the shell, so that no character of its path can become a command.
    if (os_name != QStringLiteral("windows"))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const bool started = detached_starter() ? detached_starter()(program, arguments) : QProcess::startDetached(program, arguments);
    // A terminal that could not be started is said so, not announced in the status bar as
    // opening.
    if (!started)
        throw vantrelcore::VTLError(QStringLiteral("Could not open a terminal (%1)").arg(program));
    show_status_bar(QStringLiteral("Opening terminal for node ") + seen.name);
}

namespace {

struct ServicePage {
    const char *service;
    const char *path;
    const char *tab_suffix;
    const char *tooltip_prefix;
    const char *not_ready_msg;
};

void open_service_page(CloudTab &tab, const ServicePage &page)
{
    const auto node = tab._get_selected_node();
    const std::optional<CloudNode> seen = node ? std::optional<CloudNode>(tab._fields_of(*node)) : std::nullopt;
    if (!seen || !seen->ready) {
        tab.alertbox->information(QString::fromLatin1(page.not_ready_msg));
        return;
    }
    if (tab.signals())
        tab.signals()->on_open_ext_svc_web_page(QString::fromLatin1(page.service),
                                                QStringLiteral("http://127.0.0.1:{port}") + QString::fromLatin1(page.path), node,
                                                seen->name + QString::fromLatin1(page.tab_suffix),
                                                QString::fromLatin1(page.tooltip_prefix) + seen->name);
}

}  // namespace

void CloudTab::_on_notebook()
{
    open_service_page(*this, {"jupyter_lab", "/lab", " notebook", "jupyter notebook on ",
                              "Please select a cloud node which is ready to use Jupyter Notebook"});
}

void CloudTab::_on_mlflow()
{
    open_service_page(*this, {"mlflow", "", " MLflow", "MLflow UI on ", "Please select a cloud node which is ready to use Mlflow"});
}

void CloudTab::_on_airflow()
{
    open_service_page(*this, {"airflow", "", " Airflow", "Airflow UI on ", "Please select a cloud node which is ready to use Airflow"});
}

}  // namespace vantrel
