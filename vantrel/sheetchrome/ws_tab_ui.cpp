#include "sheetchrome/ws_tab_ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

#include "runtimecontext/app_state.h"

namespace vantrel {

WSTabUI::WSTabUI(QWidget *parent, runtimecontext::AppState *runtimecontext, int tab_id,
                 std::function<void()> on_comment_entry)
    : QWidget(parent), runtimecontext(runtimecontext), tab_id(tab_id), on_comment_entry(std::move(on_comment_entry))
{
    setObjectName(QStringLiteral("ws_tab_ui_") + QString::number(tab_id));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (parent && !parent->layout()) {
        auto *page_layout = new QVBoxLayout(parent);
        page_layout->setContentsMargins(0, 0, 0, 0);
        page_layout->addWidget(this);
    }

    auto *body = new QHBoxLayout();
    outer->addLayout(body, 1);

    auto *left = new QVBoxLayout();
    body->addLayout(left, 1);
    table_view = new WSTableView(this);
    table_view->setObjectName(QStringLiteral("tableView_") + QString::number(tab_id));
    table_view->setSelectionMode(QAbstractItemView::SingleSelection);
    table_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_view->setContextMenuPolicy(Qt::CustomContextMenu);
    table_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    table_view->horizontalHeader()->setSectionsClickable(true);
    left->addWidget(table_view, 1);

    tab_is_busy_label = new QLabel(this);
    tab_is_busy_label->setObjectName(QStringLiteral("tab_is_busy_label"));
    tab_is_busy_label->setTextFormat(Qt::PlainText);
    tab_is_busy_label->setAlignment(Qt::AlignCenter);
    tab_is_busy_label->setVisible(false);
    left->addWidget(tab_is_busy_label, 1);

    progress_bar = new QProgressBar(this);
    progress_bar->setObjectName(QStringLiteral("progress_bar"));
    progress_bar->setVisible(false);
    left->addWidget(progress_bar);

    right_section_widget = new QWidget(this);
    right_section_widget->setObjectName(QStringLiteral("right_section_widget"));
    right_section_widget->setVisible(false);
    body->addWidget(right_section_widget);
}

// The toolbar actions are children of the page: they leave the toolbar with it.
WSTabUI::~WSTabUI() = default;

void WSTabUI::insert_actions()
{
    remove_actions();
    action_filter_hist_show_low = new QAction(QStringLiteral("Filter low"), this);
    action_filter_hist_show_low->setObjectName(QStringLiteral("action_filter_hist_show_low"));
    action_filter_hist_show_high = new QAction(QStringLiteral("Filter high"), this);
    action_filter_hist_show_high->setObjectName(QStringLiteral("action_filter_hist_show_high"));
    for (QAction *action : {action_filter_hist_show_low.data(), action_filter_hist_show_high.data()}) {
        action->setVisible(_mini_hist_visible);
        if (runtimecontext && runtimecontext->toolbar)
            runtimecontext->toolbar->addAction(action);
    }
}

void WSTabUI::remove_actions()
{
    for (QAction *action : {action_filter_hist_show_low.data(), action_filter_hist_show_high.data()}) {
        if (!action)
            continue;
        if (runtimecontext && runtimecontext->toolbar)
            runtimecontext->toolbar->removeAction(action);
        action->deleteLater();
    }
    action_filter_hist_show_low.clear();
    action_filter_hist_show_high.clear();
}

void WSTabUI::display_mini_hist()
{
    _mini_hist_visible = true;
    for (QAction *action : {action_filter_hist_show_low.data(), action_filter_hist_show_high.data()})
        if (action)
            action->setVisible(true);
}

void WSTabUI::hide_mini_hist()
{
    _mini_hist_visible = false;
    for (QAction *action : {action_filter_hist_show_low.data(), action_filter_hist_show_high.data()})
        if (action)
            action->setVisible(false);
}

}  // namespace vantrel
