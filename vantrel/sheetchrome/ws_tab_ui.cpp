/*
 * Builds the worksheet page and looks after its split between table and activity section. The
 * widgets are laid out on the parent page, not on this object, which serves as their holder and as
 * event filter. The first split is taken from the screen width, and the filter divides the
 * splitter's own width again if the activity section is shown without any. The toolbar extras sit
 * outside the page, so the destructor has to delete them itself.
 */
#include "sheetchrome/ws_tab_ui.h"

#include <QHeaderView>
#include <QScreen>

#include "commonwidgets/vtl_status_bar.h"
#include "runtimecontext/app_state.h"
#include "shared/app_def.h"

namespace vantrel {

WSTabUI::WSTabUI(QWidget *parent, runtimecontext::AppState *runtimecontext, int tab_id,
                 std::function<void()> on_comment_entry)
    : QWidget(parent), runtimecontext(runtimecontext), tab_id(tab_id), _on_comment_entry(std::move(on_comment_entry))
{
    // The parent must be a real widget without a layout: the core step installs one on it and asks
    // it for its window.
    _create_widgets_core();
    _create_widgets_additional();
}

WSTabUI::~WSTabUI()
{
    // The extras live on the shared toolbar, outside the page: they go with the page. A
    // toolbar entry deletes the widget it carries.
    for (QPointer<QAction> *entry : {&toolbar_spacer_action, &mini_hist_action, &toolbar_spacer_right_most_action,
                                     &toolbar_spacer_hist_sampling_action, &pivot_summary_frame_action,
                                     &action_filter_hist_show_low, &action_filter_hist_show_high})
        delete entry->data();
    // The entries went first and took the widgets they carried with them, which turned those
    // pointers null, and deleting null does nothing. What is still deleted here are extras that no
    // entry carried.
    delete popup_menu_mini_hist.data();
    delete mini_hist.data();
    delete toolbar_spacer.data();
    delete toolbar_spacer_right_most.data();
    delete toolbar_spacer_hist_sampling.data();
    delete pivotSummaryFrame.data();
}

// Null without an application state, so callers have to test the result; the same holds for the
// next two getters.
QToolBar *WSTabUI::toolbar() const { return runtimecontext ? runtimecontext->toolbar : nullptr; }

VTLStatusBar *WSTabUI::statusbar() const { return runtimecontext ? runtimecontext->statusbar : nullptr; }

QTabWidget *WSTabUI::tab_holder() const { return runtimecontext ? runtimecontext->tab_holder : nullptr; }

void WSTabUI::_create_widgets_core()
{
    QWidget *page = parentWidget();
    main_v_layout = new QVBoxLayout(page);
    main_v_layout->setContentsMargins(0, 0, 0, 0);
    main_v_layout->setObjectName(QStringLiteral("main_v_layout"));

    splitter = new QSplitter(page);
    splitter->setOrientation(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));

    // A splitter lines up its children in the order they are created. The left section must
    // therefore be made before the right one, which the event filter looks up at index 1.
    left_section_widget = new QWidget(splitter);
    left_section_widget->setObjectName(QStringLiteral("left_section_widget"));
    QSizePolicy left_policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretches, 5 here and 1 on the right section, weigh how the splitter shares out width
    // when the page grows.
    left_policy.setHorizontalStretch(5);
    left_policy.setVerticalStretch(0);
    left_policy.setHeightForWidth(left_section_widget->sizePolicy().hasHeightForWidth());
    left_section_widget->setSizePolicy(left_policy);

    left_section_v_layout = new QVBoxLayout(left_section_widget);
    left_section_v_layout->setContentsMargins(0, 0, 0, 0);
    left_section_v_layout->setObjectName(QStringLiteral("left_section_v_layout"));

    table_view = new WSTableView(left_section_widget);
    // Hidden explicitly, as are the busy label and the progress bar, so that showing the page does
    // not bring them up with it.
    table_view->setVisible(false);
    // The same object as left_section_v_layout, since a layout built on a widget becomes that
    // widget's layout.
    vbox_layout = left_section_widget->layout();
    vbox_layout->setContentsMargins(0, 0, 0, 0);
    vbox_layout->setSpacing(0);

