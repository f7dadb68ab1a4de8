#pragma once
// WSTabUI: the widget tree of one worksheet page (a splitter with the table view, the busy
// notice and the progress bar on the left and the collaboration panel on the right) and the
// worksheet's extras for the main window's shared toolbar: the column mini histogram with its
// two filter offers, a quick pivot summary frame and spacers. The page's widgets hang on the
// page widget; the toolbar extras are made once and deleted with this object. GUI thread.

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSizePolicy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "commonwidgets/mini_hist.h"
#include "shared/number_format_util.h"
#include "sheetchrome/colab_task.h"
#include "sheetchrome/ws_colab_widget.h"

namespace runtimecontext {
class AppState;
}

namespace vantrel {

class VTLStatusBar;

// The worksheet's table view. It exposes the rectangle form of setSelection, which the column
// highlight uses.
class WSTableView : public QTableView {
public:
    using QTableView::QTableView;
    using QTableView::setSelection;
};

class WSTabUI : public QWidget {
public:
    // `parent` is the worksheet tab's page widget; `on_comment_entry` is called after the user
    // has added a comment to the worksheet.
    WSTabUI(QWidget *parent, runtimecontext::AppState *runtimecontext, int tab_id,
            std::function<void()> on_comment_entry);
    ~WSTabUI() override;

    // The main window's shared widgets, read from the application state at each call.
    QToolBar *toolbar() const;
    VTLStatusBar *statusbar() const;
    QTabWidget *tab_holder() const;

    // The table's and the activity section's first sizes on a screen `screen_width` pixels wide.
    static QList<int> initial_split(int screen_width);

    // Puts the extras at the end of the shared toolbar, hidden; takes them off again.
    void insert_actions();
    void remove_actions();
    // Shows or hides the five entries of the mini-histogram strip.
    void display_mini_hist();
    void hide_mini_hist();

    // The page widget handed in as `parent` is not kept in a member of its own: it is this
    // widget's Qt parent, and QObject already names its getter parent(); parentWidget()
    // returns it as a widget.
    runtimecontext::AppState *const runtimecontext;
    const int tab_id;

    // ---- The page.
    QVBoxLayout *main_v_layout = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *left_section_widget = nullptr;
    QVBoxLayout *left_section_v_layout = nullptr;
    // Null once the worksheet has let go of it (after its tab was closed).
    QPointer<WSTableView> table_view;
    QLayout *vbox_layout = nullptr;
    QFont table_view_font;
    QLabel *tab_is_busy_label = nullptr;
    QProgressBar *progress_bar = nullptr;
    QSizePolicy progress_bar_size_policy;
    QWidget *right_section_widget = nullptr;
    QVBoxLayout *right_section_v_layout = nullptr;
    WSColabWidget *colab_widget = nullptr;

    // ---- The toolbar extras (null once the main window has deleted its toolbar).
    QPointer<QWidget> toolbar_spacer;
    QPointer<MiniHist> mini_hist;
    // The two filter offers of the last bar click: operator and bin edge. The edge is kept as
    // the raw value and only the menu entry shows it formatted: the formatted text is rounded
    // to a few decimals, so a filter built from it would cut beside the bar's edge and split
    // the clicked bar's rows, and it is written with the locale's decimal point, which under
    // a comma locale would not read as a number in a filter expression at all.
    QString mini_hist_filter_action_low_op = QStringLiteral(">");
    double mini_hist_filter_action_low_val = 0.0;
    QString mini_hist_filter_action_high_op = QStringLiteral("<");
    double mini_hist_filter_action_high_val = 0.0;
    QSizePolicy mini_hist_size_policy;
    NumberFormatUtil vtl_number_format_util;
    QPointer<QFrame> pivotSummaryFrame;
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *quickPivotHeaderLabel = nullptr;
    QLabel *quickPivotColLabel = nullptr;
    QLabel *quickPivotCellSummaryLabel = nullptr;
    QPointer<QWidget> toolbar_spacer_hist_sampling;
    QPointer<QWidget> toolbar_spacer_right_most;

    // The toolbar entries of the last insert_actions(): the strip (expanding spacer, mini
    // histogram, the two filter offers, 3-pixel spacer) and the others (6-pixel spacer, pivot
    // frame).
    QList<QAction *> toolbar_mini_hist_actions;
    QList<QAction *> toolbar_other_actions;
    QPointer<QAction> toolbar_spacer_action;
    QPointer<QAction> mini_hist_action;
    QPointer<QAction> action_filter_hist_show_low;
    QPointer<QAction> action_filter_hist_show_high;
    QPointer<QMenu> popup_menu_mini_hist;
    QPointer<QAction> toolbar_spacer_right_most_action;
    QPointer<QAction> toolbar_spacer_hist_sampling_action;
    QPointer<QAction> pivot_summary_frame_action;

protected:
    // Opens the activity section at its share of the page when the splitter left it no room.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Splits `width` between the table and the activity section.
    void _split_sections(int width);
    void _create_widgets_core();
    void _create_widgets_additional();
    void _create_quick_pivot_summary_frame();
    // The mini histogram's bar click: sets the two filter offers from the clicked bar and
    // opens their menu beside the pointer. A press beside the bars changes nothing.
    void _on_mini_hist_vtl_click_handler();
    // Appends the entry of `widget` to the toolbar (made on the first call, the same entry
    // afterwards), hidden.
    QAction *_place_on_toolbar(QToolBar *bar, QPointer<QAction> &entry, QWidget *widget);

    std::function<void()> _on_comment_entry;
};

}  // namespace vantrel
