// Cloud checks and the file commands: copy, paste, delete, upload, download, new folder, run
// script and install driver.
#include "browsepane/explore_tab.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "browsebase/cloud_node_explorer.h"
#include "browsepane/run_script_thread.h"
#include "tab/cloud_gate.h"
#include "disksource/local_file_explorer.h"
#include "nodefilesource/node_file_explorer.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/transfer/file_transfer_def.h"

namespace vantrel {

using vantrelcore::VTLConn;

namespace {

bool is_type(IExploreConnections *explorer, std::initializer_list<VTLConn> types)
{
    return explorer && explorer->conn_type && std::find(types.begin(), types.end(), *explorer->conn_type) != types.end();
}

// The folder part of a path, read from its text alone: everything before the last "/", without
// the separators it ends with unless they are a root ("/a.csv" lies in "/"; a local "C:/a.csv"
// in "C:/", while a node's or a bucket's key knows no drives). The text is not resolved against
// this computer's folders: a key, or a file of another system's form ("C:/data/a.csv"), keeps
// the folder it names.
QString directory_part(const QString &path, bool local_path)
{
    const qsizetype sep = path.lastIndexOf(QLatin1Char('/'));
    if (sep < 0)
        return QString();
    QString head = path.left(sep + 1);
    if (head.count(QLatin1Char('/')) == head.size())
        return head;
    while (head.endsWith(QLatin1Char('/')))
        head.chop(1);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\z"));
    if (local_path && drive.match(head).hasMatch())
        head += QLatin1Char('/');
    return head;
}

// The folder part of a key after one trailing "/" is removed: data/sales/ gives data. A local
// file's key is a path of this computer and keeps its drive's root, as Upload reads it: C:/a.csv
// lies in C:/, while a node's or a bucket's key "C:/a.csv" lies in "C:".
QString parent_path(const QString &key, bool local_path)
{
    QString path = local_path ? QDir::fromNativeSeparators(key) : key;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return directory_part(path, local_path);
}

}  // namespace

bool ExploreTab::_is_cloud_active() const
{
    return default_cloud_conf_stored(runtimecontext, logger);
}

bool ExploreTab::_verify_cloud_is_active()
{
    return _is_cloud_active() ||
           offer_cloud_settings(*alertbox, signals(),
                                QStringLiteral("This operation requires Vantrel AI Cloud.\n\nWould you like to activate Vantrel AI Cloud?"));
}

bool ExploreTab::_verify_cloud_node()
{
    IExploreConnections *explorer = active_conn_explorer();
    // Local files need no node; otherwise the explorer asks for one as it does for itself.
    if (qobject_cast<LocalFileExplorer *>(explorer))
        return true;
    return explorer && explorer->_verify_cloud_node();
}

void ExploreTab::copy() { _on_copy(); }

void ExploreTab::paste() { _on_paste(); }

void ExploreTab::_on_copy()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    if (!is_type(explorer, {VTLConn::NODE_FILE, VTLConn::S3, VTLConn::LOCAL_FILE})) {
        popup_error(QStringLiteral("Target explore type to copy is not supported yet"));
        return;
    }
    if (!explorer->selected_tree_element) {
        alertbox->error({.msg = QStringLiteral("You must select a directory or file to copy"), .user_error = true});
        return;
    }
    _set_source_with_selection();
}

bool ExploreTab::_set_source_with_selection()
{
    if (!runtimecontext->current_ready_node) {
        logger.error(QStringLiteral("current ready node is None?"));
        return false;
    }
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !explorer->selected_tree_element)
        return false;
    auto [conn_conf, err] = explorer->get_conn_conf();
    if (!err.isEmpty() || !conn_conf) {
        popup_error(err);
        return false;
    }
    // The remembered source changes as a whole, only once everything is known: a configuration
    // taken alone from an explorer that then failed would pair with the earlier key, and the
    // next Paste would send the wrong files.
    source_conn_conf = conn_conf;
    source_node = is_type(explorer, {VTLConn::NODE_FILE, VTLConn::S3}) ? runtimecontext->current_ready_node : nullptr;
    source_path_list = {explorer->selected_tree_element->key};
    source_path_to_cut = parent_path(explorer->selected_tree_element->key, is_type(explorer, {VTLConn::LOCAL_FILE}));
    return true;
}

