#pragma once
// WSColabActivityWidget: a line of the activity trail for a system activity: the time and the
// text, the text in red when the activity failed. GUI thread.

#include "forms/teamevent_layout.h"
#include "sheetchrome/ws_colab_entry_widget.h"

namespace vantrel {

class WSColabActivityWidget : public WSColabEntryWidget {
public:
    WSColabActivityWidget(QWidget *parent, runtimecontext::AppState *runtimecontext,
                          std::optional<vantrelcore::ActivityLog> activity_log);

    QLabel *content_label() const override { return ui.content_label; }

    TeameventLayout ui;

private:
    void _set_colors_for_mode();
};

}  // namespace vantrel
