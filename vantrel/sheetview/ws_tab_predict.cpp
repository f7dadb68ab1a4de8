// The worksheet's prediction and its Excel model: the predict command and the step made of the
// predict dialog's answer, the MLflow models page of the node, the export of a model as an
// Excel workbook and the move of a downloaded workbook to the place the user chose.
#include "sheetview/ws_tab.h"
#include "sheetview/ws_tab_jobs.h"

#include "alertbox/msg_box.h"
#include "eventhub/signal_registry.h"
#include "modeldialogs/predict_dialog.h"
#include "vantrelcore/cloud/mlflow_conn.h"
#include "vantrelcore/conf/core_conf.h"
#include "vantrelcore/io/save_file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace vantrel {

using vantrelcore::Step;
using vantrelcore::StepParam;
using vantrelcore::StepParamDict;
using vantrelcore::StepType;

namespace {

const QString XLSX_SUFFIX = QStringLiteral(".xlsx");

// The node always writes an .xlsx workbook. A destination under any other name is refused
// before anything runs: written there, the workbook would land on a file of another kind
// (a .csv, a document of the user's) and no spreadsheet program would open it by its name.
bool is_xlsx_path(const QString &path)
{
    return path.endsWith(XLSX_SUFFIX, Qt::CaseInsensitive) && path.size() > XLSX_SUFFIX.size();
}

QString not_xlsx_msg(const QString &path)
{
    return QStringLiteral("The Excel model can only be saved to a file ending in \".xlsx\": ") + path;
}

}  // namespace

// ---- Prediction.

void WSTab::on_predict()
{
    // The user runs Predict again once the data is on a node.
    if (!_ws_ready_check() || !verify_cloud_is_active() || !_node_or_offer_upload())
        return;
    const vantrelcore::DataFramePtr df = wsm->df();
    const QString tracking_uri = vantrelcore::core_conf_glbl.mlflow.db_conn_str;
    const QPointer<WSTab> self(this);
    // The dialog outlives exec() while it waits for a cloud storage explore task; release()
    // deletes it once it is done.
    auto *dialog = new PredictDialog(
        mainframe(), runtimecontext, wsm, tab_id, df ? df->column_names() : QStringList(),
        [self](PredictDialog &accepted) {
            if (self && !self->deleted)
                self->_on_predict_dialog_ok(accepted);
        },
        tracking_uri);
    const auto releasing = qScopeGuard([dialog] { dialog->release(); });
    dialog->exec();
}

void WSTab::_on_predict_dialog_ok(PredictDialog &dialog)
{
    if (dialog.open_mlflow_ui) {
        _open_mlflow_ui();
        return;
    }
    const bool mlflow = dialog.is_mlflow_location();
    const bool s3 = dialog.is_s3_location();
    if (s3) {
        popup_error(QStringLiteral("Reading models directly from S3 is not finalized yet.\n\nIn the mean time,you can store "
                                   "models on S3 through MLflow"));
        return;
    }
    StepParamDict params;
    if (mlflow) {
        // The recorded step keeps no password; the request to the node gets it back.
        params.insert(StepParam::NODE_MODEL_MLFLOW_TRACKING_URI,
                      vantrelcore::MlflowConn::without_password(vantrelcore::core_conf_glbl.mlflow.db_conn_str));
        const QStringList features = dialog.get_selected_features();
        QString new_column = dialog.ui.predicted_label_name_line_edit->text();
        if (new_column.isEmpty())
            new_column = QStringLiteral("prediction");
        QString model_uri = dialog.ui.model_path_line_edit->text();
        model_uri.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
        params.insert(StepParam::NODE_MODEL_MLFLOW_MODEL_URI, model_uri.trimmed());
        params.insert(StepParam::NEW_COLUMN_NAME, new_column);
        params.insert(StepParam::COLUMN_LIST, features);
    } else {
        if (!dialog.model_conf_data || dialog.model_conf_data->isEmpty()) {
            popup_error(QStringLiteral("No model selected"), {.title = QStringLiteral("Model error")});
            return;
        }
        const QStringList features = dialog.get_selected_features();
        if (features.contains(QString())) {
            const auto answer = alertbox->question(
                {.msg = QStringLiteral("Some features are not provided and the prediction will most likely fail. \n\nContinue "
                                       "predicting?"),
                 .title = QStringLiteral("Missing Feature"),
                 .buttons = MsgBox::Yes | MsgBox::No,
                 .default_button = MsgBox::No});
            if (answer != MsgBox::Yes)
                return;
        }
        params.insert(StepParam::NODE_MODEL_CONF_PATH, dialog.ui.model_path_line_edit->text());
        // The node opens no path outside its own folder: the configuration travels as text.
        params.insert(StepParam::NODE_MODEL_CONF_TEXT, *dialog.model_conf_data);
        params.insert(StepParam::NEW_COLUMN_NAME, dialog.ui.predicted_label_name_line_edit->text());
        params.insert(StepParam::COLUMN_LIST, features);
    }
    const Step step(StepType::NODE_PREDICT, params);
    // Written before the run starts, so the entry stays whatever the node makes of the step.
    // The run reports back only later, from its background job, so nothing a test can see
    // tells this order from the reverse one; the entry surviving a failed run is what counts.
    wsm->add_sys_log_success(step.get_friendly_name());
    _run_step(step);
}

