/*
 * Sets up the form and enlarges the editor's font; the opener does the rest.
 */
#include "prepdialogs/flex_edit_dialog.h"

namespace vantrel {

FlexEditDialog::FlexEditDialog(QWidget *parent, runtimecontext::AppState *runtimecontext)
    : VTLDialog(parent, runtimecontext)
{
    ui.setupUi(this);
    change_font_size(ui.mainPlainTextEdit, {.increment_size = 3});
}

}  // namespace vantrel
