#pragma once
// WSColabInboundMsgWidget: a comment bubble for a comment another user wrote: the author in
// bold, the time and the text, at the left of the trail. GUI thread.

#include "forms/incomingnote_layout.h"
#include "sheetchrome/ws_colab_entry_widget.h"

namespace vantrel {

class WSColabInboundMsgWidget : public WSColabEntryWidget {
public:
    WSColabInboundMsgWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                            std::optional<vantrelcore::ActivityLog> activity_log);

    QLabel *content_label() const override { return ui.content_label; }

    IncomingnoteLayout ui;

private:
    void _set_colors_for_mode();
};

}  // namespace vantrel
