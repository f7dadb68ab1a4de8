// Ending a task (OK, Cancel, leaving the tab), the key field, Reload, quick load, notebooks on
// a node and configuration files.
#include "browsepane/explore_tab.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>
#include <QUrl>

#include "alertbox/msg_box.h"
#include "commonwidgets/auto_config_read_thread.h"
#include "disksource/local_file_explorer.h"
#include "eventhub/signal_registry.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/conn/file_conn_conf.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/file_path_util.h"
#include "vantrelcore/local_file.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/sampling/sampling_settings.h"
#include "vantrelcore/util.h"

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::LocalFileConnConf;
using vantrelcore::VTLConn;

ConnConfPtr ExploreTab::_usable_conn_conf(IExploreConnections *explorer, bool report_error)
{
    if (!explorer)
        return nullptr;
    auto [conn_conf, err] = explorer->get_conn_conf();
    if (!err.isEmpty()) {
        if (report_error)
            popup_error(err);
        return nullptr;
    }
    return conn_conf;
}

void ExploreTab::_on_ok()
{
    if (explore_task->mode == ExploreMode::LOAD || explore_task->mode == ExploreMode::SELECT_PATH)
        _on_ok_load();
    else
        _on_ok_save();
}

void ExploreTab::_on_ok_load()
{
    ConnConfPtr conn_conf = _usable_conn_conf(active_conn_explorer(), false);
    if (!conn_conf)
        return;
    if (auto *local = dynamic_cast<LocalFileConnConf *>(conn_conf.get())) {
        // A local source must be an existing file before a worksheet is opened for it.
        const QString path = local->file_path();
        const QFileInfo info(path);
        QString problem;
        if (path.trimmed().isEmpty())
            problem = QStringLiteral("Please select a file to load.");
        else if (!info.exists())
            problem = QStringLiteral("The file does not exist:\n\n") + path;
        else if (info.isDir())
            problem = QStringLiteral("A folder cannot be loaded. Please select a file in it:\n\n") + path;
        if (!problem.isEmpty()) {
            popup_error(problem, {.title = QStringLiteral("Nothing to load"), .user_error = true});
            return;
        }
    }
    if (_route_selection(conn_conf, true))
        return;
    vantrelcore::SamplingSettingsPtr sampling_settings = preview_manager->get_selected_sampling_settings();
    // Each result gets its own copy: the panel goes on editing its object after OK.
    sampling_settings = sampling_settings
                            ? sampling_settings->clone()
                            : std::make_shared<vantrelcore::SamplingSettings>(vantrelcore::SamplingSettingsArgs{
                                  .sample_size_app = CoreDef::SAMPLING_SIZE_DEFAULT,
                                  .sample_size_node = CoreDef::SAMPLING_SIZE_DEFAULT,
                                  .sampling_technique = CoreDef::SAMPLING_METHOD_DEFAULT});
    const QString technique = sampling_settings->sampling_technique;
    if (!technique.isEmpty() && technique.toLower() != QStringLiteral("all")) {
        conn_conf->sampling_method = technique;
        conn_conf->sample_size_app = sampling_settings->sample_size_app;
        conn_conf->sample_size = sampling_settings->sample_size_node;
        if (dynamic_cast<LocalFileConnConf *>(conn_conf.get()))
            conn_conf->sample_size = conn_conf->sample_size_app;
    }
    explore_result = ExploreResult::make({.conn_conf = conn_conf,
                                          .node = _get_node_for_explore_task(conn_conf),
                                          .eng_conf = sampling_settings->create_eng_conf(),
                                          .sampling_settings = sampling_settings});
    _explore_task_finished();
    _warn_user_if_incompatible_engine_selected(conn_conf, sampling_settings->engine);
}

void ExploreTab::_warn_user_if_incompatible_engine_selected(const ConnConfPtr &conn_conf,
                                                            std::optional<vantrelcore::VTLEng> eng_type)
{
    auto *local = dynamic_cast<LocalFileConnConf *>(conn_conf.get());
    // No engine chosen reads with Pandas (create_eng_conf), so there is no engine to ignore and
    // none to name.
    if (!local || !eng_type || *eng_type == vantrelcore::VTLEng::PANDAS)
        return;
    if (local->file_path().endsWith(CoreDef::APP_FILE_TYPE))
        return;
    alertbox->warning(QStringLiteral("Ignoring engine : ") + vantrelcore::VTLEngs::name(*eng_type) +
                      QStringLiteral(" \nOnly Pandas engine is supported for Local files. "));
}

