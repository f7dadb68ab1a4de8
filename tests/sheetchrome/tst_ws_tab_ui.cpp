// The worksheet page: its layout, the extras it puts on the shared toolbar (made once, taken off
// and put back with the tab's visits, deleted with the page), and the filter offer of a click on
// a bar of the mini histogram.
#include <QtTest>

#include <clocale>

#include <QApplication>
#include <QBarSeries>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <memory>

#include "sheetchrome/ws_tab_ui.h"
#include "support/fake_main_win.h"
#include "vantrelcore/worksheet/worksheet_manager.h"

using namespace vantrel;

namespace {

class Win : public testsupport::FakeMainWinBase {
public:
    Win()
    {
        toolbar->addAction(QStringLiteral("Explore"));
        toolbar->addAction(action_placeholder_for_tabs);
        resize(1000, 600);
    }
};

struct PageFixture : testsupport::AppStateFixture<Win> {
    // A worksheet page in the tab holder.
    WSTabUI *add_page(int tab_id)
    {
        auto *page = new QWidget(window->tab_holder);
        window->tab_holder->addTab(page, QStringLiteral("sheet %1").arg(tab_id));
        return new WSTabUI(page, state.get(), tab_id, [] {});
    }
    QList<QAction *> toolbar_entries() const { return window->toolbar->actions(); }
    // The page's strip on the shown toolbar with a histogram of five bars (vertical) or two
    // values; its chart view once laid out, or null.
    MiniHistChartView *show_histogram(WSTabUI *ui, bool vertical);
    MiniHistChartView *show_histogram(WSTabUI *ui, const QString &shape);
};

// Five bars over uneven edges, so that the menu text (rounded) and the raw edge differ.
const QList<double> FIVE_EDGES{0.0, 1.234567891, 2.5, 3.987654321, 5.0, 6.5};
// Two values: the histogram is drawn as horizontal bars.
const QList<double> TWO_EDGES{0.0, 0.5, 1.0};

// Three bars, and a single value drawn as one horizontal bar.
const QList<double> THREE_EDGES{0.0, 1.5, 3.25, 5.0};
const QList<double> ONE_EDGE_PAIR{0.0, 1.0};

// "five" and "three" bars (vertical), "two" and "one" values (horizontal).
QList<double> edges_of(const QString &shape)
{
    return shape == QLatin1String("five")    ? FIVE_EDGES
           : shape == QLatin1String("three") ? THREE_EDGES
           : shape == QLatin1String("two")   ? TWO_EDGES
                                             : ONE_EDGE_PAIR;
}

void fill_histogram(MiniHist *hist, const QString &shape)
{
    if (shape == QLatin1String("five"))
        hist->update_stats({4, 6, 9, 3, 2}, FIVE_EDGES, 24, 0.0, 1.0, 2.0, 4.0, 6.5, 2.4, 1.1);
    else if (shape == QLatin1String("three"))
        hist->update_stats({4, 6, 9}, THREE_EDGES, 19, 0.0, 1.0, 2.0, 4.0, 5.0, 2.4, 1.1);
    else if (shape == QLatin1String("two"))
        hist->update_stats({7, 5}, TWO_EDGES, 12, 0.0, 0.0, 0.0, 1.0, 1.0, 0.4, 0.5, true);
    else
        hist->update_stats({7}, ONE_EDGE_PAIR, 7, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, true);
}

MiniHistChartView *PageFixture::show_histogram(WSTabUI *ui, bool vertical)
{
    return show_histogram(ui, vertical ? QStringLiteral("five") : QStringLiteral("two"));
}

MiniHistChartView *PageFixture::show_histogram(WSTabUI *ui, const QString &shape)
{
    ui->insert_actions();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    fill_histogram(ui->mini_hist, shape);
    ui->display_mini_hist();
    MiniHistChartView *view = ui->mini_hist->vtl_stats_chart_view;
    const bool laid_out = QTest::qWaitFor([view] { return view->isVisible() && view->chart()->plotArea().width() > 0; });
    return laid_out ? view : nullptr;
}

// Where the chart view's mouse handlers see the middle of bar `bar`.
QPoint bar_position(const MiniHistChartView *view, double bar)
{
    const bool vertical = qobject_cast<QBarSeries *>(view->series) != nullptr;
    return view->chart()->mapToPosition(vertical ? QPointF(bar, 0.0) : QPointF(0.0, bar)).toPoint();
}

// The mini histograms that hang on the toolbar.
qsizetype mini_hists_on(const QToolBar *toolbar)
{
    const QList<QWidget *> children = toolbar->findChildren<QWidget *>();
    return std::count_if(children.cbegin(), children.cend(), [](QWidget *w) { return dynamic_cast<MiniHist *>(w); });
}

// The sizes a splitter was last given, as it saves them (its hidden sections report 0 in
// sizes()).
QList<int> asked_split(const QSplitter *splitter)
{
    const QByteArray state = splitter->saveState();
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 magic = 0;
    qint32 version = 0;
    QList<int> sizes;
    in >> magic >> version >> sizes;
    return sizes;
}

QString formatted(const WSTabUI &ui, double value)
{
    return QString::fromStdString(ui.vtl_number_format_util.format_number(value));
}

}  // namespace