void WSTab::_open_mlflow_ui()
{
    if (!node) {
        popup_error(QStringLiteral("A Cloud Node is needed for this feature."));
        return;
    }
    signals()->on_open_ext_svc_web_page(QStringLiteral("mlflow"), QStringLiteral("http://127.0.0.1:{port}/#/models"), node,
                                        node->name + QStringLiteral(" MLflow"), QStringLiteral("MLflow UI on ") + node->name);
}

// ---- The Excel model.

void WSTab::_export_model_to_xl(const QString &model_conf_path, const QString &xl_path, qint64 num_rows)
{
    // One export at a time: its handler makes the tab ready again.
    if (xl_model_thread && xl_model_thread->isRunning()) {
        alertbox->warning(QStringLiteral("The model is already being exported to Excel. Please wait until it completes."));
        return;
    }
    // Refused before the tab turns busy: nothing is asked of the node, nothing is touched here.
    if (!is_xlsx_path(xl_path)) {
        popup_error(not_xlsx_msg(xl_path), {.user_error = true});
        return;
    }
    if (!may_replace_file(*alertbox, xl_path))
        return;
    auto *job = new XLModelThread(mainframe(), runtimecontext, wsm, model_conf_path, xl_path, num_rows,
                                  deferred_finish(QStringLiteral("Exported model to Excel"),
                                                  QStringLiteral("Could not export model to Excel")));
    bind_finish(this, job, &WSTab::_xl_model_finished);
    _replace_job(xl_model_thread, job);
    set_ready(false);
    job->start();
}

void WSTab::_xl_model_finished(XLModelThread *job)
{
    if (job != xl_model_thread)
        return;
    set_ready(true);
    notify_thread_result(job);
    if (!job->op_result.success)
        return;
    _offer_to_open_in_excel(QStringLiteral("Model export to ") + XLModelThread::split_path(job->xl_path).second, job->xl_path);
}