void ExploreTab::_on_paste()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !source_conn_conf || !_verify_cloud_node())
        return;
    auto [target_conn_conf, err] = explorer->get_conn_conf();
    if (!err.isEmpty() || !target_conn_conf) {
        popup_error(err);
        return;
    }
    if (!is_type(explorer, {VTLConn::NODE_FILE, VTLConn::S3, VTLConn::LOCAL_FILE})) {
        popup_error(QStringLiteral("Target explore type to paste is not supported yet"), {.user_error = true});
        return;
    }
    if (!explorer->selected_tree_element) {
        alertbox->error({.msg = QStringLiteral("You must select a directory to paste"), .user_error = true});
        return;
    }
    auto transfer = std::make_shared<vantrelcore::FileTransferDef>();
    transfer->source_conn_conf = source_conn_conf;
    transfer->source_node = source_node;
    transfer->target_conn_conf = target_conn_conf;
    transfer->target_node = runtimecontext->current_ready_node;
    transfer->source_path_list = source_path_list;
    transfer->target_dir_path = explorer->selected_tree_element->key;
    transfer->source_path_to_cut = source_path_to_cut;
    transfer->skip_unmodified_files = false;
    signals()->on_file_transfer_request(transfer);
}

void ExploreTab::_on_delete()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    auto *tree_explorer = qobject_cast<CloudNodeExplorer *>(explorer);
    if (!tree_explorer)
        throw vantrelcore::VTLError(QStringLiteral("Delete is only supported for Cloud Node Files"));
    tree_explorer->on_delete();
}

// The node's transfer replaces a file of the same name without a word: the files the user would
// lose are named first, and No (the default) sends nothing.
bool ExploreTab::_confirm_replacing_node_files(IExploreConnections *explorer, const QString &target_dir,
                                              const QStringList &paths)
{
    auto *node_explorer = qobject_cast<NodeFileExplorer *>(explorer);
    if (!node_explorer)
        return true;
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    const QStringList existing = node_explorer->existing_file_names(target_dir, names);
    if (existing.isEmpty())
        return true;
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("The folder %1 on the node already holds:\n\n%2\n\nReplace %3?")
                    .arg(target_dir, existing.join(QLatin1Char('\n')),
                         existing.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files")),
         .title = QStringLiteral("Replace files"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::No});
    return answer == MsgBox::Yes;
}

void ExploreTab::_on_upload()
{
    logger.debug(QStringLiteral("Upload beginning"));
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    if (!is_type(explorer, {VTLConn::NODE_FILE, VTLConn::S3})) {
        popup_error(QStringLiteral("Target explore type to upload is not supported yet"));
        return;
    }
    if (!explorer->selected_tree_element || !explorer->selected_tree_element->is_folder) {
        alertbox->error({.msg = QStringLiteral("You must select a directory to upload"), .user_error = true});
        return;
    }
    const CloudNodePtr target_node = runtimecontext->current_ready_node;
    // A target the explorer cannot describe (an S3 bucket without usable credentials, say) would
    // only fail inside the transfer tab after the files were chosen: say why now.
    auto [target_conn_conf, err] = explorer->get_conn_conf();
    if (!err.isEmpty() || !target_conn_conf) {
        popup_error(err.isEmpty() ? QStringLiteral("The target of the upload is not configured") : err);
        return;
    }
    const QString target_dir = explorer->selected_tree_element->key;
    try {
        const QStringList paths =
            Prompt::getOpenFileNames(tab_widget, QStringLiteral("Open File"), runtimecontext->last_used_folder);
        if (paths.isEmpty())
            return;
        if (!_confirm_replacing_node_files(explorer, target_dir, paths))
            return;
        auto transfer = std::make_shared<vantrelcore::FileTransferDef>();
        transfer->source_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>();
        transfer->target_conn_conf = target_conn_conf;
        transfer->target_node = target_node;
        transfer->source_path_list = paths;
        transfer->target_dir_path = target_dir;
        transfer->source_path_to_cut = directory_part(QDir::fromNativeSeparators(paths.first()), true);
        transfer->skip_unmodified_files = false;
        signals()->on_file_transfer_request(transfer);
    } catch (...) {
        // The cause travels with the error to the handler of uncaught errors.
        std::throw_with_nested(vantrelcore::VTLError(QStringLiteral("Couldn't open file")));
    }
}

