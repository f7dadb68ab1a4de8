#pragma once
// One system activity line of the activity trail: the time above the activity's text.

#include "ui_teamevent_layout.h"

namespace vantrel {

// The generated form; setupUi gives the widget its name whatever name it had before.
// Height beyond what the two fixed rows ask for is spread by the box layout around them (the
// top spacer is an empty layout item, which the layout does not grow); the activity trail
// gives each entry only the height it asks for, so its time and text always sit together.
// The form compiler keeps the two spacers as members (verticalSpacer, horizontalSpacer) where a
// hand-written form would make them local: nothing reads them, and the layouts own them either
// way.
class TeameventLayout : public Ui::TeameventLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    TeameventLayout() : Ui::TeameventLayout() {}

    void setupUi(QWidget *ws_colab_activity_widget)
    {
        ws_colab_activity_widget->setObjectName(QString());
        Ui::TeameventLayout::setupUi(ws_colab_activity_widget);
    }
};

}  // namespace vantrel
