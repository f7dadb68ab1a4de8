// The worksheet's activity log, code export and Airflow pipeline: the log saved as text or
// Markdown, the export on the node with its run order over joined worksheets, and the pages
// of the generated files and of a new pipeline.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include "alertbox/msg_box.h"
#include "alertbox/prompt.h"
#include "eventhub/signal_registry.h"
#include "prepdialogs/activity_log_dialog.h"
#include "prepdialogs/code_export_dialog.h"
#include "vantrelcore/cloud/local_test_cloud_node.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/io/save_file_util.h"
#include "vantrelcore/log_manager.h"
#include "vantrelcore/tunnel/tcp_tunnel_manager.h"
#include "vantrelcore/util.h"
#include "vantrelcore/worksheet/activity_text.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>

namespace vantrel {

using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepType;
using WsmPtr = std::shared_ptr<vantrelcore::WorksheetManager>;

namespace {

const QString NODE_HOME = QStringLiteral("/home/ubuntu/");
const QString SERVICE_ROOT = QStringLiteral("http://127.0.0.1:{port}");

// The suffix of a path's last component: from its last dot, when that dot is neither the first
// nor the last character.
QString path_suffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

// A path below a service root as an encoded address path; none for a path that climbs out.
std::optional<QString> encoded_service_path(const QString &path)
{
    for (const QString &segment : path.split(QLatin1Char('/')))
        if (segment == QLatin1String(".."))
            return std::nullopt;
    QUrl url;
    url.setPath(path, QUrl::DecodedMode);
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace

// ---- The activity log.

void WSTab::on_activity_log()
{
    // The Logs entry is disabled while the worksheet is busy; a caller that reaches the command
    // another way gets the same busy box as every other command.
    if (!_ws_ready_check())
        return;
    const QString activity_log = vantrelcore::ActivityText::get_activity_text(wsm->activity_log_list(), false);
    ActivityLogDialog dialog(mainframe(), runtimecontext, activity_log);
    dialog.init();
    if (!dialog.exec() || !dialog.save_clicked)
        return;
    // The file dialog opens on the plain-text filter; the suffix of the chosen path, not the
    // filter, decides the form that is written.
    QString selected_filter = QStringLiteral("Text File (*.txt)");
    const QString path = Prompt::getSaveFileName(nullptr, QString(), QString(),
                                                 QStringLiteral("Text File (*.txt);;Markdown (*.md)"), &selected_filter);
    if (path.isEmpty())
        return;
    // Written beside the file and put in its place once every byte is on the disk: a full disk
    // leaves the earlier file as it was, and the failure says why.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw vantrelcore::VTLError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString());
    const QString text = vantrelcore::ActivityText::get_activity_text(wsm->activity_log_list(), path_suffix(path) == QLatin1String(".md"));
    if (file.write(text.toUtf8()) < 0 || !vantrelcore::SaveFileUtil::commit(file))
        throw vantrelcore::VTLError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString());
    show_status_bar(QStringLiteral("Saved activity log to ") + path);
}

// ---- Code export.

QString WSTab::_checked_export_name(const QString &typed, const QString &fallback, bool pipeline_id)
{
    QString name = typed;
    name.remove(QLatin1Char('*'));
    if (name.isEmpty())
        name = fallback;
    // The node's worker applies the same rule: refusing here tells the user before anything
    // is sent.
    if (const auto refusal = vantrelcore::GenerateCodeRequest::export_name_refusal(name, pipeline_id))
        throw vantrelcore::VTLUserError(*refusal + QStringLiteral(": ") + vantrelcore::Logger::escaped(name));
    return name;
}

void WSTab::on_export_code()
{
    if (!_ws_ready_check() || !verify_cloud_is_active())
        return;
    const vantrelcore::VTLEng default_engine = node_eng_conf ? node_eng_conf->eng_type : vantrelcore::VTLEng::PANDAS;
    CodeExportDialog dialog(mainframe(), runtimecontext, wsm->get_code_friendly_ws_name(), default_engine);
    dialog.init();
    if (!dialog.exec())
        return;
    if (!wsm->webs_client) {
        const auto reply = alertbox->question(
            {.msg = QStringLiteral("You need a cloud node in ready state for this operation.\n\nWould you like to launch a "
                                   "new cloud node?"),
             .title = QStringLiteral("Cloud node needed"),
             .buttons = MsgBox::Yes | MsgBox::No,
             .default_button = MsgBox::Yes});
        if (reply == MsgBox::Yes)
            signals()->on_create_new_node();
        return;
    }
    const auto &ui_form = *dialog.ui;
    const QList<std::pair<QCheckBox *, vantrelcore::VTLEng>> engine_boxes{
        {ui_form.pandasCheckBox, vantrelcore::VTLEng::PANDAS},
        {ui_form.daskCheckBox, vantrelcore::VTLEng::DASK},
        {ui_form.rapidsCheckBox, vantrelcore::VTLEng::RAPIDS},
        {ui_form.rapidsDaskCheckBox, vantrelcore::VTLEng::RAPIDS_DASK},
        {ui_form.sparkCheckBox, vantrelcore::VTLEng::SPARK}};
    QStringList engine_list;
    for (const auto &[box, engine] : engine_boxes)
        if (box->isChecked())
            engine_list << vantrelcore::VTLEngs::name(engine);
    const bool any_template =
        ui_form.jupyterCheckBox->isChecked() || ui_form.pythonLibCheckBox->isChecked() || ui_form.airflowCheckBox->isChecked();
    if (engine_list.isEmpty() || !any_template) {
        popup_error(QStringLiteral("Please select at least one data platform and one code template to generate code."),
                    {.title = QStringLiteral("Error"), .user_error = true});
        return;
    }
    QStringList template_list;
    if (ui_form.jupyterCheckBox->isChecked())
        template_list << CodeExportDialog::JUPYTER;
    if (ui_form.pythonLibCheckBox->isChecked())
        template_list << CodeExportDialog::PYTHON_LIB;
    if (ui_form.airflowCheckBox->isChecked()) {
        template_list << CodeExportDialog::AIRFLOW;
        if (!template_list.contains(CodeExportDialog::PYTHON_LIB))
            template_list << CodeExportDialog::PYTHON_LIB;
    }
    // With a pipeline the name is also its id.
    const QString export_name = _checked_export_name(ui_form.export_name_edit->text(), wsm->get_code_friendly_ws_name(),
                                                     template_list.contains(CodeExportDialog::AIRFLOW));
    const bool view_exported_code = ui_form.view_exported_code_check->isChecked();
    const bool save_conn = ui_form.save_conn_to_file_check->isChecked();
    const bool save_credentials = ui_form.save_cloud_credentials_check->isChecked();
    if (!_node_or_offer_upload())
        return;
    QList<WsmPtr> wsm_list{wsm};
    // A notebook alone has no pipeline: its flow is sent as the empty text, never as none; the
    // templates that build a pipeline replace it below.
    QString dag_flow = QStringLiteral("");
    if (template_list.contains(CodeExportDialog::PYTHON_LIB) || template_list.contains(CodeExportDialog::AIRFLOW)) {
        const QList<WsmPtr> active = runtimecontext->get_active_wsm_list();
        const QString with_uuids = _generate_dag_flow(active, wsm->ws->ws_uuid);
        logger.debug(QStringLiteral("Generated dependency graph with uuids: ") + with_uuids);
        std::tie(wsm_list, dag_flow) = _get_final_dag_flow_details(active, with_uuids);
        logger.debug(QStringLiteral("Final dependency graph: ") + dag_flow);
    }
    auto *job = new ExportCodeThread(mainframe(), runtimecontext, wsm_list, engine_list, template_list, export_name,
                                     {.dag_flow = dag_flow,
                                      .view_exported_code_after_complete = view_exported_code,
                                      .save_conn_in_files = save_conn,
                                      .save_cloud_credentials = save_credentials},
                                     deferred_finish(QStringLiteral("Code export completed."),
                                                     QStringLiteral("Could not export code.")));
    bind_finish(this, job, &WSTab::_on_export_code_finished);
    _replace_job(export_code_thread, job);
    set_ready(false);
    job->start();
}

void WSTab::_on_export_code_finished(ExportCodeThread *job)
{
    set_ready(true);
    if (job->op_result.success)
        _display_exported_code(job);
    notify_thread_result(job, {.force_popup = true});
    if (job->generated_code_on_multiple_nodes)
        alertbox->error(QStringLiteral("Some of the generated code are not on the same node.\n\nPlease manually copy files "
                                       "to one of the selected cloud nodes."));
}

void WSTab::_display_exported_code(ExportCodeThread *job)
{
    if (!job->view_exported_code_after_complete)
        return;
    QStringList opened_folders;
    const QStringList &files = job->result_file_list;
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QString &path = files.at(i);
        const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
        if (opened_folders.contains(folder))
            continue;
        opened_folders << folder;
        // The count is per folder: the folder with its separator, so that "out" does not
        // count the files of "output".
        const QString prefix = folder + QLatin1Char('/');
        const auto count = std::count_if(files.cbegin(), files.cend(), [&prefix](const QString &f) { return f.startsWith(prefix); });
        _on_open_node_file_with_notebook(path, count <= 1);
    }
    if (job->has_airflow_export)
        _open_airflow(job->export_name);
}

void WSTab::_on_open_node_file_with_notebook(const QString &path, bool use_simple_mode)
{
    const CloudNodePtr file_node = wsm ? wsm->node : nullptr;
    if (!file_node)
        return;
    QString relative = path;
    if (vantrelcore::LocalTestCloudNode::is_local(*file_node)) {
        // The local node's notebook server serves its own folder, not the user's home: the
        // address holds the path below that folder, with no separator left in front (a "//"
        // would name another path to the server). Only Windows separates with backslashes;
        // elsewhere a backslash belongs to the file's name.
        const QString home = vantrelcore::LocalTestCloudNode::node_home() + QLatin1Char('/');
        if (relative.startsWith(home))
            relative = relative.mid(home.size());
        if (vantrelcore::OSHelper::is_windows())
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    } else if (relative.startsWith(NODE_HOME)) {
        // Only the leading home folder goes: the same text further on is part of the file's own
        // path, and taking it out there would open another file.
        relative = relative.mid(NODE_HOME.size());
    }
    const QString mode = use_simple_mode ? QStringLiteral("doc") : QStringLiteral("lab");
    const std::optional<QString> address = encoded_service_path(QStringLiteral("/") + mode + QStringLiteral("/tree/") + relative);
    if (!address) {
        logger.warning(QStringLiteral("Not opened: the generated file lies outside the node's folder: ") + path);
        return;
    }
    signals()->on_open_ext_svc_web_page(QStringLiteral("jupyter_lab"), SERVICE_ROOT + *address, file_node,
                                        file_node->name + QStringLiteral(" notebook"),
                                        QStringLiteral("jupyter notebook on ") + file_node->name);
}

// ---- The run order of joined worksheets.

QString WSTab::_generate_dag_flow(const QList<WsmPtr> &wsm_list, const QString &ws_uuid, bool parent, int iter_count)
{
    if (iter_count > 500)
        throw ws_tab_errors::SystemError(QStringLiteral("Infinite loop detected. Did you join worksheets recursively?"));
    WsmPtr found;
    for (const WsmPtr &candidate : wsm_list)
        if (candidate && candidate->ws && candidate->ws_uuid() == ws_uuid) {
            found = candidate;
            break;
        }
    if (!found)
        return {};
    // Joined worksheets belong to other tabs whose jobs may be writing them: read their
    // export and steps through the manager's locked copies.
    if (!parent && !found->export_data_step())
        return {};
    QString children;
    const QList<Step> found_steps = found->step_list();
    for (const Step &step : found_steps) {
        if (step.step_type != StepType::JOIN || !step.step_params.contains(StepParam::RIGHT_WS_UUID))
            continue;
        const QString child = _generate_dag_flow(wsm_list, step.step_params.value(StepParam::RIGHT_WS_UUID).toString(), false,
                                                 iter_count + 1);
        if (child.isEmpty())
            continue;
        children = children.isEmpty() ? child : children + QStringLiteral(", ") + child;
    }
    if (children.contains(QLatin1Char(',')))
        children = QLatin1Char('[') + children + QLatin1Char(']');
    return children.isEmpty() ? ws_uuid : children + QStringLiteral(" >> ") + ws_uuid;
}

std::pair<QList<WsmPtr>, QString> WSTab::_get_final_dag_flow_details(const QList<WsmPtr> &active_wsm_list,
                                                                     const QString &dag_flow_with_uuids)
{
    QString ids = dag_flow_with_uuids;
    ids.remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QStringLiteral(">>"), QStringLiteral(","));
    ids.remove(QLatin1Char(' '));
    QString final_flow = dag_flow_with_uuids;
    QList<WsmPtr> final_list;
    if (dag_flow_with_uuids.isEmpty())
        return {final_list, final_flow};
    for (QString id : ids.split(QLatin1Char(','))) {
        id = id.trimmed();
        for (const WsmPtr &candidate : active_wsm_list) {
            if (!candidate || !candidate->ws || candidate->ws->ws_uuid != id)
                continue;
            final_flow.replace(id, candidate->get_code_friendly_ws_name());
            if (!final_list.contains(candidate))
                final_list << candidate;
        }
    }
    return {final_list, final_flow};
}

