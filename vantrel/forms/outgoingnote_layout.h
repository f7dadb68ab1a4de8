#pragma once
// One comment bubble by the current user: the time above the bubble at the right.

#include "ui_outgoingnote_layout.h"

namespace vantrel {

// The generated form; setupUi gives the widget its name whatever name it had before.
// Height beyond what the two fixed rows ask for goes to the top spacer, which carries the top
// layout's only stretch (a spacer is an empty layout item, which a box layout would otherwise
// not grow), so the time and the bubble stay together at the bottom.
// The form compiler keeps the three spacers as members (verticalSpacer, horizontalSpacer,
// horizontalSpacer_2) where a hand-written form would make them local: nothing reads them,
// and the layouts own them either way.
class OutgoingnoteLayout : public Ui::OutgoingnoteLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    OutgoingnoteLayout() : Ui::OutgoingnoteLayout() {}

    void setupUi(QWidget *ws_colab_outbound_msg_widget)
    {
        ws_colab_outbound_msg_widget->setObjectName(QString());
        Ui::OutgoingnoteLayout::setupUi(ws_colab_outbound_msg_widget);
    }
};

}  // namespace vantrel
