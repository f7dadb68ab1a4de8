#pragma once
// Asks the cloud who owns the chosen credentials and stores that user's cloud user
// configuration as the default: a profile by name only, typed keys as keys (the core stores
// them encrypted). Built on the GUI thread; _run on the job's thread.

#include "commonwidgets/vtl_thread.h"
#include "vantrelcore/cloud/cloud_auth.h"
#include "vantrelcore/cloud/cloud_region.h"

#include <optional>

namespace vantrel {

class SaveUserInfoThread : public VTLThread {
public:
    SaveUserInfoThread(QObject *parent, runtimecontext::AppState *runtimecontext, vantrelcore::CloudRegionDefPtr region,
                       vantrelcore::CloudAuthPtr cloud_auth, const std::optional<QString> &mfa_device = std::nullopt,
                       std::function<void()> on_finished = {}, const QString &success_msg = {}, const QString &error_msg = {});

    vantrelcore::CloudAuthPtr cloud_auth;
    vantrelcore::CloudRegionDefPtr region;
    std::optional<QString> mfa_device;
    // op_result is the base's open result (status unknown) until the job has run: a result is a
    // value here, and "not run yet" reads the same from both jobs.

protected:
    void _run() override;
};

}  // namespace vantrel
