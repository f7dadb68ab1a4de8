#pragma once
// WSColabOutboundMsgWidget: a comment bubble for a comment the current user wrote: the
// time and the text, at the right of the trail. GUI thread.

#include "forms/outgoingnote_layout.h"
#include "sheetchrome/ws_colab_entry_widget.h"

namespace vantrel {

class WSColabOutboundMsgWidget : public WSColabEntryWidget {
public:
    WSColabOutboundMsgWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                             std::optional<vantrelcore::ActivityLog> activity_log);

    QLabel *content_label() const override { return ui.content_label; }

    OutgoingnoteLayout ui;

private:
    void _set_colors_for_mode();
};

}  // namespace vantrel
