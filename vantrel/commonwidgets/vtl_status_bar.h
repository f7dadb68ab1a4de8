#pragma once
// The main window's status bar: hidden while there is nothing to say, it shows a message
// for a given time and hides itself again. GUI thread.

#include "commonwidgets/vtl_floating_label.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace vantrel {

// Messages appear as the bar's own temporary message (showMessage), in the label inside
// the bar, or in a floating label over the window's bottom-right corner (showMessage2).
class VTLStatusBar : public QStatusBar {
public:
    explicit VTLStatusBar(QWidget *parent = nullptr);

    // These redefine QStatusBar's operations of the same names (which are not virtual):
    // callers hold the bar as a VTLStatusBar.
    void showMessage(const QString &message, int msecs);
    void showMessage2(const QString &message, int msecs, bool use_floating_label = true);
    void clearMessage();

    void clear_messages_and_hide();
    bool has_messages() const;
    void set_timer_to_hide(int msecs);

    QLabel *status_label = nullptr;
    VTLFloatingLabel *floating_status_label = nullptr;
    QFontMetrics floating_status_font_metrics;
    QTimer *hide_status_bar_timer = nullptr;
    QDateTime time_to_hide;

private:
    void _on_status_bar_timer();
    void _show_floating(const QString &message);
};

}  // namespace vantrel
