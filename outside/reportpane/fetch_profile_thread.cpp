/*
 * Downloads a profile page from a cloud node through a worker started just for that purpose. _run
 * checks its inputs, starts the worker, hands its client to _download and then ends the worker.
 * The outcome is left in op_result, and html is filled only once the whole page has arrived.
 */
#include "reportpane/fetch_profile_thread.h"

#include "vantrelcore/cloud/api_manager.h"
#include "vantrelcore/cloud/requests/transfer_requests.h"
#include "vantrelcore/cloud/requests/ws_requests.h"

namespace vantrel {

using vantrelcore::OPResult;

FetchProfileThread::FetchProfileThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                                       std::shared_ptr<vantrelcore::APIManager> api_manager,
                                       std::shared_ptr<vantrelcore::CloudNode> cloud_node, const QString &profile_uuid,
                                       std::function<void()> on_finished)
    : VTLThread(parent, runtimecontext, std::move(on_finished), {}, QStringLiteral("Could not fetch the profile")),
      api_manager(std::move(api_manager)), cloud_node(std::move(cloud_node)), profile_uuid(profile_uuid)
{
}

void FetchProfileThread::_run()
{
    if (!cloud_node || !api_manager) {
        op_result = OPResult::fail(QStringLiteral("No cloud node holds this profile."));
        return;
    }
    // The id becomes part of a node path: anything but a plain id could name another file.
    if (!vantrelcore::CreateProfileRequest::is_valid_uuid(profile_uuid)) {
        op_result = OPResult::fail(QStringLiteral("This is not a valid profile id."));
        return;
    }
    const vantrelcore::APIManager::CreateWorkerResult created = api_manager->create_worker(cloud_node);
    if (!created.op_result.success || !created.webs_client) {
        // A start that reports success but brings no client has no error of its own, so one is
        // made here; otherwise the node's error is passed on.
        op_result = created.op_result.success ? OPResult::fail(QStringLiteral("The cloud node did not start a worker."))
                                              : created.op_result;
        return;
    }
    // The worker is ended whatever happens to the download; a failed download's error wins
    // over one of ending the worker.
    try {
        op_result = _download(*created.webs_client);
    } catch (...) {
        // An exception from kill_worker is swallowed here so that the rethrow below still carries
        // the download's exception.
        try {
            api_manager->kill_worker(*cloud_node, created.worker_id);
        } catch (...) {
        }
        throw;
    }
    api_manager->kill_worker(*cloud_node, created.worker_id);
}

// Fetches the page chunk by chunk over the worker's client. Failures come back as the result, so
// _run can end the worker on each of these paths.
OPResult FetchProfileThread::_download(const vantrelcore::WebSocketClient &client)
{
    const QString node_path = vantrelcore::CreateProfileRequest::node_path(profile_uuid);
    QByteArray page;
    for (;;) {
        // Interruption is noticed only between chunks; a request already under way is completed
        // first, and html stays untouched.
        if (isInterruptionRequested())
            return {};
        // The bytes held so far serve as the next offset: after chunks of 100 and 50 bytes, the
        // next request starts at 150.
        const vantrelcore::DownloadFileChunkRequest request{node_path, page.size(), CHUNK_BYTES, std::nullopt};
        const vantrelcore::NodeResponse response = api_manager->get_response(request, client);
        if (!response.op_result.success)
            return response.op_result;
        const QByteArray chunk = response.value(QStringLiteral("data")).toByteArray();
        const qint64 file_size = response.value(QStringLiteral("file_size")).toLongLong();
        // The declared size is checked before anything more is held, and the bytes against it.
        if (file_size > MAX_PAGE_BYTES || page.size() + chunk.size() > MAX_PAGE_BYTES)
            return OPResult::fail(QStringLiteral("The profile is too large to show (more than %1 MB).").arg(MAX_PAGE_BYTES / (1024 * 1024)));
        page += chunk;
        // An empty chunk also ends the loop, since the offset would not move and the same request
        // would repeat.
        if (response.value(QStringLiteral("eof")).toBool() || chunk.isEmpty())
            break;
    }
    // Decoding waits for the full page because a chunk border can split a multi-byte UTF-8
    // character.
    html = QString::fromUtf8(page);
    return OPResult::ok();
}

}  // namespace vantrel