void ExploreTab::_on_download()
{
    logger.debug(QStringLiteral("Download beginning"));
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    if (!is_type(explorer, {VTLConn::NODE_FILE, VTLConn::S3})) {
        popup_error(QStringLiteral("Target explore type to download is not supported yet"));
        return;
    }
    if (!explorer->selected_tree_element) {
        alertbox->error({.msg = QStringLiteral("You must select a directory or file to download"), .user_error = true});
        return;
    }
    // Without a recorded source there is nothing to download (the reason has been shown).
    if (!_set_source_with_selection())
        return;
    try {
        const QString folder = Prompt::getExistingDirectory(tab_widget, QStringLiteral("Select Folder to download"),
                                                            runtimecontext->last_used_folder);
        if (folder.isEmpty())
            return;
        auto transfer = std::make_shared<vantrelcore::FileTransferDef>();
        transfer->source_conn_conf = source_conn_conf;
        transfer->source_node = source_node;
        transfer->target_conn_conf = std::make_shared<vantrelcore::LocalFileConnConf>();
        transfer->source_path_list = source_path_list;
        transfer->target_dir_path = folder;
        transfer->source_path_to_cut = source_path_to_cut;
        transfer->skip_unmodified_files = false;
        signals()->on_file_transfer_request(transfer);
    } catch (...) {
        std::throw_with_nested(vantrelcore::VTLError(QStringLiteral("Couldn't open directory")));
    }
}

void ExploreTab::_on_new_folder()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    auto *tree_explorer = qobject_cast<CloudNodeExplorer *>(explorer);
    if (!tree_explorer)
        throw vantrelcore::VTLError(QStringLiteral("New folders are only supported by folder-tree explorers"));
    tree_explorer->on_new_folder();
}

void ExploreTab::_on_run_script()
{
    logger.debug(QStringLiteral("Will Run script"));
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !_verify_cloud_node())
        return;
    const QString script_error = QStringLiteral("You must select a script file ( .sh | .py | .command ) to run");
    if (!explorer->selected_tree_element || explorer->selected_tree_element->is_folder) {
        alertbox->error({.msg = script_error, .user_error = true});
        return;
    }
    const QString script_path = explorer->selected_tree_element->key;
    logger.debug(script_path);
    const QString name = script_path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool leading_dots_only = name.left(dot + 1).count(QLatin1Char('.')) == dot + 1;
    const QString suffix = dot < 0 || leading_dots_only ? QString() : name.mid(dot);
    if (suffix != QStringLiteral(".sh") && suffix != QStringLiteral(".py") && suffix != QStringLiteral(".command")) {
        alertbox->error({.msg = script_error, .user_error = true});
        return;
    }
    bool ok = false;
    const QString choice = Prompt::getItem(tab_widget, QStringLiteral("Run Script Dialog"), QStringLiteral("Run As Sudo?"),
                                           {QStringLiteral("Yes"), QStringLiteral("No")}, 0, false, &ok);
    if (!ok || choice.isEmpty())
        return;
    _start_script(script_path, choice == QStringLiteral("Yes"), QStringLiteral("Run script finished"),
                  QStringLiteral("Error occurred while running script"));
}

void ExploreTab::_on_install_driver()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer || !explorer->conn_type || !_verify_cloud_node())
        return;
    const QString name = vantrelcore::VTLConns::value(*explorer->conn_type);
    const QString script_path = QStringLiteral("/home/ubuntu/vantrel/scripts/connectors/install_%1_driver.sh").arg(name);
    show_status_bar(QStringLiteral("Starting to install ") + name + QStringLiteral(" driver."));
    _start_script(script_path, false, QStringLiteral("Finished installing ") + name + QStringLiteral(" driver."),
                  QStringLiteral("Error occurred while installing ") + name + QStringLiteral(" driver."));
}

void ExploreTab::_start_script(const QString &script_path, bool run_as_sudo, const QString &success_msg,
                               const QString &error_msg)
{
    // The finish handler is told which job ended: runs may overlap.
    auto job = std::make_shared<RunScriptThread *>(nullptr);
    auto *thread = new RunScriptThread(tab_widget, runtimecontext, api_manager, script_path, run_as_sudo,
                                       [this, job] { _run_script_finished(*job); }, success_msg, error_msg);
    *job = thread;
    run_script_thread = thread;
    thread->start();
}

void ExploreTab::_run_script_finished(RunScriptThread *thread)
{
    // Each run reports its own result, also when a later run has taken the slot meanwhile.
    notify_thread_result(thread);
    thread->deleteLater();
}

}  // namespace vantrel
