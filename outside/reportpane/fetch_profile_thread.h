#pragma once
// Fetches the page of a data profile from the cloud node that made it: a worker of its own on
// the node reads the page by the profile's id, in chunks, and is ended afterwards. Built and
// finished on the GUI thread; _run() on the job's own thread.

#include "commonwidgets/vtl_thread.h"

#include <QString>

#include <memory>

namespace vantrelcore {
class APIManager;
class CloudNode;
class WebSocketClient;
}  // namespace vantrelcore

namespace vantrel {

class FetchProfileThread : public VTLThread {
public:
    // A page larger than this is refused before it is read: a profile is a few pages of
    // tables, and the whole page is held in memory to be shown.
    static constexpr qint64 MAX_PAGE_BYTES = 64LL * 1024 * 1024;
    static constexpr qint64 CHUNK_BYTES = 4LL * 1024 * 1024;

    FetchProfileThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::APIManager> api_manager,
                       std::shared_ptr<vantrelcore::CloudNode> cloud_node, const QString &profile_uuid,
                       std::function<void()> on_finished = {});

    const std::shared_ptr<vantrelcore::APIManager> api_manager;
    const std::shared_ptr<vantrelcore::CloudNode> cloud_node;
    const QString profile_uuid;
    // The page as the node wrote it; read by the finish handler after a success.
    QString html;

protected:
    void _run() override;

private:
    vantrelcore::OPResult _download(const vantrelcore::WebSocketClient &client);
};

}  // namespace vantrel