CloudNodePtr ExploreTab::_get_node_for_explore_task(const ConnConfPtr &conn_conf) const
{
    if (dynamic_cast<LocalFileConnConf *>(conn_conf.get()))
        return nullptr;
    return runtimecontext->current_ready_node;
}

void ExploreTab::_on_ok_save()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (explorer && explorer->conn_type &&
        (*explorer->conn_type == VTLConn::S3 || *explorer->conn_type == VTLConn::LOCAL_FILE ||
         *explorer->conn_type == VTLConn::NODE_FILE)) {
        const QString key = _get_selected_key();
        if (!key.endsWith(QStringLiteral(".csv")) && !key.endsWith(QStringLiteral(".parquet")) &&
            !key.endsWith(QStringLiteral(".part")) && !key.endsWith(QStringLiteral("/"))) {
            alertbox->error(QStringLiteral("Selected output must end with \n .csv .parquet or .part"));
            return;
        }
    }
    const ConnConfPtr conn_conf = _usable_conn_conf(explorer, false);
    if (!conn_conf)
        return;
    explore_result = ExploreResult::make({.conn_conf = conn_conf, .node = _get_node_for_explore_task(conn_conf)});
    _explore_task_finished();
}

void ExploreTab::_on_cancel()
{
    explore_result = ExploreResult::make({.cancelled = true});
    _explore_task_finished();
}

void ExploreTab::_explore_task_finished() { signals()->on_explore_task_finished(explore_task, explore_result); }

void ExploreTab::lost_focus()
{
    if (toolbar_title_action) {
        toolbar()->removeAction(toolbar_title_action);
        // The tool bar lets the label go without a parent; it goes back to the main window,
        // hidden, so that showing it again never opens it as a window of its own.
        if (toolbar_title && toolbar_title->parent() != mainframe())
            toolbar_title->setParent(mainframe());
    }
    if (explore_task->mode != ExploreMode::LOAD && !explore_result) {
        explore_result = ExploreResult::make({.cancelled = true});
        _explore_task_finished();
    }
    runtimecontext->active_tab_is_explore = false;
}

void ExploreTab::gained_focus()
{
    if (explore_task->temporary_task && explore_result)
        return;
    Tab::gained_focus();
    _select_default_conn_type();
    _change_actions_and_widgets_visibility();
    runtimecontext->active_tab_is_explore = true;
}

void ExploreTab::_on_explore_select_key(const QString &key) { selected_key_line_edit->setText(key); }

QString ExploreTab::_get_selected_key() const { return selected_key_line_edit ? selected_key_line_edit->text() : QString(); }

void ExploreTab::_on_reload()
{
    IExploreConnections *explorer = active_conn_explorer();
    if (!explorer)
        return;
    explorer->reload();
    explorer->selected_tree_element = nullptr;
}

// ---- Quick load and routing.

void ExploreTab::_open_with_os(const QString &file_path, bool confirm)
{
    // A file handed to the desktop runs whatever program claims its type: programs and scripts
    // never go, and any other file only after the user said yes (No is the default answer).
    if (vantrelcore::OSHelper::is_program_or_script(file_path)) {
        popup_error(QStringLiteral("Programs and scripts are not opened from the Explore tab:\n\n") + file_path,
                    {.title = QStringLiteral("Opening file"), .user_error = true});
        return;
    }
    const auto answer = alertbox->question(
        {.msg = QStringLiteral("The application cannot read this file as data.\n\nWould you like to open it with its "
                               "default program?\n\n") + file_path,
         .title = QStringLiteral("Opening file"),
         .buttons = MsgBox::Yes | MsgBox::No,
         .default_button = MsgBox::No});
    if (answer != MsgBox::Yes)
        return;
    try {
        vantrelcore::OSHelper::open_file(file_path);
    } catch (const std::exception &) {
        logger.warning(QStringLiteral("Issue opening ") + file_path + QStringLiteral(" with OS"), true);
        return;
    }
    if (confirm)
        alertbox->success({.msg = QStringLiteral("Opening the below file with external app:\n\n") + file_path,
                           .title = QStringLiteral("Opening file")});
}

bool ExploreTab::_route_selection(const ConnConfPtr &conn_conf, bool from_ok)
{
    if (auto *node_file = dynamic_cast<vantrelcore::NodeFileConnConf *>(conn_conf.get())) {
        if (_can_be_opened_with_notebook(node_file->file_path())) {
            _on_open_node_file_with_notebook(node_file->file_path());
            return true;
        }
        return false;
    }
    auto *local = dynamic_cast<LocalFileConnConf *>(conn_conf.get());
    if (!local)
        return false;
    if (!vantrelcore::LocalFile::can_app_open(local->file_path())) {
        _open_with_os(local->file_path(), from_ok);
        return true;
    }
    return from_ok && _handle_auto_config(local->file_path());
}

