// Multi-factor sign-in: asks for a code when the default cloud configuration names an MFA
// device, and exchanges it for a security token in the background.
#include "mainframe/main_win.h"

#include "alertbox/prompt.h"
#include "commonwidgets/numeric_chars.h"
#include "mainframe/get_security_token_thread.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_conf.h"

#include <algorithm>
#include <iterator>

namespace vantrel {

namespace {

// Asks for the code, checks its form, and hands it with the region and credentials to a worker
// thread, whose completion callback stores the token or reports the error and asks again. The
// member thread pointer marks a request in progress: it is set at the start and cleared first
// thing on completion, so one exchange runs at a time. This helper gives null when the state or
// its cloud manager is absent, which the callers treat as nothing to do.
vantrelcore::CloudConfManager *cloud_conf_manager_of(runtimecontext::AppState *state)
{
    if (!state || !state->cloud_manager)
        return nullptr;
    return state->cloud_manager->cloud_conf_manager.get();
}

// Six characters, each of them numeric; blanks are not trimmed.
bool is_acceptable_mfa_code(const QString &code)
{
    // Code points are counted, so "12345" is refused for its length, and "12345 " has six
    // characters but fails on the blank.
    const QList<uint> chars = code.toUcs4();
    if (chars.size() != 6)
        return false;
    return std::all_of(chars.begin(), chars.end(), [](uint c) { return is_numeric_char(static_cast<char32_t>(c)); });
}

}  // namespace

void MainWin::_execute_mfa_if_needed(int current_depth)
{
    // Bounds the repeated prompts: counted from 0, depths 0 to 5 may ask, which makes six prompts,
    // and depth 6 gives up.
    if (current_depth > 5) {
        logger.debug(QStringLiteral("Recursive MFA check went too deep. Quitting"));
        return;
    }
    logger.debug(QStringLiteral("Checking for MFA"));
    vantrelcore::CloudConfManager *conf_manager = cloud_conf_manager_of(runtimecontext);
    const vantrelcore::CloudConfPtr cloud_conf = conf_manager ? conf_manager->get_default_cloud_conf() : nullptr;
    if (!cloud_conf || cloud_conf->mfa_device.isEmpty()) {
        logger.debug(QStringLiteral("No need for MFA"));
        return;
    }
    bool ok_clicked = false;
    // The code stays visible while typed, so that a mistyped digit can be seen before OK.
    const QString mfa_code = Prompt::getText(this, QStringLiteral("Multi-factor Authentication"),
                                             QStringLiteral("Enter an MFA code to complete sign-in.\nMFA Code:"),
                                             QLineEdit::Normal, QString(), &ok_clicked);
    // Cancel ends the sign-in without another prompt, whereas OK on an empty field counts as a
    // malformed code and asks again.
    if (!ok_clicked) {
        logger.debug(QStringLiteral("Cancel clicked for Multi-factor Authentication. Exiting."));
        return;
    }
    vantrelcore::CloudRegionDefPtr region = cloud_conf->cloud_region_def;
    if (!region)
        region = vantrelcore::CloudRegions::default_region();
    if (is_acceptable_mfa_code(mfa_code)) {
        // Returns without waiting for the token; the outcome arrives in
        // _get_security_token_thread_finished.
        _start_get_security_token_thread(region, cloud_conf->cloud_auth, cloud_conf->mfa_device, mfa_code);
        return;
    }
    _execute_mfa_if_needed(current_depth + 1);
}

void MainWin::_start_get_security_token_thread(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                               const QString &mfa_device, const QString &mfa_code)
{
    // While one exchange is running, a further request is dropped, not queued.
    if (_get_security_token_thread)
        return;
    _get_security_token_thread =
        new GetSecurityTokenThread(this, runtimecontext, region, auth, mfa_device, mfa_code,
                                   [this] { _get_security_token_thread_finished(); });
    _get_security_token_thread->start();
}

void MainWin::_get_security_token_thread_finished()
{
    GetSecurityTokenThread *thread = _get_security_token_thread;
    if (!thread)
        return;
    // Cleared before the rest, because the retry below may start a new thread, and
    // _start_get_security_token_thread would refuse it while this pointer was set.
    _get_security_token_thread = nullptr;
    // The job has finished; it goes once this handler is done with it.
    thread->deleteLater();
    if (thread->op_result.success) {
        // Looked up afresh, not carried over from the start of the exchange; without a manager the
        // token is not stored.
        if (vantrelcore::CloudConfManager *conf_manager = cloud_conf_manager_of(runtimecontext))
            conf_manager->save_security_token(thread->mfa_device, thread->result_security_token);
        return;
    }
    const QString error_msg = QStringLiteral("Error occurred while getting security token");
    logger.error(error_msg + QStringLiteral(": ") + thread->op_result.msg);
    show_exception_box(error_msg + QStringLiteral("\nPlease check details."), thread->op_result.msg);
    // Starts over without passing a depth, so prompts after a failed exchange are counted anew.
    // The configuration is read again as well, and Cancel remains the way out.
    _execute_mfa_if_needed();
}

}  // namespace vantrel
