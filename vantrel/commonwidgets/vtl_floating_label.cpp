/*
 * Hides the label on a press of any mouse button.
 */
#include "commonwidgets/vtl_floating_label.h"

namespace vantrel {

void VTLFloatingLabel::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    hide();
}

}  // namespace vantrel
