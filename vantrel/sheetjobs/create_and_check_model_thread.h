#pragma once
// Starts an automated model build on the worksheet's node (status_check false) or asks for
// its state (true), gathering the build log part by part. One run is one request; the tab
// follows a build with a new job for every poll, handing it the configuration, the log read so
// far and the counts of the job before. Constructed, started and read on the GUI thread; the
// build's summary and log may also be read during a run, through status_copy().

#include "commonwidgets/vtl_thread.h"
#include "sheetjobs/job_finish.h"
#include "shared/app_def.h"
#include "vantrelcore/cloud/model_config.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

#include <QMutex>
#include <utility>

namespace vantrel {

class CreateAndCheckModelThread : public VTLThread {
public:
    CreateAndCheckModelThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                              std::shared_ptr<vantrelcore::WorksheetManager> wsm, const vantrelcore::ModelConfig &model_config,
                              bool status_check = false, JobFinish finish = {});

    // The last line of the build summary without its "<time> - " prefix.
    QString get_last_summary_log_msg() const;
    // (build summary, build log) as the last answer left them; safe while the job runs.
    std::pair<QString, QString> status_copy() const;
    vantrelcore::ModelConfig model_config_copy() const;

    const std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    // Replaced by the node's copy after every successful answer.
    vantrelcore::ModelConfig model_config;
    // Set by the completion handler before each restart.
    bool status_check;
    bool notified_user_on_start = false;
    bool node_is_active = true;
    int subsequent_webs_error_count = 0;
    QString build_log;
    qint64 last_reported_log_byte = 0;
    // The wait before a status request.
    int poll_wait_msec = AppDef::CHECK_IF_MODEL_COMPLETED_SEC * 1000;

protected:
    void _run() override;

private:
    // Guards model_config and build_log while a run replaces them.
    mutable QMutex _status_mutex;
};

}  // namespace vantrel
