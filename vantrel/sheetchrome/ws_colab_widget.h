#pragma once
// WSColabWidget: the collaboration panel of a worksheet page: the worksheet's activity trail
// (comments and system activities, oldest at the top, newest kept in view) in one of the views
// of ColabTask, and a comment editor whose text the add button records as a comment.
// GUI thread.

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "forms/teamfeed_layout.h"
#include "sheetchrome/colab_task.h"
#include "sheetchrome/ws_colab_entry_widget.h"

namespace vantrelcore {
class Logger;
class WorksheetManager;
}

namespace vantrel {

class WSColabWidget : public QWidget {
public:
    // `on_comment_entry` is called after the user has added a comment.
    WSColabWidget(QWidget *parent, runtimecontext::AppState *runtimecontext, std::function<void()> on_comment_entry);

    // Rebuilds the trail from the worksheet's activity log in view `task`; none keeps the
    // current view.
    void initialize(std::shared_ptr<vantrelcore::WorksheetManager> wsm, std::optional<ColabTask> task = std::nullopt);

    // The core engine's logger.
    vantrelcore::Logger &logger;
    runtimecontext::AppState *const runtimecontext;
    // None until the first initialize().
    std::shared_ptr<vantrelcore::WorksheetManager> wsm;
    ColabTask task = ColabTask::VIEW_ALL;
    TeamfeedLayout ui;
    // The entry widgets shown, top to bottom.
    QList<WSColabEntryWidget *> widgets;

private:
    QList<vantrelcore::ActivityLog> _get_filtered_logs() const;
    bool _filter_log_by_task(const vantrelcore::ActivityLog &activity_log) const;
    void _clear_activity_widgets();
    void _append_activity_widget(const vantrelcore::ActivityLog &activity_log);
    void _add_msg_button_clicked();
    void _scroll_bar_move_to_bottom(int, int max_index);

    std::function<void()> _on_comment_entry;
};

}  // namespace vantrel
