#pragma once
// One system activity line of the activity trail: the time above the activity's text.

#include "ui_teamevent_layout.h"

namespace vantrel {

// The generated form; setupUi gives the widget its name whatever name it had before.
class TeameventLayout : public Ui::TeameventLayout {
public:
    void setupUi(QWidget *ws_colab_activity_widget)
    {
        ws_colab_activity_widget->setObjectName(QString());
        Ui::TeameventLayout::setupUi(ws_colab_activity_widget);
    }
};

}  // namespace vantrel