// ---- The Airflow page.

void WSTab::_open_airflow(const QString &dag_id)
{
    const CloudNodePtr dag_node = wsm ? wsm->node : nullptr;
    auto *job = new IsAirflowDagActiveThread(mainframe(), runtimecontext, QString(), dag_id, deferred_finish());
    // Airflow answers through the tunnel to the worksheet's node, found or opened on the
    // job's thread: the port the tunnel really listens on, not a default port that another
    // tunnel, or none, may hold.
    std::function<std::optional<QString>(const CloudNodePtr &)> resolve = airflow_address_resolver;
    if (!resolve) {
        const std::shared_ptr<vantrelcore::TCPTunnelManager> tunnels = runtimecontext->tcp_tunnel_manager;
        const std::shared_ptr<vantrelcore::CloudManager> cloud_manager = runtimecontext->cloud_manager;
        resolve = [tunnels, cloud_manager](const CloudNodePtr &target) -> std::optional<QString> {
            if (!tunnels || !target)
                return std::nullopt;
            const std::optional<int> port = tunnels->get_or_start_known_service(
                QStringLiteral("airflow"), target, std::make_shared<vantrelcore::APIManager>(cloud_manager));
            if (!port)
                return std::nullopt;
            return QStringLiteral("http://127.0.0.1:%1/").arg(*port);
        };
    }
    job->address_resolver = [resolve, dag_node] { return resolve(dag_node); };
    const QPointer<WSTab> self(this);
    const std::weak_ptr<vantrelcore::WorksheetManager> weak_wsm = wsm;
    job->on_finished_handler = [self, weak_wsm, job] { _is_airflow_dag_active_finished(self, weak_wsm, job); };
    if (QThread *old = is_airflow_dag_active.data(); old && old != job && !old->isRunning())
        old->deleteLater();
    is_airflow_dag_active = job;
    job->start();
}

