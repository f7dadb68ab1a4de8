// The steps dialog in command-review mode: parsing the ".dp" text, editing it by hand and
// showing the parser's errors and warnings.
#include "prepdialogs/steps_dialog.h"

#include "alertbox/prompt.h"
#include "vantrelcore/core_def.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

namespace vantrel {

void StepsDialog::_update_steps_from_dp()
{
    const auto [steps, errors] = vantrelcore::WorksheetManager::process_dp_commands(dp_content);
    dp_errors = errors;
    updated_step_list = steps;
    change_made = true;
    // The marks and the selected row belonged to the former list.
    removed_step_id_list.clear();
    selected_step_id = -1;
    _display_steps();
    ui.showDPErrorsPushButton->setVisible(!dp_errors.isEmpty());
}

void StepsDialog::_on_edit_dp()
{
    bool ok = false;
    const QString text = Prompt::getMultiLineText(
        this, QStringLiteral("Excel Data Prep"),
        QStringLiteral("You can manually edit Data Prep (.dp) commands that has been detected:"), dp_content, &ok,
        {.size = QSize(600, 500)});
    if (!ok)
        return;
    dp_content = text;
    try {
        _update_steps_from_dp();
    } catch (const std::exception &e) {
        // Reported as the handler of uncaught errors would ("type name: text", as Edit Step
        // does), but here, so that the dialog stays open: the edited text is kept, the list
        // stays as it was. The parser reports faulty lines in its errors text rather than
        // failing, so no command text reaches this from a test.
        alertbox->error(vantrelcore::Err::headline(e));
    }
}

void StepsDialog::_on_show_dp_errors()
{
    bool ok = false;
    Prompt::getMultiLineText(this, QStringLiteral("Excel Data Prep Errors"),
                             QStringLiteral("Following errors happened while processing changes:"), dp_errors, &ok,
                             {.size = QSize(500, 300), .cancel_text = QString()});
}

}  // namespace vantrel
