/*
 * Builds one system activity line: the base class keeps the entry and fills the labels, while this
 * class supplies the form and its colours.
 */
#include "sheetchrome/ws_colab_activity_widget.h"

namespace vantrel {

WSColabActivityWidget::WSColabActivityWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                             std::optional<vantrelcore::ActivityLog> activity_log)
    : WSColabEntryWidget(parent, runtimecontext, std::move(activity_log))
{
    // The form comes first, since the calls after it use labels that setupUi creates.
    ui.setupUi(this);
    _set_colors_for_mode();
    _show_entry(ui.date_time_label, ui.content_label);
    _keep_wrapped_text_whole(ui.content_label);
}

void WSColabActivityWidget::_set_colors_for_mode()
{
    const bool failed = activity_log && activity_log->activity_state() == vantrelcore::ActivityState::ERROR_;
    const QString background = _is_dark_mode() ? QStringLiteral("background-color: rgb(36, 36, 36); ")
                                               : QStringLiteral("background-color: lightgray; ");
    // Without a failure no colour is set, so the text keeps its usual one.
    const QString colour = failed ? QStringLiteral("color: rgb(255, 72, 59); ") : QString();
    ui.content_label->setStyleSheet(background + colour + QStringLiteral("border-radius: 5px; padding: 2px 2px 2px 2px;"));
}

}  // namespace vantrel