void WSTab::_is_airflow_dag_active_finished(const QPointer<WSTab> &tab, const std::weak_ptr<vantrelcore::WorksheetManager> &wsm,
                                            IsAirflowDagActiveThread *job)
{
    // Every wait is let go here, the one place each of them passes (one still running when the
    // next export replaces it is not deleted then), so `is_airflow_dag_active` reads none once
    // its wait has ended. Nothing reads the member afterwards: this end is bound to its own wait.
    const auto deleting = qScopeGuard([job] { job->deleteLater(); });
    const WsmPtr manager = wsm.lock();
    const CloudNodePtr dag_node = manager ? manager->node : nullptr;
    SignalRegistry *registry = job->runtimecontext ? job->runtimecontext->signals : nullptr;
    // A closed tab is a closed worksheet, even while something else still holds its manager:
    // the page would open for a worksheet the user no longer has, so the end says so instead.
    if (!manager || !dag_node || !tab || tab->deleted || !registry) {
        MsgBox box(tab ? tab->mainframe() : nullptr);
        box.error(QStringLiteral("Cannot locate the worksheet related to Airflow DAG.\n\nHave you closed the worksheet?"));
        return;
    }
    const std::optional<QString> address =
        encoded_service_path(QStringLiteral("/dags/") + job->dag_id + QStringLiteral("/graph"));
    // A pipeline id that would step into another path of the Airflow server opens nothing (the
    // export refuses such names already).
    if (!address || job->dag_id.contains(QLatin1Char('/')))
        return;
    registry->on_open_ext_svc_web_page(QStringLiteral("airflow"), SERVICE_ROOT + *address, dag_node,
                                       dag_node->name + QStringLiteral(" Airflow"), QStringLiteral("Airflow UI on ") + dag_node->name);
}

}  // namespace vantrel
