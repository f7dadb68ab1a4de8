#include "commonwidgets/vtl_status_bar.h"

#include "vantrelcore/core_conf.h"
#include "vantrelcore/core_def.h"

#include <QPalette>

namespace vantrel {

using vantrelcore::CoreDef;
using vantrelcore::log_manager_glbl;

VTLStatusBar::VTLStatusBar(QWidget *parent)
    : QStatusBar(parent), floating_status_font_metrics(font())
{
    status_label = new QLabel(this);
    status_label->setAlignment(Qt::AlignRight);
    addWidget(status_label, 1);
    // The floating label belongs to the window, over which it floats. Without a window
    // the bar keeps it (hidden) and messages fall back to the label inside the bar.
    floating_status_label = new VTLFloatingLabel(parent ? parent : this);
    floating_status_label->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // Created hidden: a child of an already visible window would otherwise show up at once as
    // an empty box in its top-left corner, before any message.
    floating_status_label->hide();
    floating_status_font_metrics = QFontMetrics(floating_status_label->font());
    hide_status_bar_timer = new QTimer(this);
    connect(hide_status_bar_timer, &QTimer::timeout, this, &VTLStatusBar::_on_status_bar_timer);
}

void VTLStatusBar::showMessage(const QString &message, int msecs)
{
    QStatusBar::showMessage(message, msecs);
    if (!message.isEmpty()) {
        show();
        set_timer_to_hide(msecs);
    }
}

void VTLStatusBar::_show_floating(const QString &message)
{
    QWidget *owner = parentWidget();
    if (!owner)
        throw vantrelcore::VTLError(QStringLiteral("The status bar has no window to float over"));
    const int msg_width = floating_status_font_metrics.horizontalAdvance(message);
    const int msg_height = floating_status_font_metrics.height();
    floating_status_label->setText(message);
    const QRect screen_rect = owner->window()->geometry();
    const int w = screen_rect.width();
    const int h = screen_rect.height();
    floating_status_label->setGeometry(w - msg_width - 38, h - msg_height - 10, msg_width + 10, msg_height + 5);
    const QColor color = palette().color(QPalette::Window);
    floating_status_label->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3)")
                                             .arg(color.red())
                                             .arg(color.green())
                                             .arg(color.blue()));
    floating_status_label->show();
    // Widgets the window creates later (a new tab's page) would otherwise be stacked over it.
    floating_status_label->raise();
}

void VTLStatusBar::showMessage2(const QString &message, int msecs, bool use_floating_label)
{
    if (use_floating_label) {
        try {
            _show_floating(message);
        } catch (...) {
            floating_status_label->setText(QString());
            floating_status_label->hide();
            use_floating_label = false;
            if (CoreDef::DEBUG)
                log_manager_glbl.get_logger().warning(QStringLiteral("Could not display floating status label"), true);
        }
    }
    if (!use_floating_label) {
        status_label->setText(message);
        if (!message.isEmpty())
            show();
    }
    if (!message.isEmpty())
        set_timer_to_hide(msecs);
}

void VTLStatusBar::clearMessage()
{
    QStatusBar::clearMessage();
    status_label->setText(QString());
}

void VTLStatusBar::clear_messages_and_hide()
{
    clearMessage();
    status_label->setText(QString());
    hide();
    floating_status_label->setText(QString());
    floating_status_label->hide();
}

bool VTLStatusBar::has_messages() const
{
    return !currentMessage().isEmpty() || !status_label->text().isEmpty() ||
           !floating_status_label->text().isEmpty();
}

void VTLStatusBar::set_timer_to_hide(int msecs)
{
    try {
        time_to_hide = QDateTime::currentDateTime().addMSecs(msecs);
        // A negative time is taken as 0: Qt runs no timeouts for a negative interval, and the
        // message would then never go away.
        if (!hide_status_bar_timer->isActive())
            hide_status_bar_timer->start(qMax(0, msecs));
    } catch (...) {
        // Neither the date arithmetic nor starting the timer raises in practice, so no test
        // reaches this line; were it to happen, nothing is left on screen without a way to hide.
        clear_messages_and_hide();
    }
}

void VTLStatusBar::_on_status_bar_timer()
{
    if (QDateTime::currentDateTime() >= time_to_hide) {
        clear_messages_and_hide();
        hide_status_bar_timer->stop();
    }
}

}  // namespace vantrel
