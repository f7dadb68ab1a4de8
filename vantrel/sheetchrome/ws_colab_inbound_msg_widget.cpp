/*
 * Builds the bubble for another user's comment: the shared base fills in text and time, and the
 * author's name is added here.
 */
#include "sheetchrome/ws_colab_inbound_msg_widget.h"

#include "sheetchrome/colab_text.h"

namespace vantrel {

WSColabInboundMsgWidget::WSColabInboundMsgWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                                                 std::optional<vantrelcore::ActivityLog> activity_log)
    : WSColabEntryWidget(parent, runtimecontext, std::move(activity_log))
{
    ui.setupUi(this);
    _set_colors_for_mode();
    _show_entry(ui.date_time_label, ui.content_label);
    _keep_wrapped_text_whole(ui.content_label);
    // The member is named through this because the parameter of the same name was moved into the
    // base, and a moved-from optional still tests true. A null name becomes "unknown user"; an
    // empty one stays empty.
    if (this->activity_log) {
        const QString &name = this->activity_log->activity_username();
        // The author's name is someone else's text: escaped inside the bold markup.
        ui.username_label->setText(colab_text::bold_name_html(name.isNull() ? QStringLiteral("unknown user") : name));
    }
}

void WSColabInboundMsgWidget::_set_colors_for_mode()
{
    ui.content_label->setStyleSheet(
        _is_dark_mode() ? QStringLiteral("background-color: rgb(32, 44, 51); border-radius: 10px; padding: 5px 5px 5px 5px;")
                        : QStringLiteral("background-color: white; border-radius: 10px; padding: 5px 5px 5px 5px;"));
}

}  // namespace vantrel