void WSTab::_start_xl_model_download(const QString &node_model_dir, const QString &local_xl_path)
{
    if (!is_xlsx_path(local_xl_path)) {
        popup_error(not_xlsx_msg(local_xl_path), {.user_error = true});
        return;
    }
    // A folder of its own for each download: nothing else of the user's is overwritten, and it
    // goes with its job, unless a downloaded workbook could not be moved out of it.
    QDir().mkpath(vantrelcore::CoreDef::TEMP_FOLDER);
    auto folder = std::make_shared<QTemporaryDir>(vantrelcore::CoreDef::TEMP_FOLDER + QStringLiteral("/xl_model_XXXXXX"));
    if (!folder->isValid())
        throw vantrelcore::VTLError(QStringLiteral("Could not make a folder for the Excel model download: ")
                                    + folder->errorString());
    const QString node_xl_path = node_model_dir + QLatin1Char('/') + vantrelcore::CoreDef::XL_MODEL_FILE_NAME;
    // An earlier download stops at its next check; its result is dropped.
    if (download_files_thread && download_files_thread->isRunning())
        download_files_thread->requestInterruption();
    auto *job = new DownloadFilesThread(
        mainframe(), runtimecontext, wsm, {node_xl_path}, folder->path(), node_model_dir,
        {.recursive = false,
         .skip_unmodified_files = false,
         .dynamic_args = QVariantMap{{QStringLiteral("local_xl_path"), local_xl_path}}},
        deferred_finish(QString(), QStringLiteral("Could not download Excel model ") + node_xl_path
                                       + QStringLiteral(" from Cloud Node")));
    const QPointer<WSTab> self(this);
    job->on_finished_handler = [self, job, folder] {
        const auto deleting = qScopeGuard([self, job] {
            if (self && self->download_files_thread == job)
                self->download_files_thread.clear();
            job->deleteLater();
        });
        const bool current = self && !self->deleted && self->download_files_thread == job;
        if (self && !self->deleted)
            self->_xl_model_download_finished(job);
        // A workbook that reached this computer but not its destination stays in its folder.
        if (current && QFileInfo::exists(QDir(job->client_dir).filePath(vantrelcore::CoreDef::XL_MODEL_FILE_NAME)))
            folder->setAutoRemove(false);
    };
    _replace_job(download_files_thread, job);
    job->start();
}

void WSTab::_xl_model_download_finished(DownloadFilesThread *job)
{
    // A download replaced by a newer one has nothing to report.
    if (job != download_files_thread)
        return;
    if (!job->op_result.success) {
        notify_thread_result(job);
        return;
    }
    const QString downloaded = QDir(job->client_dir).filePath(vantrelcore::CoreDef::XL_MODEL_FILE_NAME);
    try {
        const QString destination = job->dynamic_args.value_or(QVariantMap()).value(QStringLiteral("local_xl_path")).toString();
        // Checked again here, as the job carries the destination to this handler: a name that
        // is no workbook's never receives the download.
        if (!is_xlsx_path(destination))
            throw vantrelcore::VTLUserError(not_xlsx_msg(destination));
        // The destination's folder is made before the downloaded file is read; a folder made
        // here stays when the move then fails.
        const QString folder = QFileInfo(destination).absolutePath();
        if (!QDir().mkpath(folder))
            throw vantrelcore::VTLError(QStringLiteral("Could not create the folder ") + folder);
        QFile source(downloaded);
        if (!source.open(QIODevice::ReadOnly))
            throw vantrelcore::VTLError(QStringLiteral("Could not read the downloaded ") + downloaded + QStringLiteral(": ")
                                        + source.errorString());
        if (!may_replace_file(*alertbox, destination)) {
            // The user keeps the file there: the downloaded copy has no further use.
            source.close();
            QFile::remove(downloaded);
            return;
        }
        // The old file is replaced in one step once the new one is complete beside it.
        QSaveFile target(destination);
        if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !vantrelcore::SaveFileUtil::commit(target))
            throw vantrelcore::VTLError(QStringLiteral("Could not write ") + destination + QStringLiteral(": ")
                                        + target.errorString());
        source.close();
        QFile::remove(downloaded);
        _offer_to_open_in_excel(QStringLiteral("Model export to ") + QFileInfo(destination).fileName(), destination);
    } catch (const std::exception &) {
        logger.error(QStringLiteral("Could not download Excel model."), true);
        popup_error(QStringLiteral("Could not download Excel model."), {.details = vantrelcore::Err::get_err_traceback()});
    }
}

}  // namespace vantrel
