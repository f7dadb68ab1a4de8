#pragma once
// The activity panel of a worksheet: the scrolling trail above a comment editor and its add button.

#include "ui_teamfeed_layout.h"

namespace vantrel {

// The generated form; setupUi gives the widget its name whatever name it had before.
class TeamfeedLayout : public Ui::TeamfeedLayout {
public:
    // A new form refers to nothing until setupUi has run: the generated members are plain
    // pointers, which a form made without an initialiser would otherwise leave unset.
    TeamfeedLayout() : Ui::TeamfeedLayout() {}

    void setupUi(QWidget *ws_colab_widget)
    {
        ws_colab_widget->setObjectName(QString());
        Ui::TeamfeedLayout::setupUi(ws_colab_widget);
    }
};

}  // namespace vantrel
