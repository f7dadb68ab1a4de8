#pragma once
// Fetches a registered model's configuration and data-preparation worksheet from the worksheet's
// node worker. Lives on the GUI thread; _run() runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/model_config.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class GetModelMetaThread : public VTLThread {
public:
    GetModelMetaThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::WorksheetManager> wsm, const std::optional<QString> &model_uri,
                       const std::optional<QString> &mlflow_tracking_uri = std::nullopt,
                       std::function<void()> on_finished = {}, const QString &success_msg = {},
                       const QString &error_msg = {});

    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    std::optional<QString> model_uri;
    std::optional<QString> mlflow_tracking_uri;
    // Set after a successful run that returned them; the worksheet stays Base64 text.
    std::optional<vantrelcore::ModelConfig> model_conf;
    std::optional<QByteArray> prepare_ws_binary;

protected:
    void _run() override;
};

}  // namespace vantrel
