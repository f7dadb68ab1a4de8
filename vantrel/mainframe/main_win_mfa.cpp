// Multi-factor sign-in: asks for a code when the default cloud configuration names an MFA
// device, and exchanges it for a security token in the background.
#include "mainframe/main_win.h"

#include "alertbox/prompt.h"
#include "mainframe/get_security_token_thread.h"
#include "runtimecontext/app_state.h"
#include "vantrelcore/cloud/cloud_conf_manager.h"
#include "vantrelcore/cloud/cloud_manager.h"
#include "vantrelcore/core_conf.h"

#include <algorithm>
#include <iterator>

namespace vantrel {

namespace {

vantrelcore::CloudConfManager *cloud_conf_manager_of(runtimecontext::AppState *state)
{
    if (!state || !state->cloud_manager)
        return nullptr;
    return state->cloud_manager->cloud_conf_manager.get();
}

// Characters that Unicode gives a numeric value although it files them as letters rather than
// in a number category: the ideographic numerals of Unicode 14, the version Qt 6.4 classes
// characters by. Sorted, for a binary search.
constexpr char32_t NUMERIC_LETTERS[] = {
    0x3405,  0x3483,  0x382A,  0x3B4D,  0x4E00,  0x4E03,  0x4E07,  0x4E09,  0x4E5D,  0x4E8C,  0x4E94,
    0x4E96,  0x4EBF,  0x4EC0,  0x4EDF,  0x4EE8,  0x4F0D,  0x4F70,  0x5104,  0x5146,  0x5169,  0x516B,
    0x516D,  0x5341,  0x5343,  0x5344,  0x5345,  0x534C,  0x53C1,  0x53C2,  0x53C3,  0x53C4,  0x56DB,
    0x58F1,  0x58F9,  0x5E7A,  0x5EFE,  0x5EFF,  0x5F0C,  0x5F0D,  0x5F0E,  0x5F10,  0x62FE,  0x634C,
    0x67D2,  0x6F06,  0x7396,  0x767E,  0x8086,  0x842C,  0x8CAE,  0x8CB3,  0x8D30,  0x9621,  0x9646,
    0x964C,  0x9678,  0x96F6,  0xF96B,  0xF973,  0xF978,  0xF9B2,  0xF9D1,  0xF9D3,  0xF9FD,  0x20001,
    0x20064, 0x200E2, 0x20121, 0x2092A, 0x20983, 0x2098C, 0x2099C, 0x20AEA, 0x20AFD, 0x20B19, 0x22390,
    0x22998, 0x23B1B, 0x2626D, 0x2F890,
};
static_assert(std::is_sorted(std::begin(NUMERIC_LETTERS), std::end(NUMERIC_LETTERS)));

// Numeric in Unicode's sense: a character of a number category (decimal digits of any script,
// letter-like and other numbers) or one of the numeric letters above.
bool is_numeric_char(char32_t c)
{
    return QChar::isNumber(c) || std::binary_search(std::begin(NUMERIC_LETTERS), std::end(NUMERIC_LETTERS), c);
}

// Six characters, each of them numeric; blanks are not trimmed.
bool is_acceptable_mfa_code(const QString &code)
{
    const QList<uint> chars = code.toUcs4();
    if (chars.size() != 6)
        return false;
    return std::all_of(chars.begin(), chars.end(), [](uint c) { return is_numeric_char(static_cast<char32_t>(c)); });
}

}  // namespace

void MainWin::_execute_mfa_if_needed(int current_depth)
{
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
    if (!ok_clicked) {
        logger.debug(QStringLiteral("Cancel clicked for Multi-factor Authentication. Exiting."));
        return;
    }
    vantrelcore::CloudRegionDefPtr region = cloud_conf->cloud_region_def;
    if (!region)
        region = vantrelcore::CloudRegions::default_region();
    if (is_acceptable_mfa_code(mfa_code)) {
        _start_get_security_token_thread(region, cloud_conf->cloud_auth, cloud_conf->mfa_device, mfa_code);
        return;
    }
    _execute_mfa_if_needed(current_depth + 1);
}

void MainWin::_start_get_security_token_thread(const CloudRegionDefPtr &region, const CloudAuthPtr &auth,
                                               const QString &mfa_device, const QString &mfa_code)
{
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
    _get_security_token_thread = nullptr;
    // The job has finished; it goes once this handler is done with it.
    thread->deleteLater();
    if (thread->op_result.success) {
        if (vantrelcore::CloudConfManager *conf_manager = cloud_conf_manager_of(runtimecontext))
            conf_manager->save_security_token(thread->mfa_device, thread->result_security_token);
        return;
    }
    const QString error_msg = QStringLiteral("Error occurred while getting security token");
    logger.error(error_msg + QStringLiteral(": ") + thread->op_result.msg);
    show_exception_box(error_msg + QStringLiteral("\nPlease check details."), thread->op_result.msg);
    _execute_mfa_if_needed();
}

}  // namespace vantrel
