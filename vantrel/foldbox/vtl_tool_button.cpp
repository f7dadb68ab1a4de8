/*
 * Forwards the constructor's arguments to Qt's own button setters.
 */
#include "foldbox/vtl_tool_button.h"

namespace vantrel {

VTLToolButton::VTLToolButton(QWidget *parent, const QString &text, bool checkable, bool checked) : QToolButton(parent)
{
    setText(text);
    // Must precede setChecked, which Qt ignores on non-checkable buttons.
    setCheckable(checkable);
    setChecked(checked);
}

}  // namespace vantrel
