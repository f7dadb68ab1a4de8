#include "sheetjobs/export_code_thread.h"

#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/cloud/node_def.h"
#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/frame/value_format.h"

namespace vantrel {

using vantrelcore::OPResult;
using vantrelcore::VTLError;

namespace {

// The account the program runs under, as the environment names it. A name that cannot be read
// does not stop the export: the requests then carry "?".
QString os_user_name()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name.isEmpty() ? QStringLiteral("?") : name;
}

std::shared_ptr<vantrelcore::CloudNode> node_of(const std::shared_ptr<vantrelcore::WorksheetManager> &wsm)
{
    if (!wsm || !wsm->node)
        throw VTLError(QStringLiteral("A worksheet of the code export is not on a cloud node"));
    return wsm->node;
}

std::optional<QVariantMap> step_dict(const std::optional<vantrelcore::Step> &step)
{
    return step ? std::optional<QVariantMap>(step->to_dict()) : std::nullopt;
}

}  // namespace

ExportCodeThread::ExportCodeThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                   const QList<std::shared_ptr<vantrelcore::WorksheetManager>> &wsm_list,
                                   const QStringList &engine_list, const QStringList &template_list, const QString &export_name,
                                   const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm_list(wsm_list), engine_list(engine_list), template_list(template_list), export_name(export_name),
      dag_flow(options.dag_flow), save_conn_in_files(options.save_conn_in_files),
      save_cloud_credentials(options.save_cloud_credentials),
      view_exported_code_after_complete(options.view_exported_code_after_complete),
      has_airflow_export(template_list.contains(QStringLiteral("AIRFLOW")))
{
}

std::optional<QVariantMap> ExportCodeThread::_get_instance_settings() const
{
    const std::shared_ptr<vantrelcore::WorksheetManager> main_wsm = wsm_list.isEmpty() ? nullptr : wsm_list.last();
    if (!main_wsm)
        return std::nullopt;
    const std::shared_ptr<vantrelcore::CloudNode> node = node_of(main_wsm);
    const int disk_size = node->instance_type_def.gpu_cores > 0 ? vantrelcore::core_conf_glbl.cloud.default_gpu_node_disk_size
                                                                 : vantrelcore::core_conf_glbl.cloud.default_cpu_node_disk_size;
    if (!runtimecontext || !runtimecontext->cloud_manager)
        throw VTLError(QStringLiteral("There is no cloud user configuration for the code export"));
    const vantrelcore::CloudConfPtr conf = runtimecontext->cloud_manager->cloud_conf_manager->get_default_cloud_conf();
    if (!conf)
        throw VTLError(QStringLiteral("There is no default cloud user configuration for the code export"));
    // A QVariantMap keeps its keys sorted, not in the order they are put in: the node reads the
    // settings by key, so the order carries no meaning on the wire.
    QVariantMap settings{{QStringLiteral("region_name"), node->region ? node->region->name : QString()},
                         {QStringLiteral("user_name"), conf->user_name},
                         {QStringLiteral("instance_type"), node->instance_type_def.instance_type},
                         {QStringLiteral("disk_size"), disk_size}};
    // A named local profile means nothing on the node: what is handed on is its key pair, read
    // from the local credentials file. A profile whose keys that file lacks hands on nothing.
    if (save_cloud_credentials && conf->cloud_auth) {
        const vantrelcore::CloudAuth keys = conf->cloud_auth->with_profile_keys();
        if (!keys.access_key.isEmpty() && !keys.secret_key.isEmpty()) {
            settings.insert(QStringLiteral("access_key_id"), keys.access_key);
            settings.insert(QStringLiteral("secret_access_key"), keys.secret_key);
        }
    }
    return settings;
}

void ExportCodeThread::_run_for_wsm(const std::shared_ptr<vantrelcore::WorksheetManager> &wsm)
{
    // An empty slot in the list is a fault of the caller: it ends the job with its error result
    // like any other fault in the run, rather than taking the program down.
    if (!wsm)
        throw VTLError(QStringLiteral("A worksheet of the code export is missing"));
    const QString app_user_name = os_user_name();
    const std::optional<QVariantMap> export_data_step_dict = step_dict(wsm->ws->export_data_step);
    const std::optional<QVariantMap> build_model_step_dict = step_dict(wsm->ws->build_model_step);
    for (const QString &engine : engine_list) {
        // A stop asked for while the export runs (the tab closing, the program quitting) sends no
        // further request: each one blocks until the node answers, and what was gathered so far
        // still makes the summary.
        if (isInterruptionRequested())
            return;
        const vantrelcore::GenerateCodeRequest request{engine,
                                                       template_list,
                                                       wsm->get_code_friendly_ws_name(),
                                                       app_user_name,
                                                       _get_instance_settings(),
                                                       export_name,
                                                       export_data_step_dict,
                                                       build_model_step_dict,
                                                       dag_flow,
                                                       save_conn_in_files,
                                                       save_cloud_credentials};
        const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
        if (!client)
            throw VTLError(QStringLiteral("A worksheet of the code export has no worker on its cloud node"));
        const vantrelcore::NodeResponse response = wsm->api_manager->get_response(request, *client);
        op_result = response.op_result;
        if (op_result.success) {
            const QStringList paths = vantrelcore::GenerateCodeResponse::from_response(response).generated_file_paths;
            result_file_list << paths;
            logger.debug(QStringLiteral("Response : ") + vantrelcore::ValueFormat::text_list_repr(paths));
            has_success = true;
        } else {
            // The answer's list of messages in its text form; a worker that reports its failure
            // in `msg` alone leaves that list empty, and "[]" would tell the user nothing, so the
            // message itself stands in for it then.
            errors += (op_result.msgs.isEmpty() ? op_result.msg : vantrelcore::ValueFormat::text_list_repr(op_result.msgs))
                + QLatin1Char('\n');
        }
    }
}

void ExportCodeThread::_run()
{
    QString first_node_instance_id;
    for (const std::shared_ptr<vantrelcore::WorksheetManager> &wsm : wsm_list) {
        _run_for_wsm(wsm);
        const QString instance_id = node_of(wsm)->instance_id;
        if (first_node_instance_id.isEmpty())
            first_node_instance_id = instance_id;
        else if (first_node_instance_id != instance_id)
            generated_code_on_multiple_nodes = true;
    }
    QStringList unique_file_list;
    for (const QString &path : std::as_const(result_file_list))
        if (!unique_file_list.contains(path))
            unique_file_list << path;
    QString result_file_str;
    for (QString path : std::as_const(unique_file_list)) {
        const qsizetype home = path.indexOf(vantrelcore::NodeDef::NODE_HOME_PATH);
        if (home >= 0)
            path.replace(home, vantrelcore::NodeDef::NODE_HOME_PATH.size(), QStringLiteral("~"));
        result_file_str += path + QLatin1Char('\n');
    }
    if (!has_success) {
        op_result = OPResult::fail(QStringLiteral("Could not export code."), errors);
        return;
    }
    const QString airflow_msg =
        has_airflow_export ? QStringLiteral("Please note that loading the new Airflow DAG can take up to a minute.\n\n") : QString();
    if (!errors.isEmpty()) {
        op_result = OPResult::ok(airflow_msg + QStringLiteral("Code location cloud node:\nSome parts of code export failed, please view in logs\n")
                                     + result_file_str + QLatin1Char('\n'),
                                 errors);
    } else {
        op_result = OPResult::ok(airflow_msg + QStringLiteral("Code location in cloud node:\n") + result_file_str);
    }
}

}  // namespace vantrel