class TestWSTabUI : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Right after construction the page holds the splitter only: table, busy label, progress
    // bar and the right section (with the activity panel in it) are hidden.
    void page_layout()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(12);
        QWidget *page = ui->parentWidget();
        QCOMPARE(page->layout(), ui->main_v_layout);
        QCOMPARE(ui->main_v_layout->count(), 1);
        QCOMPARE(ui->splitter->widget(0), ui->left_section_widget);
        QCOMPARE(ui->splitter->widget(1), ui->right_section_widget);
        QCOMPARE(ui->table_view->objectName(), QStringLiteral("tableView_12"));
        QCOMPARE(ui->tab_is_busy_label->objectName(), QStringLiteral("tab_busy_label12"));
        // The page's containers carry their own names, which road tests and styles look up.
        QCOMPARE(ui->main_v_layout->objectName(), QStringLiteral("main_v_layout"));
        QCOMPARE(ui->splitter->objectName(), QStringLiteral("splitter"));
        QCOMPARE(ui->left_section_widget->objectName(), QStringLiteral("left_section_widget"));
        QCOMPARE(ui->left_section_v_layout->objectName(), QStringLiteral("left_section_v_layout"));
        QCOMPARE(ui->right_section_widget->objectName(), QStringLiteral("right_section_widget"));
        QCOMPARE(ui->right_section_v_layout->objectName(), QStringLiteral("right_section_v_layout"));
        QCOMPARE(page->findChild<QSplitter *>(QStringLiteral("splitter")), ui->splitter);
        QCOMPARE(ui->splitter->orientation(), Qt::Horizontal);
        QCOMPARE(ui->vbox_layout, static_cast<QLayout *>(ui->left_section_v_layout));
        QCOMPARE(ui->right_section_widget->layout(), static_cast<QLayout *>(ui->right_section_v_layout));
        QCOMPARE(ui->right_section_v_layout->count(), 1);
        QCOMPARE(ui->right_section_v_layout->itemAt(0)->widget(), static_cast<QWidget *>(ui->colab_widget));
        QCOMPARE(ui->table_view->font(), ui->table_view_font);
        QCOMPARE(ui->colab_widget->parentWidget(), ui->right_section_widget);
        QVERIFY(ui->children().contains(ui->pivotSummaryFrame.data()));
        QVERIFY(!ui->layout());
        for (QWidget *hidden : {static_cast<QWidget *>(ui->table_view.data()), static_cast<QWidget *>(ui->tab_is_busy_label),
                                static_cast<QWidget *>(ui->progress_bar), ui->right_section_widget})
            QVERIFY(hidden->isHidden());
        QCOMPARE(ui->left_section_v_layout->indexOf(ui->table_view), 0);
        QCOMPARE(ui->left_section_v_layout->indexOf(ui->tab_is_busy_label), 1);
        QCOMPARE(ui->left_section_v_layout->indexOf(ui->progress_bar), 2);
        QVERIFY(!ui->table_view->horizontalHeader()->sectionsMovable());
        QCOMPARE(ui->table_view->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(ui->table_view->verticalHeader()->defaultSectionSize(), QFont().pointSize() + 10);
        QCOMPARE(ui->table_view->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(ui->table_view->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(int(ui->table_view->horizontalHeader()->defaultAlignment()), int(Qt::AlignHCenter | Qt::AlignAbsolute));
        QCOMPARE(ui->table_view->selectionBehavior(), QAbstractItemView::SelectItems);
        QCOMPARE(ui->table_view->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
        QCOMPARE(ui->table_view->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
        // Hidden columns are hairlines: the header lets a section be 1 pixel wide.
        QCOMPARE(ui->table_view->horizontalHeader()->minimumSectionSize(), 1);
        QCOMPARE(ui->left_section_v_layout->spacing(), 0);
        QCOMPARE(ui->main_v_layout->contentsMargins(), QMargins());
        QCOMPARE(ui->left_section_v_layout->contentsMargins(), QMargins());
        QCOMPARE(ui->right_section_v_layout->contentsMargins(), QMargins());
        QCOMPARE(ui->left_section_widget->sizePolicy().horizontalStretch(), 5);
        QCOMPARE(ui->left_section_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui->right_section_widget->sizePolicy().horizontalStretch(), 1);
        QCOMPARE(ui->right_section_widget->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui->progress_bar->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui->progress_bar->sizePolicy().horizontalStretch(), 1);
        QCOMPARE(ui->progress_bar->parentWidget(), ui->left_section_widget);
        QCOMPARE(int(ui->tab_is_busy_label->alignment()), int(Qt::AlignCenter));
        QCOMPARE(int(ui->left_section_v_layout->itemAt(1)->alignment()), int(Qt::AlignHCenter));
        // The busy message is the tab's own text: markup in it is shown as written.
        QCOMPARE(ui->tab_is_busy_label->textFormat(), Qt::PlainText);
        // Only the main window's widgets are shared.
        QCOMPARE(ui->toolbar(), static_cast<QToolBar *>(f.window->toolbar));
        QCOMPARE(static_cast<QWidget *>(ui->statusbar()), static_cast<QWidget *>(f.window->statusbar));
        QCOMPARE(ui->tab_holder(), f.window->tab_holder);
        WSTabUI *other = f.add_page(13);
        QVERIFY(other->table_view != ui->table_view && other->splitter != ui->splitter
                && other->colab_widget != ui->colab_widget);
    }

    // How the page's parts share the room: the table's section takes the height and five
    // parts of the width, the activity section one part, the progress bar one fixed row.
    void page_size_rules_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<int>("horizontal_stretch");
        QTest::newRow("table section") << "left" << int(QSizePolicy::Expanding) << int(QSizePolicy::Expanding) << 5;
        QTest::newRow("activity section") << "right" << int(QSizePolicy::Preferred) << int(QSizePolicy::Preferred) << 1;
        QTest::newRow("progress bar") << "progress" << int(QSizePolicy::Preferred) << int(QSizePolicy::Fixed) << 1;
    }
    void page_size_rules()
    {
        QFETCH(QString, part);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(int, horizontal_stretch);
        PageFixture f;
        WSTabUI *ui = f.add_page(6);
        const QHash<QString, QWidget *> parts{{QStringLiteral("left"), ui->left_section_widget},
                                              {QStringLiteral("right"), ui->right_section_widget},
                                              {QStringLiteral("progress"), ui->progress_bar}};
        const QSizePolicy policy = parts.value(part)->sizePolicy();
        QCOMPARE(int(policy.horizontalPolicy()), horizontal);
        QCOMPARE(int(policy.verticalPolicy()), vertical);
        QCOMPARE(policy.horizontalStretch(), horizontal_stretch);
        QCOMPARE(policy.verticalStretch(), 0);
        QVERIFY(!policy.hasHeightForWidth());
        QCOMPARE(ui->progress_bar_size_policy, ui->progress_bar->sizePolicy());
        // The busy notice starts empty.
        QCOMPARE(ui->tab_is_busy_label->text(), QString());
    }

    void initial_split_of_the_screen_data()
    {
        QTest::addColumn<int>("screen_width");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("1920") << 1920 << QList<int>{1440, 480};
        QTest::newRow("1366, truncated") << 1366 << QList<int>{1024, 342};
    }

    void initial_split_of_the_screen()
    {
        QFETCH(int, screen_width);
        QFETCH(QList<int>, sizes);
        QCOMPARE(WSTabUI::initial_split(screen_width), sizes);
    }

    // The first split is taken from the screen that shows the main window: three quarters of
    // its width for the table, the rest for the activity section, before the page is shown.
    void first_split_follows_the_screen()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(4);
        const QScreen *screen = f.window->screen();
        QVERIFY(screen);
        QCOMPARE(asked_split(ui->splitter), WSTabUI::initial_split(screen->geometry().width()));
    }

    // The table keeps the default font's size; the rows are ten pixels taller than it.
    void table_font_follows_the_default_font()
    {
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
        QFont nine = before;
        nine.setPointSize(9);
        QApplication::setFont(nine);
        PageFixture f;
        WSTabUI *ui = f.add_page(5);
        QCOMPARE(ui->table_view->font().pointSize(), 9);
        QCOMPARE(ui->table_view->verticalHeader()->defaultSectionSize(), 19);
    }

    // The activity section opens at a quarter of the width, beside the table.
    void right_section_takes_a_quarter()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(3);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ui->table_view->show();
        // The page is laid out with the section closed before the user opens it.
        QTRY_VERIFY(ui->left_section_widget->width() > 900);
        ui->right_section_widget->show();
        QTRY_VERIFY(ui->right_section_widget->width() > 0);
        const QList<int> sizes = ui->splitter->sizes();
        QVERIFY2(sizes.at(0) > 2 * sizes.at(1) && sizes.at(0) < 4 * sizes.at(1),
                 qPrintable(QStringLiteral("%1 / %2").arg(sizes.at(0)).arg(sizes.at(1))));
        QVERIFY(ui->colab_widget->isVisible());
    }

    // The page hands its owner's callback to the activity panel: a comment added there
    // reaches the owner once, after it is in the worksheet's log.
    void comment_reaches_the_owner()
    {
        PageFixture f;
        auto *page = new QWidget(f.window->tab_holder);
        f.window->tab_holder->addTab(page, QStringLiteral("sheet 2"));
        auto wsm = std::make_shared<vantrelcore::WorksheetManager>();
        qsizetype logged_when_told = -1;
        int told = 0;
        auto *ui = new WSTabUI(page, f.state.get(), 2, [&] {
            ++told;
            logged_when_told = wsm->activity_log_list().size();
        });
        ui->colab_widget->initialize(wsm);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ui->right_section_widget->show();
        QTRY_VERIFY(ui->colab_widget->ui.msg_text_edit->isVisible());
        QTest::keyClicks(ui->colab_widget->ui.msg_text_edit, QStringLiteral("checked"));
        QTest::mouseClick(ui->colab_widget->ui.add_msg_tool_button, Qt::LeftButton);
        QCOMPARE(told, 1);
        QCOMPARE(logged_when_told, qsizetype(1));
        QCOMPARE(wsm->activity_log_list().at(0).text, QStringLiteral("checked"));
    }

    // Each new page forgets the tab last pressed, also with other tabs open.
    void new_page_resets_the_pressed_tab()
    {
        PageFixture f;
        f.window->tab_holder->tabBar()->setProperty("previous_index", 2);
        f.add_page(4);
        QCOMPARE(f.window->tab_holder->tabBar()->property("previous_index").toInt(), -1);
        f.window->tab_holder->tabBar()->setProperty("previous_index", 0);
        f.add_page(9);
        QCOMPARE(f.window->tab_holder->count(), 2);
        QCOMPARE(f.window->tab_holder->tabBar()->property("previous_index").toInt(), -1);
    }

    // A page built on a state without a tab area still gets its extras; no tab bar is touched.
    void page_without_a_tab_area()
    {
        PageFixture f;
        f.window->tab_holder->tabBar()->setProperty("previous_index", 2);
        f.state->tab_holder = nullptr;
        QWidget page;
        WSTabUI ui(&page, f.state.get(), 7, [] {});
        QVERIFY(ui.mini_hist);
        QVERIFY(ui.pivotSummaryFrame);
        QCOMPARE(ui.toolbar_spacer_right_most->size(), QSize(3, 1));
        QCOMPARE(f.window->tab_holder->tabBar()->property("previous_index").toInt(), 2);
    }

    // What each worksheet makes for the shared toolbar before it is ever placed: neutral
    // filter offers, spacers of fixed sizes, and the pivot summary frame's three labels in the
    // default font two points larger. Two pages share nothing but the toolbar.
    void extras_as_built()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(10);
        WSTabUI *other = f.add_page(11);
        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral(">"));
        QCOMPARE(ui->mini_hist_filter_action_low_val, 0.0);
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral("<"));
        QCOMPARE(ui->mini_hist_filter_action_high_val, 0.0);
        QCOMPARE(ui->toolbar_spacer_hist_sampling->size(), QSize(6, 1));
        QCOMPARE(ui->toolbar_spacer_right_most->size(), QSize(3, 1));
        QCOMPARE(ui->toolbar_spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(ui->mini_hist->maximumSize(), QSize(300, 52));
        QCOMPARE(ui->mini_hist->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui->mini_hist->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui->pivotSummaryFrame->frameShape(), QFrame::NoFrame);
        QCOMPARE(ui->pivotSummaryFrame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(ui->pivotSummaryFrame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui->verticalLayout->contentsMargins(), QMargins(5, 0, 10, 0));
        QCOMPARE(ui->toolbar_spacer->parentWidget(), nullptr);
        // The spacer fills the bar in both directions; the two small ones never grow or shrink,
        // and none of the three hangs anywhere until the toolbar takes it.
        QCOMPARE(ui->toolbar_spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        for (QWidget *spacer : {ui->toolbar_spacer_hist_sampling.data(), ui->toolbar_spacer_right_most.data()}) {
            QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(spacer->parentWidget(), nullptr);
        }
        // No widget of the extras claims a share of spare room.
        for (const QSizePolicy &policy : {ui->mini_hist_size_policy, ui->mini_hist->sizePolicy(),
                                          ui->pivotSummaryFrame->sizePolicy(), ui->quickPivotHeaderLabel->sizePolicy(),
                                          ui->quickPivotColLabel->sizePolicy(), ui->quickPivotCellSummaryLabel->sizePolicy()}) {
            QCOMPARE(policy.horizontalStretch(), 0);
            QCOMPARE(policy.verticalStretch(), 0);
        }
        QCOMPARE(ui->mini_hist_size_policy, ui->mini_hist->sizePolicy());
        const QList<QLabel *> labels = ui->pivotSummaryFrame->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
        QStringList texts;
        QStringList names;
        for (int i = 0; i < ui->verticalLayout->count(); ++i) {
            auto *label = qobject_cast<QLabel *>(ui->verticalLayout->itemAt(i)->widget());
            QVERIFY(label);
            texts << label->text();
            names << label->objectName();
            QCOMPARE(label->font().pointSize(), QFont().pointSize() + 2);
            // The labels share the frame's policy: fixed width, preferred height.
            QCOMPARE(label->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        }
        QCOMPARE(labels.size(), 3);
        QCOMPARE(texts, (QStringList{"Quick Pivot Summary", "Column ", "Avg of "}));
        QCOMPARE(names, (QStringList{"quickPivotHeaderLabel", "quickPivotColLabel", "quickPivotCellSummaryLabel"}));
        QCOMPARE((QList<QLabel *>{ui->quickPivotHeaderLabel, ui->quickPivotColLabel, ui->quickPivotCellSummaryLabel}),
                 (QList<QLabel *>{qobject_cast<QLabel *>(ui->verticalLayout->itemAt(0)->widget()),
                                  qobject_cast<QLabel *>(ui->verticalLayout->itemAt(1)->widget()),
                                  qobject_cast<QLabel *>(ui->verticalLayout->itemAt(2)->widget())}));
        QCOMPARE(ui->pivotSummaryFrame->objectName(), QStringLiteral("pivotSummaryFrame"));
        // Until the toolbar takes it, the frame hangs on its own page, not on the shared toolbar.
        QCOMPARE(ui->pivotSummaryFrame->parentWidget(), static_cast<QWidget *>(ui));
        for (QLabel *label : labels)
            QCOMPARE(label->parentWidget(), static_cast<QWidget *>(ui->pivotSummaryFrame.data()));
        QCOMPARE(ui->verticalLayout->objectName(), QStringLiteral("verticalLayout"));
        QCOMPARE(ui->pivotSummaryFrame->layout(), static_cast<QLayout *>(ui->verticalLayout));
        QVERIFY(other->mini_hist != ui->mini_hist && other->pivotSummaryFrame != ui->pivotSummaryFrame);
        QVERIFY(other->toolbar_spacer != ui->toolbar_spacer);
        ui->mini_hist_filter_action_low_val = 3.5;
        QCOMPARE(other->mini_hist_filter_action_low_val, 0.0);
        QCOMPARE(other->mini_hist->parentWidget(), ui->mini_hist->parentWidget());
        QCOMPARE(ui->mini_hist->parentWidget(), static_cast<QWidget *>(f.window->toolbar));
    }

    // The worksheet's mini histogram follows the theme: on a dark toolbar its chart draws no
    // white background. The pivot summary frame has no colours of its own in either theme: no
    // style sheet or palette of its own on the frame or its labels, so the application's
    // palette colours them.
    void extras_follow_the_theme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void extras_follow_the_theme()
    {
        QFETCH(bool, dark);
        PageFixture f;
        f.state->is_dark_mode = dark;
        WSTabUI *ui = f.add_page(3);
        ui->insert_actions();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QCOMPARE(ui->mini_hist->vtl_stats_chart_view->chart()->isBackgroundVisible(), !dark);
        for (QWidget *widget : std::initializer_list<QWidget *>{ui->pivotSummaryFrame, ui->quickPivotHeaderLabel,
                                                                ui->quickPivotColLabel, ui->quickPivotCellSummaryLabel}) {
            QCOMPARE(widget->styleSheet(), QString());
            QVERIFY(!widget->testAttribute(Qt::WA_SetPalette));
        }
    }

    // insert_actions puts five entries at the end of the toolbar, all hidden; the two filter
    // offers stand only in the mini histogram's menu. The strip shows and hides together.
    void extras_on_the_toolbar()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(5);
        const QList<QAction *> before = f.toolbar_entries();
        ui->display_mini_hist();  // nothing placed yet: nothing happens
        ui->insert_actions();
        const QList<QAction *> after = f.toolbar_entries();
        QCOMPARE(after.size(), before.size() + 5);
        QCOMPARE(after.mid(0, before.size()), before);
        QCOMPARE(after.mid(before.size()),
                 (QList<QAction *>{ui->toolbar_spacer_action, ui->mini_hist_action, ui->toolbar_spacer_right_most_action,
                                   ui->toolbar_spacer_hist_sampling_action, ui->pivot_summary_frame_action}));
        for (QAction *entry : after.mid(before.size()))
            QVERIFY(!entry->isVisible());
        QCOMPARE(ui->toolbar_mini_hist_actions.size(), 5);
        QCOMPARE(ui->toolbar_other_actions.size(), 2);
        QCOMPARE(ui->popup_menu_mini_hist->actions(),
                 (QList<QAction *>{ui->action_filter_hist_show_low, ui->action_filter_hist_show_high}));
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to show x"));
        QVERIFY(!ui->action_filter_hist_show_low->icon().isNull());
        QCOMPARE(ui->action_filter_hist_show_low->icon().cacheKey(), f.state->icons->filter_to_show_icon().cacheKey());
        QCOMPARE(ui->action_filter_hist_show_high->icon().cacheKey(), f.state->icons->filter_to_show_icon().cacheKey());
        QCOMPARE(ui->action_filter_hist_show_high->text(), QStringLiteral("Filter to show x"));
        QCOMPARE(ui->action_filter_hist_show_low->parent(), static_cast<QObject *>(f.window->toolbar));
        QCOMPARE(ui->popup_menu_mini_hist->parent(), static_cast<QObject *>(ui->mini_hist.data()));
        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral(">"));
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral("<"));

        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        ui->display_mini_hist();
        QTRY_VERIFY(ui->mini_hist->isVisible());
        QVERIFY(ui->mini_hist->width() <= 300 && ui->mini_hist->height() <= 52);
        QVERIFY(!ui->pivotSummaryFrame->isVisible());
        QVERIFY(!ui->pivot_summary_frame_action->isVisible());
        for (QAction *shown : {ui->toolbar_spacer_action.data(), ui->mini_hist_action.data(),
                               ui->toolbar_spacer_right_most_action.data(), ui->action_filter_hist_show_low.data(),
                               ui->action_filter_hist_show_high.data()})
            QVERIFY(shown->isVisible());
        QVERIFY(!ui->toolbar_spacer_hist_sampling_action->isVisible());
        // On the toolbar the small spacers keep their sizes, while the expanding one takes the
        // toolbar's free width (the window is far wider than the toolbar's other entries).
        QTRY_COMPARE(ui->toolbar_spacer_right_most->size(), QSize(3, 1));
        QCOMPARE(ui->toolbar_spacer_hist_sampling->size(), QSize(6, 1));
        QTRY_VERIFY2(ui->toolbar_spacer->width() > f.window->toolbar->width() / 3,
                     qPrintable(QStringLiteral("%1 of %2").arg(ui->toolbar_spacer->width()).arg(f.window->toolbar->width())));
        ui->hide_mini_hist();
        QVERIFY(!ui->mini_hist_action->isVisible());
        QVERIFY(!ui->toolbar_spacer_action->isVisible() && !ui->toolbar_spacer_right_most_action->isVisible());
    }

    // Before the tab first places its extras, showing, hiding or taking them off changes nothing:
    // no entry arrives on the toolbar and the mini histogram, which already hangs on it, stays
    // out of sight. The first visit then finds the strip hidden. The page is made in a shown
    // window, as worksheets open.
    void extras_before_the_first_visit()
    {
        PageFixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        WSTabUI *ui = f.add_page(14);
        QCoreApplication::processEvents();
        const QList<QAction *> before = f.toolbar_entries();
        QVERIFY(!ui->mini_hist->isVisible());
        ui->display_mini_hist();
        QCoreApplication::processEvents();
        QCOMPARE(f.toolbar_entries(), before);
        QVERIFY(!ui->mini_hist->isVisible());
        QVERIFY(!ui->toolbar_spacer->isVisible());
        QVERIFY(!ui->pivotSummaryFrame->isVisible());
        ui->hide_mini_hist();
        ui->remove_actions();
        QCOMPARE(f.toolbar_entries(), before);
        QVERIFY(ui->toolbar_mini_hist_actions.isEmpty() && ui->toolbar_other_actions.isEmpty());

        ui->insert_actions();
        QCOMPARE(f.toolbar_entries().size(), before.size() + 5);
        QCoreApplication::processEvents();
        QVERIFY(!ui->mini_hist_action->isVisible());
        QVERIFY(!ui->mini_hist->isVisible());
    }

    // A tab that leaves and comes back gets the same extras back, hidden, never twice.
    void extras_are_made_once()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(6);
        const int base = f.toolbar_entries().size();
        ui->insert_actions();
        QAction *const entry = ui->mini_hist_action;
        QAction *const offer = ui->action_filter_hist_show_low;
        QMenu *const menu = ui->popup_menu_mini_hist;
        ui->display_mini_hist();
        ui->remove_actions();
        QCOMPARE(f.toolbar_entries().size(), base);
        ui->remove_actions();
        QCOMPARE(f.toolbar_entries().size(), base);
        ui->insert_actions();
        ui->insert_actions();
        QCOMPARE(f.toolbar_entries().size(), base + 5);
        QCOMPARE(ui->mini_hist_action.data(), entry);
        QCOMPARE(ui->action_filter_hist_show_low.data(), offer);
        QCOMPARE(ui->popup_menu_mini_hist.data(), menu);
        QVERIFY(!ui->mini_hist_action->isVisible());
        QCOMPARE(mini_hists_on(f.window->toolbar), 1);

        // A strip hidden before the tab was left comes back as new entries would: the toolbar
        // entries hidden, the two offers shown in their menu.
        ui->display_mini_hist();
        ui->hide_mini_hist();
        QVERIFY(!ui->action_filter_hist_show_low->isVisible());
        ui->remove_actions();
        ui->insert_actions();
        for (QAction *entry : {ui->toolbar_spacer_action.data(), ui->mini_hist_action.data(),
                               ui->toolbar_spacer_right_most_action.data(), ui->toolbar_spacer_hist_sampling_action.data(),
                               ui->pivot_summary_frame_action.data()})
            QVERIFY(!entry->isVisible());
        QVERIFY(ui->action_filter_hist_show_low->isVisible());
        QVERIFY(ui->action_filter_hist_show_high->isVisible());
    }

    // Switching worksheets swaps their strips; closing a worksheet deletes its extras, whether
    // they were on the toolbar or not.
    void extras_go_with_the_page()
    {
        PageFixture f;
        const int base = f.toolbar_entries().size();
        WSTabUI *a = f.add_page(7);
        WSTabUI *b = f.add_page(8);
        a->insert_actions();
        a->display_mini_hist();
        a->remove_actions();
        b->insert_actions();
        QCOMPARE(f.toolbar_entries().size(), base + 5);
        QVERIFY(f.toolbar_entries().contains(b->mini_hist_action.data()));
        QVERIFY(!f.toolbar_entries().contains(a->mini_hist_action.data()));

        QPointer<MiniHist> a_hist = a->mini_hist.data();
        QPointer<QAction> a_offer = a->action_filter_hist_show_low.data();
        QPointer<QFrame> a_frame = a->pivotSummaryFrame.data();
        delete a->parentWidget();
        QVERIFY(!a_hist && !a_offer && !a_frame);

        QPointer<MiniHist> b_hist = b->mini_hist.data();
        QPointer<QWidget> b_spacer = b->toolbar_spacer.data();
        delete b->parentWidget();
        QVERIFY(!b_hist && !b_spacer);
        QCOMPARE(f.toolbar_entries().size(), base);
        QCOMPARE(mini_hists_on(f.window->toolbar), 0);
    }

    void filter_offer_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("low_op");
        QTest::addColumn<int>("low_edge");
        QTest::addColumn<QString>("high_op");
        QTest::addColumn<int>("high_edge");
        QTest::newRow("first bar") << "five" << 0 << "<" << 1 << ">=" << 1;
        QTest::newRow("middle bar") << "five" << 1 << ">=" << 1 << "<" << 2;
        QTest::newRow("centre bar") << "five" << 2 << ">=" << 2 << "<" << 3;
        QTest::newRow("other bar") << "five" << 3 << ">=" << 3 << "<" << 4;
        QTest::newRow("last bar") << "five" << 4 << "<" << 4 << ">=" << 4;
        QTest::newRow("middle of three bars") << "three" << 1 << ">=" << 1 << "<" << 2;
        QTest::newRow("first value") << "two" << 0 << "==" << 0 << "!=" << 0;
        QTest::newRow("last value") << "two" << 1 << "!=" << 2 << "==" << 2;
        QTest::newRow("only value") << "one" << 0 << "==" << 0 << "!=" << 0;
    }

    // A click on a bar offers two filters on its edges: the menu shows the formatted edge, the
    // offer keeps the raw one; choosing an entry triggers it.
    void filter_offer()
    {
        QFETCH(QString, shape);
        QFETCH(int, bar);
        QFETCH(QString, low_op);
        QFETCH(int, low_edge);
        QFETCH(QString, high_op);
        QFETCH(int, high_edge);
        PageFixture f;
        WSTabUI *ui = f.add_page(9);
        MiniHistChartView *view = f.show_histogram(ui, shape);
        QVERIFY(view);
        const QList<double> edges = edges_of(shape);
        QCOMPARE(view->bin_edges, edges);

        QCursor::setPos(200, 100);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, bar));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, bar));
        QCOMPARE(ui->mini_hist_filter_action_low_op, low_op);
        QVERIFY(ui->mini_hist_filter_action_low_val == edges.at(low_edge));
        QCOMPARE(ui->mini_hist_filter_action_high_op, high_op);
        QVERIFY(ui->mini_hist_filter_action_high_val == edges.at(high_edge));
        QCOMPARE(ui->action_filter_hist_show_low->text(),
                 QStringLiteral("Filter to keep ") + low_op + QLatin1Char(' ') + formatted(*ui, edges.at(low_edge)));
        QCOMPARE(ui->action_filter_hist_show_high->text(),
                 QStringLiteral("Filter to keep ") + high_op + QLatin1Char(' ') + formatted(*ui, edges.at(high_edge)));

        QMenu *menu = ui->popup_menu_mini_hist;
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QCursor::pos() + QPoint(5, 15));
        QSignalSpy high_chosen(ui->action_filter_hist_show_high.data(), &QAction::triggered);
        QSignalSpy low_chosen(ui->action_filter_hist_show_low.data(), &QAction::triggered);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(ui->action_filter_hist_show_high).center());
        QCOMPARE(high_chosen.size(), 1);
        QCOMPARE(low_chosen.size(), 0);
    }

    // A second click replaces all four values and both texts, and the menu opens at the
    // pointer's new place.
    void second_click_replaces_the_offer()
    {
        PageFixture f;
        WSTabUI *ui = f.add_page(9);
        MiniHistChartView *view = f.show_histogram(ui, QStringLiteral("five"));
        QVERIFY(view);
        QCursor::setPos(200, 100);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 0));
        QMenu *menu = ui->popup_menu_mini_hist;
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        QCursor::setPos(260, 140);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 2));
        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral(">="));
        QVERIFY(ui->mini_hist_filter_action_low_val == FIVE_EDGES.at(2));
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral("<"));
        QVERIFY(ui->mini_hist_filter_action_high_val == FIVE_EDGES.at(3));
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to keep >= ") + formatted(*ui, FIVE_EDGES.at(2)));
        QCOMPARE(ui->action_filter_hist_show_high->text(), QStringLiteral("Filter to keep < ") + formatted(*ui, FIVE_EDGES.at(3)));
        // As the user reads them: the page's formatter has the default settings, three decimals
        // for an edge below 1000, trailing zeros dropped, the process's decimal point.
        QString point = QString::fromLocal8Bit(std::localeconv()->decimal_point);
        if (point.size() != 1)
            point = QStringLiteral(".");
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to keep >= 2") + point + QStringLiteral("5"));
        QCOMPARE(ui->action_filter_hist_show_high->text(), QStringLiteral("Filter to keep < 3") + point + QStringLiteral("988"));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->pos(), QPoint(265, 155));
    }

    // Leaving the worksheet and coming back gives the offers their neutral text again, with the
    // strip hidden; the operators and values of the last bar click stay, and the menu still
    // holds the two offers. Also when the page comes back twice.
    void offer_after_coming_back_keeps_the_last_click_data()
    {
        QTest::addColumn<int>("visits");
        QTest::newRow("one visit away") << 1;
        QTest::newRow("two visits away") << 2;
    }
    void offer_after_coming_back_keeps_the_last_click()
    {
        QFETCH(int, visits);
        PageFixture f;
        WSTabUI *ui = f.add_page(9);
        MiniHistChartView *view = f.show_histogram(ui, QStringLiteral("five"));
        QVERIFY(view);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 2));
        QMenu *menu = ui->popup_menu_mini_hist;
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to keep >= ") + formatted(*ui, FIVE_EDGES.at(2)));

        for (int i = 0; i < visits; ++i) {
            ui->remove_actions();
            ui->insert_actions();
        }
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to show x"));
        QCOMPARE(ui->action_filter_hist_show_high->text(), QStringLiteral("Filter to show x"));
        QVERIFY(!ui->mini_hist_action->isVisible());
        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral(">="));
        QVERIFY(ui->mini_hist_filter_action_low_val == FIVE_EDGES.at(2));
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral("<"));
        QVERIFY(ui->mini_hist_filter_action_high_val == FIVE_EDGES.at(3));
        QCOMPARE(ui->popup_menu_mini_hist->actions(),
                 (QList<QAction *>{ui->action_filter_hist_show_low, ui->action_filter_hist_show_high}));
    }

    // Hiding the strip, showing it again or showing another column's histogram in it leaves the
    // offer of the last bar click as it was: its operators, its edges and both entry texts.
    // Leaving the tab and coming back keeps the operators and edges too; only the entries'
    // texts go back to the neutral one until the next bar click.
    void offer_outlives_the_strip_and_the_next_histogram_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("show_again");
        QTest::addColumn<QString>("next_shape");  // empty: no other histogram
        QTest::addColumn<bool>("revisit");        // the tab loses and regains the focus
        QTest::newRow("strip hidden") << true << false << "" << false;
        QTest::newRow("strip hidden and shown") << true << true << "" << false;
        QTest::newRow("another column's histogram") << false << true << "three" << false;
        QTest::newRow("hidden, then another column's histogram") << true << true << "two" << false;
        QTest::newRow("tab left and shown again") << false << false << "" << true;
        QTest::newRow("hidden, tab left and shown again") << true << true << "" << true;
    }
    void offer_outlives_the_strip_and_the_next_histogram()
    {
        QFETCH(bool, hide);
        QFETCH(bool, show_again);
        QFETCH(QString, next_shape);
        QFETCH(bool, revisit);
        PageFixture f;
        WSTabUI *ui = f.add_page(9);
        MiniHistChartView *view = f.show_histogram(ui, QStringLiteral("five"));
        QVERIFY(view);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 4));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, 4));
        QMenu *menu = ui->popup_menu_mini_hist;
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        const QString low_text = QStringLiteral("Filter to keep < ") + formatted(*ui, FIVE_EDGES.at(4));
        const QString high_text = QStringLiteral("Filter to keep >= ") + formatted(*ui, FIVE_EDGES.at(4));
        QCOMPARE(ui->action_filter_hist_show_low->text(), low_text);

        if (hide)
            ui->hide_mini_hist();
        if (revisit) {
            ui->remove_actions();
            ui->insert_actions();
        }
        if (!next_shape.isEmpty())
            fill_histogram(ui->mini_hist, next_shape);
        if (show_again)
            ui->display_mini_hist();
        QCOMPARE(ui->mini_hist_action->isVisible(), show_again);
        if (!next_shape.isEmpty())
            QCOMPARE(view->bin_edges, edges_of(next_shape));

        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral("<"));
        QVERIFY(ui->mini_hist_filter_action_low_val == FIVE_EDGES.at(4));
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral(">="));
        QVERIFY(ui->mini_hist_filter_action_high_val == FIVE_EDGES.at(4));
        QCOMPARE(ui->action_filter_hist_show_low->text(), revisit ? QStringLiteral("Filter to show x") : low_text);
        QCOMPARE(ui->action_filter_hist_show_high->text(), revisit ? QStringLiteral("Filter to show x") : high_text);
        QCOMPARE(ui->popup_menu_mini_hist->actions(),
                 (QList<QAction *>{ui->action_filter_hist_show_low, ui->action_filter_hist_show_high}));
    }

    void press_beside_the_bars_does_nothing_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<double>("where");
        QTest::newRow("left of the bars") << true << -1.2;
        QTest::newRow("right of the bars") << true << 5.3;
        QTest::newRow("below the values") << false << -1.2;
    }

    void press_beside_the_bars_does_nothing()
    {
        QFETCH(bool, vertical);
        QFETCH(double, where);
        PageFixture f;
        WSTabUI *ui = f.add_page(9);
        MiniHistChartView *view = f.show_histogram(ui, vertical);
        QVERIFY(view);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, bar_position(view, where));
        QVERIFY(view->current_series_pos < 0 || view->current_series_pos >= view->bin_edges.size() - 1);
        QCOMPARE(ui->mini_hist_filter_action_low_op, QStringLiteral(">"));
        QCOMPARE(ui->mini_hist_filter_action_low_val, 0.0);
        QCOMPARE(ui->mini_hist_filter_action_high_op, QStringLiteral("<"));
        QCOMPARE(ui->action_filter_hist_show_low->text(), QStringLiteral("Filter to show x"));
        QVERIFY(!ui->popup_menu_mini_hist->isVisible());
    }
};

QTEST_MAIN(TestWSTabUI)
#include "tst_ws_tab_ui.moc"
