// The worksheet's extras on the shared toolbar: made once per page, put on the toolbar while
// the worksheet is the current tab, and the filter offer of the mini histogram's bars.
#include "sheetchrome/ws_tab_ui.h"

#include <QBarSeries>
#include <QCursor>
#include <QTabBar>

#include "glyphstore/icon_manager.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

namespace vantrel {

void WSTabUI::_create_widgets_additional()
{
    toolbar_spacer = new QWidget();
    toolbar_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    mini_hist = new MiniHist(toolbar(), [this] { _on_mini_hist_vtl_click_handler(); }, runtimecontext);
    mini_hist_filter_action_low_op = QStringLiteral(">");
    mini_hist_filter_action_low_val = 0.0;
    mini_hist_filter_action_high_op = QStringLiteral("<");
    mini_hist_filter_action_high_val = 0.0;
    mini_hist_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mini_hist_size_policy.setHorizontalStretch(0);
    mini_hist_size_policy.setVerticalStretch(0);
    mini_hist->setSizePolicy(mini_hist_size_policy);
    mini_hist->setMaximumSize(AppDef::M_HIST_WITH_LABELS_MAX_WIDTH, AppDef::M_HIST_MIN_MAX_HEIGHT);

    _create_quick_pivot_summary_frame();

    toolbar_spacer_hist_sampling = new QWidget();
    toolbar_spacer_hist_sampling->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolbar_spacer_hist_sampling->setFixedSize(6, 1);

    // No tab bar was pressed yet for this page. A page built without a main window (a bare
    // application state, as in tools and tests) has no tab area whose press could be reset.
    if (QTabWidget *holder = tab_holder())
        holder->tabBar()->setProperty("previous_index", -1);

    toolbar_spacer_right_most = new QWidget();
    toolbar_spacer_right_most->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toolbar_spacer_right_most->setFixedSize(3, 1);
}

void WSTabUI::_create_quick_pivot_summary_frame()
{
    pivotSummaryFrame = new QFrame(this);
    pivotSummaryFrame->setObjectName(QStringLiteral("pivotSummaryFrame"));
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(pivotSummaryFrame->sizePolicy().hasHeightForWidth());
    pivotSummaryFrame->setSizePolicy(policy);
    pivotSummaryFrame->setFrameShape(QFrame::NoFrame);

    verticalLayout = new QVBoxLayout(pivotSummaryFrame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(5, 0, 10, 0);

    QFont font;
    font.setPointSize(font.pointSize() + 2);
    const auto add_label = [&](const char *name, const QString &text) {
        auto *label = new QLabel(pivotSummaryFrame);
        label->setObjectName(QLatin1String(name));
        policy.setHeightForWidth(label->sizePolicy().hasHeightForWidth());
        label->setSizePolicy(policy);
        label->setFont(font);
        label->setText(text);
        verticalLayout->addWidget(label);
        return label;
    };
    quickPivotHeaderLabel = add_label("quickPivotHeaderLabel", QStringLiteral("Quick Pivot Summary"));
    quickPivotColLabel = add_label("quickPivotColLabel", QStringLiteral("Column "));
    quickPivotCellSummaryLabel = add_label("quickPivotCellSummaryLabel", QStringLiteral("Avg of "));
}

QAction *WSTabUI::_place_on_toolbar(QToolBar *bar, QPointer<QAction> &entry, QWidget *widget)
{
    if (!entry) {
        entry = bar->addWidget(widget);
    } else {
        // The same entry goes back to the end of the toolbar; taking it off first keeps it
        // from standing twice when no remove_actions() came between.
        bar->removeAction(entry);
        bar->addAction(entry);
    }
    entry->setVisible(false);
    return entry;
}

// Every visit reuses the page's entries, filter offers and menu rather than making new ones:
// a toolbar entry made by addWidget owns its widget, so a second entry for the same widget
// would claim it twice, and entries made afresh on each tab switch would pile up on the
// toolbar's children until the page closes. What a visit sees is the same: the strip at the
// end of the toolbar, hidden, the offers with their neutral text, one handler each.
void WSTabUI::insert_actions()
{
    toolbar_mini_hist_actions.clear();
    toolbar_other_actions.clear();
    QToolBar *bar = toolbar();
    if (!bar || !mini_hist)
        return;
    toolbar_mini_hist_actions << _place_on_toolbar(bar, toolbar_spacer_action, toolbar_spacer);
    toolbar_mini_hist_actions << _place_on_toolbar(bar, mini_hist_action, mini_hist);

    // The filter offers and their menu are made once; each visit gives the entries what new
    // ones would have: the neutral text until a bar is clicked, and shown, also when the last
    // hide_mini_hist() hid them. Their enabled state is left alone: it is the worksheet's
    // readiness, which the tab sets on them and which a visit does not change.
    for (QPointer<QAction> *offer : {&action_filter_hist_show_low, &action_filter_hist_show_high}) {
        if (!*offer) {
            *offer = new QAction(bar);
            if (runtimecontext && runtimecontext->icons)
                (*offer)->setIcon(runtimecontext->icons->filter_to_show_icon());
        }
        (*offer)->setText(QStringLiteral("Filter to show x"));
        (*offer)->setVisible(true);
        toolbar_mini_hist_actions << offer->data();
    }
    action_filter_hist_show_low->setObjectName(QStringLiteral("action_filter_hist_show_low"));
    action_filter_hist_show_high->setObjectName(QStringLiteral("action_filter_hist_show_high"));
    if (!popup_menu_mini_hist) {
        popup_menu_mini_hist = new QMenu(mini_hist);
        popup_menu_mini_hist->addAction(action_filter_hist_show_low);
        popup_menu_mini_hist->addAction(action_filter_hist_show_high);
    }

    toolbar_mini_hist_actions << _place_on_toolbar(bar, toolbar_spacer_right_most_action, toolbar_spacer_right_most);
    toolbar_other_actions << _place_on_toolbar(bar, toolbar_spacer_hist_sampling_action, toolbar_spacer_hist_sampling);
    toolbar_other_actions << _place_on_toolbar(bar, pivot_summary_frame_action, pivotSummaryFrame);
}

void WSTabUI::remove_actions()
{
    QToolBar *bar = toolbar();
    if (!bar)
        return;
    for (const QList<QAction *> *list : {&toolbar_mini_hist_actions, &toolbar_other_actions})
        for (QAction *action : *list)
            if (action)
                bar->removeAction(action);
}

void WSTabUI::display_mini_hist()
{
    for (QAction *action : std::as_const(toolbar_mini_hist_actions))
        if (action)
            action->setVisible(true);
}

void WSTabUI::hide_mini_hist()
{
    for (QAction *action : std::as_const(toolbar_mini_hist_actions))
        if (action)
            action->setVisible(false);
}

void WSTabUI::_on_mini_hist_vtl_click_handler()
{
    const MiniHistChartView *view = mini_hist->vtl_stats_chart_view;
    const int index = view->current_series_pos;
    const QList<double> &edges = view->bin_edges;
    const qsizetype bars = std::min(view->hist_values.size(), edges.size() - 1);
    // A press beside the bars (or before any histogram is drawn) names no bar.
    if (index < 0 || index >= bars)
        return;
    const bool vertical = view->series && view->series->type() == QAbstractSeries::SeriesTypeBar;

    double low = 0.0;
    double high = 0.0;
    if (vertical) {
        low = edges.at(index);
        high = edges.at(index + 1);
    } else {
        low = high = index == 0 ? edges.at(0) : edges.at(index + 1);
    }

    QString low_op;
    QString high_op;
    double low_val = 0.0;
    double high_val = 0.0;
    if (index == 0) {
        low_op = vertical ? QStringLiteral("<") : QStringLiteral("==");
        high_op = vertical ? QStringLiteral(">=") : QStringLiteral("!=");
        low_val = high_val = high;
    } else if (index + 2 == edges.size()) {
        low_op = vertical ? QStringLiteral("<") : QStringLiteral("!=");
        high_op = vertical ? QStringLiteral(">=") : QStringLiteral("==");
        low_val = high_val = low;
    } else {
        low_op = QStringLiteral(">=");
        high_op = QStringLiteral("<");
        low_val = low;
        high_val = high;
    }
    // The offers keep the raw edges, not their display texts: see the members' comment.
    mini_hist_filter_action_low_op = low_op;
    mini_hist_filter_action_low_val = low_val;
    mini_hist_filter_action_high_op = high_op;
    mini_hist_filter_action_high_val = high_val;

    const auto label = [this](const QString &op, double value) {
        return QStringLiteral("Filter to keep ") + op + QLatin1Char(' ')
               + QString::fromStdString(vtl_number_format_util.format_number(value));
    };
    if (action_filter_hist_show_low)
        action_filter_hist_show_low->setText(label(low_op, low_val));
    if (action_filter_hist_show_high)
        action_filter_hist_show_high->setText(label(high_op, high_val));
    if (popup_menu_mini_hist)
        popup_menu_mini_hist->popup(QCursor::pos() + QPoint(5, 15));
}

}  // namespace vantrel
