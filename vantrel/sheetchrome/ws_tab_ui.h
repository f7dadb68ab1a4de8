#pragma once
// WSTabUI: the widget tree of one worksheet page: the table view (with the busy notice that
// stands in its place during a slow load), the progress bar, the right-hand section and the
// mini-histogram filter actions that the page puts into the shared toolbar. GUI thread.

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QWidget>
#include <functional>

#include "sheetchrome/colab_task.h"

namespace runtimecontext {
class AppState;
}

namespace vantrel {

// The worksheet's table view. It exposes the rectangle form of setSelection, which the column
// highlight uses.
class WSTableView : public QTableView {
public:
    using QTableView::QTableView;
    using QTableView::setSelection;
};

class WSTabUI : public QWidget {
public:
    // `on_comment_entry` is called after the user has added a comment to the worksheet.
    WSTabUI(QWidget *parent, runtimecontext::AppState *runtimecontext, int tab_id,
            std::function<void()> on_comment_entry = {});
    ~WSTabUI() override;

    // Puts the mini-histogram group into the shared toolbar (new actions each time) and takes
    // it out again.
    void insert_actions();
    void remove_actions();
    // Shows or hides the mini-histogram toolbar actions.
    void display_mini_hist();
    void hide_mini_hist();

    runtimecontext::AppState *const runtimecontext;
    const int tab_id;
    std::function<void()> on_comment_entry;

    // Null once the worksheet has let go of it (after its tab was closed).
    QPointer<WSTableView> table_view;
    QLabel *tab_is_busy_label = nullptr;
    QProgressBar *progress_bar = nullptr;
    QWidget *right_section_widget = nullptr;
    // Quick filters from the low and the high bars of the mini histogram; rebuilt by every
    // insert_actions().
    QPointer<QAction> action_filter_hist_show_low;
    QPointer<QAction> action_filter_hist_show_high;

private:
    bool _mini_hist_visible = false;
};

}  // namespace vantrel
