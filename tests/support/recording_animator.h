#pragma once
// A widget animator that records the highlights it is asked for instead of showing them.

#include "commonwidgets/widget_animator.h"

#include <QList>
#include <utility>

namespace testsupport {

class RecordingAnimator : public vantrel::WidgetAnimator {
public:
    using WidgetAnimator::WidgetAnimator;
    void highlight_widget(QWidget *widget, int highlight_for_msec) override { asked << std::pair{widget, highlight_for_msec}; }
    QList<std::pair<QWidget *, int>> asked;
};

}  // namespace testsupport
