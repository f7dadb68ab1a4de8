/*
 * Puts the engine's question in a message box and reduces the optional answer to a bool.
 */
#include "mainframe/app_sdk_interaction.h"

#include "alertbox/msg_box.h"

namespace vantrel {

bool AppSdkInteraction::yes_no_question(const QString &msg, bool default_yes)
{
    MsgBox alertbox;
    const auto answer = alertbox.question({.msg = msg,
                                           .buttons = MsgBox::Yes | MsgBox::No,
                                           .default_button = default_yes ? MsgBox::Yes : MsgBox::No});
    // The answer is tested before it is read, so an empty one gives false.
    return answer && *answer == MsgBox::Yes;
}

}  // namespace vantrel
