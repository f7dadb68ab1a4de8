#include "sheetjobs/export_data_thread.h"

#include "vantrelcore/cloud/requests/ws_requests.h"
#include "vantrelcore/conn/file_conn_conf.h"

namespace vantrel {

using vantrelcore::LocalFileConnConf;
using vantrelcore::VTLError;

namespace {

// What the job raises for a destination it cannot write.
class NotImplementedError : public VTLError {
public:
    using VTLError::VTLError;
};

std::optional<QVariantMap> dict_of(const vantrelcore::ConnConfPtr &conf)
{
    // The worker needs the secrets to reach the source or destination.
    return conf ? std::optional<QVariantMap>(conf->to_dict(true)) : std::nullopt;
}

}  // namespace

ExportDataThread::ExportDataThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                   std::shared_ptr<vantrelcore::WorksheetManager> wsm, vantrelcore::ConnConfPtr output_conn_conf,
                                   const Options &options, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), output_conn_conf(std::move(output_conn_conf)), input_conn_conf(options.input_conn_conf),
      node_eng_conf(options.node_eng_conf), step_list(options.step_list)
{
}

void ExportDataThread::_run()
{
    if (!output_conn_conf)
        throw VTLError(QStringLiteral("No destination was given for the export"));
    const bool output_local_file_conn_conf = dynamic_cast<const LocalFileConnConf *>(output_conn_conf.get()) != nullptr;
    if (output_local_file_conn_conf)
        _export_to_local_file();
    else
        _export_on_node();
}

void ExportDataThread::_export_to_local_file()
{
    if (input_conn_conf) {
        if (!dynamic_cast<const LocalFileConnConf *>(input_conn_conf.get()))
            throw VTLError(QStringLiteral("If output is local file for apply steps, input must be local file too"));
        throw NotImplementedError(QString());
    }
    const QString file_path = output_conn_conf->text(QStringLiteral("file_path"));
    if (file_path.endsWith(QLatin1String(".csv")))
        wsm->export_to_csv(file_path);
    else if (file_path.endsWith(QLatin1String(".xlsx")))
        wsm->export_to_xl(file_path, false);
    else if (file_path.endsWith(QLatin1String(".json")))
        wsm->export_to_json(file_path);
    else
        throw NotImplementedError(QStringLiteral("Exporting to file type not implemented: ") + file_path);
}

void ExportDataThread::_export_on_node()
{
    const auto eng_conf = node_eng_conf ? std::optional<QVariantMap>(node_eng_conf->to_dict()) : std::nullopt;
    if (!input_conn_conf) {
        const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
        if (!client)
            throw VTLError(QStringLiteral("This worksheet has no worker on a cloud node to export the data"));
        // The file keeps the column order the table shows.
        const QStringList shown = wsm->shown_column_order();
        op_result = wsm->api_manager->get_op_result(
            vantrelcore::ExportDataRequest{std::nullopt, output_conn_conf->to_dict(true), eng_conf, std::nullopt,
                                           shown.isEmpty() ? std::nullopt : std::optional<QStringList>(shown)},
            *client);
        return;
    }
    if (!step_list)
        throw VTLError(QStringLiteral("Step list is required for Apply Steps operation"));
    const QVariantList step_dict_list = vantrelcore::Step::list_to_dicts(*step_list);
    QString new_worker_id;
    try {
        const vantrelcore::APIManager::CreateWorkerResult created = wsm->api_manager->create_worker(wsm->node);
        // A failed creation that still names a worker gets it ended below.
        new_worker_id = created.worker_id;
        op_result = created.op_result;
        // A creation reported as a success that still brought no connection has no worker to
        // take the request: sending it would have nowhere to go, so it counts as a failed one.
        if (!op_result.success || !created.webs_client) {
            op_result.success = false;
            op_result.error = true;
            op_result.status = vantrelcore::OPResult::STATUS_ERROR;
            op_result.msg = QStringLiteral("Could not create a new worker to apply steps.\n") + op_result.msg;
        } else {
            op_result = wsm->api_manager->get_op_result(
                vantrelcore::ExportDataRequest{dict_of(input_conn_conf), output_conn_conf->to_dict(true), eng_conf, step_dict_list},
                *created.webs_client);
        }
    } catch (...) {
        // The worker is ended on the way out, but the failure that comes back is the one that
        // stopped the export: a failed ending is only logged, so it cannot hide the cause.
        if (!new_worker_id.isEmpty() && wsm->node) {
            try {
                wsm->api_manager->kill_worker(*wsm->node, new_worker_id);
            } catch (...) {
                logger.warning(QStringLiteral("Could not end the worker started to apply steps: ") + new_worker_id, true);
            }
        }
        throw;
    }
    if (!new_worker_id.isEmpty() && wsm->node)
        wsm->api_manager->kill_worker(*wsm->node, new_worker_id);
}

}  // namespace vantrel
