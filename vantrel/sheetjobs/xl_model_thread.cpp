#include "sheetjobs/xl_model_thread.h"

#include "sheetjobs/download_files_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include "vantrelcore/io/save_file_util.h"

namespace vantrel {

XLModelThread::XLModelThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                             std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QString &model_conf_path,
                             const QString &xl_path, qint64 num_rows, JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), model_conf_path(model_conf_path), xl_path(xl_path), num_rows(num_rows)
{
}

std::pair<QString, QString> XLModelThread::split_path(const QString &path)
{
    const bool has_drive = path.size() >= 2 && path.at(1) == QLatin1Char(':');
    const qsizetype drive = has_drive ? 2 : 0;
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (cut < drive)
        return {path.left(drive), path.mid(drive)};
    QString head = path.left(cut + 1);
    // Separators at the end of the folder part go, unless the folder is the root itself.
    qsizetype end = head.size();
    while (end > drive && (head.at(end - 1) == QLatin1Char('/') || head.at(end - 1) == QLatin1Char('\\')))
        --end;
    if (end > drive)
        head.truncate(end);
    return {head, path.mid(cut + 1)};
}

void XLModelThread::_run()
{
    auto [node_path, result] = wsm->export_to_xl_model(model_conf_path, xl_path, num_rows);
    op_result = result;
    if (!op_result.success)
        return;
    const auto [node_dir, node_name] = split_path(node_path);
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    // The core refuses an export without a worker already; this only guards the download
    // against a worker that went away between the two calls.
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on a cloud node to download from"));
    // A folder of its own: the download never lands on another file beside xl_path.
    QDir().mkpath(vantrelcore::CoreDef::TEMP_FOLDER);
    const QTemporaryDir folder(vantrelcore::CoreDef::TEMP_FOLDER + QStringLiteral("/xl_model_XXXXXX"));
    if (!folder.isValid())
        throw vantrelcore::VTLError(QStringLiteral("Could not make a folder for the download: %1").arg(folder.errorString()));
    wsm->api_manager->download_files({node_path}, folder.path(), node_dir, false, false, *client);
    if (isInterruptionRequested())
        throw vantrelcore::VTLError(QStringLiteral("The Excel model export was stopped"));
    const QString downloaded = DownloadFilesThread::local_path_of(folder.path(), node_path, node_dir);
    QFile source(downloaded);
    if (!source.open(QIODevice::ReadOnly))
        throw vantrelcore::VTLError(QStringLiteral("The download from the cloud node did not produce %1").arg(node_name));
    // Replaces a file already at xl_path in one step, once the new one is complete.
    QSaveFile target(xl_path);
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !vantrelcore::SaveFileUtil::commit(target))
        throw vantrelcore::VTLError(QStringLiteral("Could not write %1: %2").arg(xl_path, target.errorString()));
}

}  // namespace vantrel
