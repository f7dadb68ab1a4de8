#include "sheetjobs/download_files_thread.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel {

DownloadFilesThread::DownloadFilesThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                         std::shared_ptr<vantrelcore::WorksheetManager> wsm, const QStringList &node_path_list,
                                         const QString &client_dir, const QString &node_path_to_cut, const Options &options,
                                         JobFinish finish)
    : VTLThread(parent, runtimecontext, std::move(finish.on_finished), finish.success_msg, finish.error_msg),
      wsm(std::move(wsm)), node_path_list(node_path_list), client_dir(client_dir), node_path_to_cut(node_path_to_cut),
      recursive(options.recursive), skip_unmodified_files(options.skip_unmodified_files), dynamic_args(options.dynamic_args)
{
}

QString DownloadFilesThread::local_path_of(const QString &client_dir, const QString &node_path, const QString &node_path_to_cut)
{
    QString relative = node_path;
    if (!node_path_to_cut.isEmpty() && relative.startsWith(node_path_to_cut))
        relative = relative.mid(node_path_to_cut.size());
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir(client_dir).filePath(relative);
}

void DownloadFilesThread::_run()
{
    const std::shared_ptr<vantrelcore::WebSocketClient> client = wsm->webs_client;
    if (!client)
        throw vantrelcore::VTLError(QStringLiteral("This worksheet has no worker on a cloud node to download from"));
    // A download that a newer one replaces is asked to stop. It asks nothing of the node once
    // stopped, and one stopped during the transfer ends there, with the open result of a
    // stopped job: no check of its files, no failure logged for a stop that was asked for.
    if (isInterruptionRequested())
        return;
    wsm->api_manager->download_files(node_path_list, client_dir, node_path_to_cut, recursive, skip_unmodified_files, *client);
    if (isInterruptionRequested())
        return;
    // The node's answer alone does not say the files came: a download that left a file
    // missing is a failure, so that the caller does not go on to open or move a file that is
    // not there as if the download had succeeded.
    for (const QString &node_path : node_path_list) {
        const QString local = local_path_of(client_dir, node_path, node_path_to_cut);
        if (!QFileInfo::exists(local))
            throw vantrelcore::VTLError(QStringLiteral("The download from the cloud node did not produce %1").arg(local));
    }
}

}  // namespace vantrel
