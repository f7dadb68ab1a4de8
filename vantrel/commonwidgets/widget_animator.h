#pragma once
// Gives a widget a temporary look: adds style declarations to its style sheet and puts
// the previous sheet back after a delay. GUI thread only; never raises.

#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QString>

class QWidget;

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class WidgetAnimator {
public:
    explicit WidgetAnimator(runtimecontext::AppState *runtimecontext);
    virtual ~WidgetAnimator() = default;

    // Adds `style` (declarations without selector or braces) to the widget's sheet for
    // `display_for_msec` ms. Overlapping animations of one widget are coordinated: the
    // sheet the widget had before the first of them comes back when the last one ends.
    void set_animation_to_widget(QWidget *widget, const QString &style, int display_for_msec = 3000);
    void reset_style_sheet(QWidget *widget, const QString &original_style_sheet = {});
    // Bold orange in the dark theme, bold blue in the light one. Virtual so that a test can see
    // which highlight its owner asks for without waiting for the highlight to end.
    virtual void highlight_widget(QWidget *widget, int highlight_for_msec = 3000);

    vantrelcore::Logger &logger;
    runtimecontext::AppState *runtimecontext = nullptr;
};

}  // namespace vantrel
