#pragma once
// RunScriptThread: runs one script on the current cloud node through a worker of its own,
// started for the run and ended after it. Built on the GUI thread (which fixes the node); the
// work runs on the job's own thread.

#include <memory>

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/api_manager.h"

namespace vantrel {

class RunScriptThread : public VTLThread {
public:
    RunScriptThread(QObject *parent, runtimecontext::AppState *runtimecontext,
                    std::shared_ptr<vantrelcore::APIManager> api_manager, const QString &script_path,
                    bool run_as_sudo, std::function<void()> on_finished = {}, const QString &success_msg = {},
                    const QString &error_msg = {});

    std::shared_ptr<vantrelcore::APIManager> api_manager;
    QString script_path;
    bool run_as_sudo = false;
    // The node the script runs on: the current node when the job was made. It is read here, on
    // the GUI thread, not in the job: the application state belongs to the GUI thread, and a
    // node chosen meanwhile must not receive a script the user started for another node.
    std::shared_ptr<vantrelcore::CloudNode> node;

protected:
    void _run() override;
};

}  // namespace vantrel
