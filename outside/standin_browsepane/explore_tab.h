#pragma once
// Stand-in of the Explore tab: serves one explore task at a time. The user types a local file
// path and presses OK (a result with that file) or Cancel (a cancelled result); leaving the tab
// cancels an unanswered save or select-path task. GUI thread.

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "standin_browsebase/explore_task.h"
#include "tab/tab.h"

namespace vantrel {

class ExploreTab : public Tab {
    Q_OBJECT

public:
    ExploreTab(int tab_id, const QString &tab_name, runtimecontext::AppState *runtimecontext,
               ExploreTaskPtr explore_task = nullptr, TabState state = TabState::READY);

    bool open(const std::optional<QVariantMap> &open_dict = std::nullopt) override;
    void lost_focus() override;
    void gained_focus() override;
    void copy() override;
    void paste() override;

    virtual void update_explore_task(const ExploreTaskPtr &explore_task);
    // Ends the current task with this result (emits explore_task_finished).
    void end_task(const ExploreResultPtr &explore_result);

    ExploreTaskPtr explore_task;
    ExploreResultPtr explore_result;
    // Set once files were copied in the tab: the source of a later paste.
    ConnConfPtr source_conn_conf;

    QPointer<QLineEdit> path_lineedit;
    QPointer<QPushButton> ok_pushbutton;
    QPointer<QPushButton> cancel_pushbutton;

protected:
    void _create_actions() override {}
    void _create_widgets() override;
    void _on_ok();
    void _on_cancel();
};

}  // namespace vantrel
