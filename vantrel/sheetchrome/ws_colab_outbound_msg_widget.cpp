/*
 * Builds the bubble for the current user's own comment, with the shared base filling in text and
 * time.
 */
#include "sheetchrome/ws_colab_outbound_msg_widget.h"

namespace vantrel {

WSColabOutboundMsgWidget::WSColabOutboundMsgWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                                   std::optional<vantrelcore::ActivityLog> activity_log)
    : WSColabEntryWidget(parent, runtimecontext, std::move(activity_log))
{
    // Must run before the calls that style, fill and watch the labels it creates.
    ui.setupUi(this);
    _set_colors_for_mode();
    _show_entry(ui.date_time_label, ui.content_label);
    _keep_wrapped_text_whole(ui.content_label);
}

void WSColabOutboundMsgWidget::_set_colors_for_mode()
{
    // Each sheet replaces the previous one whole, so both carry radius and padding.
    ui.content_label->setStyleSheet(
        _is_dark_mode() ? QStringLiteral("background-color: rgb(0, 92, 75); border-radius: 10px; padding: 5px 5px 5px 5px;")
                        : QStringLiteral("background-color: rgb(217, 253, 211); border-radius: 10px; padding: 5px 5px 5px 5px;"));
}

}  // namespace vantrel
