#pragma once
// Searches the registered models of the worksheet's node by a name filter. Lives on the GUI
// thread; _run() runs on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/requests/ws_requests.h"

#include <memory>
#include <optional>

namespace vantrelcore {
class WorksheetManager;
}

namespace vantrel {

class SearchModelsThread : public VTLThread {
public:
    struct Args {
        std::optional<QString> mlflow_tracking_uri{};
        // Base64 of the name filter; "" for none.
        std::optional<QString> filter_string_b64{};
        int max_results = 100;
        std::function<void()> on_finished{};
        QString success_msg{};
        QString error_msg{};
    };

    SearchModelsThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                       std::shared_ptr<vantrelcore::WorksheetManager> wsm, const Args &args);

    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    std::optional<QString> mlflow_tracking_uri;
    std::optional<QString> filter_string_b64;
    int max_results = 100;
    // Set after a successful search.
    std::optional<vantrelcore::ModelSearchResults> model_search_results;

protected:
    void _run() override;
};

}  // namespace vantrel
