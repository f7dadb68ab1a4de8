#pragma once
// Asks the worksheet's worker to register a built model with the model registry.

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "vantrelcore/cloud/model_config.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

class RegisterModelThread : public VTLThread {
public:
    RegisterModelThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                        std::shared_ptr<vantrelcore::WorksheetManager> wsm, const vantrelcore::ModelConfig &model_config,
                        JobFinish finish = {});

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    const vantrelcore::ModelConfig model_config;

protected:
    void _run() override;
};

}  // namespace vantrel