    // The tab number keeps the names of different pages apart: tab 3 has tableView_3 and
    // tab_busy_label3.
    table_view->setObjectName(QStringLiteral("tableView_") + QString::number(tab_id));
    table_view->setContentsMargins(0, 0, 0, 0);
    table_view->setSelectionMode(QAbstractItemView::SingleSelection);
    table_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_view_font = QFont();
    table_view_font.setPointSize(table_view_font.pointSize() + AppDef::TBL_VIEW_FONT_SIZE_INCREMENT);
    table_view->setFont(table_view_font);
    // Row height follows the enlarged font: 11 points give rows of 11 pixels plus the increment.
    table_view->verticalHeader()->setDefaultSectionSize(table_view_font.pointSize()
                                                        + AppDef::TBL_VIEW_VERTICAL_HEADER_INCREMENT);
    table_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With this policy a right click only emits customContextMenuRequested; the cells get the same
    // setting below.
    table_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    table_view->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignAbsolute);
    table_view->setContextMenuPolicy(Qt::CustomContextMenu);
    table_view->horizontalHeader()->setSectionsMovable(false);
    // Hidden columns are drawn as hairlines of 1 pixel; the style's minimum section size (some
    // 20 pixels) would otherwise widen them back into empty but visible columns.
    table_view->horizontalHeader()->setMinimumSectionSize(1);
    left_section_v_layout->addWidget(table_view);

    tab_is_busy_label = new QLabel(left_section_widget);
    tab_is_busy_label->setObjectName(QStringLiteral("tab_busy_label") + QString::number(tab_id));
    // The busy message is the tab's own text, never markup.
    tab_is_busy_label->setTextFormat(Qt::PlainText);
    tab_is_busy_label->setText(QString());
    tab_is_busy_label->setVisible(false);
    tab_is_busy_label->setAlignment(Qt::AlignCenter);
    left_section_v_layout->addWidget(tab_is_busy_label, 0, Qt::AlignHCenter);

    // Created on the page, but adding it to the left layout makes the left section its parent.
    progress_bar = new QProgressBar(page);
    progress_bar_size_policy = QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    progress_bar_size_policy.setHorizontalStretch(1);
    progress_bar_size_policy.setVerticalStretch(0);
    progress_bar->setSizePolicy(progress_bar_size_policy);
    progress_bar->setVisible(false);
    left_section_v_layout->addWidget(progress_bar);

    right_section_widget = new QWidget(splitter);
    right_section_widget->setObjectName(QStringLiteral("right_section_widget"));
    QSizePolicy right_policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    right_policy.setHorizontalStretch(1);
    right_policy.setVerticalStretch(0);
    right_policy.setHeightForWidth(left_policy.hasHeightForWidth());
    right_section_widget->setSizePolicy(right_policy);

    right_section_v_layout = new QVBoxLayout(right_section_widget);
    right_section_v_layout->setContentsMargins(0, 0, 0, 0);
    right_section_v_layout->setObjectName(QStringLiteral("right_section_v_layout"));
    colab_widget = new WSColabWidget(right_section_widget, runtimecontext, _on_comment_entry);
    right_section_v_layout->addWidget(colab_widget);

    main_v_layout->addWidget(splitter);

    // The page has not been laid out yet, so the screen stands in for its width. Without a screen
    // the split is {0, 0}.
    const QScreen *screen = page->window()->screen();
    _split_sections(screen ? screen->geometry().width() : 0);
    right_section_widget->setVisible(false);
    // Installed last, when the splitter and both sections exist, as the filter relies on them.
    right_section_widget->installEventFilter(this);
}

QList<int> WSTabUI::initial_split(int screen_width)
{
    // The cast drops the fraction and the right side gets the remainder, so both add up to the
    // full width: if the product for 1001 pixels is 800.8, the result is {800, 201}.
    const int left = static_cast<int>(screen_width * AppDef::SHEETVIEW_LEFT_SECTION_SCREEN_PERCENT);
    return {left, screen_width - left};
}

void WSTabUI::_split_sections(int width)
{
    // The splitter fits the sizes to the room it really has, so a width larger than the page still
    // gives the right proportions.
    splitter->setSizes(initial_split(width));
}

// Only a section without width is resized, so one that already has room keeps it. The event is
// then passed on to the base class, and the section is shown as usual.
bool WSTabUI::eventFilter(QObject *watched, QEvent *event)
{
    // A page laid out while the section was closed gives it no width when it opens.
    if (watched == right_section_widget && event->type() == QEvent::Show && splitter->sizes().value(1) <= 0)
        _split_sections(splitter->width());
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantrel
