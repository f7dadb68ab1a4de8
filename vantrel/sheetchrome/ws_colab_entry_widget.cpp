/*
 * Holds what the trail entries have in common: filling the labels from the entry and keeping the
 * text label tall enough. A derived constructor hands in its labels only after building its form,
 * because this base is constructed before they exist.
 */
#include "sheetchrome/ws_colab_entry_widget.h"

#include <QEvent>

#include "runtimecontext/app_state.h"
#include "sheetchrome/colab_text.h"

namespace vantrel {

WSColabEntryWidget::WSColabEntryWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                       std::optional<vantrelcore::ActivityLog> activity_log)
    : QWidget(parent), runtimecontext(runtimecontext), logger(vantrelcore::log_manager_glbl.get_logger()),
      activity_log(std::move(activity_log))
{
}

bool WSColabEntryWidget::_is_dark_mode() const { return runtimecontext && runtimecontext->is_dark_mode; }

void WSColabEntryWidget::_show_entry(QLabel *date_time_label, QLabel *content_label) const
{
    if (!activity_log)
        return;
    // Entries come from other people and from nodes too: never read as markup.
    colab_text::show_plain_text(content_label, activity_log->activity_text());
    if (activity_log->log_time().isValid())
        date_time_label->setText(colab_text::entry_time_text(activity_log->log_time()));
}

void WSColabEntryWidget::_keep_wrapped_text_whole(QLabel *content_label)
{
    content_label->installEventFilter(this);
}

bool WSColabEntryWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            // Qt sets the new width before sending the resize, so width() is current. Testing for
            // inequality lets the minimum shrink again when the entry widens, and keeps the resize
            // it causes from setting it twice.
            const int needed = label->heightForWidth(label->width());
            if (needed > 0 && label->minimumHeight() != needed)
                label->setMinimumHeight(needed);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