void ExploreTab::_on_quick_load()
{
    if (explore_task->temporary_task)
        return;
    ConnConfPtr conn_conf = _usable_conn_conf(active_conn_explorer(), false);
    if (!conn_conf)
        return;
    // A double click on a folder opens it in the tree; it is no source.
    if (auto *local = dynamic_cast<LocalFileConnConf *>(conn_conf.get()); local && !QFileInfo(local->file_path()).isFile())
        return;
    if (_route_selection(conn_conf, false))
        return;
    conn_conf->sampling_method = QStringLiteral("ALL");
    auto eng_conf = std::make_shared<vantrelcore::PandasEngConf>();
    vantrelcore::SamplingSettingsPtr sampling_settings = preview_manager->get_selected_sampling_settings();
    if (!sampling_settings) {
        alertbox->error({.msg = QStringLiteral("Do not have any sample yet. Please retry in a moment."),
                         .title = QStringLiteral("No sampling"),
                         .user_error = true});
        return;
    }
    // A copy of the preview's settings, as on OK: the panel goes on editing its own object after
    // the worksheet has been asked for.
    explore_result = ExploreResult::make({.conn_conf = conn_conf,
                                          .node = _get_node_for_explore_task(conn_conf),
                                          .eng_conf = eng_conf,
                                          .sampling_settings = sampling_settings->clone()});
    _explore_task_finished();
}

bool ExploreTab::_can_be_opened_with_notebook(const QString &file_path)
{
    if (file_path.isEmpty())
        return false;
    if (file_path.endsWith(QStringLiteral(".csv")) || file_path.endsWith(QStringLiteral("parquet")) ||
        file_path.endsWith(QStringLiteral("/")))
        return false;
    return vantrelcore::FilePathUtil::has_extension(file_path);
}

void ExploreTab::_on_open_node_file_with_notebook(const QString &path)
{
    const CloudNodePtr node = runtimecontext->current_ready_node;
    if (!node) {
        popup_error(QStringLiteral("Please select a Cloud Node to use Jupyter Notebook"), {.user_error = true});
        return;
    }
    QString relative = path;
    // Only the leading home folder is taken off. A later "/home/ubuntu/" inside the path belongs
    // to the user's own folders (work/home/ubuntu/a.ipynb); removing it as well would join the
    // names around it and open the page on another file, or on none.
    if (relative.startsWith(NODE_HOME_FOLDER))
        relative.remove(0, NODE_HOME_FOLDER.size());
    // The local test node's notebook server is rooted at the node folder, not at the home.
    if (vantrelcore::LocalTestCloudNode::is_local(*node)) {
        relative = QDir::fromNativeSeparators(relative);
        const QString folder = QDir::fromNativeSeparators(vantrelcore::LocalTestCloudNode::node_home()) + QLatin1Char('/');
        if (relative.startsWith(folder))
            relative.remove(0, folder.size());
    }
    // The path goes into the address percent-encoded, its folder separators kept: taken as it
    // stands, a "#" or "?" in a file name would end the path there (the rest read as the
    // page's fragment or query) and a "%" would be decoded, so the page would open on another
    // file or on none.
    const QString local_url = QStringLiteral("http://127.0.0.1:{port}/doc/tree/") +
                              QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"));
    signals()->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), local_url, node,
                                        node->name + QStringLiteral(" notebook"),
                                        QStringLiteral("jupyter notebook on ") + node->name);
}

bool ExploreTab::_handle_auto_config(const QString &file_path)
{
    if (!file_path.endsWith(CoreDef::APP_FILE_TYPE) || vantrelcore::LocalFile::is_zip_file(file_path))
        return false;
    // The file is read before the question rather than after Yes, and off the GUI thread: a large
    // file or a slow disk would otherwise freeze the window, and a failed read would surface as an
    // unexpected error with nothing shown about the file. Reading first also lets the user be told
    // plainly when the file holds no usable configuration (a damaged worksheet, some other data,
    // a refused configuration) instead of being asked about settings the dialog could not show.
    // A configuration file is still never loaded as data, whatever the outcome.
    AutoConfigReadThread::start(
        this, runtimecontext, file_path, [this]() -> MsgBox & { return *alertbox; },
        [this](const QString &text) { signals()->on_settings(text); });
    return true;
}

}  // namespace vantrel
